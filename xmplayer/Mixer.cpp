// Mixer: resamples every voice by linear interpolation at its 32.32 step,
// glides its volumes over 128-frame ramps, follows forward and ping-pong loops
// and adds it into the mix buffer; converts the mix buffer to 16-bit samples.
#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define XM_HAVE_AVX2_PATH 1
#endif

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

#ifdef XM_HAVE_AVX2_PATH
// Whether the AVX2 loops run; set once from the processor, changed only by tests.
bool wideLoops = __builtin_cpu_supports("avx2");

// The steady-volume loop four frames at a time, to the bit the same as the
// scalar loop: one 32-bit load fetches both neighbours of each position.
// `frames` is a multiple of 4; returns the position after them.
__attribute__((target("avx2"))) int64_t mixSteadyAvx2(const int16_t* data, int64_t* out,
                                                      uint32_t frames, int64_t p, int64_t step,
                                                      int32_t l, int32_t r) {
    const __m256i lows = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    const __m128i vl = _mm_set1_epi32(l), vr = _mm_set1_epi32(r);
    __m256i pv = _mm256_setr_epi64x(p, p + step, p + 2 * step, p + 3 * step);
    const __m256i advance = _mm256_set1_epi64x(4 * step);
    int64_t q = p;
    auto neighbours = [data](int64_t at) {
        int32_t both;  // data[pos] in the low half, data[pos + 1] in the high half
        std::memcpy(&both, data + static_cast<int32_t>(at >> FP_SHIFT), sizeof both);
        return both;
    };
    for (uint32_t k = 0; k < frames; k += 4) {
        const __m128i frac = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(pv, lows));
        const __m128i pair = _mm_setr_epi32(neighbours(q), neighbours(q + step),
                                            neighbours(q + 2 * step), neighbours(q + 3 * step));
        q += 4 * step;
        const __m128i s0 = _mm_srai_epi32(_mm_slli_epi32(pair, 16), 16);
        const __m128i s1 = _mm_srai_epi32(pair, 16);
        const __m256i d = _mm256_cvtepi32_epi64(_mm_sub_epi32(s1, s0));
        const __m256i f = _mm256_cvtepu32_epi64(_mm_srli_epi32(frac, 1));
        // The low 32 bits of the shifted product are the same for a logical shift.
        const __m256i slope = _mm256_srli_epi64(_mm256_mul_epi32(d, f), 25);
        const __m128i slope32 = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(slope, lows));
        const __m128i i = _mm_add_epi32(_mm_slli_epi32(s0, 6), slope32);
        const __m128i left = _mm_mullo_epi32(i, vl), right = _mm_mullo_epi32(i, vr);
        const __m256i first = _mm256_cvtepi32_epi64(_mm_unpacklo_epi32(left, right));
        const __m256i second = _mm256_cvtepi32_epi64(_mm_unpackhi_epi32(left, right));
        __m256i* o = reinterpret_cast<__m256i*>(out + 2 * k);
        _mm256_storeu_si256(o, _mm256_add_epi64(_mm256_loadu_si256(o), first));
        _mm256_storeu_si256(o + 1, _mm256_add_epi64(_mm256_loadu_si256(o + 1), second));
        pv = _mm256_add_epi64(pv, advance);
    }
    return p + step * frames;
}
#endif

// Mixes `block` frames at a constant volume or along a running ramp.
void mixBlock(XmVoice& v, const int16_t* data, int64_t* out, uint32_t block, int64_t step) {
    int64_t p = v.position;
    int32_t left = v.leftVolume, right = v.rightVolume;
    const int32_t leftStep = v.leftRampStep, rightStep = v.rightRampStep;
    if (left == 0 && right == 0 && leftStep == 0 && rightStep == 0) {
        p += step * block;  // a silent voice only moves on
    } else if (leftStep == 0 && rightStep == 0 && left % VOLUME_SCALE == 0 &&
               right % VOLUME_SCALE == 0) {
        // Steady volumes are whole multiples of 128 (every ramp from silence
        // lands on its target), and for them i x v / 128 with its rounding is
        // exactly i x (v / 128), which fits 32 bits.
        const int32_t l = left / VOLUME_SCALE, r = right / VOLUME_SCALE;
        uint32_t k = 0;
#ifdef XM_HAVE_AVX2_PATH
        if (wideLoops) {
            k = block & ~3u;
            p = mixSteadyAvx2(data, out, k, p, step, l, r);
            out += 2 * k;
        }
#endif
        for (; k < block; ++k) {
            const int32_t i = static_cast<int32_t>(interpolate(data, p));
            out[0] += i * l;
            out[1] += i * r;
            out += 2;
            p += step;
        }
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

bool useWideMixing(bool on) {
#ifdef XM_HAVE_AVX2_PATH
    const bool was = wideLoops;
    wideLoops = on && __builtin_cpu_supports("avx2");
    return was;
#else
    (void)on;
    return false;
#endif
}

void mixVoices(Context& ctx, uint32_t first, uint32_t frames) {
    int64_t* out = ctx.mixBuffer + 2 * first;
    const int voices = 2 * ctx.song.channels;
    for (int k = 0; k < voices; ++k) {
        if (ctx.voices[k].sample) mixVoice(ctx.voices[k], out, frames);
    }
}

#ifdef XM_HAVE_AVX2_PATH
// The conversion eight accumulators at a time, to the bit the same as the
// scalar loop: clamp, narrow to 32 bits, round the magnitude by a multiply-high
// division, scale by the master volume, restore the sign, pack to 16 bits.
// `count` is a multiple of 8; adds the left and right magnitudes to the sums.
__attribute__((target("avx2"))) void convertAvx2(const int64_t* mix, int16_t* out, uint32_t count,
                                                 uint32_t masterVolume, uint64_t& leftSum,
                                                 uint64_t& rightSum, int64_t clampFrom) {
    const __m256i hi = _mm256_set1_epi64x(clampFrom), lo = _mm256_set1_epi64x(-clampFrom);
    const __m256i lows = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    const __m256i half = _mm256_set1_epi32(OUTPUT_HALF);
    const __m256i magic = _mm256_set1_epi64x(0x80808081);  // x div 16,320 = (x * magic) >> 45
    const __m256i top = _mm256_set1_epi32(32767);
    const __m256i master = _mm256_set1_epi32(static_cast<int32_t>(masterVolume));
    const __m256i lowWords = _mm256_set1_epi64x(0xFFFFFFFF);
    __m256i sumL = _mm256_setzero_si256(), sumR = _mm256_setzero_si256();
    for (uint32_t k = 0; k < count; k += 8) {
        __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mix + k));
        __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mix + k + 4));
        a0 = _mm256_blendv_epi8(a0, hi, _mm256_cmpgt_epi64(a0, hi));
        a0 = _mm256_blendv_epi8(a0, lo, _mm256_cmpgt_epi64(lo, a0));
        a1 = _mm256_blendv_epi8(a1, hi, _mm256_cmpgt_epi64(a1, hi));
        a1 = _mm256_blendv_epi8(a1, lo, _mm256_cmpgt_epi64(lo, a1));
        const __m256i v = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm256_castsi256_si128(_mm256_permutevar8x32_epi32(a0, lows))),
            _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(a1, lows)), 1);
        const __m256i x = _mm256_add_epi32(_mm256_abs_epi32(v), half);
        const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(x, magic), 45);
        const __m256i odd =
            _mm256_srli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(x, 32), magic), 45);
        __m256i q = _mm256_blend_epi32(even, _mm256_slli_epi64(odd, 32), 0xAA);
        q = _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_min_epu32(q, top), master), 15);
        sumL = _mm256_add_epi64(sumL, _mm256_and_si256(q, lowWords));
        sumR = _mm256_add_epi64(sumR, _mm256_srli_epi64(q, 32));
        const __m256i s = _mm256_sign_epi32(q, v);
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(s, s), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm256_castsi256_si128(packed));
    }
    alignas(32) uint64_t l[4], r[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(l), sumL);
    _mm256_store_si256(reinterpret_cast<__m256i*>(r), sumR);
    leftSum += l[0] + l[1] + l[2] + l[3];
    rightSum += r[0] + r[1] + r[2] + r[3];
}
#endif

void convertMix(const int64_t* mix, int16_t* out, uint32_t frames, uint32_t masterVolume,
                uint64_t& leftSum, uint64_t& rightSum) {
    // Magnitudes from CLAMP_FROM on convert to 32,768 or more and are held at
    // 32,767; below it the rounding fits 32-bit arithmetic:
    // (m + 8,160) div 16,320 is m div 16,320 plus one when the rest is 8,160 or more.
    constexpr uint64_t CLAMP_FROM = uint64_t{32768} * OUTPUT_DIVISOR - OUTPUT_HALF;
    uint64_t sumLeft = 0, sumRight = 0;
    uint32_t k = 0;
#ifdef XM_HAVE_AVX2_PATH
    if (wideLoops) {
        k = frames & ~3u;
        convertAvx2(mix, out, 2 * k, masterVolume, sumLeft, sumRight, CLAMP_FROM);
    }
#endif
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
