// Mixer: resamples every voice by linear interpolation at its 32.32 step,
// glides its volumes over 128-frame ramps, follows forward and ping-pong loops
// and adds it into the mix buffer; converts the mix buffer to 16-bit samples.
#include <algorithm>

#include "xmplayer/Replayer.h"

namespace xm {

namespace {

constexpr uint32_t OUTPUT_DIVISOR = 255 * 64;  // a final volume of 255 would reach full scale
constexpr uint32_t OUTPUT_HALF = OUTPUT_DIVISOR / 2;
constexpr int64_t FP_ONE = int64_t{1} << FP_SHIFT;
constexpr int DIVISION_SHIFT = 5;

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

// Mixes `block` frames at a constant volume or along a running ramp.
void mixBlock(XmVoice& v, const int16_t* data, int64_t* out, uint32_t block, int64_t step) {
    int64_t p = v.position;
    int32_t left = v.leftVolume, right = v.rightVolume;
    const int32_t leftStep = v.leftRampStep, rightStep = v.rightRampStep;
    if (left == 0 && right == 0 && leftStep == 0 && rightStep == 0) {
        p += step * block;  // a silent voice only moves on
    } else if (leftStep == 0 && rightStep == 0) {
        for (uint32_t k = 0; k < block; ++k) {
            const int64_t i = interpolate(data, p);
            out[0] += scaleSample(i, left);
            out[1] += scaleSample(i, right);
            out += 2;
            p += step;
        }
    } else {
        for (uint32_t k = 0; k < block; ++k) {
            const int64_t i = interpolate(data, p);
            out[0] += scaleSample(i, left);
            out[1] += scaleSample(i, right);
            right += rightStep;
            left += leftStep;
            out += 2;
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

void mixVoice(XmVoice& v, int64_t* out, uint32_t frames) {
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
            out += 2 * block;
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

}  // namespace

void mixVoices(Context& ctx, uint32_t first, uint32_t frames) {
    int64_t* out = ctx.mixBuffer + 2 * first;
    const int voices = 2 * ctx.song.channels;
    for (int k = 0; k < voices; ++k) {
        if (ctx.voices[k].sample) mixVoice(ctx.voices[k], out, frames);
    }
}

void convertMix(const int64_t* mix, int16_t* out, uint32_t frames, uint32_t masterVolume,
                uint64_t& leftSum, uint64_t& rightSum) {
    uint64_t sums[2] = {0, 0};
    for (uint32_t k = 0; k < 2 * frames; ++k) {
        const int64_t a = mix[k];
        const uint64_t m = a < 0 ? 0 - static_cast<uint64_t>(a) : static_cast<uint64_t>(a);
        uint64_t q = m / OUTPUT_DIVISOR;
        if (m % OUTPUT_DIVISOR >= OUTPUT_HALF) ++q;
        if (q >= 32768) q = 32767;
        q = (q * masterVolume) >> 15;
        out[k] = static_cast<int16_t>(a < 0 ? -static_cast<int32_t>(q) : static_cast<int32_t>(q));
        sums[k & 1] += q;
    }
    leftSum = sums[0];
    rightSum = sums[1];
}

}  // namespace xm
