// FakePlatform: a Platform for headless tests with a scripted clock, a
// settable key table and mouse, and every call recorded in a CallLog.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/Platform.h"
#include "tests/support/CallLog.h"

class FakePlatform : public Platform {
public:
    // Records into `log` when given (shared with a RecordingRenderer to keep
    // one order), otherwise into a log of its own.
    explicit FakePlatform(CallLog* log = nullptr);
    // Records "~Platform".
    ~FakePlatform() override;

    CallLog& Log() { return *log_; }

    // --- script -----------------------------------------------------------
    uint64_t now = 0;              // what GetTime returns ...
    uint64_t timeStep = 0;         // ... then added to `now` after each GetTime
    bool openWindowResult = true;  // what OpenWindow returns
    bool keys[256] = {};           // IsKeyDown reads this table
    Vec4 mouse{0, 0, 0, 0};        // GetMouse: position ...
    Vec4 buttons{0, 0, 0, 0};      // ... and buttons / wheel
    int addSoundResult = 0;        // what AddSound returns
    bool recordQueries = true;     // false: GetTime, IsKeyDown, GetMouse are not recorded
    // Runs inside PumpMessages after it is recorded (e.g. to raise the quit flag).
    std::function<void(FakePlatform&)> onPump;

    void SetKey(unsigned char key, bool down) { keys[key] = down; }

    // --- Platform ---------------------------------------------------------
    // ints: {width, height, fullscreen}
    bool OpenWindow(int width, int height, bool fullscreen) override;
    // ints: {postQuit}
    bool CloseWindow(bool postQuit) override;
    void PumpMessages() override;
    void Present() override;
    // ints: {returned time}
    uint64_t GetTime() override;
    // ints: {key, result}
    bool IsKeyDown(unsigned char key) override;
    bool GetMouse(Vec4* position, Vec4* buttons) override;
    // ints: {sampleRate, unused}
    bool StartAudio(int sampleRate, int unused) override;
    // ptrs: {sound}; floats: {volume}; ints: {result}
    int AddSound(Sound* sound, float volume) override;
    // ints: {channel}
    void RemoveSound(int channel) override;
    // floats: {volume}; ints: {channel}
    void SetSoundVolume(float volume, int channel) override;

private:
    CallLog ownLog_;
    CallLog* log_;
};
