// The mixer's loops in WebAssembly's 128-bit SIMD, four frames at a time, to
// the bit the same as the scalar loops.
#include "xmplayer/MixerLoops.h"

#ifdef XM_VECTOR_LOOPS_WASM
#include <wasm_simd128.h>

#include <cstring>

namespace xm::loops {

namespace {

constexpr int LANES = 4;

// Four positions p + k x step (k = 0..3): the whole positions, in 64 bits,
// for the loads, and the fractions, which alone need a vector (they only
// wrap), with their common advance.
struct Positions {
    int64_t p, step;
    v128_t fraction, fractionStep;
};

inline Positions positions(int64_t p, int64_t step) {
    const uint32_t f = static_cast<uint32_t>(p), s = static_cast<uint32_t>(step);
    return {p, step, wasm_u32x4_make(f, f + s, f + 2 * s, f + 3 * s),
            wasm_i32x4_splat(static_cast<int32_t>(LANES * s))};
}

// Both neighbours of the sample at position `at`: data[index] in the low
// half, data[index + 1] in the high half.
inline int32_t neighbours(const int16_t* data, int64_t at) {
    int32_t both;
    std::memcpy(&both, data + static_cast<int32_t>(at >> 32), sizeof both);
    return both;
}

// The interpolated sample scaled by 64 at four positions: 64 x s0 plus
// (s1 - s0) x (fraction >> 1) >> 25, the product taken in 64 bits; moves
// the positions on.
inline v128_t interpolate(const int16_t* data, Positions& at) {
    const int64_t p = at.p, step = at.step;
    const v128_t pair =
        wasm_i32x4_make(neighbours(data, p), neighbours(data, p + step),
                        neighbours(data, p + 2 * step), neighbours(data, p + 3 * step));
    at.p = p + LANES * step;
    const v128_t s0 = wasm_i32x4_shr(wasm_i32x4_shl(pair, 16), 16);
    const v128_t d = wasm_i32x4_sub(wasm_i32x4_shr(pair, 16), s0);
    const v128_t f = wasm_u32x4_shr(at.fraction, 1);
    at.fraction = wasm_i32x4_add(at.fraction, at.fractionStep);
    // The low 32 bits of the shifted product are the same for a logical
    // shift, which the processors under the browser have (an arithmetic one
    // of 64 bits they lack).
    const v128_t low = wasm_u64x2_shr(wasm_i64x2_extmul_low_i32x4(d, f), 25);
    const v128_t high = wasm_u64x2_shr(wasm_i64x2_extmul_high_i32x4(d, f), 25);
    return wasm_i32x4_add(wasm_i32x4_shl(s0, 6), wasm_i32x4_shuffle(low, high, 0, 2, 4, 6));
}

// i x v / 128 with the last halving rounded toward zero, in 32-bit lanes:
// with v = 128 h + l (0 <= l < 128), i x v >> 6 is 2 i h + (i l >> 6).
inline v128_t scale(v128_t i, v128_t v) {
    const v128_t h = wasm_i32x4_shr(v, 7);
    const v128_t l = wasm_v128_and(v, wasm_i32x4_splat(127));
    const v128_t shifted = wasm_i32x4_add(wasm_i32x4_shl(wasm_i32x4_mul(i, h), 1),
                                          wasm_i32x4_shr(wasm_i32x4_mul(i, l), 6));
    // -1 where i x v is negative: the signs differ and neither is 0.
    const v128_t zero = wasm_i32x4_splat(0);
    const v128_t either0 = wasm_v128_or(wasm_i32x4_eq(i, zero), wasm_i32x4_eq(v, zero));
    const v128_t negative = wasm_v128_andnot(wasm_i32x4_shr(wasm_v128_xor(i, v), 31), either0);
    return wasm_i32x4_shr(wasm_i32x4_sub(shifted, negative), 1);
}

inline void accumulate(int32_t* to, v128_t value) {
    wasm_v128_store(to, wasm_i32x4_add(wasm_v128_load(to), value));
}

}  // namespace

bool available() {
    return true;
}

uint32_t mixSteady(const int16_t* data, int32_t* left, int32_t* right, uint32_t frames, int64_t& p,
                   int64_t step, int32_t l, int32_t r) {
    const uint32_t done = frames & ~(LANES - 1u);
    Positions at = positions(p, step);
    const v128_t vl = wasm_i32x4_splat(l), vr = wasm_i32x4_splat(r);
    for (uint32_t k = 0; k < done; k += LANES) {
        const v128_t i = interpolate(data, at);
        accumulate(left + k, wasm_i32x4_mul(i, vl));
        accumulate(right + k, wasm_i32x4_mul(i, vr));
    }
    p += step * done;
    return done;
}

uint32_t mixRamp(const int16_t* data, int32_t* left, int32_t* right, uint32_t frames, int64_t& p,
                 int64_t step, int32_t& leftVolume, int32_t& rightVolume, int32_t leftStep,
                 int32_t rightStep) {
    const uint32_t done = frames & ~(LANES - 1u);
    Positions at = positions(p, step);
    v128_t vl = wasm_i32x4_make(leftVolume, leftVolume + leftStep, leftVolume + 2 * leftStep,
                                leftVolume + 3 * leftStep);
    v128_t vr = wasm_i32x4_make(rightVolume, rightVolume + rightStep, rightVolume + 2 * rightStep,
                                rightVolume + 3 * rightStep);
    const v128_t dl = wasm_i32x4_splat(LANES * leftStep), dr = wasm_i32x4_splat(LANES * rightStep);
    for (uint32_t k = 0; k < done; k += LANES) {
        const v128_t i = interpolate(data, at);
        accumulate(left + k, scale(i, vl));
        accumulate(right + k, scale(i, vr));
        vl = wasm_i32x4_add(vl, dl);
        vr = wasm_i32x4_add(vr, dr);
    }
    p += step * done;
    leftVolume += static_cast<int32_t>(done) * leftStep;
    rightVolume += static_cast<int32_t>(done) * rightStep;
    return done;
}

uint32_t fold(int64_t* mix, int32_t* left, int32_t* right, uint32_t frames) {
    const uint32_t done = frames & ~(LANES - 1u);
    const v128_t zero = wasm_i32x4_splat(0);
    for (uint32_t k = 0; k < done; k += LANES) {
        const v128_t a = wasm_v128_load(left + k), b = wasm_v128_load(right + k);
        wasm_v128_store(left + k, zero);
        wasm_v128_store(right + k, zero);
        const v128_t first = wasm_i32x4_shuffle(a, b, 0, 4, 1, 5);  // frames 0 and 1
        const v128_t second = wasm_i32x4_shuffle(a, b, 2, 6, 3, 7);
        int64_t* out = mix + 2 * k;
        const v128_t wide[4] = {
            wasm_i64x2_extend_low_i32x4(first), wasm_i64x2_extend_high_i32x4(first),
            wasm_i64x2_extend_low_i32x4(second), wasm_i64x2_extend_high_i32x4(second)};
        for (int j = 0; j < 4; ++j) {
            wasm_v128_store(out + 2 * j, wasm_i64x2_add(wasm_v128_load(out + 2 * j), wide[j]));
        }
    }
    return done;
}

// Eight accumulators at a time: narrowed to 32 bits first (a value beyond
// them is beyond the clamp as well), then clamped, rounded by a
// multiply-high division, scaled, signed and packed.
uint32_t convert(const int64_t* mix, int16_t* out, uint32_t frames, uint32_t masterVolume,
                 uint64_t& leftSum, uint64_t& rightSum, int64_t clampFrom) {
    const uint32_t done = frames & ~3u;
    const v128_t hi = wasm_i32x4_splat(static_cast<int32_t>(clampFrom));
    const v128_t lo = wasm_i32x4_splat(static_cast<int32_t>(-clampFrom));
    const v128_t half = wasm_i32x4_splat(8160);
    const v128_t magic =
        wasm_i32x4_splat(static_cast<int32_t>(0x80808081));  // div 16,320 = * magic >> 45
    const v128_t top = wasm_i32x4_splat(32767);
    const v128_t largest = wasm_i32x4_splat(0x7FFFFFFF);
    const v128_t master = wasm_i32x4_splat(static_cast<int32_t>(masterVolume));
    v128_t sums = wasm_i32x4_splat(0);  // left in lanes 0 and 2, right in 1 and 3
    auto four = [&](const int64_t* at) {
        const v128_t a0 = wasm_v128_load(at), a1 = wasm_v128_load(at + 2);
        const v128_t low = wasm_i32x4_shuffle(a0, a1, 0, 2, 4, 6);
        const v128_t high = wasm_i32x4_shuffle(a0, a1, 1, 3, 5, 7);
        // Where the high half is not the sign of the low half the value does
        // not fit 32 bits: the largest of its sign stands in for it.
        const v128_t fits = wasm_i32x4_eq(high, wasm_i32x4_shr(low, 31));
        const v128_t beyond = wasm_v128_xor(wasm_i32x4_shr(high, 31), largest);
        v128_t v = wasm_v128_bitselect(low, beyond, fits);
        v = wasm_i32x4_min(wasm_i32x4_max(v, lo), hi);
        const v128_t x = wasm_i32x4_add(wasm_i32x4_abs(v), half);
        const v128_t qLow = wasm_u64x2_shr(wasm_u64x2_extmul_low_u32x4(x, magic), 45);
        const v128_t qHigh = wasm_u64x2_shr(wasm_u64x2_extmul_high_u32x4(x, magic), 45);
        v128_t q = wasm_i32x4_shuffle(qLow, qHigh, 0, 2, 4, 6);
        q = wasm_u32x4_shr(wasm_i32x4_mul(wasm_u32x4_min(q, top), master), 15);
        sums = wasm_i32x4_add(sums, q);
        const v128_t sign = wasm_i32x4_shr(v, 31);
        return wasm_i32x4_sub(wasm_v128_xor(q, sign), sign);
    };
    for (uint32_t k = 0; k < 2 * done; k += 8) {
        wasm_v128_store(out + k, wasm_i16x8_narrow_i32x4(four(mix + k), four(mix + k + 4)));
    }
    leftSum += uint64_t{static_cast<uint32_t>(wasm_i32x4_extract_lane(sums, 0))} +
               static_cast<uint32_t>(wasm_i32x4_extract_lane(sums, 2));
    rightSum += uint64_t{static_cast<uint32_t>(wasm_i32x4_extract_lane(sums, 1))} +
                static_cast<uint32_t>(wasm_i32x4_extract_lane(sums, 3));
    return done;
}

}  // namespace xm::loops

#endif
