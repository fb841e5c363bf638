// The two playback profiles: each place where the show's rules and the
// trackers' part, as a small module played under both; the show's own module
// alike under both; Fy with 3xx or 5xy in one row; the counts in the header.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/BuildPaths.h"
#include "tests/xmplayer/Fixture.h"

namespace {

using xm::Profile;

constexpr uint8_t C4 = 49;  // period 4608 on the linear table
constexpr uint8_t KEY_OFF = 97;

// A module, the ticks to run it, and what to read then: under the show's rules
// it must read `show`, under the trackers' `tracker`.
struct ProfileCase {
    const char* name;
    std::function<void(xmw::Module&)> build;
    int ticks;
    std::function<int64_t(const xm::Context&)> probe;
    int64_t show;
    int64_t tracker;
};

class PartingRule : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(PartingRule, PlaysEachProfilesValue) {
    const ProfileCase& t = GetParam();
    xmw::Module m = fx::song(1, 32);
    m.instruments[0].samples[0] = fx::dcSample(20000);
    t.build(m);
    for (Profile profile : {Profile::Show, Profile::Tracker}) {
        const bool tracker = profile == Profile::Tracker;
        SCOPED_TRACE(tracker ? "tracker" : "show");
        const std::vector<uint8_t> bytes = xmw::writeXm(m);
        xm::OfflinePlayer p;
        ASSERT_TRUE(p.LoadMemory(bytes.data(), bytes.size(), 0, profile)) << p.LoadError();
        fx::ticks(p.State(), t.ticks);
        EXPECT_EQ(t.probe(p.State()), tracker ? t.tracker : t.show);
    }
}

const xm::XmChannel& ch(const xm::Context& c) {
    return c.channels[0];
}
int64_t finalVolume(const xm::Context& c) {
    return ch(c).voice->finalVolume;
}
int64_t volume(const xm::Context& c) {
    return ch(c).volume;
}
int64_t period(const xm::Context& c) {
    return ch(c).period;
}
void set(xmw::Module& m, int row, xmw::Cell cell) {
    fx::cell(m, row) = cell;
}

// Two 4-row patterns at speed 1, the first looping from row 1 (E60) to row
// `loopEnd` (E61): where each profile carries the loop's row.
void loopOverTwoPatterns(xmw::Module& m, int loopEnd) {
    m.speed = 1;
    m.patterns[0].rows = 4;
    m.patterns[0].cells.resize(4);
    m.patterns.push_back(m.patterns[0]);
    m.order = {0, 1};
    set(m, 1, {0, 0, 0, 0xE, 0x60});
    set(m, loopEnd, {0, 0, 0, 0xE, 0x61});
}

// The song position as one number: order << 16 | row.
const auto orderAndRow = [](auto& c) -> int64_t { return c.song.order << 16 | c.song.row; };

INSTANTIATE_TEST_SUITE_P(
    Profiles, PartingRule,
    ::testing::Values(
        // Instrument 5 of 1: the show keeps instrument 1 and retriggers it; the
        // trackers play an empty instrument, silent.
        ProfileCase{"instrumentAboveTheCount",
                    [](auto& m) {
                        set(m, 0, {C4, 1, 0, 0, 0});
                        set(m, 1, {C4 + 12, 5, 0, 0, 0});
                    },
                    7, finalVolume, 127, 0},
        // A volume envelope of one point at 32, fade-out 2,048 a tick, key-off
        // on row 1; read on its third tick. The show's rules switch the
        // envelope off, so the key-off silences at once; the trackers hold 32
        // and fade: 64 x 255 x 64 x 32 x (65,536 - 3 x 2,048) / 2^35.
        ProfileCase{"onePointEnvelope",
                    [](auto& m) {
                        m.instruments[0].volume.enabled = true;
                        m.instruments[0].volume.points = {{0, 32}};
                        m.instruments[0].fadeout = 1024;
                        set(m, 0, {C4, 1, 0, 0, 0});
                        set(m, 1, {KEY_OFF, 0, 0, 0, 0});
                    },
                    9, finalVolume, 0, 57},
        // E90 on a row without a note: the trackers retrigger on tick 0, and
        // the new note takes the other voice of the pair.
        ProfileCase{"retriggerE90",
                    [](auto& m) {
                        set(m, 0, {C4, 1, 0, 0, 0});
                        set(m, 1, {0, 0, 0, 0xE, 0x90});
                    },
                    7, [](auto& c) -> int64_t { return ch(c).voice - c.voices; }, 0, 1},
        // 32 + 2 - 3, then EA0: the show repeats the shared memory (-3), the
        // trackers EA's own (+2).
        ProfileCase{"fineVolumeSlideMemories",
                    [](auto& m) {
                        set(m, 0, {C4, 1, 0x30, 0, 0});
                        set(m, 1, {0, 0, 0, 0xE, 0xA2});
                        set(m, 2, {0, 0, 0, 0xE, 0xB3});
                        set(m, 3, {0, 0, 0, 0xE, 0xA0});
                    },
                    19, volume, 28, 33},
        // 950 x 256 samples into a 20,000-sample sample: the show's sounding
        // sample jumps back to its start; the trackers cut the note.
        ProfileCase{"sampleOffsetPastTheEnd",
                    [](auto& m) {
                        set(m, 0, {C4, 1, 0, 0, 0});
                        set(m, 1, {C4, 1, 0, 9, 0x50});
                    },
                    8,
                    [](auto& c) -> int64_t {
                        const xm::XmVoice& v = *ch(c).voice;
                        return v.sample ? 1000 + (v.position >> xm::FP_SHIFT) / 1000 : 0;
                    },
                    1000, 0},
        // T01 at speed 3 (on one tick, off two) ends the row silent: the show's
        // volume comes back on row 1, the trackers' stays off.
        ProfileCase{"tremorEndsSilent",
                    [](auto& m) {
                        m.speed = 3;
                        set(m, 0, {C4, 1, 0, 29, 0x01});
                    },
                    4, finalVolume, 127, 0},
        // A delayed note without an instrument after volume 16: the show takes
        // the sample's 64, the trackers keep 16.
        ProfileCase{"noteDelayWithoutInstrument",
                    [](auto& m) {
                        set(m, 0, {C4, 1, 0x20, 0, 0});
                        set(m, 1, {C4 + 12, 0, 0, 0xE, 0xD2});
                    },
                    9, volume, 64, 16},
        // Rows 1..3 looped once more, ending on the pattern's last row (speed
        // 1, 4-row patterns): the next pattern starts at row 0 under the
        // show's rules, at the loop's row 1 under the trackers'.
        ProfileCase{"patternLoopEndingOnTheLastRow", [](auto& m) { loopOverTwoPatterns(m, 3); }, 8,
                    orderAndRow, 1 << 16 | 0, 1 << 16 | 1},
        // The same loop ending on row 2 of 4: after row 3, the same.
        ProfileCase{"patternLoopEndingInThePattern", [](auto& m) { loopOverTwoPatterns(m, 2); }, 7,
                    orderAndRow, 1 << 16 | 0, 1 << 16 | 1},
        // The loop's row stays with its pattern: the empty pattern 1, ended
        // by itself, hands on row 0 (the trackers have played rows 1..3 of it
        // by then, the show rows 0..3).
        ProfileCase{"patternLoopRowStaysWithItsPattern", [](auto& m) { loopOverTwoPatterns(m, 2); },
                    10, orderAndRow, 1 << 16 | 3, 0},
        // E5F with a note: the show plays it untuned (the fine-tune is for
        // later notes); the trackers tune it by (15 - 8) x 16.
        ProfileCase{"fineTuneOnItsRow",
                    [](auto& m) {
                        set(m, 0, {C4, 1, 0, 0xE, 0x5F});
                    },
                    1, period, 4608, 4608 - 56},
        // The next plain note: the show's sample now has fine-tune 15.
        ProfileCase{"fineTuneOnTheNextNote",
                    [](auto& m) {
                        set(m, 0, {C4, 1, 0, 0xE, 0x5F});
                        set(m, 1, {C4, 1, 0, 0, 0});
                    },
                    7, period, 4608 - 7, 4608},
        // Arpeggio 047 at speed 6, tick 1: the show adds x, the trackers y.
        ProfileCase{"arpeggioTick1",
                    [](auto& m) {
                        set(m, 0, {C4, 1, 0, 0, 0x47});
                    },
                    2, [](auto& c) -> int64_t { return ch(c).periodOffset; }, 64 * 4, 64 * 7},
        // At speed 18, tick 2 (18 - 2 = 16): the show adds y, the trackers
        // play the base note.
        ProfileCase{"arpeggioAtSpeed18",
                    [](auto& m) {
                        m.speed = 18;
                        set(m, 0, {C4, 1, 0, 0, 0x47});
                    },
                    3, [](auto& c) -> int64_t { return ch(c).periodOffset; }, 64 * 7, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The arpeggio note by note over a row at speed 6: the show's rules go base,
// x, y; the trackers' base, y, x, but for a module MilkyTracker wrote, which
// MilkyTracker plays base, x, y.
TEST(Profiles, ArpeggioOrderOverARow) {
    const int forward[6] = {0, 4, 7, 0, 4, 7}, countdown[6] = {0, 7, 4, 0, 7, 4};
    const struct {
        const char* tracker;
        Profile profile;
        const int* want;
    } cases[] = {
        {"FastTracker v2.00", Profile::Show, forward},
        {"FastTracker v2.00", Profile::Tracker, countdown},
        {"divizev xmwriter", Profile::Tracker, countdown},
        {"MilkyTracker", Profile::Tracker, forward},
        {"MilkyTracker", Profile::Show, forward},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tracker) + (c.profile == Profile::Show ? " show" : " tracker"));
        xmw::Module m = fx::song(1, 4);
        m.tracker = c.tracker;
        fx::cell(m, 0) = {C4, 1, 0, 0, 0x47};
        const std::vector<uint8_t> bytes = xmw::writeXm(m);
        xm::OfflinePlayer p;
        ASSERT_TRUE(p.LoadMemory(bytes.data(), bytes.size(), 0, c.profile));
        for (int tick = 0; tick < 6; ++tick) {
            fx::ticks(p.State(), 1);
            EXPECT_EQ(p.State().channels[0].periodOffset, 64 * c.want[tick]) << "tick " << tick;
        }
    }
}

// Fy in the volume column with 3xx or 5xy in the effect column: the rate is
// Fy's, 3xx's parameter is not taken, and both slide on every tick. From C-5
// down to C-4: the period per tick, under both profiles.
TEST(Profiles, VolumeColumnTonePortamentoWithTheEffectColumns) {
    const struct {
        const char* name;
        uint8_t volume, effect, param;
        int32_t perTick;
    } cases[] = {
        {"F1 with 301", 0xF1, 3, 0x01, 128},  // 2 x 4 x 16 period units
        {"F2 alone", 0xF2, 0, 0, 128},        // 4 x 32
        {"320 alone", 0, 3, 0x20, 128},      {"F1 with 501", 0xF1, 5, 0x01, 128},
        {"F1 with 300", 0xF1, 3, 0x00, 128},
    };
    for (const auto& c : cases) {
        xmw::Module m = fx::song(1, 4);
        fx::cell(m, 0) = {C4 + 12, 1, 0, 0, 0};
        fx::cell(m, 1) = {C4, 0, c.volume, c.effect, c.param};
        const std::vector<uint8_t> bytes = xmw::writeXm(m);
        for (Profile profile : {Profile::Show, Profile::Tracker}) {
            SCOPED_TRACE(std::string(c.name) + (profile == Profile::Show ? " show" : " tracker"));
            xm::OfflinePlayer p;
            ASSERT_TRUE(p.LoadMemory(bytes.data(), bytes.size(), 0, profile));
            xm::Context& ctx = p.State();
            fx::ticks(ctx, 7);  // row 0 and tick 0 of row 1
            EXPECT_EQ(ctx.channels[0].period, 3840);
            for (int tick = 1; tick < 6; ++tick) {
                fx::ticks(ctx, 1);
                EXPECT_EQ(ctx.channels[0].period, 3840 + tick * c.perTick) << "tick " << tick;
            }
        }
    }
}

// The header's channel and instrument counts are 16-bit: the show's rules read
// the low bytes, the trackers' the whole values and refuse what the player
// cannot hold.
TEST(Profiles, CountsInTheHeader) {
    const struct {
        const char* name;
        uint32_t at, value;
        const char* trackerRefusal;  // empty: loads under both
    } cases[] = {
        {"264 channels", 68, 0x108,
         "the song header says the module has 264 channels; the player plays 1 to 64"},
        {"257 instruments", 72, 0x101,
         "the song header says the module has 257 instruments; the player plays at most 128"},
        {"129 instruments", 72, 129,
         "the song header says the module has 129 instruments; the player plays at most 128"},
        {"64 channels", 68, 64, ""},
        {"128 instruments", 72, 128, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        xmw::Module m = fx::song(8, 4);
        fx::cell(m, 0) = {C4, 1, 0, 0, 0};
        std::vector<uint8_t> bytes = xmw::writeXm(m);
        fx::put16(bytes, c.at, c.value);
        xm::OfflinePlayer show;
        EXPECT_TRUE(show.LoadMemory(bytes.data(), bytes.size(), 0, Profile::Show))
            << show.LoadError();
        EXPECT_EQ(show.State().song.channels, c.at == 68 ? int(c.value & 0xFF) : 8);
        xm::OfflinePlayer tracker;
        const bool loads = tracker.LoadMemory(bytes.data(), bytes.size(), 0, Profile::Tracker);
        EXPECT_EQ(loads, *c.trackerRefusal == 0);
        EXPECT_EQ(tracker.LoadError(), c.trackerRefusal);
        if (loads) {
            EXPECT_EQ(tracker.State().song.instrumentCount, c.at == 72 ? int(c.value) : 1);
        }
    }
}

// The show's own module meets one place where the profiles part, the
// arpeggio (its chip chords, 037 and 047): with that rule as the show's, the
// trackers' rules render it to the same bytes as the show's, from start to end.
TEST(Profiles, TheShowsModuleRendersAlikeButForItsArpeggios) {
    auto render = [](Profile profile, bool showsArpeggio) {
        xm::OfflinePlayer p;
        EXPECT_TRUE(p.LoadFile(buildpaths::musicFile(), XM_STOP_AT_END, profile))
            << buildpaths::musicFile() << ": " << p.LoadError();
        p.SetStopAtLoop(true);
        if (showsArpeggio) p.State().rules.countdownArpeggio = false;
        std::vector<int16_t> out, chunk(2 * 48000);
        while (const uint32_t got = p.Render(chunk.data(), 48000))
            out.insert(out.end(), chunk.begin(), chunk.begin() + 2 * got);
        return out;
    };
    const std::vector<int16_t> show = render(Profile::Show, false);
    EXPECT_GT(show.size(), size_t{2 * 48000 * 60});  // a whole song, over a minute
    EXPECT_TRUE(render(Profile::Tracker, true) == show);
    EXPECT_FALSE(render(Profile::Tracker, false) == show);
}

}  // namespace
