// Effect commands: each case is a few rows of one channel, run tick by tick,
// and the channel or song state the command must leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/xmplayer/Fixture.h"

namespace {

struct Row {
    int row;
    xmw::Cell cell;
};

struct EffectCase {
    const char* name;
    int speed;
    std::vector<Row> rows;
    int ticks;  // sequencer ticks to run
    std::function<void(const xm::Context&)> check;
    int orders = 1;
};

class Effect : public ::testing::TestWithParam<EffectCase> {};

// Builds one song of a single channel with `t.orders` patterns and plays it from the start. The
// check then sees the state exactly `t.ticks` ticks after loading.
TEST_P(Effect, LeavesTheExpectedState) {
    const EffectCase& t = GetParam();
    xmw::Module m = fx::song(1, 32);
    m.speed = static_cast<uint16_t>(t.speed);
    m.instruments[0].samples[0] = fx::dcSample(20000);
    // New patterns are copies of pattern 0, made before any cell is written. Each case row then
    // changes only the one pattern it lands in.
    m.patterns.resize(t.orders, m.patterns[0]);
    // The order list becomes 0, 1, …, orders − 1, each pattern once. The last order is therefore
    // where breaks and jumps wrap from.
    m.order.clear();
    for (int o = 0; o < t.orders; ++o) m.order.push_back(static_cast<uint8_t>(o));
    // An absolute row is split by 32 into row and pattern. The 32 has to match the rows given to
    // `fx::song`. Example: row 32 is row 0 of pattern 1.
    for (const Row& r : t.rows) fx::cell(m, r.row % 32, 0, r.row / 32) = r.cell;
    xm::OfflinePlayer p;
    // Stops the case here if loading fails, since the ticks and the check would only read a player
    // with no song.
    ASSERT_TRUE(fx::load(p, m));
    fx::ticks(p.State(), t.ticks);
    t.check(p.State());
}

// Channel 0 is the only channel the cases write cells into.
const xm::XmChannel& ch(const xm::Context& c) {
    return c.channels[0];
}

// One semitone is 64 period units and an octave is 768. So C4 + 1 is 4544 and C4 + 12 is 3840. The
// portamento and arpeggio checks below use these numbers.
constexpr uint8_t C4 = 49;  // period 4608 on the linear table

// Cells are {note, instrument, volume column, effect, parameter}. The last lambda names each test
// after its case, so every name must be unique and usable as a test name.
INSTANTIATE_TEST_SUITE_P(Effects, Effect,
                         ::testing::Values(
                             EffectCase{"volumeSlideUsesUpOnly",
                                        6,
                                        {{0, {C4, 1, 0x30, 0xA, 0x23}}},
                                        6,
                                        [](auto& c) { EXPECT_EQ(ch(c).volume, 32 + 5 * 2); }},
                             EffectCase{"portamentoMemoryShared",
                                        2,
                                        {{0, {C4, 1, 0, 1, 5}}, {1, {0, 0, 0, 2, 0}}},
                                        4,
                                        [](auto& c) { EXPECT_EQ(ch(c).period, 4608); }},
                             EffectCase{"portamentoUpStopsAt1",
                                        6,
                                        {{0, {C4, 1, 0, 1, 0xFF}}},
                                        6,
                                        [](auto& c) { EXPECT_EQ(ch(c).period, 1); }},
                             EffectCase{"setVolumeNotLimited",
                                        6,
                                        {{0, {C4, 1, 0, 0xC, 0x50}}},
                                        1,
                                        [](auto& c) {
                                            // Set volume 0x50 keeps 80 instead of holding it to
                                            // 64. The mixed volume is checked as well as the
                                            // channel's.
                                            EXPECT_EQ(ch(c).volume, 80);
                                            EXPECT_EQ(ch(c).voice->finalVolume, 127u);
                                        }},
                             EffectCase{"volume80AtHalfGlobalIsLouderThan64",
                                        6,
                                        {{0, {C4, 1, 0, 0x10, 0x20}}, {1, {0, 0, 0, 0xC, 0x50}}},
                                        7,
                                        [](auto& c) { EXPECT_EQ(ch(c).voice->finalVolume, 79u); }},
                             EffectCase{"speed0PlaysOneTickPerRow",
                                        6,
                                        {{0, {0, 0, 0, 0xF, 0}}},
                                        3,
                                        [](auto& c) { EXPECT_EQ(c.song.row, 2); }},
                             EffectCase{"tempo32Bpm",
                                        6,
                                        {{0, {0, 0, 0, 0xF, 0x20}}},
                                        1,
                                        [](auto& c) { EXPECT_EQ(c.song.framesLeft, 3750); }},
                             EffectCase{"speed31",
                                        6,
                                        {{0, {0, 0, 0, 0xF, 0x1F}}},
                                        1,
                                        [](auto& c) { EXPECT_EQ(c.song.speed, 31); }},
                             EffectCase{"patternDelayKeepsEffectsRunning",
                                        6,
                                        {{0, {C4, 1, 0x61, 0xE, 0xE2}}},
                                        18,
                                        [](auto& c) {
                                            // EE2 plays row 0 three times at speed 6, which is 6 ×
                                            // 3 = 18 ticks, so the song is still on row 0. The
                                            // volume column's 0x61 took 1 off on every one of
                                            // those ticks: 64 − 18.
                                            EXPECT_EQ(c.song.row, 0);
                                            EXPECT_EQ(ch(c).volume, 64 - 18);
                                        }},
                             EffectCase{"patternDelayEndsAfter18Ticks",
                                        6,
                                        {{0, {0, 0, 0, 0xE, 0xE2}}},
                                        19,
                                        [](auto& c) { EXPECT_EQ(c.song.row, 1); }},
                             EffectCase{"noteCutAtTick0NeverCuts",
                                        6,
                                        {{0, {C4, 1, 0, 0xE, 0xC0}}},
                                        6,
                                        [](auto& c) { EXPECT_EQ(ch(c).volume, 64); }},
                             EffectCase{"noteCutAtTick2",
                                        6,
                                        {{0, {C4, 1, 0, 0xE, 0xC2}}},
                                        3,
                                        [](auto& c) { EXPECT_EQ(ch(c).volume, 0); }},
                             EffectCase{"noteDelay0NeverSounds",
                                        6,
                                        {{0, {C4, 1, 0, 0xE, 0xD0}}},
                                        6,
                                        [](auto& c) { EXPECT_EQ(ch(c).voice->sample, nullptr); }},
                             EffectCase{"noteDelayWaitsForItsTick",
                                        6,
                                        {{0, {C4, 1, 0, 0xE, 0xD3}}},
                                        3,
                                        [](auto& c) { EXPECT_EQ(ch(c).voice->sample, nullptr); }},
                             EffectCase{"noteDelayStartsOnItsTick",
                                        6,
                                        {{0, {C4, 1, 0, 0xE, 0xD3}}},
                                        4,
                                        [](auto& c) {
                                            // ED3 at speed 6 starts the note on tick 3. After 3
                                            // ticks (ticks 0 to 2) no sample is set yet; the
                                            // fourth tick starts it.
                                            EXPECT_NE(ch(c).voice->sample, nullptr);
                                            EXPECT_EQ(ch(c).voice->finalVolume, 127u);
                                        }},
                             EffectCase{"retriggerR03OnTick3Only",
                                        6,
                                        {{0, {C4, 1, 0, 0x1B, 0x03}}},
                                        6,
                                        [](auto& c) { EXPECT_EQ(ch(c).voice, &c.voices[1]); }},
                             EffectCase{"retriggerR13LowersVolume",
                                        6,
                                        {{0, {C4, 1, 0, 0x1B, 0x13}}},
                                        6,
                                        [](auto& c) { EXPECT_EQ(ch(c).volume, 63); }},
                             EffectCase{"retriggerR83KeepsVolume",
                                        6,
                                        {{0, {C4, 1, 0, 0x1B, 0x83}}},
                                        6,
                                        [](auto& c) { EXPECT_EQ(ch(c).volume, 64); }},
                             EffectCase{"tremorSilentAfterThreeTicks",
                                        8,
                                        {{0, {C4, 1, 0, 0x1D, 0x21}}},
                                        4,
                                        [](auto& c) { EXPECT_EQ(ch(c).volumeOffset, -64); }},
                             EffectCase{"tremorSoundsAgainAfterTwo",
                                        8,
                                        {{0, {C4, 1, 0, 0x1D, 0x21}}},
                                        6,
                                        [](auto& c) { EXPECT_EQ(ch(c).volumeOffset, 0); }},
                             EffectCase{"sampleOffsetWithNote",
                                        6,
                                        {{0, {C4, 1, 0, 9, 0x20}}},
                                        1,
                                        [](auto& c) {
                                            // The position is 32.32 fixed point, and the offset
                                            // parameter is scaled by 256. Example: 0x20 gives
                                            // sample 0x2000 in the upper 32 bits.
                                            EXPECT_EQ(ch(c).voice->position, int64_t{0x2000} << 32);
                                        }},
                             EffectCase{"sampleOffsetWaitsForTheNextNote",
                                        1,
                                        {{0, {C4, 1, 0, 0, 0}},
                                         {1, {0, 0, 0, 9, 0x10}},
                                         {2, {C4, 0, 0, 0, 0}}},
                                        3,
                                        [](auto& c) {
                                            // Row 1's offset 0x10 has no note, so it takes effect
                                            // only when row 2's note starts: sample 0x1000.
                                            EXPECT_EQ(ch(c).voice->position >> 32, 0x1000);
                                        }},
                             EffectCase{"sampleOffsetBeyondLoopEndRestartsTheSample",
                                        1,
                                        {{0, {C4, 1, 0, 0, 0}}, {3, {C4, 0, 0, 9, 0xFF}}},
                                        4,
                                        [](auto& c) {
                                            // The offset 0xFF × 256 = 65280 lies past the sample's
                                            // end. The note restarts from position 0 on the same
                                            // voice rather than taking a new one.
                                            EXPECT_EQ(ch(c).voice, &c.voices[0]);  // no new note
                                            EXPECT_EQ(ch(c).voice->position, 0);
                                        }},
                             EffectCase{"patternBreakDecimalRow",
                                        1,
                                        {{0, {0, 0, 0, 0xD, 0x1F}}},
                                        2,
                                        [](auto& c) {
                                            // The break parameter is read as two decimal digits.
                                            // Example: 0x1F gives 1 × 10 + 15 = row 25 of the next
                                            // order.
                                            EXPECT_EQ(c.song.order, 1);
                                            EXPECT_EQ(c.song.row, 25);
                                        },
                                        2},
                             EffectCase{"patternBreakBeyondThePatternStartsItAtRow0",
                                        1,
                                        {{0, {0, 0, 0, 0xD, 0x40}}},
                                        2,
                                        [](auto& c) {
                                            // 0x40 gives 4 × 10 + 0 = 40, which is past the 32
                                            // rows, so the next order starts at row 0.
                                            EXPECT_EQ(c.song.order, 1);
                                            EXPECT_EQ(c.song.row, 0);
                                        },
                                        2},
                             EffectCase{"breakAtLastOrderWrapsToZero",
                                        1,
                                        {{32, {0, 0, 0, 0xD, 0x05}}},
                                        34,
                                        [](auto& c) {
                                            // Row 32 is row 0 of order 1, the last order. At speed
                                            // 1 the 33rd tick plays it, and the 34th lands on
                                            // order 0 row 5 because the order list wraps.
                                            EXPECT_EQ(c.song.order, 0);
                                            EXPECT_EQ(c.song.row, 5);
                                        },
                                        2},
                             EffectCase{"positionJump",
                                        1,
                                        {{0, {0, 0, 0, 0xB, 0x02}}},
                                        2,
                                        [](auto& c) {
                                            // B02 goes to order 2 of the three at row 0. One tick
                                            // plays the row and the second tick makes the move.
                                            EXPECT_EQ(c.song.order, 2);
                                            EXPECT_EQ(c.song.row, 0);
                                        },
                                        3},
                             EffectCase{
                                 "globalVolumeSlide",
                                 6,
                                 {{0, {0, 0, 0, 0x11, 0x03}}},
                                 6,
                                 [](auto& c) { EXPECT_EQ(c.song.globalVolume, 64 - 5 * 3); }},
                             EffectCase{"tonePortamentoStopsAtItsTarget",
                                        6,
                                        {{0, {C4, 1, 0, 0, 0}}, {1, {C4 + 1, 0, 0, 3, 0x08}}},
                                        12,
                                        [](auto& c) { EXPECT_EQ(ch(c).period, 4608 - 64); }},
                             EffectCase{"tonePortamentoMovesBy4TimesSpeed",
                                        6,
                                        {{0, {C4, 1, 0, 0, 0}}, {1, {C4 + 12, 0, 0, 3, 0x08}}},
                                        9,
                                        [](auto& c) { EXPECT_EQ(ch(c).period, 4608 - 2 * 32); }},
                             EffectCase{"volumeColumnTonePortamento",
                                        6,
                                        {{0, {C4, 1, 0, 0, 0}}, {1, {C4 + 12, 0, 0xF2, 0, 0}}},
                                        8,
                                        [](auto& c) {
                                            // F2 sets its target to C4 + 12, that is 4608 − 768 =
                                            // 3840. The same voice shows the note was not started
                                            // again.
                                            EXPECT_EQ(ch(c).portamentoTarget, 4608 - 768);
                                            EXPECT_EQ(ch(c).voice,
                                                      &c.voices[0]);  // not retriggered
                                        }},
                             EffectCase{"volumeColumnSlideActsOnTick0",
                                        6,
                                        {{0, {C4, 1, 0x72, 0, 0}}},
                                        1,
                                        [](auto& c) { EXPECT_EQ(ch(c).volume, 66); }},
                             EffectCase{"volumeColumnSetsVolumeAndPanning",
                                        6,
                                        {{0, {C4, 1, 0x3A, 0, 0}}, {1, {0, 0, 0xC4, 0, 0}}},
                                        7,
                                        [](auto& c) {
                                            // Volume column 0x3A sets the volume to 0x3A − 0x10 =
                                            // 0x2A. On the next row, 0xC4 sets the panning to 4 ×
                                            // 16 = 64.
                                            EXPECT_EQ(ch(c).volume, 0x2A);
                                            EXPECT_EQ(ch(c).panning, 64);
                                        }},
                             EffectCase{"panningSlideClampsAt255",
                                        10,
                                        {{0, {C4, 1, 0, 0x19, 0xF0}}},
                                        10,
                                        [](auto& c) { EXPECT_EQ(ch(c).panning, 255); }},
                             EffectCase{"fineVolumeSlidesShareTheirMemory",
                                        1,
                                        {{0, {C4, 1, 0, 0xE, 0xA4}}, {1, {0, 0, 0, 0xE, 0xB0}}},
                                        2,
                                        [](auto& c) { EXPECT_EQ(ch(c).volume, 64 + 4 + 4); }},
                             EffectCase{"extraFinePortamento",
                                        1,
                                        {{0, {C4, 1, 0, 0x21, 0x13}}, {1, {0, 0, 0, 0x21, 0x10}}},
                                        2,
                                        [](auto& c) { EXPECT_EQ(ch(c).period, 4608 - 6); }},
                             EffectCase{"setFineTuneChangesTheSample",
                                        6,
                                        {{0, {C4, 1, 0, 0xE, 0x58}}},
                                        1,
                                        [](auto& c) {
                                            EXPECT_EQ(c.instruments[0].samples[0]->fineTune, 8);
                                        }},
                             EffectCase{"keyOffEffect",
                                        6,
                                        {{0, {C4, 1, 0, 0, 0}}, {1, {0, 0, 0, 0x14, 0}}},
                                        7,
                                        [](auto& c) { EXPECT_EQ(ch(c).keyOff, 1); }},
                             EffectCase{"arpeggioLinear",
                                        6,
                                        {{0, {C4, 1, 0, 0, 0x37}}},
                                        3,
                                        [](auto& c) { EXPECT_EQ(ch(c).periodOffset, 64 * 7); }}),
                         [](const auto& info) { return std::string(info.param.name); });

// Row 0 holds B03 and D05 in two different channels, tried in both channel orders. The order
// always ends at 3, and the row depends on which command comes later.
TEST(Effects, JumpAndBreakInOneRowCombine) {
    for (bool jumpFirst : {true, false}) {
        xmw::Module m = fx::song(2, 16);
        m.speed = 1;
        m.patterns.resize(4, m.patterns[0]);
        m.order = {0, 1, 2, 3};
        fx::cell(m, 0, jumpFirst ? 0 : 1) = {0, 0, 0, 0xB, 0x03};
        fx::cell(m, 0, jumpFirst ? 1 : 0) = {0, 0, 0, 0xD, 0x05};
        xm::OfflinePlayer p;
        ASSERT_TRUE(fx::load(p, m));
        // At speed 1 the first tick plays row 0 with both commands and the second tick moves to
        // where they lead.
        fx::ticks(p.State(), 2);
        EXPECT_EQ(p.State().song.order, 3) << jumpFirst;
        // A break after a jump keeps the jump's order; a jump after a break starts at row 0.
        EXPECT_EQ(p.State().song.row, jumpFirst ? 5 : 0) << jumpFirst;
    }
}

// L05 (0x15 0x05) puts the envelope at tick 5, halfway between (0, 64) and (10, 0). Interpolating
// gives 64 − 64 × 5 / 10 = 32, with point 1 as the next one.
TEST(Effects, EnvelopePositionMovesIntoTheVolumeEnvelope) {
    xmw::Module m = fx::song(1, 4);
    m.instruments[0].volume.enabled = true;
    m.instruments[0].volume.points = {{0, 64}, {10, 0}, {20, 64}};
    fx::cell(m, 0) = {C4, 1, 0, 0x15, 0x05};
    fx::cell(m, 1) = {0, 0, 0, 0x15, 0x30};
    xm::OfflinePlayer p;
    ASSERT_TRUE(fx::load(p, m));
    fx::ticks(p.State(), 1);
    const xm::XmChannel& c = p.State().channels[0];
    EXPECT_EQ(c.volumeEnvelope.tick, 5);
    EXPECT_EQ(c.volumeEnvelope.output, 32);
    EXPECT_EQ(c.volumeEnvelope.nextPoint, 1);
    // By now row 1's 0x15 0x30 has set the position to 48, past the last point at 20. The envelope
    // ends and holds that point's 64.
    fx::ticks(p.State(), 6);  // beyond the last point: ended on its value
    EXPECT_EQ(c.volumeEnvelope.ended, 1);
    EXPECT_EQ(c.volumeEnvelope.output, 64);
}

// E60 on row 8 marks the loop start and E62 on row 15 jumps back twice. Rows 8 to 15 therefore
// play three times. At speed 1 each tick is one row, so 20 + 16 ticks cover the whole pass.
TEST(Effects, PatternLoopPlaysItsRowsThreeTimes) {
    xmw::Module m = fx::song(1, 20);
    m.speed = 1;
    fx::cell(m, 8) = {0, 0, 0, 0xE, 0x60};
    fx::cell(m, 15) = {0, 0, 0, 0xE, 0x62};
    xm::OfflinePlayer p;
    ASSERT_TRUE(fx::load(p, m));
    std::vector<int> rows;
    // The row is recorded after each tick, so the list starts at 0 from the first tick.
    for (int t = 0; t < 20 + 16; ++t) {
        fx::ticks(p.State(), 1);
        rows.push_back(p.State().song.row);
    }
    std::vector<int> want;
    for (int r = 0; r < 16; ++r) want.push_back(r);
    for (int k = 0; k < 2; ++k)
        for (int r = 8; r < 16; ++r) want.push_back(r);
    for (int r = 16; r < 20; ++r) want.push_back(r);
    EXPECT_EQ(rows, want);
}

// The B00 on row 19 jumps back to order 0, and stopping at the loop ends the measurement there.
// E62's repeats are still played rather than taken as the loop. At speed 1 that is 36 rows × 960
// frames a tick.
TEST(Effects, LoopPointIgnoresPatternLoopsButStopsAtAJumpBack) {
    xmw::Module m = fx::song(1, 20);
    m.speed = 1;
    fx::cell(m, 8) = {0, 0, 0, 0xE, 0x60};
    fx::cell(m, 15) = {0, 0, 0, 0xE, 0x62};
    fx::cell(m, 19) = {0, 0, 0, 0xB, 0x00};
    xm::OfflinePlayer p;
    ASSERT_TRUE(fx::load(p, m, XM_STOP_AT_END));
    p.SetStopAtLoop(true);
    EXPECT_EQ(p.MeasureLength(1u << 30), uint64_t{20 + 16} * 960);
}

// E41 selects the ramp waveform. Speed 31 makes row 0 last 31 ticks, so the first 31 ticks only
// pass row 0. The recorded ticks are then all ticks of row 1's vibrato.
TEST(Effects, RampWaveformFallsWithinTheSineRange) {
    xmw::Module m = fx::song(1, 4);
    m.speed = 31;
    fx::cell(m, 0) = {C4, 1, 0, 0xE, 0x41};
    fx::cell(m, 1) = {0, 0, 0, 4, 0x1F};  // speed 1, depth 15: one position per tick
    xm::OfflinePlayer p;
    ASSERT_TRUE(fx::load(p, m));
    fx::ticks(p.State(), 31);
    std::vector<int> offsets;
    for (int t = 0; t < 31; ++t) {
        fx::ticks(p.State(), 1);
        offsets.push_back(p.State().channels[0].periodOffset);
    }
    // Positions 0..30 of the ramp: from 0 falling to -28 at 30.
    EXPECT_EQ(offsets.front(), 0);
    // Each tick's offset must be no higher than the one before, since the ramp only falls within
    // one cycle.
    for (size_t k = 1; k < offsets.size(); ++k) EXPECT_LE(offsets[k], offsets[k - 1]);
    EXPECT_GE(offsets.back(), -29);
    EXPECT_LE(offsets.back(), -25);
}

// Earlier slides may leave the volume anywhere in 32 bits (they wrap); the
// multi-retrigger's volume changes and the tremor's silencing offset wrap too.
TEST(Effects, RetriggerAndTremorWrapAtThe32BitLimits) {
    // With retrigger interval 1 and speed 4, tick 1 applies the effect to whatever volume the
    // channel holds then.
    struct Case {
        uint8_t effect, param;
        int32_t volume;
        int32_t wantVolume, wantOffset;
    };
    const Case cases[] = {
        {0x1B, 0x11, INT32_MIN, INT32_MAX, 0},           // R, x 1: minus 1
        {0x1B, 0x51, INT32_MIN + 3, INT32_MAX - 12, 0},  // R, x 5: minus 16
        {0x1B, 0x91, INT32_MAX, INT32_MIN, 0},           // R, x 9: plus 1
        {0x1B, 0xD1, INT32_MAX - 1, INT32_MIN + 14, 0},  // R, x 13: plus 16
        {0x1D, 0x00, INT32_MIN, INT32_MIN, INT32_MIN},   // T: silenced by minus the volume
    };
    for (const Case& t : cases) {
        xmw::Module m = fx::song(1, 4);
        m.speed = 4;
        fx::cell(m, 0) = {C4, 1, 0, t.effect, t.param};
        xm::OfflinePlayer p;
        ASSERT_TRUE(fx::load(p, m));
        // Tick 0 plays the note and sets its volume. Only after that is the volume overwritten, so
        // the note cannot reset it before tick 1 applies the effect.
        fx::ticks(p.State(), 1);
        p.State().channels[0].volume = t.volume;
        fx::ticks(p.State(), 1);
        const xm::XmChannel& c = p.State().channels[0];
        EXPECT_EQ(c.volume, t.wantVolume) << int{t.effect} << " " << int{t.param};
        EXPECT_EQ(c.volumeOffset, t.wantOffset) << int{t.effect} << " " << int{t.param};
    }
}

// ---- Tone portamento in the volume column ---------------------------------

// One channel, linear table, speed 6, a looped single-cycle instrument.
xmw::Module singleCycleSong() {
    // A 32-sample triangle: it rises by 1500 a sample to 24000 at index 16 and falls back. The
    // peak stays inside int16.
    xmw::Module m = fx::song(1, 8);
    xmw::Sample cycle = fx::dcSample(32);
    for (int i = 0; i < 32; ++i) cycle.data[i] = static_cast<int16_t>((i < 16 ? i : 32 - i) * 1500);
    m.instruments[0].samples[0] = cycle;
    return m;
}

// Fy slides toward the row's note by 4 x 16 x y period units a tick (F1: one
// semitone a tick, as xmp and openmpt123 play it), F0 with the speed in
// memory, and the note is never triggered again.
TEST(VolumeColumnTonePortamento, SlidesTowardTheNoteWithoutTrigger) {
    // Row 1's F1 aims at C4 + 12. Row 2's F0 aims back at C4 with the speed 1 kept in memory.
    xmw::Module m = singleCycleSong();
    fx::cell(m, 0) = {C4, 1, 0, 0, 0};
    fx::cell(m, 1) = {C4 + 12, 0, 0xF1, 0, 0};
    fx::cell(m, 2) = {C4, 0, 0xF0, 0, 0};
    xm::OfflinePlayer p;
    ASSERT_TRUE(fx::load(p, m));
    xm::Context& c = p.State();
    // Six ticks play row 0 at speed 6, starting the note that the later rows only slide.
    fx::ticks(c, 6);
    // This voice is kept, so each later tick can show that no new voice was taken.
    const xm::XmVoice* voice = c.channels[0].voice;
    ASSERT_NE(voice->sample, nullptr);
    // Period after each tick of rows 1 and 2: C-4 is 4,608, C-5 3,840.
    const int32_t want[2][6] = {{4608, 4544, 4480, 4416, 4352, 4288},
                                {4288, 4352, 4416, 4480, 4544, 4608}};
    // Tick 0 of a row does not slide; ticks 1 to 5 move 64 each. Example: 4608 − 5 × 64 = 4288,
    // then back up to 4608 on row 2.
    for (int row = 1; row <= 2; ++row) {
        for (int tick = 0; tick < 6; ++tick) {
            fx::ticks(c, 1);
            const xm::XmChannel& ch = c.channels[0];
            EXPECT_EQ(ch.period, want[row - 1][tick]) << "row " << row << " tick " << tick;
            // The trigger flag must stay clear on every tick, including tick 0 of each row with a
            // note.
            EXPECT_FALSE(ch.flags & xm::UPDATE_TRIGGER) << "row " << row << " tick " << tick;
            EXPECT_EQ(ch.voice, voice) << "row " << row << " tick " << tick;
        }
    }
}

// A row with Fy is a tone portamento row as one with 3xx (xx = 16 y) is: the
// same note, instrument and memory handling, the same sound.
TEST(VolumeColumnTonePortamento, PlaysAsTheEffectColumnsTonePortamento) {
    // One row of the two songs: one gets Fy in the volume column, the other 3xx with xx = 16 y.
    struct Step {
        uint8_t note, instrument, y;  // y 0: the speed in memory
        bool effectColumnInBoth;      // 3xx in both songs (sets the shared memory)
    };
    // The steps cover y = 0 (memory) and a change to instrument 2, the one pushed below. Step 5
    // puts 3 10 in both songs, so the memory both share comes from the effect column.
    const Step steps[] = {
        {C4, 1, 0, false},     {C4 + 12, 0, 2, false}, {0, 0, 0, false},      {C4 - 5, 1, 4, false},
        {C4 + 7, 2, 0, false}, {C4, 0, 1, true},       {C4 + 9, 0, 0, false}, {97, 0, 3, false},
    };
    xmw::Module volumeColumn = singleCycleSong();
    // Instrument 2 is added before the copy, so both songs have the same two instruments.
    volumeColumn.instruments.push_back(fx::instrument(fx::dcSample(64, -3000)));
    xmw::Module effectColumn = volumeColumn;
    for (int r = 0; r < 8; ++r) {
        const Step& s = steps[r];
        // Fy and 3xx speeds line up only at xx = 16 y. Example: y = 4 gives 0x40.
        const uint8_t speed = static_cast<uint8_t>(16 * s.y);
        // Row 0 only starts the first note, with the same cell in both songs.
        if (r == 0) {
            fx::cell(volumeColumn, r) = fx::cell(effectColumn, r) = {s.note, s.instrument, 0, 0, 0};
        } else if (s.effectColumnInBoth) {
            fx::cell(volumeColumn, r) =
                fx::cell(effectColumn, r) = {s.note, s.instrument, 0, 3, speed};
        } else {
            fx::cell(volumeColumn, r) = {s.note, s.instrument, static_cast<uint8_t>(0xF0 | s.y), 0,
                                         0};
            fx::cell(effectColumn, r) = {s.note, s.instrument, 0, 3, speed};
        }
    }
    // One buffer per song: 8 rows × 6 ticks × 960 frames, doubled for the two channels of each
    // frame.
    std::vector<int16_t> out[2];
    const xmw::Module* songs[2] = {&volumeColumn, &effectColumn};
    for (int k = 0; k < 2; ++k) {
        xm::OfflinePlayer p;
        ASSERT_TRUE(fx::load(p, *songs[k], XM_STOP_AT_END));
        out[k].resize(2 * 8 * 6 * 960);
        // Render must fill every frame. A short count would leave the comparison below reading
        // zeros.
        ASSERT_EQ(p.Render(out[k].data(), 8 * 6 * 960), 8u * 6 * 960);
    }
    // Both songs must give the very same samples, not only close ones.
    EXPECT_TRUE(out[0] == out[1]);
    // This rules out two silent renders, which would pass the equality check trivially.
    EXPECT_TRUE(std::any_of(out[0].begin(), out[0].end(), [](int16_t v) { return v != 0; }));
}

}  // namespace
