// Mixer: ramps, loops, the end of a sample, boundaries, the steady-volume
// path against the plain formula, and the 16-bit conversion with its sums.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <string>

#include "tests/xmplayer/Fixture.h"

namespace {

using xm::XmSample;
using xm::XmVoice;

// A context with one channel (two voices) and no module, for mixing by hand.
struct Bench {
    std::unique_ptr<xm::Context> ctx = std::make_unique<xm::Context>();
    XmVoice voices[2] = {};
    std::vector<int16_t> storage;
    XmSample sample{};

    // Copies the data one slot in, so data[-1] exists and data[length] and beyond start at zero.
    // An unlooped sample keeps its loop length equal to its length, with the loop starting at 0.
    Bench(std::vector<int16_t> data, uint8_t loopType = 0, uint32_t loopStart = 0,
          uint32_t loopLength = 0) {
        // One guard slot before the sample and three after it, so reads at data[-1] and data[end]
        // stay inside the vector.
        storage.assign(data.size() + 4, 0);
        std::copy(data.begin(), data.end(), storage.begin() + 1);
        sample.length = static_cast<uint32_t>(data.size());
        sample.loopType = loopType;
        sample.loopStart = loopType ? loopStart : 0;
        sample.loopLength = loopType ? loopLength : sample.length;
        sample.data = storage.data() + 1;
        const uint32_t end = sample.loopStart + sample.loopLength;
        // A forward loop's guard after the loop end repeats the loop start. Interpolating from the
        // last loop sample then heads toward the sample the voice wraps to.
        if (loopType == 1) sample.data[end] = sample.data[sample.loopStart];
        // A ping-pong loop's guard repeats the last loop sample, since the voice turns back there.
        // An unlooped sample keeps a zero here, so its last sample fades toward silence.
        if (loopType == 2) sample.data[end] = sample.data[end - 1];
        sample.data[-1] = sample.data[0];
        // The context mixes the bench's own two-voice array; the second voice stays zeroed, with
        // no sample.
        ctx->voices = voices;
        ctx->song.channels = 1;
    }
    // Sets up only the first voice. The step becomes 32.32 fixed point, e.g. 1.5 gives stepInteger
    // 1 and stepFraction 0x80000000. Current volumes stay as they are (zero on a new bench), so
    // targets above them start a ramp.
    XmVoice& voice(double step, uint32_t left = 64, uint32_t right = 64) {
        XmVoice& v = voices[0];
        v.sample = &sample;
        const uint64_t s = static_cast<uint64_t>(step * 4294967296.0);
        v.stepInteger = static_cast<uint32_t>(s >> 32);
        v.stepFraction = static_cast<uint32_t>(s);
        v.leftTarget = left;
        v.rightTarget = right;
        return v;
    }
    // Mixing starts at frame `first` of the buffer, while left() and right() index the interleaved
    // buffer from its start.
    void mix(uint32_t first, uint32_t frames) { xm::mixVoices(*ctx, first, frames); }
    int64_t left(int f) const { return ctx->mixBuffer[2 * f]; }
    int64_t right(int f) const { return ctx->mixBuffer[2 * f + 1]; }
};

// Expected contribution of one voice: i is the sample scaled by 64 (interpolated), v the volume on
// the target*128 scale. E.g. i = 64*16384 and v = 12800 give 13421772800 >> 6 = 209715200, then >>
// 1 = 104857600. A negative product gets one added after the first shift.
int64_t reference(int64_t i, int32_t v) {
    const int64_t t = i * v;
    int64_t u = t >> 6;
    if (t < 0) u += 1;
    return u >> 1;
}

// Targets 100 and 50 mean volumes 12800 and 6400, reached in steps of (12800 - 0) >> 7 = 100 and
// 50 per frame. Frame f is mixed with 100*f, before that frame's step is added.
TEST(Mixer, RampsFromTheCurrentVolumeOver128Frames) {
    Bench b(std::vector<int16_t>(4096, 16384));
    XmVoice& v = b.voice(1.0, 100, 50);
    b.mix(0, 200);
    const int64_t i = 64 * 16384;
    for (int f : {0, 1, 64, 127}) {
        EXPECT_EQ(b.left(f), reference(i, 100 * f)) << f;
        EXPECT_EQ(b.right(f), reference(i, 50 * f)) << f;
    }
    EXPECT_EQ(b.left(128), reference(i, 12800));
    EXPECT_EQ(b.left(199), reference(i, 12800));
    EXPECT_EQ(v.leftVolume, 12800);
    EXPECT_EQ(v.rampFramesLeft, 0);

    // A change in the middle of a ramp starts a new ramp from where it stands.
    v.leftTarget = 0;
    // The new target 0 gives a step of (0 - 12800) >> 7 = -100, so 64 frames leave 6400.
    b.mix(200, 64);
    EXPECT_EQ(v.leftVolume, 12800 - 64 * 100);
    v.leftTarget = 64;
    b.mix(264, 128);
    // From 6400 toward 64*128 = 8192 the step is 1792 >> 7 = 14, and 128 frames land exactly on
    // 8192.
    const int32_t step = (64 * 128 - 6400) >> 7;
    EXPECT_EQ(v.leftVolume, 6400 + 128 * step);
}

// Target 10 means 1280. Starting at 1180, the difference is 100 and 100 >> 7 = 0, so no ramp is
// set up and the volume keeps 1180 for good.
TEST(Mixer, DifferenceBelowOneStepStaysInPlace) {
    Bench b(std::vector<int16_t>(1024, 1000));
    XmVoice& v = b.voice(1.0, 10, 10);
    v.leftVolume = 10 * 128 - 100;
    v.rightVolume = 10 * 128;
    b.mix(0, 300);
    EXPECT_EQ(v.leftVolume, 10 * 128 - 100);
    EXPECT_EQ(v.rampFramesLeft, 0);
    EXPECT_EQ(b.left(299), reference(64 * 1000, 1180));
}

TEST(Mixer, ForwardLoopWrapsByModuloForLargeSteps) {
    Bench b({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 1, 4, 3);  // loop 4..6
    // With a loop from 4 to 6, the loop end is 7 and the loop length 3.
    XmVoice& v = b.voice(7.0);
    v.position = int64_t{5} << 32;
    b.mix(0, 1);
    // 5 + 7 = 12 lies 5 past the loop end 7: 4 + (12 - 7) mod 3 = 6.
    EXPECT_EQ(v.position >> 32, 6);
    b.mix(1, 1);
    // 6 + 7 = 13 lies 6 past the end, and 6 mod 3 = 0 puts the voice back at the loop start 4.
    EXPECT_EQ(v.position >> 32, 4 + (13 - 7) % 3);
}

TEST(Mixer, PingPongReflectsAtBothEnds) {
    Bench b({0, 100, 200, 300, 400, 500}, 2, 1, 4);  // loop 1..4, end 5
    // The loop end is 1 + 4 = 5.
    XmVoice& v = b.voice(1.5);
    v.position = int64_t{4} << 32;
    b.mix(0, 1);  // 4 -> 5.5: reflected about the end
    EXPECT_EQ(v.direction, 1);
    // Position 5.5 is reflected to 2*5 - 5.5 = 4.5, one fixed-point unit lower, and the direction
    // turns backward.
    EXPECT_EQ(v.position, (int64_t{10} << 32) - (int64_t{11} << 31) - 1);
    // Bounces over many frames keep the position within [loopStart, loopEnd).
    for (int k = 0; k < 20; ++k) {
        b.mix(1 + k, 1);
        EXPECT_GE(v.position, int64_t{1} << 32);
        EXPECT_LT(v.position, int64_t{5} << 32);
    }
    // A looped voice never ends, so its sample stays set.
    ASSERT_NE(v.sample, nullptr);
}

TEST(Mixer, PingPongLoopOfOneSampleKeepsReflecting) {
    // The ping-pong guard overwrites data[2] with data[1] = 9, so every interpolation inside the
    // one-sample loop yields 9 and the output stays non-zero.
    Bench b({7, 9, 11}, 2, 1, 1);
    XmVoice& v = b.voice(0.75);
    v.position = int64_t{1} << 32;
    b.mix(0, 100);
    EXPECT_EQ(v.position >> 32, 1);
    EXPECT_NE(v.sample, nullptr);
    EXPECT_EQ(b.left(99) != 0, true);
}

TEST(Mixer, UnloopedSampleEndsAndItsLastSampleRunsToZero) {
    Bench b({0, 1000, 2000, 3000});
    // Volume already at the target, so no ramp; step 0.5 puts frame f at position f/2.
    XmVoice& v = b.voice(0.5, 64, 64);
    v.leftVolume = v.rightVolume = 64 * 128;
    b.mix(0, 20);
    // The voice ends once its position reaches the length 4, at frame 8. Its sample is cleared and
    // its position reset.
    EXPECT_EQ(v.sample, nullptr);
    EXPECT_EQ(v.position, 0);
    // Frame 7 sits half way between the last sample and the zero after it.
    EXPECT_EQ(b.left(6), reference(64 * 3000, 64 * 128));
    // Fraction 0x80000000 >> 1 = 0x40000000, and (0 - 3000)*0x40000000 >> 25 = -96000, half of
    // 64*3000. The zero is the guard after the sample.
    EXPECT_EQ(b.left(7), reference(64 * 3000 + ((-3000 * int64_t{0x40000000}) >> 25), 64 * 128));
    EXPECT_EQ(b.left(8), 0);
}

TEST(Mixer, VoiceOnItsBoundaryGoesStraightToTheBoundaryHandling) {
    Bench b({5, 5, 5, 5});
    XmVoice& v = b.voice(1.0);
    // A position equal to the length ends the voice before any frame is mixed, so all 16 frames
    // are silent.
    v.position = int64_t{4} << 32;
    b.mix(0, 16);
    EXPECT_EQ(v.sample, nullptr);
    for (int f = 0; f < 16; ++f) EXPECT_EQ(b.left(f), 0);
}

// A zero step is replaced by SILENT_STEP_FRACTION, and the position advances by that fraction on
// each of the 10 frames.
TEST(Mixer, ZeroFrequencyPlaysAt40Hz) {
    Bench b(std::vector<int16_t>(100, 1));
    XmVoice& v = b.voice(0.0);
    b.mix(0, 10);
    EXPECT_EQ(v.stepFraction, xm::SILENT_STEP_FRACTION);
    EXPECT_EQ(v.position, int64_t{xm::SILENT_STEP_FRACTION} * 10);
}

// Runs a test body with the wide loops and again with the scalar loops only.
class BothLoops : public ::testing::TestWithParam<bool> {
protected:
    // useWideMixing returns the previous setting; TearDown puts it back so later tests keep the
    // mode they expect.
    void SetUp() override { previous = xm::useWideMixing(GetParam()); }
    void TearDown() override { xm::useWideMixing(previous); }
    bool previous = true;
};

// Each BothLoops test runs twice, named "wide" and "scalar".
INSTANTIATE_TEST_SUITE_P(Mixer, BothLoops, ::testing::Values(true, false), [](const auto& info) {
    return std::string(info.param ? "wide" : "scalar");
});

// The steady-volume loops against the formula, frame by frame.
TEST_P(BothLoops, SteadyVolumesMatchTheFormulaBitForBit) {
    // Fixed seeds keep every run on the same data, steps and positions.
    std::mt19937 rng(7);
    std::vector<int16_t> data(5000);
    for (auto& s : data) s = static_cast<int16_t>(rng());
    for (int round = 0; round < 20; ++round) {
        // The loop spans 1000..3999, and the guard at 4000 copies data[1000].
        Bench b(data, 1, 1000, 3000);
        const double step = std::uniform_real_distribution<double>(0.01, 6.0)(rng);
        const uint32_t l = rng() % 128, r = rng() % 128;
        XmVoice& v = b.voice(step, l, r);
        // Volumes equal to target*128 leave no ramp, so only the steady-volume loops run.
        v.leftVolume = static_cast<int32_t>(l * 128);
        v.rightVolume = static_cast<int32_t>(r * 128);
        // Random integer part below the loop end, possibly before the loop start, plus a random
        // 32-bit fraction.
        v.position = static_cast<int64_t>(uint64_t{rng() % 4000} << 32 | (rng() & 0xFFFFFFFF));
        const int64_t start = v.position;
        const uint64_t st = uint64_t{v.stepInteger} << 32 | v.stepFraction;
        const uint32_t frames = 1 + rng() % 1023;
        b.mix(0, frames);
        int64_t p = start;
        for (uint32_t f = 0; f < frames; ++f) {
            if (p >= int64_t{4000} << 32) break;  // the loop end: compared up to there
            const int64_t s0 = b.sample.data[p >> 32], s1 = b.sample.data[(p >> 32) + 1];
            // The fraction's top 31 bits times the difference, shifted by 25, weights the
            // difference in 64ths. Half way gives 0x40000000 >> 25 = 32, so i = 64*s0 + 32*(s1 -
            // s0).
            const int64_t i = 64 * s0 + (((s1 - s0) * (static_cast<uint32_t>(p) >> 1)) >> 25);
            ASSERT_EQ(b.left(f), reference(i, l * 128)) << round << " " << f;
            ASSERT_EQ(b.right(f), reference(i, r * 128)) << round << " " << f;
            p += st;
        }
    }
}

// Voices loud enough that their sum leaves 32 bits: every voice arrives whole
// in the mix, steady or ramping from silence.
TEST_P(BothLoops, LoudVoicesSumBeyond32Bits) {
    const struct {
        int voices;
        int16_t value;
        uint32_t target;
        bool steady;
    } cases[] = {{64, -32768, 127, true}, {64, 32767, 127, true}, {64, -32768, 127, false},
                 {17, 32767, 100, false}, {9, -32768, 127, true}, {8, 32767, 127, true},
                 {64, 1, 1, true},        {3, -5, 77, false}};
    for (const auto& c : cases) {
        // A forward loop over the whole sample of one value makes every interpolation exactly
        // 64*value.
        Bench b(std::vector<int16_t>(1000, c.value), 1, 0, 1000);
        // Two voices per channel, rounded up.
        const int channels = (c.voices + 1) / 2;
        std::vector<XmVoice> voices(2 * channels);  // the last one free for an odd count
        for (int k = 0; k < c.voices; ++k) {
            XmVoice& v = voices[k];
            v.sample = &b.sample;
            v.stepInteger = 1;
            v.leftTarget = v.rightTarget = c.target;
            // Without steady volumes each voice ramps from 0 by target*128 >> 7 = target per
            // frame.
            if (c.steady) v.leftVolume = v.rightVolume = static_cast<int32_t>(c.target * 128);
        }
        b.ctx->voices = voices.data();
        b.ctx->song.channels = static_cast<uint16_t>(channels);
        b.mix(0, 300);
        for (int f : {0, 1, 7, 8, 127, 128, 299}) {
            // A ramping voice plays frame f at target*f until frame 128, then holds target*128.
            const int32_t volume =
                static_cast<int32_t>(c.target) * (c.steady ? 128 : std::min(f, 128));
            // E.g. 64 voices of -32768 at 127*128 give 64 * -266338304 = -17045651456, well past
            // 32 bits.
            const int64_t want = c.voices * reference(64 * c.value, volume);
            ASSERT_EQ(b.left(f), want) << c.voices << " voices of " << c.value << ", frame " << f;
            ASSERT_EQ(b.right(f), want) << c.voices << " voices of " << c.value << ", frame " << f;
        }
    }
}

// A chunk of voices made from a seed: samples with every kind of loop, and
// voices at random places, pitches, volumes, targets and directions.
struct Scene {
    std::unique_ptr<xm::Context> ctx = std::make_unique<xm::Context>();
    std::vector<XmVoice> voices;
    std::vector<std::vector<int16_t>> storage;
    std::vector<XmSample> samples;

    // Seeded, so two scenes built with the same arguments are identical.
    Scene(uint32_t seed, int voiceCount, double maxStep, bool loud) : voices(voiceCount) {
        std::mt19937 rng(seed);
        samples.resize(4);
        storage.resize(4);
        for (int k = 0; k < 4; ++k) {
            // Lengths 1..3000, with one guard slot before the data and three after.
            const uint32_t length = 1 + rng() % 3000;
            std::vector<int16_t>& data = storage[k];
            data.assign(length + 4, 0);
            for (uint32_t j = 1; j <= length; ++j) {
                data[j] = loud ? static_cast<int16_t>(rng() & 1 ? 32767 : -32768)
                               : static_cast<int16_t>(rng());
            }
            XmSample& s = samples[k];
            s.data = data.data() + 1;
            s.length = length;
            // The four samples get loop types 0, 1, 2 and 0.
            s.loopType = static_cast<uint8_t>(k % 3);
            // The loop start lies in [0, length) and the loop length in [1, length - start], so
            // the loop end never passes the length.
            s.loopStart = s.loopType ? rng() % length : 0;
            s.loopLength = s.loopType ? 1 + rng() % (length - s.loopStart) : length;
            const uint32_t end = s.loopStart + s.loopLength;
            if (s.loopType == 1) s.data[end] = s.data[s.loopStart];
            if (s.loopType == 2) s.data[end] = s.data[end - 1];
        }
        for (XmVoice& v : voices) {
            // About one voice in eight is left without a sample.
            if (rng() % 8 == 0) continue;  // a free voice
            const XmSample& s = samples[rng() % 4];
            v.sample = &s;
            const uint64_t step = static_cast<uint64_t>(
                std::uniform_real_distribution<double>(0, maxStep)(rng) * 4294967296.0);
            v.stepInteger = static_cast<uint32_t>(step >> 32);
            v.stepFraction = static_cast<uint32_t>(step);
            // Any place in the sample, with a random 32-bit fraction.
            v.position = static_cast<int64_t>(uint64_t{rng() % s.length} << 32 | rng());
            // The direction is randomised only for voices already inside a ping-pong loop.
            if (s.loopType == 2 && v.position >= int64_t{s.loopStart} << 32) {
                v.direction = static_cast<uint8_t>(rng() % 2);
            }
            v.leftTarget = rng() % 128;
            v.rightTarget = rng() % 128;
            switch (rng() % 4) {
                case 0:  // steady, as after a finished ramp
                    v.leftVolume = static_cast<int32_t>(v.leftTarget * 128);
                    v.rightVolume = static_cast<int32_t>(v.rightTarget * 128);
                    break;
                case 1:  // steady short of the target by less than a step
                    // Less than 128 below target*128, so the difference shifted by 7 is zero and
                    // no ramp moves it.
                    v.leftVolume = static_cast<int32_t>(v.leftTarget * 128 - rng() % 128);
                    v.rightVolume = static_cast<int32_t>(v.rightTarget * 128);
                    break;
                case 2:  // in the middle of a ramp
                    v.leftVolume = static_cast<int32_t>(rng() % (128 * 128));
                    v.rightVolume = static_cast<int32_t>(rng() % (128 * 128));
                    // A ramp in progress, with 1..128 frames left, packed targets and steps
                    // computed the same way as the targets' difference shifted by 7.
                    v.rampFramesLeft = static_cast<uint16_t>(1 + rng() % 128);
                    v.lastTargets = v.leftTarget << 16 | v.rightTarget;
                    v.leftRampStep = static_cast<int32_t>(v.leftTarget * 128 - v.leftVolume) >> 7;
                    v.rightRampStep =
                        static_cast<int32_t>(v.rightTarget * 128 - v.rightVolume) >> 7;
                    break;
                default:  // a new ramp from wherever it stands
                    // Subtracting 64 lets the left volume start slightly below zero.
                    v.leftVolume = static_cast<int32_t>(rng() % (128 * 128)) - 64;
                    v.rightVolume = static_cast<int32_t>(rng() % (128 * 128));
                    break;
            }
        }
        ctx->voices = voices.data();
        // Every voice count here is even, so all voices belong to a channel.
        ctx->song.channels = static_cast<uint16_t>(voiceCount / 2);
    }
};

// The vector loops against the scalar ones on whole scenes, chunk by chunk
// with new targets between chunks: the mix, every voice and the 16-bit
// output equal to the bit.
TEST(Mixer, VectorLoopsEqualTheScalarLoops) {
    const struct {
        int voices;
        double maxStep;
        bool loud;
    } cases[] = {{2, 1.0, false}, {8, 0.1, false},  {16, 2.0, false},  {32, 8.0, false},
                 {64, 1.5, true}, {64, 40.0, true}, {24, 0.002, false}};
    for (const auto& c : cases) {
        for (uint32_t seed = 1; seed <= 6; ++seed) {
            // Two identical scenes, one mixed only by the wide loops and one only by the scalar
            // loops.
            Scene wide(seed, c.voices, c.maxStep, c.loud),
                scalar(seed, c.voices, c.maxStep, c.loud);
            // A separate generator for chunk sizes and new targets, so both scenes get the same
            // ones.
            std::mt19937 rng(seed * 977);
            uint32_t first = 0;
            while (first < xm::SEGMENT_FRAMES) {
                // Chunks of 1..400 frames, cut short at the end of the segment.
                const uint32_t frames =
                    std::min<uint32_t>(xm::SEGMENT_FRAMES - first, 1 + rng() % 400);
                // The mode is switched around each call and the caller's setting restored.
                const bool previous = xm::useWideMixing(true);
                xm::mixVoices(*wide.ctx, first, frames);
                xm::useWideMixing(false);
                xm::mixVoices(*scalar.ctx, first, frames);
                xm::useWideMixing(previous);
                first += frames;
                for (int k = 0; k < c.voices; ++k) {
                    const XmVoice &w = wide.voices[k], &s = scalar.voices[k];
                    const std::string where = "voice " + std::to_string(k) + ", seed " +
                                              std::to_string(seed) + ", frame " +
                                              std::to_string(first);
                    ASSERT_EQ(w.position, s.position) << where;
                    ASSERT_EQ(w.leftVolume, s.leftVolume) << where;
                    ASSERT_EQ(w.rightVolume, s.rightVolume) << where;
                    ASSERT_EQ(w.direction, s.direction) << where;
                    ASSERT_EQ(w.sample == nullptr, s.sample == nullptr) << where;
                    // New targets for the next chunk, on both alike.
                    if (rng() % 3 == 0) {
                        // Changing targets between chunks starts new ramps mid-segment, on both
                        // scenes alike.
                        wide.voices[k].leftTarget = scalar.voices[k].leftTarget = rng() % 128;
                        wide.voices[k].rightTarget = scalar.voices[k].rightTarget = rng() % 128;
                    }
                }
            }
            for (int f = 0; f < 2 * xm::SEGMENT_FRAMES; ++f) {
                ASSERT_EQ(wide.ctx->mixBuffer[f], scalar.ctx->mixBuffer[f])
                    << c.voices << " voices, seed " << seed << ", accumulator " << f;
            }
            int16_t outWide[2 * xm::SEGMENT_FRAMES], outScalar[2 * xm::SEGMENT_FRAMES];
            uint64_t wl = 0, wr = 0, sl = 0, sr = 0;
            const bool previous = xm::useWideMixing(true);
            // Master 32768 applies no scaling. The last two arguments receive the sums of the
            // absolute left and right outputs.
            xm::convertMix(wide.ctx->mixBuffer, outWide, xm::SEGMENT_FRAMES, 32768, wl, wr);
            xm::useWideMixing(false);
            xm::convertMix(scalar.ctx->mixBuffer, outScalar, xm::SEGMENT_FRAMES, 32768, sl, sr);
            xm::useWideMixing(previous);
            ASSERT_EQ(0, std::memcmp(outWide, outScalar, sizeof outWide)) << seed;
            ASSERT_EQ(wl, sl);
            ASSERT_EQ(wr, sr);
        }
    }
}

// The conversion rule: the magnitude is divided by 16320, rounded up from a remainder of 8160,
// clamped at 32767, scaled by master/32768, and then its sign is restored. Negating as unsigned
// keeps INT64_MIN + 1 in range. E.g. 16320*100 with master 16384 gives 100, then 50.
int16_t convertOne(int64_t a, uint32_t master) {
    const uint64_t m = a < 0 ? -static_cast<uint64_t>(a) : a;
    uint64_t q = m / 16320;
    if (m % 16320 >= 8160) ++q;
    if (q >= 32768) q = 32767;
    q = (q * master) >> 15;
    return static_cast<int16_t>(a < 0 ? -static_cast<int64_t>(q) : static_cast<int64_t>(q));
}

TEST_P(BothLoops, ConversionRoundsHalfUpAndClamps) {
    const struct {
        int64_t a;
        uint32_t master;
        int16_t want;
    } cases[] = {{8160, 32768, 1},
                 {8159, 32768, 0},
                 {-8160, 32768, -1},
                 {-8159, 32768, 0},
                 {600000000, 32768, 32767},
                 {-600000000, 32768, -32767},
                 {16320 * 100, 16384, 50},
                 {16320 * 32767, 1, 0},
                 {int64_t{1} << 40, 32768, 32767},
                 {0, 32768, 0},
                 // Around the limits of 32 bits: only the low half in range
                 // must not pass for the value.
                 {INT32_MAX, 32768, 32767},
                 {INT32_MIN, 32768, -32767},
                 {int64_t{1} << 31, 32768, 32767},
                 {(int64_t{1} << 32) + 16320, 32768, 32767},
                 {-(int64_t{1} << 32) + 16320, 32768, -32767},
                 {(int64_t{5} << 32) - 16320, 32768, 32767},
                 {INT64_MAX, 32768, 32767},
                 {INT64_MIN + 1, 32768, -32767},
                 {534781919, 32768, 32767},
                 {534749280, 32768, 32767},
                 {534749279, 32768, 32766},
                 {-534749279, 32768, -32766}};
    // 64 values fill 32 stereo frames.
    for (const auto& c : cases) {
        std::vector<int64_t> mix(64, c.a);
        int16_t out[64];
        uint64_t ls = 0, rs = 0;
        xm::convertMix(mix.data(), out, 32, c.master, ls, rs);
        for (int k = 0; k < 64; ++k)
            ASSERT_EQ(out[k], c.want) << c.a << " " << c.master << " " << k;
        // Each side sums 32 outputs of magnitude |want|.
        EXPECT_EQ(ls, 32u * std::abs(c.want));
        EXPECT_EQ(rs, 32u * std::abs(c.want));
    }
}

TEST_P(BothLoops, ConversionOfAnySegmentMatchesTheRule) {
    std::mt19937_64 rng(3);
    std::vector<int64_t> mix(2 * 1024);
    std::vector<int16_t> out(2 * 1024);
    for (int round = 0; round < 8; ++round) {
        // Shifts of 20 to 48 bits spread the magnitudes from around 2^43 down to around 2^15.
        for (auto& a : mix) a = static_cast<int64_t>(rng()) >> (20 + round * 4);
        // Master 1 in the first round, then 16384, 8192, 4096 and 32768 in turn.
        const uint32_t master = round == 0 ? 1 : 32768 >> (round % 4);
        const uint32_t frames = 1024 - round * 3;  // also odd counts
        uint64_t ls = 0, rs = 0;
        xm::convertMix(mix.data(), out.data(), frames, master, ls, rs);
        uint64_t wl = 0, wr = 0;
        // Even entries are left, odd entries right.
        for (uint32_t k = 0; k < 2 * frames; ++k) {
            const int16_t want = convertOne(mix[k], master);
            ASSERT_EQ(out[k], want) << round << " " << k;
            (k & 1 ? wr : wl) += std::abs(want);
        }
        EXPECT_EQ(ls, wl);
        EXPECT_EQ(rs, wr);
    }
}

TEST(Mixer, MasterVolumeOneSilencesEverything) {
    xmw::Module m = fx::song();
    fx::cell(m, 0) = {49, 1, 0, 0, 0};
    xm::OfflinePlayer p;
    ASSERT_TRUE(fx::load(p, m));
    // With master 1, any clamped magnitude of at most 32767 becomes 32767*1 >> 15 = 0, so every
    // output must be zero.
    p.State().masterVolume = 1;
    std::vector<int16_t> out(2 * 4096);
    // Render returns the number of frames written.
    ASSERT_EQ(p.Render(out.data(), 4096), 4096u);
    for (int16_t s : out) ASSERT_EQ(s, 0);
}

}  // namespace
