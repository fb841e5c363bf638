// InputRecord: the keys and pointer as a platform's events left them, the
// one record every platform (SDL2, Win32, the page) fills from its own
// events and answers IsKeyDown and GetMouse from. Main thread only.
#pragma once

#include <cstdint>

#include "engine/Vec4.h"

// Virtual-key codes the key table holds (0..255).
constexpr int VIRTUAL_KEY_COUNT = 256;

enum class MouseButton { LEFT, MIDDLE, RIGHT };

// The pointer and buttons as the platform's events last put them.
struct MouseRecord {
    int32_t x = 0, y = 0;  // drawable pixels, origin top left
    uint8_t left = 0, middle = 0, right = 0;
    float wheel = 0.0f;  // last wheel turn, +1 per notch away from the user

    // GetMouse: position (x, y, 0, 1); buttons (left, middle, right, wheel),
    // each button 1 or 0. Either pointer may be null.
    void Report(Vec4* position, Vec4* buttons) const;
};

class InputRecord {
public:
    // Records the key with virtual-key code `vk` (Escape = 27) as down or up.
    void SetKey(uint8_t vk, bool down) { keys[vk] = down ? 1 : 0; }
    // True while the key is down.
    bool IsKeyDown(unsigned char vk) const { return keys[vk] != 0; }

    // The pointer at (x, y) in the units the system reports it, which are
    // drawable pixels divided by the pixel density; stored in drawable pixels.
    void MovePointer(double x, double y);
    void SetButton(MouseButton button, bool down);
    // The last wheel turn, +1 per notch away from the user; 0 changes nothing
    // (a sideways scroll has no vertical notches).
    void TurnWheel(float notches);

    // Drawable pixels per pointer unit (1 where the system reports the
    // pointer in drawable pixels); values that are not positive count as 1.
    void SetPixelDensity(double density);
    double PixelDensity() const { return density; }

    // The window lost the keyboard and pointer: every held key and button is
    // released, since their releases will go to another window.
    void LoseFocus();
    // Back to the state of a new record, the pixel density kept.
    void Clear();

    // GetMouse's answer: see MouseRecord::Report.
    void Report(Vec4* position, Vec4* buttons) const { mouse.Report(position, buttons); }
    const MouseRecord& Mouse() const { return mouse; }

private:
    uint8_t keys[VIRTUAL_KEY_COUNT] = {};
    MouseRecord mouse;
    double density = 1.0;
};
