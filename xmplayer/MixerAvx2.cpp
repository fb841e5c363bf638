// The mixer's AVX2 loops, eight frames at a time, to the bit the same as the
// scalar loops.
#include "xmplayer/MixerLoops.h"

#ifdef XM_VECTOR_LOOPS_AVX2
#include <immintrin.h>

#include <cstdint>
#include <cstring>

namespace xm::loops {

namespace {

constexpr int LANES = 8;

// Helpers are always inlined: no 32-byte value then crosses a call or lies
// on a stack that some ABIs (64-bit Windows) align to 16 bytes only.
#define XM_AVX2_HELPER __attribute__((target("avx2"), always_inline)) inline

// Eight positions p + k x step (k = 0..7): the whole positions, in 64 bits,
// for the loads, and the fractions, which alone need a vector (they only
// wrap), with their common advance.
struct Positions {
    int64_t p, step;
    __m256i fraction, fractionStep;
};

XM_AVX2_HELPER Positions positions(int64_t p, int64_t step) {
    const int32_t f = static_cast<int32_t>(p), s = static_cast<int32_t>(step);
    const __m256i k = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    return {p, step,
            _mm256_add_epi32(_mm256_set1_epi32(f), _mm256_mullo_epi32(k, _mm256_set1_epi32(s))),
            _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(s) * LANES))};
}

// Both neighbours of the sample at position `at`: data[index] in the low
// half, data[index + 1] in the high half (eight such loads measured faster
// than a gather instruction).
inline int32_t neighbours(const int16_t* data, int64_t at) {
    int32_t both;
    std::memcpy(&both, data + static_cast<int32_t>(at >> 32), sizeof both);
    return both;
}

// The interpolated sample scaled by 64 at eight positions: 64 x s0 plus
// (s1 - s0) x (fraction >> 1) >> 25, the product taken in 64 bits; moves
// the positions on.
XM_AVX2_HELPER __m256i interpolate(const int16_t* data, Positions& at) {
    const int64_t p = at.p, step = at.step;
    const __m256i pair =
        _mm256_setr_epi32(neighbours(data, p), neighbours(data, p + step),
                          neighbours(data, p + 2 * step), neighbours(data, p + 3 * step),
                          neighbours(data, p + 4 * step), neighbours(data, p + 5 * step),
                          neighbours(data, p + 6 * step), neighbours(data, p + 7 * step));
    at.p = p + LANES * step;
    const __m256i s0 = _mm256_srai_epi32(_mm256_slli_epi32(pair, 16), 16);
    const __m256i d = _mm256_sub_epi32(_mm256_srai_epi32(pair, 16), s0);
    const __m256i f = _mm256_srli_epi32(at.fraction, 1);
    at.fraction = _mm256_add_epi32(at.fraction, at.fractionStep);
    // Even lanes: bits 25..56 of the product land in the low half by a
    // right shift; odd lanes: in the high half by a left shift.
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epi32(d, f), 25);
    const __m256i odd =
        _mm256_slli_epi64(_mm256_mul_epi32(_mm256_srli_epi64(d, 32), _mm256_srli_epi64(f, 32)), 7);
    return _mm256_add_epi32(_mm256_slli_epi32(s0, 6), _mm256_blend_epi32(even, odd, 0xAA));
}

// i x v / 128 with the last halving rounded toward zero, in 32-bit lanes:
// with v = 128 h + l (0 <= l < 128), i x v >> 6 is 2 i h + (i l >> 6).
XM_AVX2_HELPER __m256i scale(__m256i i, __m256i v) {
    const __m256i h = _mm256_srai_epi32(v, 7);
    const __m256i l = _mm256_and_si256(v, _mm256_set1_epi32(127));
    const __m256i shifted = _mm256_add_epi32(_mm256_slli_epi32(_mm256_mullo_epi32(i, h), 1),
                                             _mm256_srai_epi32(_mm256_mullo_epi32(i, l), 6));
    // -1 where i x v is negative: the signs differ and neither is 0.
    const __m256i zero = _mm256_setzero_si256();
    const __m256i either0 =
        _mm256_or_si256(_mm256_cmpeq_epi32(i, zero), _mm256_cmpeq_epi32(v, zero));
    const __m256i negative =
        _mm256_andnot_si256(either0, _mm256_srai_epi32(_mm256_xor_si256(i, v), 31));
    return _mm256_srai_epi32(_mm256_sub_epi32(shifted, negative), 1);
}

XM_AVX2_HELPER void accumulate(int32_t* to, __m256i value) {
    __m256i* at = reinterpret_cast<__m256i*>(to);
    _mm256_storeu_si256(at, _mm256_add_epi32(_mm256_loadu_si256(at), value));
}

}  // namespace

__attribute__((target("avx2"))) uint32_t mixSteady(const int16_t* data, int32_t* left,
                                                   int32_t* right, uint32_t frames, int64_t& p,
                                                   int64_t step, int32_t l, int32_t r) {
    const uint32_t done = frames & ~(LANES - 1u);
    Positions at = positions(p, step);
    const __m256i vl = _mm256_set1_epi32(l), vr = _mm256_set1_epi32(r);
    for (uint32_t k = 0; k < done; k += LANES) {
        const __m256i i = interpolate(data, at);
        accumulate(left + k, _mm256_mullo_epi32(i, vl));
        accumulate(right + k, _mm256_mullo_epi32(i, vr));
    }
    p += step * done;
    return done;
}

__attribute__((target("avx2"))) uint32_t mixRamp(const int16_t* data, int32_t* left, int32_t* right,
                                                 uint32_t frames, int64_t& p, int64_t step,
                                                 int32_t& leftVolume, int32_t& rightVolume,
                                                 int32_t leftStep, int32_t rightStep) {
    const uint32_t done = frames & ~(LANES - 1u);
    Positions at = positions(p, step);
    const __m256i k8 = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i vl = _mm256_add_epi32(_mm256_set1_epi32(leftVolume),
                                  _mm256_mullo_epi32(k8, _mm256_set1_epi32(leftStep)));
    __m256i vr = _mm256_add_epi32(_mm256_set1_epi32(rightVolume),
                                  _mm256_mullo_epi32(k8, _mm256_set1_epi32(rightStep)));
    const __m256i dl = _mm256_set1_epi32(LANES * leftStep),
                  dr = _mm256_set1_epi32(LANES * rightStep);
    for (uint32_t k = 0; k < done; k += LANES) {
        const __m256i i = interpolate(data, at);
        accumulate(left + k, scale(i, vl));
        accumulate(right + k, scale(i, vr));
        vl = _mm256_add_epi32(vl, dl);
        vr = _mm256_add_epi32(vr, dr);
    }
    p += step * done;
    leftVolume += static_cast<int32_t>(done) * leftStep;
    rightVolume += static_cast<int32_t>(done) * rightStep;
    return done;
}

__attribute__((target("avx2"))) uint32_t fold(int64_t* mix, int32_t* left, int32_t* right,
                                              uint32_t frames) {
    const uint32_t done = frames & ~(LANES - 1u);
    const __m256i zero = _mm256_setzero_si256();
    for (uint32_t k = 0; k < done; k += LANES) {
        __m256i* l = reinterpret_cast<__m256i*>(left + k);
        __m256i* r = reinterpret_cast<__m256i*>(right + k);
        const __m256i a = _mm256_loadu_si256(l), b = _mm256_loadu_si256(r);
        _mm256_storeu_si256(l, zero);
        _mm256_storeu_si256(r, zero);
        // Frames 0 1 4 5 and 2 3 6 7, left and right side by side.
        const __m256i first = _mm256_unpacklo_epi32(a, b), second = _mm256_unpackhi_epi32(a, b);
        const __m256i wide[4] = {_mm256_cvtepi32_epi64(_mm256_castsi256_si128(first)),
                                 _mm256_cvtepi32_epi64(_mm256_castsi256_si128(second)),
                                 _mm256_cvtepi32_epi64(_mm256_extracti128_si256(first, 1)),
                                 _mm256_cvtepi32_epi64(_mm256_extracti128_si256(second, 1))};
        __m256i* out = reinterpret_cast<__m256i*>(mix + 2 * k);
        for (int j = 0; j < 4; ++j) {
            _mm256_storeu_si256(out + j, _mm256_add_epi64(_mm256_loadu_si256(out + j), wide[j]));
        }
    }
    return done;
}

namespace {

// Eight accumulators from two registers of four, narrowed to 32 bits first
// (a value beyond them is beyond the clamp as well), then clamped, rounded by
// a multiply-high division, scaled and signed, in the lane order 0 1 4 5 |
// 2 3 6 7; their magnitudes are added to `sums` (left in the even lanes).
XM_AVX2_HELPER __m256i convertEight(const int64_t* at, __m256i clamp, __m256i master,
                                    __m256i& sums) {
    const __m256i half = _mm256_set1_epi32(8160);
    const __m256i magic = _mm256_set1_epi64x(0x80808081);  // x div 16,320 = (x * magic) >> 45
    const __m256 a0 = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)));
    const __m256 a1 =
        _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 4)));
    const __m256i low = _mm256_castps_si256(_mm256_shuffle_ps(a0, a1, 0x88));
    const __m256i high = _mm256_castps_si256(_mm256_shuffle_ps(a0, a1, 0xDD));
    // Where the high half is not the sign of the low half the value does not
    // fit 32 bits: the largest of its sign stands in for it.
    const __m256i fits = _mm256_cmpeq_epi32(high, _mm256_srai_epi32(low, 31));
    const __m256i beyond =
        _mm256_xor_si256(_mm256_srai_epi32(high, 31), _mm256_set1_epi32(INT32_MAX));
    __m256i v = _mm256_blendv_epi8(beyond, low, fits);
    v = _mm256_min_epi32(_mm256_max_epi32(v, _mm256_sub_epi32(_mm256_setzero_si256(), clamp)),
                         clamp);
    const __m256i x = _mm256_add_epi32(_mm256_abs_epi32(v), half);
    // Even lanes: the quotient lands in the low half by a right shift of 45;
    // odd lanes: in the high half by one of 13.
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(x, magic), 45);
    const __m256i odd = _mm256_srli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(x, 32), magic), 13);
    __m256i q = _mm256_blend_epi32(even, odd, 0xAA);
    q = _mm256_min_epu32(q, _mm256_set1_epi32(32767));
    q = _mm256_srli_epi32(_mm256_mullo_epi32(q, master), 15);
    sums = _mm256_add_epi32(sums, q);
    return _mm256_sign_epi32(q, v);
}

}  // namespace

bool available() {
    return __builtin_cpu_supports("avx2");
}

__attribute__((target("avx2"))) uint32_t convert(const int64_t* mix, int16_t* out, uint32_t frames,
                                                 uint32_t masterVolume, uint64_t& leftSum,
                                                 uint64_t& rightSum, int64_t clampFrom) {
    const uint32_t done = frames & ~7u;
    const __m256i clamp = _mm256_set1_epi32(static_cast<int32_t>(clampFrom));
    const __m256i master = _mm256_set1_epi32(static_cast<int32_t>(masterVolume));
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    __m256i sums = _mm256_setzero_si256();
    for (uint32_t k = 0; k < 2 * done; k += 16) {
        const __m256i first = convertEight(mix + k, clamp, master, sums);
        const __m256i second = convertEight(mix + k + 8, clamp, master, sums);
        // The packed pairs stand in the order 0 2 4 6 | 1 3 5 7.
        const __m256i packed =
            _mm256_permutevar8x32_epi32(_mm256_packs_epi32(first, second), order);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), packed);
    }
    uint32_t s[LANES];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(s), sums);
    leftSum += uint64_t{s[0]} + s[2] + s[4] + s[6];
    rightSum += uint64_t{s[1]} + s[3] + s[5] + s[7];
    return done;
}

}  // namespace xm::loops

#undef XM_AVX2_HELPER
#endif
