// FakePlatform: scripted answers and recorded calls.
#include "tests/support/FakePlatform.h"

// With a null log the fake records into ownLog_, so Log() always has a log to return.
FakePlatform::FakePlatform(CallLog* log) : log_(log != nullptr ? log : &ownLog_) {}

FakePlatform::~FakePlatform() {
    // The destructor records too, so a log shared with a RecordingRenderer shows where the
    // platform's end fell among the other calls.
    log_->Add({"~Platform", {}, {}, {}, {}, {}});
}

bool FakePlatform::OpenWindow(int width, int height, bool fullscreen) {
    log_->Add({"OpenWindow", {width, height, fullscreen ? 1 : 0}, {}, {}, {}, {}});
    return openWindowResult;
}

bool FakePlatform::CloseWindow(bool postQuit) {
    log_->Add({"CloseWindow", {postQuit ? 1 : 0}, {}, {}, {}, {}});
    return true;
}

void FakePlatform::PumpMessages() {
    log_->Add({"PumpMessages", {}, {}, {}, {}, {}});
    // The callback runs after the record, so any calls it makes appear after this PumpMessages in
    // the log.
    if (onPump) onPump(*this);
}

void FakePlatform::Present() {
    log_->Add({"Present", {}, {}, {}, {}, {}});
}

uint64_t FakePlatform::GetTime() {
    const uint64_t t = now;
    // The returned time is read before the step is added: with now 100 and timeStep 10, three
    // calls return 100, 110 and 120.
    now += timeStep;
    if (recordQueries) log_->Add({"GetTime", {static_cast<int64_t>(t)}, {}, {}, {}, {}});
    return t;
}

bool FakePlatform::IsKeyDown(unsigned char key) {
    // key is an unsigned char, so it always indexes inside the 256-entry table.
    const bool down = keys[key];
    if (recordQueries) log_->Add({"IsKeyDown", {key, down ? 1 : 0}, {}, {}, {}, {}});
    return down;
}

bool FakePlatform::GetMouse(Vec4* position, Vec4* buttonState) {
    // The record holds no coordinates; a null output pointer is skipped, and the call returns true
    // in every case.
    if (recordQueries) log_->Add({"GetMouse", {}, {}, {}, {}, {}});
    if (position != nullptr) *position = mouse;
    if (buttonState != nullptr) *buttonState = buttons;
    return true;
}

bool FakePlatform::StartAudio(int sampleRate, int unused) {
    log_->Add({"StartAudio", {sampleRate, unused}, {}, {}, {}, {}});
    return true;
}

int FakePlatform::AddSound(Sound* sound, float volume) {
    // The recorded int is the scripted result, not an argument, since AddSound takes no integer.
    log_->Add({"AddSound", {addSoundResult}, {volume}, {}, {sound}, {}});
    return addSoundResult;
}

void FakePlatform::RemoveSound(int channel) {
    log_->Add({"RemoveSound", {channel}, {}, {}, {}, {}});
}

void FakePlatform::SetSoundVolume(float volume, int channel) {
    log_->Add({"SetSoundVolume", {channel}, {volume}, {}, {}, {}});
}
