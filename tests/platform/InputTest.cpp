// The input record every platform fills: pointer units to drawable pixels at
// the pixel density, buttons and wheel, and focus loss, which releases what
// is held and nothing else.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>

#include "platform/Input.h"

namespace {

// A Vec4 as its four values, comparable in EXPECT_EQ.
struct Four {
    float x, y, z, w;
    bool operator==(const Four&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Four& f) {
    return out << "(" << f.x << ", " << f.y << ", " << f.z << ", " << f.w << ")";
}

Four position(const InputRecord& input) {
    Vec4 p;
    input.Report(&p, nullptr);
    return {p.x, p.y, p.z, p.w};
}

Four buttons(const InputRecord& input) {
    Vec4 b;
    input.Report(nullptr, &b);
    return {b.x, b.y, b.z, b.w};
}

TEST(InputRecord, PointerUnitsBecomeDrawablePixelsAtThePixelDensity) {
    constexpr double NAN_VALUE = std::numeric_limits<double>::quiet_NaN();
    constexpr double INF = std::numeric_limits<double>::infinity();
    constexpr int32_t LOW = std::numeric_limits<int32_t>::min();
    constexpr int32_t HIGH = std::numeric_limits<int32_t>::max();
    struct Case {
        double density, x, y;
        double usedDensity;
        int32_t px, py;
    } const cases[] = {
        {1.0, 123, 45, 1.0, 123, 45},     // SDL and Win32 at density 1
        {3.0, 130, 97, 3.0, 390, 291},    // a phone: CSS pixels x 3
        {1.25, 3, 5, 1.25, 4, 6},         // a scaled desktop: rounded to nearest
        {2.0, -10, 700, 2.0, -20, 1400},  // outside the window on either side
        {0.0, 50, 60, 1.0, 50, 60},       // a density that cannot be counts as 1
        {-2.0, 50, 60, 1.0, 50, 60},
        {NAN_VALUE, 50, 60, 1.0, 50, 60},
        {INF, 50, 60, 1.0, 50, 60},
        {3.0, 1e12, -1e12, 3.0, HIGH, LOW},  // kept within the record's range
        {1.0, NAN_VALUE, 8, 1.0, 0, 8},      // a bogus coordinate is 0
    };
    for (const Case& c : cases) {
        InputRecord input;
        input.SetPixelDensity(c.density);
        input.MovePointer(c.x, c.y);
        EXPECT_EQ(input.PixelDensity(), c.usedDensity) << c.density;
        const Four p = position(input);
        EXPECT_EQ(input.Mouse().x, c.px) << c.density << " " << c.x;
        EXPECT_EQ(input.Mouse().y, c.py) << c.density << " " << c.y;
        EXPECT_EQ(p.z, 0.0f);
        EXPECT_EQ(p.w, 1.0f);
    }
}

TEST(InputRecord, FocusLossReleasesEveryHeldKeyAndButtonOnly) {
    InputRecord input;
    input.SetPixelDensity(2.0);
    for (int vk = 0; vk < VIRTUAL_KEY_COUNT; ++vk) input.SetKey(static_cast<uint8_t>(vk), true);
    input.SetButton(MouseButton::LEFT, true);
    input.SetButton(MouseButton::MIDDLE, true);
    input.SetButton(MouseButton::RIGHT, true);
    input.TurnWheel(-2.0f);
    input.MovePointer(10, 20);
    EXPECT_EQ(buttons(input), (Four{1, 1, 1, -2}));

    input.LoseFocus();
    for (int vk = 0; vk < VIRTUAL_KEY_COUNT; ++vk) {
        EXPECT_FALSE(input.IsKeyDown(static_cast<unsigned char>(vk))) << vk;
    }
    EXPECT_EQ(buttons(input), (Four{0, 0, 0, -2})) << "the last wheel turn is no held button";
    EXPECT_EQ(position(input), (Four{20, 40, 0, 1}));
    EXPECT_EQ(input.PixelDensity(), 2.0);

    // Keys and buttons count again after it, one at a time.
    input.SetKey(27, true);
    input.SetButton(MouseButton::RIGHT, true);
    EXPECT_TRUE(input.IsKeyDown(27));
    EXPECT_FALSE(input.IsKeyDown(28));
    EXPECT_EQ(buttons(input), (Four{0, 0, 1, -2}));

    // Clear starts afresh but keeps the density the display has.
    input.Clear();
    EXPECT_FALSE(input.IsKeyDown(27));
    EXPECT_EQ(buttons(input), (Four{0, 0, 0, 0}));
    EXPECT_EQ(position(input), (Four{0, 0, 0, 1}));
    EXPECT_EQ(input.PixelDensity(), 2.0);
}

TEST(InputRecord, WheelKeepsTheLastVerticalTurn) {
    InputRecord input;
    const float turns[] = {1.0f, -1.0f, 0.0f, 0.5f, 0.0f};
    const float kept[] = {1.0f, -1.0f, -1.0f, 0.5f, 0.5f};
    for (size_t i = 0; i < sizeof turns / sizeof turns[0]; ++i) {
        input.TurnWheel(turns[i]);
        EXPECT_EQ(buttons(input).w, kept[i]) << i;
    }
}

}  // namespace
