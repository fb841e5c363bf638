// A real platform with its clock replaced by a scripted one, for runs on a
// real window that must reach any moment of the timeline at once or step it
// at a fixed pace (video capture, benchmarks, tests). Present calls OnPresent
// first, so a subclass can read the finished frame back.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/Platform.h"

class ScriptedClockPlatform : public Platform {
public:
    explicit ScriptedClockPlatform(Platform* real, uint64_t start = 0) : now(start), real_(real) {}

    uint64_t now;  // what GetTime returns

    bool OpenWindow(int w, int h, bool full) override { return real_->OpenWindow(w, h, full); }
    bool CloseWindow(bool postQuit) override { return real_->CloseWindow(postQuit); }
    void PumpMessages() override { real_->PumpMessages(); }
    void Present() override {
        OnPresent();
        real_->Present();
    }
    uint64_t GetTime() override { return now; }
    bool IsKeyDown(unsigned char key) override { return real_->IsKeyDown(key); }
    bool GetMouse(Vec4* position, Vec4* buttons) override {
        return real_->GetMouse(position, buttons);
    }
    bool StartAudio(int rate, int unused) override { return real_->StartAudio(rate, unused); }
    int AddSound(Sound* sound, float volume) override { return real_->AddSound(sound, volume); }
    void RemoveSound(int channel) override { real_->RemoveSound(channel); }
    void SetSoundVolume(float volume, int channel) override {
        real_->SetSoundVolume(volume, channel);
    }

protected:
    // Called before each buffer swap.
    virtual void OnPresent() {}

private:
    std::unique_ptr<Platform> real_;
};
