// InputRecord: the key table, the pointer in drawable pixels, and focus loss.
#include "platform/Input.h"

#include <cmath>
#include <cstring>
#include <limits>

void MouseRecord::Report(Vec4* position, Vec4* buttons) const {
    if (position != nullptr) {
        *position = Vec4(static_cast<float>(x), static_cast<float>(y), 0.0f, 1.0f);
    }
    if (buttons != nullptr) {
        *buttons = Vec4(left != 0 ? 1.0f : 0.0f, middle != 0 ? 1.0f : 0.0f,
                        right != 0 ? 1.0f : 0.0f, wheel);
    }
}

namespace {
// A pointer coordinate in drawable pixels, rounded and kept within int32_t
// (a pointer far outside the window, or a bogus value, never overflows).
int32_t toPixels(double units, double density) {
    const double pixels = std::round(units * density);
    if (!(pixels == pixels)) return 0;  // NaN
    constexpr double LOW = std::numeric_limits<int32_t>::min();
    constexpr double HIGH = std::numeric_limits<int32_t>::max();
    if (pixels < LOW) return std::numeric_limits<int32_t>::min();
    if (pixels > HIGH) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(pixels);
}
}  // namespace

void InputRecord::MovePointer(double x, double y) {
    mouse.x = toPixels(x, density);
    mouse.y = toPixels(y, density);
}

void InputRecord::SetButton(MouseButton button, bool down) {
    const uint8_t value = down ? 1 : 0;
    switch (button) {
        case MouseButton::LEFT:
            mouse.left = value;
            break;
        case MouseButton::MIDDLE:
            mouse.middle = value;
            break;
        case MouseButton::RIGHT:
            mouse.right = value;
            break;
    }
}

void InputRecord::TurnWheel(float notches) {
    if (notches != 0.0f) mouse.wheel = notches;
}

void InputRecord::SetPixelDensity(double value) {
    density = value > 0.0 && std::isfinite(value) ? value : 1.0;
}

void InputRecord::LoseFocus() {
    std::memset(keys, 0, sizeof keys);
    mouse.left = mouse.middle = mouse.right = 0;
}

void InputRecord::Clear() {
    std::memset(keys, 0, sizeof keys);
    mouse = MouseRecord();
}
