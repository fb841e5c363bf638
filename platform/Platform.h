// Platform: the engine's one route to the operating system: window and GL
// context, message pump, clock, keyboard and mouse, and a small sound mixer.
// SdlPlatform is the implementation. Main thread unless stated.
#pragma once

#include <cstdint>

#include "engine/Vec4.h"

class Sound;

class Platform {
public:
    virtual ~Platform() = default;

    // Opens the one window with a current GL context; false on failure.
    virtual bool OpenWindow(int width, int height, bool fullscreen) = 0;
    // Releases the context and the window; with postQuit also posts a quit
    // event. Always true, also after a failed OpenWindow.
    virtual bool CloseWindow(bool postQuit) = 0;
    // Handles at most one pending window event.
    virtual void PumpMessages() = 0;
    // Swaps the window's front and back buffers.
    virtual void Present() = 0;
    // Milliseconds from the high-resolution counter.
    virtual uint64_t GetTime() = 0;
    // True while the key with this virtual-key code (Escape = 27) is down.
    virtual bool IsKeyDown(unsigned char key) = 0;
    // Pointer position and the button/wheel state; always true.
    virtual bool GetMouse(Vec4* position, Vec4* buttons) = 0;
    // Starts the PCM streamer; always true. The second argument has no effect.
    virtual bool StartAudio(int sampleRate, int unused) = 0;
    // Adds a sound to a free mixer channel: 0..7, or -1 when all are busy.
    virtual int AddSound(Sound* sound, float volume) = 0;
    virtual void RemoveSound(int channel) = 0;
    // Volume first, then the channel.
    virtual void SetSoundVolume(float volume, int channel) = 0;
};
