// A real platform with its clock replaced by a scripted one, for runs on a
// real window that must reach any moment of the timeline at once or step it
// at a fixed pace (video capture, the page's fixed frame rate, benchmarks,
// tests). Present calls OnPresent
// first, so a subclass can read the finished frame back.
#pragma once

#include <cstdint>

#include "platform/ForwardingPlatform.h"

class ScriptedClockPlatform : public ForwardingPlatform {
public:
    // Owns `real`; null makes a bare clock on which only GetTime may be called.
    explicit ScriptedClockPlatform(Platform* real, uint64_t start = 0)
        : ForwardingPlatform(real), now(start) {}

    uint64_t now;  // what GetTime returns

    void Present() override {
        OnPresent();
        ForwardingPlatform::Present();
    }
    uint64_t GetTime() override { return now; }

protected:
    // Called before each buffer swap.
    virtual void OnPresent() {}
};
