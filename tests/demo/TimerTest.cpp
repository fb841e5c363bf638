// The demo clock: strict cue marks, one shared lastCue, and wrap-around of
// the platform's millisecond count.
#include <gtest/gtest.h>

#include <cstdint>

#include "demo/Timer.h"
#include "tests/support/FakePlatform.h"

namespace {

struct ClockCase {
    const char* name;
    uint64_t start;  // platform time at Reset
};

class TimerClock : public ::testing::TestWithParam<ClockCase> {
protected:
    FakePlatform clock;
    Timer timer;

    void SetUp() override {
        clock.recordQueries = false;
        clock.now = GetParam().start;
        timer.Reset(clock);
    }
    void At(int64_t ms) { clock.now = GetParam().start + static_cast<uint64_t>(ms); }
};

// The start values put a wrap of the low 32 bits (unsigned, then signed) and
// of the whole 64-bit count inside the first second.
INSTANTIATE_TEST_SUITE_P(Starts, TimerClock,
                         ::testing::Values(ClockCase{"zero", 0},
                                           ClockCase{"low32_wraps", (1ull << 32) - 500},
                                           ClockCase{"sign_flips", 0x7fffffffull - 500},
                                           ClockCase{"u64_wraps", ~0ull - 499}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(TimerClock, ElapsedCountsAcrossTheWrap) {
    At(0);
    EXPECT_EQ(timer.Elapsed(clock), 0);
    At(499);
    EXPECT_EQ(timer.Elapsed(clock), 499);
    At(501);
    EXPECT_EQ(timer.Elapsed(clock), 501);
    At(20000);
    EXPECT_EQ(timer.Elapsed(clock), 20000);
}

TEST_P(TimerClock, CueFiresOnceStrictlyPastItsMark) {
    At(1000);
    EXPECT_FALSE(timer.Cue(clock, 1000)) << "elapsed equal to the mark must not fire";
    At(1001);
    EXPECT_TRUE(timer.Cue(clock, 1000));
    EXPECT_EQ(timer.lastCue, timer.now);
    At(1500);
    EXPECT_FALSE(timer.Cue(clock, 1000)) << "a cue fires once";
    At(9001);
    EXPECT_TRUE(timer.Cue(clock, 9000));
}

TEST(Timer, StallPastTwoMarksFiresOnlyTheEarlierOne) {
    FakePlatform clock;
    clock.recordQueries = false;
    Timer timer;
    timer.Reset(clock);
    clock.now = 999;
    EXPECT_FALSE(timer.Cue(clock, 1000));
    clock.now = 9500;
    EXPECT_TRUE(timer.Cue(clock, 1000));
    EXPECT_FALSE(timer.Cue(clock, 9000));
    clock.now = 12000;
    EXPECT_FALSE(timer.Cue(clock, 9000)) << "the skipped mark never fires afterwards";
    clock.now = 18101;
    EXPECT_TRUE(timer.Cue(clock, 18100));
}

TEST(Timer, EveryCallReadsTheClockAfresh) {
    FakePlatform clock;
    clock.recordQueries = false;
    clock.timeStep = 1;  // the clock moves 1 ms per reading
    Timer timer;
    clock.now = 100;
    timer.Reset(clock);  // start = 100
    clock.now = 1100;
    EXPECT_EQ(timer.Elapsed(clock), 1000);
    EXPECT_TRUE(timer.Cue(clock, 1000)) << "this call reads 1101";
    EXPECT_EQ(timer.now, 1101);
}

}  // namespace
