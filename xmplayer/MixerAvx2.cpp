// The mixer's AVX2 loops, eight frames at a time, to the bit the same as the
// scalar loops. Positions travel as two 32-bit halves (sample index and
// fraction) so that a whole frame fits one lane; one 32-bit load fetches
// both neighbours of a position.
#include "xmplayer/MixerLoops.h"

#ifdef XM_VECTOR_LOOPS_AVX2
#include <immintrin.h>

#include <cstdint>
#include <cstring>

namespace xm::loops {

namespace {

constexpr int LANES = 8;

// Eight positions p + k x step (k = 0..7) and their common advance of
// 8 x step, each split into index and fraction.
struct Positions {
    __m256i index, fraction, indexStep, fractionStep;
};

__attribute__((target("avx2"))) inline Positions positions(int64_t p, int64_t step) {
    alignas(32) int32_t index[LANES];
    alignas(32) uint32_t fraction[LANES];
    for (int k = 0; k < LANES; ++k) {
        const int64_t at = p + k * step;
        index[k] = static_cast<int32_t>(at >> 32);
        fraction[k] = static_cast<uint32_t>(at);
    }
    const int64_t advance = LANES * step;
    // The index advance includes the carry of the fraction, taken away again
    // (by adding its -1 mask) where the fraction did not wrap.
    return {_mm256_load_si256(reinterpret_cast<const __m256i*>(index)),
            _mm256_load_si256(reinterpret_cast<const __m256i*>(fraction)),
            _mm256_set1_epi32(static_cast<int32_t>((advance >> 32) + 1)),
            _mm256_set1_epi32(static_cast<int32_t>(advance))};
}

__attribute__((target("avx2"))) inline void advance(Positions& at) {
    const __m256i next = _mm256_add_epi32(at.fraction, at.fractionStep);
    const __m256i noCarry = _mm256_cmpeq_epi32(_mm256_max_epu32(next, at.fraction), next);
    at.index = _mm256_add_epi32(_mm256_add_epi32(at.index, at.indexStep), noCarry);
    at.fraction = next;
}

// The interpolated sample scaled by 64 at eight positions: 64 x s0 plus
// (s1 - s0) x (fraction >> 1) >> 25, the product taken in 64 bits.
__attribute__((target("avx2"))) inline __m256i interpolate(const int16_t* data,
                                                           const Positions& at) {
    // data[index] in the low half of each lane, data[index + 1] in the high
    // half: eight loads of 32 bits (measured faster than a gather instruction).
    alignas(32) int32_t index[LANES];
    _mm256_store_si256(reinterpret_cast<__m256i*>(index), at.index);
    auto both = [data](int32_t i) {
        int32_t v;
        std::memcpy(&v, data + i, sizeof v);
        return v;
    };
    const __m256i pair =
        _mm256_setr_epi32(both(index[0]), both(index[1]), both(index[2]), both(index[3]),
                          both(index[4]), both(index[5]), both(index[6]), both(index[7]));
    const __m256i s0 = _mm256_srai_epi32(_mm256_slli_epi32(pair, 16), 16);
    const __m256i d = _mm256_sub_epi32(_mm256_srai_epi32(pair, 16), s0);
    const __m256i f = _mm256_srli_epi32(at.fraction, 1);
    // Even lanes: bits 25..56 of the product land in the low half by a
    // right shift; odd lanes: in the high half by a left shift.
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epi32(d, f), 25);
    const __m256i odd =
        _mm256_slli_epi64(_mm256_mul_epi32(_mm256_srli_epi64(d, 32), _mm256_srli_epi64(f, 32)), 7);
    return _mm256_add_epi32(_mm256_slli_epi32(s0, 6), _mm256_blend_epi32(even, odd, 0xAA));
}

// i x v / 128 with the last halving rounded toward zero, in 32-bit lanes:
// with v = 128 h + l (0 <= l < 128), i x v >> 6 is 2 i h + (i l >> 6).
__attribute__((target("avx2"))) inline __m256i scale(__m256i i, __m256i v) {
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

__attribute__((target("avx2"))) inline void accumulate(int32_t* to, __m256i value) {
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
        advance(at);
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
        advance(at);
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
__attribute__((target("avx2"))) inline __m256i convertEight(const int64_t* at, __m256i clamp,
                                                            __m256i master, __m256i& sums) {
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
    alignas(32) uint32_t s[LANES];
    _mm256_store_si256(reinterpret_cast<__m256i*>(s), sums);
    leftSum += uint64_t{s[0]} + s[2] + s[4] + s[6];
    rightSum += uint64_t{s[1]} + s[3] + s[5] + s[7];
    return done;
}

}  // namespace xm::loops

#endif
