// Mixer: resamples every voice by linear interpolation at its 32.32 step,
// glides its volumes over 128-frame ramps, follows forward and ping-pong loops
// and adds it into the mix buffer; converts the mix buffer to 16-bit samples.
#include <algorithm>
#include <climits>
#include <cstring>

#include "xmplayer/MixerLoops.h"
#include "xmplayer/Replayer.h"

namespace xm {

namespace {

constexpr uint32_t OUTPUT_DIVISOR = 255 * 64;  // a final volume of 255 would reach full scale
constexpr uint32_t OUTPUT_HALF = OUTPUT_DIVISOR / 2;
constexpr int64_t FP_ONE = int64_t{1} << FP_SHIFT;
constexpr int DIVISION_SHIFT = 5;
#if defined(XM_VECTOR_LOOPS_AVX2) || defined(XM_VECTOR_LOOPS_WASM)
constexpr bool VECTOR_LOOPS = true;
#else
constexpr bool VECTOR_LOOPS = false;
#endif

// i x v / 128, the last halving rounded toward zero.
inline int64_t scaleSample(int64_t i, int32_t v) {
    const int64_t t = i * v;
    return ((t >> 6) + (t < 0)) >> 1;
}

// The sample interpolated between two places, scaled by 64.
inline int64_t interpolate(const int16_t* data, int64_t p) {
    const int32_t pos = static_cast<int32_t>(p >> FP_SHIFT);
    const uint32_t frac = static_cast<uint32_t>(p);
    const int64_t s0 = data[pos];
    const int64_t s1 = data[pos + 1];
    return 64 * s0 + (((s1 - s0) * (frac >> 1)) >> 25);
}

// Whether the vector loops run; set once from the processor, changed only by tests.
bool wideLoops = VECTOR_LOOPS && loops::available();

// Where one voice adds its frames: 32-bit accumulators, left and right apart,
// from the current frame on.
struct Accumulators {
    int32_t* left;
    int32_t* right;
};

// Mixes `block` frames at a constant volume or along a running ramp.
void mixBlock(XmVoice& v, const int16_t* data, Accumulators out, uint32_t block, int64_t step) {
    int64_t p = v.position;
    int32_t left = v.leftVolume, right = v.rightVolume;
    const int32_t leftStep = v.leftRampStep, rightStep = v.rightRampStep;
    uint32_t k = 0;
    if (left == 0 && right == 0 && leftStep == 0 && rightStep == 0) {
        p += step * block;  // a silent voice only moves on
    } else if (leftStep == 0 && rightStep == 0 && left % VOLUME_SCALE == 0 &&
               right % VOLUME_SCALE == 0) {
        // Steady volumes are whole multiples of 128 (every ramp from silence
        // lands on its target), and for them i x v / 128 with its rounding is
        // exactly i x (v / 128), which fits 32 bits.
        const int32_t l = left / VOLUME_SCALE, r = right / VOLUME_SCALE;
        if (wideLoops) k = loops::mixSteady(data, out.left, out.right, block, p, step, l, r);
        for (; k < block; ++k) {
            const int32_t i = static_cast<int32_t>(interpolate(data, p));
            out.left[k] += i * l;
            out.right[k] += i * r;
            p += step;
        }
    } else {
        if (wideLoops) {
            k = loops::mixRamp(data, out.left, out.right, block, p, step, left, right, leftStep,
                               rightStep);
        }
        for (; k < block; ++k) {
            const int64_t i = interpolate(data, p);
            out.left[k] += static_cast<int32_t>(scaleSample(i, left));
            out.right[k] += static_cast<int32_t>(scaleSample(i, right));
            right += rightStep;
            left += leftStep;
            p += step;
        }
        v.leftVolume = left;
        v.rightVolume = right;
    }
    v.position = p;
}

// What happens at a loop boundary; false when the voice has ended.
bool crossBoundary(XmVoice& v, const XmSample& s) {
    const int64_t loopStart = s.loopStart;
    const int64_t loopLength = s.loopLength;
    const int64_t loopEnd = loopStart + loopLength;
    switch (s.loopType) {
        case LOOP_FORWARD: {
            int64_t position = v.position >> FP_SHIFT;
            const int64_t fraction = v.position & (FP_ONE - 1);
            if (position > loopEnd) {
                position = loopStart + (position - loopEnd) % loopLength;
            } else {
                position -= loopLength;
            }
            if (position < 0) position = 0;
            v.position = position * FP_ONE + fraction;
            return true;
        }
        case LOOP_PINGPONG: {
            const int64_t start = loopStart * FP_ONE, end = loopEnd * FP_ONE;
            int64_t p = v.position;
            if (v.direction == 0) {
                p = 2 * end - p - 1;
                v.direction = 1;
            } else {
                p = 2 * start - p - 1;
                v.direction = 0;
            }
            while (p < start || p >= end) {
                if (p < start) {
                    p = 2 * start - p - 1;
                    v.direction = 0;
                } else {
                    p = 2 * end - p - 1;
                    v.direction = 1;
                }
            }
            v.position = p;
            return true;
        }
        default:
            v.sample = nullptr;
            v.position = 0;
            return false;
    }
}

void mixVoice(XmVoice& v, Accumulators out, uint32_t frames) {
    const XmSample& s = *v.sample;
    const int64_t loopStart = int64_t{s.loopStart} * FP_ONE;
    const int64_t loopEnd = (int64_t{s.loopStart} + s.loopLength) * FP_ONE;
    const int64_t length = int64_t{s.length} * FP_ONE;
    uint32_t r = frames;
    while (r > 0) {
        // Distance to the next boundary.
        int64_t distance;
        if (v.direction == 0) {
            distance = (v.position < loopEnd ? loopEnd : length) - v.position;
        } else {
            distance = v.position - loopStart;
        }
        if (distance < 0) return;
        uint64_t step = uint64_t{v.stepInteger} << FP_SHIFT | v.stepFraction;
        if ((step >> DIVISION_SHIFT) == 0) {
            v.stepFraction = SILENT_STEP_FRACTION;
            step = SILENT_STEP_FRACTION;
        }
        const uint64_t d = static_cast<uint64_t>(distance) >> DIVISION_SHIFT;
        const uint64_t st = step >> DIVISION_SHIFT;
        const uint64_t toBoundary = (d + st - 1) / st;
        if (toBoundary > 0) {
            const bool beyond = toBoundary > r;
            const uint32_t boundaryBlock = beyond ? r : static_cast<uint32_t>(toBoundary);
            uint32_t block = boundaryBlock;
            // Volume ramp towards the targets.
            const uint32_t targets = v.leftTarget << 16 | v.rightTarget;
            if (v.rampFramesLeft == 0 || targets != v.lastTargets) {
                v.lastTargets = targets;
                v.rightRampStep =
                    static_cast<int32_t>(v.rightTarget * VOLUME_SCALE - v.rightVolume) >> 7;
                v.leftRampStep =
                    static_cast<int32_t>(v.leftTarget * VOLUME_SCALE - v.leftVolume) >> 7;
                v.rampFramesLeft = (v.rightRampStep || v.leftRampStep) ? RAMP_FRAMES : 0;
            }
            if (v.rampFramesLeft) block = std::min<uint32_t>(block, v.rampFramesLeft);
            const int64_t signedStep =
                v.direction ? -static_cast<int64_t>(step) : static_cast<int64_t>(step);
            mixBlock(v, s.data, out, block, signedStep);
            out.left += block;
            out.right += block;
            r -= block;
            if (v.rampFramesLeft) {
                v.rampFramesLeft = static_cast<uint16_t>(v.rampFramesLeft - block);
                if (v.rampFramesLeft == 0) {
                    v.rightRampStep = 0;
                    v.leftRampStep = 0;
                    if (block < boundaryBlock && r > 0) continue;
                }
            }
            if (beyond) return;
        }
        if (!crossBoundary(v, s)) return;
    }
}

// The most a voice adds to one accumulator in a frame of this run: its
// volumes move only between where they stand and their targets, and a ramp
// lands at most 127 below a target.
int64_t voiceBound(const XmVoice& v) {
    const int64_t target = std::max(v.leftTarget, v.rightTarget);
    const int64_t volume =
        std::max({int64_t{v.leftVolume}, -int64_t{v.leftVolume}, int64_t{v.rightVolume},
                  -int64_t{v.rightVolume}, target * VOLUME_SCALE + VOLUME_SCALE - 1});
    return loops::contributionBound(volume);
}

// Adds the 32-bit accumulators into the 64-bit mix buffer and clears them.
void fold(int64_t* mix, int32_t* left, int32_t* right, uint32_t frames) {
    const uint32_t done = wideLoops ? loops::fold(mix, left, right, frames) : 0;
    for (uint32_t k = done; k < frames; ++k) {
        mix[2 * k] += left[k];
        mix[2 * k + 1] += right[k];
        left[k] = 0;
        right[k] = 0;
    }
}

}  // namespace

bool useWideMixing(bool on) {
    const bool was = wideLoops;
    wideLoops = on && VECTOR_LOOPS && loops::available();
    return was;
}

void mixVoices(Context& ctx, uint32_t first, uint32_t frames) {
    // The voices add into 32-bit accumulators, half the width of the mix
    // buffer's, as long as their sum cannot leave 32 bits; then into the mix
    // buffer, which leaves the accumulators clear, and the next voices start
    // afresh.
    alignas(32) static thread_local int32_t left[SEGMENT_FRAMES];
    alignas(32) static thread_local int32_t right[SEGMENT_FRAMES];
    int64_t* out = ctx.mixBuffer + 2 * first;
    int64_t held = 0;  // the most the accumulators can hold now
    const int voices = 2 * ctx.song.channels;
    for (int k = 0; k < voices; ++k) {
        XmVoice& v = ctx.voices[k];
        if (!v.sample) continue;
        const int64_t bound = voiceBound(v);
        if (held + bound > INT32_MAX) {
            fold(out, left, right, frames);
            held = 0;
        }
        held += bound;
        mixVoice(v, {left, right}, frames);
    }
    if (held) fold(out, left, right, frames);
}

void convertMix(const int64_t* mix, int16_t* out, uint32_t frames, uint32_t masterVolume,
                uint64_t& leftSum, uint64_t& rightSum) {
    // Magnitudes from CLAMP_FROM on convert to 32,768 or more and are held at
    // 32,767; below it the rounding fits 32-bit arithmetic:
    // (m + 8,160) div 16,320 is m div 16,320 plus one when the rest is 8,160 or more.
    constexpr uint64_t CLAMP_FROM = uint64_t{32768} * OUTPUT_DIVISOR - OUTPUT_HALF;
    uint64_t sumLeft = 0, sumRight = 0;
    uint32_t k = 0;
    if (wideLoops) {
        // A segment at a time: the vector loops sum in 32-bit lanes.
        while (k + 8 <= frames) {
            const uint32_t run = std::min<uint32_t>(frames - k, SEGMENT_FRAMES);
            k += loops::convert(mix + 2 * k, out + 2 * k, run, masterVolume, sumLeft, sumRight,
                                CLAMP_FROM);
        }
    }
    for (; k < frames; ++k) {
        uint32_t q[2];
        for (int side = 0; side < 2; ++side) {
            // Branch-free: the sign of an audio sample is not predictable.
            const int64_t a = mix[2 * k + side];
            const int64_t sign = a >> 63;
            const uint64_t m =
                std::min<uint64_t>(static_cast<uint64_t>((a ^ sign) - sign), CLAMP_FROM);
            const uint32_t rounded = (static_cast<uint32_t>(m) + OUTPUT_HALF) / OUTPUT_DIVISOR;
            q[side] = (std::min<uint32_t>(rounded, 32767) * masterVolume) >> 15;
            const int32_t s = static_cast<int32_t>(sign);
            out[2 * k + side] = static_cast<int16_t>((static_cast<int32_t>(q[side]) ^ s) - s);
        }
        sumLeft += q[0];
        sumRight += q[1];
    }
    leftSum = sumLeft;
    rightSum = sumRight;
}

}  // namespace xm
