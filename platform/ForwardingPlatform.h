// ForwardingPlatform: a Platform that passes every call on to an inner
// Platform it owns. Wrappers derive from it and override only what they
// change, so no call of the interface can be lost on the way. Main thread.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/Platform.h"

class ForwardingPlatform : public Platform {
public:
    // Takes ownership of `inner`; null only for a wrapper whose overrides
    // answer every call it is given (the inner one is never reached).
    explicit ForwardingPlatform(Platform* inner) : inner_(inner) {}

    bool OpenWindow(int width, int height, bool fullscreen) override {
        return inner_->OpenWindow(width, height, fullscreen);
    }
    bool CloseWindow(bool postQuit) override { return inner_->CloseWindow(postQuit); }
    void PumpMessages() override { inner_->PumpMessages(); }
    void Present() override { inner_->Present(); }
    uint64_t GetTime() override { return inner_->GetTime(); }
    bool IsKeyDown(unsigned char key) override { return inner_->IsKeyDown(key); }
    bool GetMouse(Vec4* position, Vec4* buttons) override {
        return inner_->GetMouse(position, buttons);
    }
    bool StartAudio(int sampleRate, int unused) override {
        return inner_->StartAudio(sampleRate, unused);
    }
    int AddSound(Sound* sound, float volume) override { return inner_->AddSound(sound, volume); }
    void RemoveSound(int channel) override { inner_->RemoveSound(channel); }
    void SetSoundVolume(float volume, int channel) override {
        inner_->SetSoundVolume(volume, channel);
    }

protected:
    Platform& Inner() { return *inner_; }

private:
    std::unique_ptr<Platform> inner_;
};
