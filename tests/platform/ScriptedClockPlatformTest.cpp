// The scripted clock over a recording platform: it answers GetTime itself,
// calls OnPresent before the swap, and passes every other call of the
// Platform interface on, with its arguments and results.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ScriptedClockPlatform.h"
#include "tests/support/FakePlatform.h"

namespace {

class NotingClock final : public ScriptedClockPlatform {
public:
    NotingClock(Platform* real, CallLog& log) : ScriptedClockPlatform(real, 7), log_(log) {}

private:
    void OnPresent() override { log_.Add({"OnPresent", {}, {}, {}, {}, {}}); }
    CallLog& log_;
};

TEST(ScriptedClockPlatform, PassesEveryCallButTheClockOnToTheRealPlatform) {
    CallLog log;
    auto* real = new FakePlatform(&log);
    // Each canned result differs from what a default would give (a failed OpenWindow, sound id 5,
    // key 27 down, mouse x of 3), so matching it proves the call reached the fake; now = 999 must
    // never come back.
    real->openWindowResult = false;
    real->addSoundResult = 5;
    real->keys[27] = true;
    real->mouse = Vec4(3, 4, 0, 0);
    real->now = 999;
    // The wrapper gets the raw fake; the expected log ends in "~Platform" after p.reset(), so
    // destroying the wrapper is expected to destroy the real platform too.
    std::unique_ptr<Platform> p(new NotingClock(real, log));

    EXPECT_FALSE(p->OpenWindow(640, 480, true));
    EXPECT_TRUE(p->CloseWindow(true));
    p->PumpMessages();
    p->Present();
    EXPECT_EQ(p->GetTime(), 7u);
    EXPECT_TRUE(p->IsKeyDown(27));
    Vec4 position, buttons;
    EXPECT_TRUE(p->GetMouse(&position, &buttons));
    EXPECT_EQ(position.x, 3);
    EXPECT_TRUE(p->StartAudio(48000, 1));
    EXPECT_EQ(p->AddSound(nullptr, 0.5f), 5);
    p->RemoveSound(3);
    p->SetSoundVolume(0.25f, 2);
    // Reset before reading the log, so the destructor's entry is there to compare.
    p.reset();

    EXPECT_EQ(log.Ops(),
              (std::vector<std::string>{"OpenWindow", "CloseWindow", "PumpMessages", "OnPresent",
                                        "Present", "IsKeyDown", "GetMouse", "StartAudio",
                                        "AddSound", "RemoveSound", "SetSoundVolume", "~Platform"}))
        << "a call was dropped, or the clock reached the real platform";
    // Booleans are logged as 0 or 1 among the ints, so true fullscreen shows up as the trailing 1.
    EXPECT_EQ(log.Find("OpenWindow")->ints, (std::vector<int64_t>{640, 480, 1}));
    EXPECT_EQ(log.Find("CloseWindow")->ints, std::vector<int64_t>{1});
    EXPECT_EQ(log.Find("StartAudio")->ints, (std::vector<int64_t>{48000, 1}));
    EXPECT_EQ(log.Find("RemoveSound")->ints, std::vector<int64_t>{3});
    EXPECT_EQ(log.Find("SetSoundVolume")->ints, std::vector<int64_t>{2});
    EXPECT_EQ(log.Find("SetSoundVolume")->floats, std::vector<float>{0.25f});
}

}  // namespace
