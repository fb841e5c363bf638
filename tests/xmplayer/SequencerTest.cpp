// Sequencer: tick length, periods and frequencies, note and instrument
// triggers, voice pairs, envelopes, key-off, fade-out, auto-vibrato and the
// song's order, restart and end.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/xmplayer/Fixture.h"

namespace {

// Loads the module into a player on the heap and hands it back. The load is checked with EXPECT,
// not ASSERT, so a failed load still returns a player and the test goes on to fail at its own
// checks.
std::unique_ptr<xm::OfflinePlayer> play(const xmw::Module& m, uint32_t flags = 0) {
    auto p = std::make_unique<xm::OfflinePlayer>();
    EXPECT_TRUE(fx::load(*p, m, flags));
    return p;
}

TEST(Sequencer, TickLengthFollowsTheBpm) {
    // Each pair is a bpm and the frames in one tick at 48,000 Hz, 2.5 x 48,000 / bpm: 125 gives
    // 960 and 32 gives 3,750. For 255 the 470.6 is cut to 470. A bpm of 0 gives 120,000, the same
    // as a bpm of 1.
    for (auto [bpm, frames] : {std::pair{125, 960}, {32, 3750}, {255, 470}, {0, 120000}}) {
        xmw::Module m = fx::song();
        m.bpm = static_cast<uint16_t>(bpm);
        auto p = play(m);
        // Running one tick makes the player set framesLeft to that tick's length.
        fx::ticks(p->State(), 1);
        EXPECT_EQ(p->State().song.framesLeft, frames) << bpm;
    }
}

TEST(Sequencer, PeriodsAndFrequencies) {
    xm::SongState linear{}, amiga{};
    linear.flags = 1;
    // On the linear table each note is 64 units: note 60 is 12 x 64 = 768 below note 48. Fine-tune
    // adds half its value with the sign turned: -16 gives +8.
    EXPECT_EQ(xm::notePeriod(linear, 48, 0), 4608);
    EXPECT_EQ(xm::notePeriod(linear, 48, -16), 4616);
    EXPECT_EQ(xm::notePeriod(linear, 48, 15), 4601);  // the halving rounds toward zero
    EXPECT_EQ(xm::notePeriod(linear, 60, 0), 4608 - 768);
    EXPECT_EQ(xm::notePeriod(amiga, 48, 0), 1712);
    EXPECT_EQ(xm::notePeriod(amiga, 48, 64), 1664);
    EXPECT_EQ(xm::notePeriod(amiga, 48, -64), 1763);
    // The linear frequency doubles for every 768 units the period falls. On the Amiga table, 1712
    // + 1712 = 3424 halves 8,363 to 4,181, with the .5 cut off.
    EXPECT_EQ(xm::periodToFrequency(linear, 4608, 0), 8363u);
    EXPECT_EQ(xm::periodToFrequency(linear, 4608 - 768, 0), 16726u);
    EXPECT_EQ(xm::periodToFrequency(linear, 4608, 768), 16726u);  // an offset raises a linear pitch
    EXPECT_EQ(xm::periodToFrequency(amiga, 1712, 0), 8363u);
    EXPECT_EQ(xm::periodToFrequency(amiga, 1712, 1712), 4181u);
    // 10 + (-10) = 0, which is at the floor, so the result is 40 Hz.
    EXPECT_EQ(xm::periodToFrequency(linear, 10, -10), 40u);  // at or below 0: 40 Hz
    EXPECT_EQ(xm::periodToFrequency(amiga, -5, 0), 40u);
}

TEST(Sequencer, MiddleCStepsAtTheSampleRate) {
    xmw::Module m = fx::song();
    // Note 49 at period 4608 plays at 8,363 Hz. At 48,000 Hz that is a 32.32 step of 8,363 x 2^32
    // / 48,000 = 748,308,572.85. The fraction is cut, and the integer part is 0.
    fx::cell(m, 0) = {49, 1, 0, 0, 0};
    auto p = play(m);
    fx::ticks(p->State(), 1);
    const xm::XmVoice& v = *p->State().channels[0].voice;
    EXPECT_EQ(p->State().channels[0].period, 4608);
    EXPECT_EQ(v.stepInteger, 0u);
    EXPECT_EQ(v.stepFraction, 748308572u);
}

TEST(Sequencer, NoteStartsAtTheSampleVolumeAndPanningOnlyWithAnInstrument) {
    xmw::Module m = fx::song(2, 4);
    m.instruments[0].samples[0].volume = 48;
    m.instruments[0].samples[0].panning = 200;
    fx::cell(m, 0, 0) = {49, 1, 0, 0, 0};
    fx::cell(m, 0, 1) = {49, 0, 0, 0, 0};
    auto p = play(m);
    fx::ticks(p->State(), 1);
    const xm::XmVoice& a = *p->State().channels[0].voice;
    // The sample panning 200 splits the 95 as 95 x 200 / 255 = 74 to the right and 95 x 55 / 255 =
    // 20 to the left.
    EXPECT_EQ(a.finalVolume, 95u);  // 48 x 255 x 64 x 64 x 65536 / 2^35
    EXPECT_EQ(a.finalPanning, 200u);
    EXPECT_EQ(a.rightTarget, 95u * 200 / 255);
    EXPECT_EQ(a.leftTarget, 95u * 55 / 255);
    const xm::XmVoice& b = *p->State().channels[1].voice;
    // Channel 1 has note 49 but no instrument, so it has nothing to take a volume from.
    EXPECT_EQ(b.finalVolume, 0u);  // a fresh channel without instrument stays silent
}

TEST(Sequencer, InstrumentWithoutNoteResetsWithoutRetriggering) {
    xmw::Module m = fx::song(1, 4);
    m.speed = 1;
    // Volume column 0x20 sets volume 16, that is 0x20 - 0x10.
    fx::cell(m, 0) = {49, 1, 0x20, 0, 0};  // volume 16
    fx::cell(m, 1) = {0, 1, 0, 0, 0};
    auto p = play(m);
    xm::Context& c = p->State();
    fx::ticks(c, 1);
    EXPECT_EQ(c.channels[0].volume, 16);
    const xm::XmVoice* voice = c.channels[0].voice;
    // Puts the voice 300 samples in, as 32.32 fixed point. Row 1 has the instrument but no note:
    // it must bring the volume back to the sample's 64 while the voice and its position stay as
    // they were.
    c.voices[0].position = int64_t{300} << 32;
    fx::ticks(c, 1);
    EXPECT_EQ(c.channels[0].volume, 64);
    EXPECT_EQ(c.channels[0].voice, voice);
    EXPECT_EQ(voice->position, int64_t{300} << 32);
}

TEST(Sequencer, NewNotesAlternateTheVoicesOfThePair) {
    xmw::Module m = fx::song(1, 4);
    m.speed = 1;
    // Three notes, 49, 50 and 51, one per row and one row per tick. Each one must swap voice 0 and
    // voice 1.
    for (int r = 0; r < 3; ++r) fx::cell(m, r) = {static_cast<uint8_t>(49 + r), 1, 0, 0, 0};
    auto p = play(m);
    xm::Context& c = p->State();
    fx::ticks(c, 1);
    EXPECT_EQ(c.channels[0].voice, &c.voices[0]);
    fx::ticks(c, 1);
    EXPECT_EQ(c.channels[0].voice, &c.voices[1]);
    // The old voice keeps sounding towards silence.
    EXPECT_NE(c.voices[0].sample, nullptr);
    EXPECT_EQ(c.voices[0].leftTarget, 0u);
    EXPECT_EQ(c.voices[0].rightTarget, 0u);
    EXPECT_EQ(c.voices[0].finalVolume, 0u);
    EXPECT_GT(c.voices[1].leftTarget, 0u);
    fx::ticks(c, 1);
    EXPECT_EQ(c.channels[0].voice, &c.voices[0]);
}

// Volume envelope output row by row at speed 1.
std::vector<int> envelopeTrace(const xmw::Envelope& env, int rows, int keyOffRow, uint16_t fade = 0,
                               std::vector<int>* fadeTrace = nullptr) {
    // At speed 1 each tick is a row, so one value is read per row. Note 97 is the key-off.
    xmw::Module m = fx::song(1, 64);
    m.speed = 1;
    m.instruments[0].volume = env;
    m.instruments[0].fadeout = fade;
    fx::cell(m, 0) = {49, 1, 0, 0, 0};
    if (keyOffRow >= 0) fx::cell(m, keyOffRow) = {97, 0, 0, 0, 0};
    auto p = play(m);
    std::vector<int> out;
    for (int r = 0; r < rows; ++r) {
        fx::ticks(p->State(), 1);
        out.push_back(p->State().channels[0].volumeEnvelope.output);
        if (fadeTrace) fadeTrace->push_back(p->State().channels[0].fadeOutVolume);
    }
    return out;
}

TEST(Sequencer, EnvelopeHoldsAtSustainUntilKeyOffThenFadesOut) {
    xmw::Envelope env;
    env.enabled = env.sustain = true;
    env.points = {{0, 64}, {4, 32}, {8, 48}, {12, 0}};
    env.sustainPoint = 1;
    std::vector<int> fade;
    // The envelope falls 8 a tick from 64 to 32 and holds there at the sustain point (x 4) through
    // row 9. After the key-off on row 10 it rises 4 a tick toward 48 at x 8, then falls 12 a tick
    // toward 0.
    EXPECT_EQ(envelopeTrace(env, 16, 10, 0x100, &fade),
              (std::vector<int>{64, 56, 48, 40, 32, 32, 32, 32, 32, 32, 32, 36, 40, 44, 48, 36}));
    // Fade-out 0x100 takes 512 a tick from 65,536, counted from the key-off row.
    EXPECT_EQ(fade[9], 65536);
    EXPECT_EQ(fade[10], 65536 - 512);  // fade-out starts on the key-off tick
    EXPECT_EQ(fade[11], 65536 - 1024);
}

TEST(Sequencer, EnvelopeLoopingOnItsLastPointNeverEnds) {
    xmw::Envelope env;
    env.enabled = env.loop = true;
    // The loop runs from point 0 to the last point, so the envelope never goes past its end. The
    // output keeps repeating 0, 32, 64, 32.
    env.points = {{0, 0}, {2, 64}, {4, 0}};
    env.loopStart = 0;
    env.loopEnd = 2;
    EXPECT_EQ(envelopeTrace(env, 10, -1), (std::vector<int>{0, 32, 64, 32, 0, 32, 64, 32, 0, 32}));
}

TEST(Sequencer, KeyOffWithoutEnvelopeSilencesAtOnce) {
    xmw::Module m = fx::song(1, 8);
    m.speed = 1;
    fx::cell(m, 0) = {49, 1, 0, 0, 0};
    // The key-off is on row 2. Two ticks play rows 0 and 1 with sound, and the third tick, row 2,
    // must be silent.
    fx::cell(m, 2) = {97, 0, 0, 0, 0};
    auto p = play(m);
    xm::Context& c = p->State();
    fx::ticks(c, 2);
    EXPECT_GT(c.channels[0].voice->finalVolume, 0u);
    fx::ticks(c, 1);
    EXPECT_EQ(c.channels[0].voice->finalVolume, 0u);
    EXPECT_EQ(c.channels[0].keyOff, 1);
}

TEST(Sequencer, AutoVibratoWithSweep) {
    xmw::Module m = fx::song(1, 8);
    m.speed = 8;
    m.instruments[0].vibratoType = 0;
    // A rate of 64 moves the sine wave a quarter turn each tick. Sweep 2 ramps the depth up, so
    // the first peak is 4 and the peaks after it reach the full 8.
    m.instruments[0].vibratoDepth = 8;
    m.instruments[0].vibratoRate = 64;
    m.instruments[0].vibratoSweep = 2;
    fx::cell(m, 0) = {49, 1, 0, 0, 0};
    auto p = play(m);
    std::vector<int> offsets;
    for (int t = 0; t < 6; ++t) {
        fx::ticks(p->State(), 1);
        offsets.push_back(p->State().channels[0].periodOffset);
    }
    EXPECT_EQ(offsets, (std::vector<int>{0, 4, 0, -8, 0, 8}));
}

TEST(Sequencer, PanningEnvelopeAtTheTopPansFullRight) {
    xmw::Module m = fx::song();
    m.instruments[0].panning.enabled = true;
    // Both points sit at 64, the top of the envelope. This overrides the sample's middle panning
    // of 128 and must give 255, full right.
    m.instruments[0].panning.points = {{0, 64}, {10, 64}};
    m.instruments[0].samples[0].panning = 128;
    fx::cell(m, 0) = {49, 1, 0, 0, 0};
    auto p = play(m);
    fx::ticks(p->State(), 1);
    const xm::XmVoice& v = *p->State().channels[0].voice;
    EXPECT_EQ(v.finalPanning, 255u);
    EXPECT_EQ(v.leftTarget, 0u);
    EXPECT_EQ(v.rightTarget, v.finalVolume);
}

// Orders visited, one row per order at speed 1.
std::vector<int> orderTrace(int restart, int ticks, uint32_t flags = 0) {
    // Three one-row patterns at speed 1 means one order per tick. Ticks stop being counted once
    // the player reports the end.
    xmw::Module m = fx::song(1, 1);
    m.speed = 1;
    m.patterns.resize(3);
    for (auto& pat : m.patterns) pat.rows = 1;
    m.order = {0, 1, 2};
    m.restart = static_cast<uint16_t>(restart);
    auto p = play(m, flags);
    std::vector<int> out;
    for (int t = 0; t < ticks && !p->Ended(); ++t) {
        fx::ticks(p->State(), 1);
        if (!p->Ended()) out.push_back(p->State().song.order);
    }
    return out;
}

TEST(Sequencer, SongRestartsAtTheRestartPositionOrAtZero) {
    // Restart 1 loops orders 1 and 2. Restart 5 is past the three orders, so the song goes back to
    // order 0. With XM_STOP_AT_END the song ends after order 2.
    EXPECT_EQ(orderTrace(1, 7), (std::vector<int>{0, 1, 2, 1, 2, 1, 2}));
    EXPECT_EQ(orderTrace(5, 5), (std::vector<int>{0, 1, 2, 0, 1}));
    EXPECT_EQ(orderTrace(1, 7, XM_STOP_AT_END), (std::vector<int>{0, 1, 2}));
}

TEST(Sequencer, StopAtEndPlaysTheLastRowToItsEnd) {
    xmw::Module m = fx::song(1, 2);
    m.speed = 3;
    fx::cell(m, 0) = {49, 1, 0, 0, 0};
    xm::OfflinePlayer p;
    ASSERT_TRUE(fx::load(p, m, XM_STOP_AT_END));
    std::vector<int16_t> out(2 * 10000);
    // Two rows at speed 3, each tick 960 frames: 2 x 3 x 960 = 5,760 frames, however many were
    // asked for.
    EXPECT_EQ(p.Render(out.data(), 10000), 2u * 3 * 960);
    EXPECT_TRUE(p.Ended());
    EXPECT_EQ(p.PlayedTime(), 116u);  // 120 ms, rounded down chunk by chunk
    EXPECT_EQ(p.Render(out.data(), 10), 0u);
}

TEST(Sequencer, PositionRecordsAndLevelsFollowTheSegments) {
    xmw::Module m = fx::song(1, 64);
    m.speed = 1;
    for (int r = 0; r < 64; ++r) fx::cell(m, r) = {49, 1, 0, 0, 0};
    xm::OfflinePlayer p;
    ASSERT_TRUE(fx::load(p, m));
    xm::Context& c = p.State();
    int16_t slot[2 * xm::SEGMENT_FRAMES];
    // One segment is 1,024 frames, drawn from the 960-frame row 0 and the first 64 frames of row
    // 1.
    ASSERT_EQ(xm::renderSegment(c, slot), 1024u);
    // 1,024 frames at 960 per row: the second row has begun.
    EXPECT_EQ(c.records[0].position.load(), 1u);
    EXPECT_EQ(c.writeIndex, 1u);
    uint64_t left = 0, right = 0;
    for (int f = 0; f < xm::SEGMENT_FRAMES; ++f) {
        left += std::abs(slot[2 * f]);
        right += std::abs(slot[2 * f + 1]);
    }
    EXPECT_GT(left, 0u);
    // The levels pack the mean of the absolute left samples into the high 16 bits and the mean for
    // the right into the low 16 bits.
    EXPECT_EQ(c.records[1].levels.load(), (left / 1024) << 16 | (right / 1024));
    // Time is counted piece by piece: 960 / 48 = 20 ms and 64 / 48 = 1 ms, together 21.
    EXPECT_EQ(c.playedTime.load(), 960u / 48 + 64 / 48);
    c.paused = 1;
    ASSERT_EQ(xm::renderSegment(c, slot), 1024u);
    EXPECT_EQ(c.records[2].levels.load(), 0u);
    EXPECT_EQ(c.playedTime.load(), 21u);  // paused: the song holds
}

// Another thread asks for order 2 (as xmSetOrder does) while the song runs
// through orders 0 and 1 a row per tick. The song has no jumps, so every
// change of order must start at row 0: a stale row of the new order would
// show the sequencer taking the order without the row that came with it.
TEST(Sequencer, AnOrderSetFromAnotherThreadAlwaysStartsAtRowZero) {
    // Three 8-row patterns with no jumps. While the control thread keeps asking for order 2, every
    // change of order the ticks reach is counted, and so is every change that lands on a row other
    // than 0.
    xmw::Module m = fx::song(1, 8);
    m.speed = 1;
    m.patterns.resize(3, m.patterns[0]);
    m.order = {0, 1, 2};
    m.restart = 0;
    xm::OfflinePlayer p;
    ASSERT_TRUE(fx::load(p, m));
    xm::Context& c = p.State();
    std::atomic<bool> done{false};
    std::thread control([&] {
        while (!done.load()) xm::requestOrder(c, 2);
    });
    int changes = 0, stale = 0;
    int32_t order = c.song.order;
    for (int t = 0; t < 200000; ++t) {
        xm::runTick(c);
        if (c.song.order != order) {
            ++changes;
            if (c.song.row != 0) ++stale;
            order = c.song.order;
        }
    }
    done.store(true);
    control.join();
    EXPECT_GT(changes, 0);
    EXPECT_EQ(stale, 0);
}

}  // namespace
