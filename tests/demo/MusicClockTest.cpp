// The music-led show clock: the real clock before the music and in a silent
// show, the music heard while it plays (held while the output stalls,
// carried on by the real clock between the output's steps by at most a
// frame), never backwards; and the demo's cues on it.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "demo/Demo.h"
#include "demo/MusicClock.h"
#include "tests/support/FakePlatform.h"

namespace {

constexpr uint32_t FRAMES_PER_MS = 48;

enum class Event { READ, START, FAIL, STOP };

struct Step {
    Event event;
    uint64_t real = 0;    // platform clock at a read
    uint32_t heard = 0;   // the output's count at a read
    uint64_t expect = 0;  // the clock's value at a read
};

Step read(uint64_t real, uint32_t heardMs, uint64_t expect) {
    return {Event::READ, real, heardMs * FRAMES_PER_MS, expect};
}
Step readFrames(uint64_t real, uint32_t frames, uint64_t expect) {
    return {Event::READ, real, frames, expect};
}
Step start() {
    return {Event::START};
}
Step fail() {
    return {Event::FAIL};
}
Step stop() {
    return {Event::STOP};
}

struct ScriptCase {
    const char* name;
    std::vector<Step> steps;
};

// Real clock values start far from zero (and one case across the 64-bit
// wrap), as a platform's counter does.
constexpr uint64_t T = 7'000'000;
constexpr uint64_t WRAP = ~0ull - 1999;

const ScriptCase SCRIPTS[] = {
    {"real_clock_before_the_music",
     {read(T, 0, T), read(T + 17, 0, T + 17), read(T + 1003, 0, T + 1003)}},
    {"holds_at_the_start_until_the_music_is_heard",
     {read(T + 1005, 0, T + 1005), start(), read(T + 1020, 0, T + 1005),
      read(T + 1060, 0, T + 1005), read(T + 1070, 5, T + 1010), read(T + 1080, 21, T + 1026)}},
    {"goes_on_with_the_music_and_holds_while_it_stalls",
     {read(T, 0, T), start(), read(T + 10, 100, T + 100), read(T + 20, 110, T + 110),
      // stalled for ten seconds: a frame of carry, then held
      read(T + 25, 110, T + 115), read(T + 40, 110, T + 126), read(T + 10'000, 110, T + 126),
      // the output comes back: on from where the music is
      read(T + 10'010, 130, T + 130), read(T + 10'020, 140, T + 140)}},
    {"carries_between_steps_by_at_most_a_frame",
     {read(T, 0, T), start(), read(T + 21, 21, T + 21), read(T + 29, 21, T + 29),
      read(T + 37, 21, T + 37), read(T + 45, 21, T + 37), read(T + 46, 42, T + 42)}},
    {"never_backwards_when_the_music_is_behind_the_carry",
     {read(T, 0, T), start(), read(T + 50, 50, T + 50), read(T + 66, 50, T + 66),
      read(T + 70, 55, T + 66), read(T + 75, 60, T + 66), read(T + 80, 70, T + 70)}},
    {"an_output_that_never_plays_holds_the_show_a_second_at_most",
     {read(T, 0, T), start(), read(T + 10, 0, T), read(T + 1010, 0, T), read(T + 1011, 0, T),
      read(T + 1111, 0, T + 100), read(T + 1200, 0, T + 189)}},
    {"a_failed_start_keeps_the_real_clock",
     {read(T + 1004, 0, T + 1004), fail(), read(T + 1020, 0, T + 1020),
      read(T + 60'000, 0, T + 60'000)}},
    {"after_a_stop_the_real_clock_goes_on_from_the_music",
     {read(T, 0, T), start(), read(T + 500, 400, T + 400), stop(), read(T + 520, 400, T + 400),
      read(T + 620, 0, T + 500)}},
    {"a_restart_starts_again_from_the_clock_of_that_moment",
     {read(T, 0, T), start(), read(T + 500, 480, T + 480), start(), read(T + 502, 0, T + 480),
      read(T + 510, 10, T + 490)}},
    {"counts_on_across_the_outputs_wrap",
     {read(T, 0, T), start(),
      readFrames(T + 10, MUSIC_CLOCK_FRAME_MODULUS - 480,
                 T + (MUSIC_CLOCK_FRAME_MODULUS / 48) - 10),
      readFrames(T + 30, 480, T + (MUSIC_CLOCK_FRAME_MODULUS / 48) + 10)}},
    {"across_the_wrap_of_the_real_clock",
     {read(WRAP, 0, WRAP), read(WRAP + 1000, 0, WRAP + 1000), start(),
      read(WRAP + 3000, 2000, WRAP + 3000), read(WRAP + 3010, 2000, WRAP + 3010)}},
};

class MusicClockScript : public ::testing::TestWithParam<ScriptCase> {};

INSTANTIATE_TEST_SUITE_P(Scripts, MusicClockScript, ::testing::ValuesIn(SCRIPTS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(MusicClockScript, FollowsTheScript) {
    MusicClock clock;
    int played = 0;
    // Starts and stops go through the demo's music player hook, as in the program.
    MusicPlayer play = playMusicOnClock(clock, [&](const void* source, int32_t, uint32_t) {
        ++played;
        return source != nullptr && std::string(static_cast<const char*>(source)) == "song";
    });
    const std::vector<Step>& steps = GetParam().steps;
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        switch (step.event) {
            case Event::START:
                ASSERT_NE(play("song", 0, 0), 0);
                EXPECT_TRUE(clock.MusicPlaying());
                break;
            case Event::FAIL:
                EXPECT_EQ(play("missing", 0, 0), 0);
                EXPECT_FALSE(clock.MusicPlaying());
                break;
            case Event::STOP:
                play(nullptr, 0, 0);
                EXPECT_FALSE(clock.MusicPlaying());
                break;
            case Event::READ:
                EXPECT_EQ(clock.Read(step.real, step.heard) - step.expect, 0u)
                    << "step " << i << " (real +" << step.real - steps[0].real << " ms)";
                break;
        }
    }
}

// A simulated output whose clock runs slow, in bursts of device periods, with
// stalls, against a jittery frame loop: the show never goes back, never runs
// more than a frame past the music reported, and never falls more than one
// step plus a frame behind the music actually played.
TEST(MusicClock, TracksASlowBurstyOutputWithinAFrame) {
    struct OutputCase {
        const char* name;
        double rate;      // output frames per real ms / 48
        uint32_t period;  // frames per device callback
        int burst;        // periods taken at once
    };
    const OutputCase cases[] = {{"slow_small_periods", 0.995, 256, 1},
                                {"fast_large_periods", 1.004, 1024, 2},
                                {"exact_bursts", 1.0, 512, 4}};
    for (const OutputCase& out : cases) {
        SCOPED_TRACE(out.name);
        std::mt19937 random(7);
        MusicClock clock;
        uint64_t real = 1'000'000;
        clock.Read(real, 0);
        clock.MusicStarted();
        const uint64_t anchor = clock.Read(real, 0);
        double played = 0;   // frames the output has actually taken
        uint32_t count = 0;  // the count as the output reports it
        uint64_t last = anchor;
        for (int frame = 0; frame < 60 * 120; ++frame) {
            const uint64_t step = 14 + random() % 6;   // a 60 Hz loop with jitter
            const bool stalled = frame % 1800 > 1700;  // the output pauses now and then
            real += step;
            if (!stalled) played += step * 48.0 * out.rate;
            const uint32_t chunk = out.period * out.burst;
            while (count + chunk <= played) count += chunk;
            const uint64_t now = clock.Read(real, count);
            ASSERT_GE(now, last) << "backwards at frame " << frame;
            ASSERT_LE(now, anchor + count / 48 + MUSIC_CLOCK_LEAD_MS) << "ahead at frame " << frame;
            ASSERT_GE(now + chunk / 48 + 20, anchor + static_cast<uint64_t>(played / 48))
                << "behind at frame " << frame;
            last = now;
        }
    }
}

// The demo on the clock: the real clock to the music cue, the music from
// there, so the later cues fire at their music time whatever the real clock.
TEST(MusicClock, TheDemosCuesFollowTheMusic) {
    auto* real = new FakePlatform();
    real->recordQueries = false;
    real->now = 50'000;
    uint32_t heard = 0;
    MusicClock clock;
    MusicClockPlatform platform(real, clock, [&] { return heard; });
    int starts = 0;
    Demo demo;
    demo.platform = &platform;
    demo.playMusic = playMusicOnClock(clock, [&](const void* source, int32_t, uint32_t) {
        starts += source != nullptr;
        return 1;
    });
    demo.timer.Reset(platform);

    real->now += 1010;
    demoAdvance(demo);
    EXPECT_EQ(demo.t, 1010);
    ASSERT_EQ(starts, 1);
    // The output needs 60 ms to start, runs at 99 % of the real clock and
    // stalls for a second and a half; the real clock passes the flyby cue.
    double heardMs = 0;
    for (int ms = 16; ms <= 8000; ms += 16) {
        real->now = 50'000 + 1010 + ms;
        if (ms > 60 && (ms < 3000 || ms >= 4500)) heardMs += 16 * 0.99;
        heard = static_cast<uint32_t>(heardMs * 48);
        demoAdvance(demo);
        ASSERT_LE(demo.t, 1010 + heard / 48 + MUSIC_CLOCK_LEAD_MS);
        ASSERT_GE(demo.t + 16, 1010 + heard / 48);
    }
    EXPECT_EQ(demo.state, SCENE_OVERHEAD) << "real time is past the flyby cue, the music is not";
    while (demo.state == SCENE_OVERHEAD) {
        real->now += 16;
        heard += 16 * 48;
        demoAdvance(demo);
    }
    EXPECT_EQ(demo.state, SCENE_FLYBY);
    EXPECT_GT(demo.t, FLYBY_CUE_MS);
    EXPECT_LE(demo.t, FLYBY_CUE_MS + 16 + static_cast<int32_t>(MUSIC_CLOCK_LEAD_MS));
}

}  // namespace
