// The mixer's vector loops: AVX2 on x86-64 (chosen at run time) and 128-bit
// SIMD in the WebAssembly build. Each gives the bits of the scalar loops in
// Mixer.cpp, which remain the reference. Output thread only.
#pragma once

#include <cstdint>

#if defined(__x86_64__)
#define XM_VECTOR_LOOPS_AVX2 1
#elif defined(__EMSCRIPTEN__) && defined(__wasm_simd128__)
#define XM_VECTOR_LOOPS_WASM 1
#endif

namespace xm::loops {

// The mix of one voice goes into 32-bit accumulators, left and right apart;
// a voice adds at most this much to one of them in a frame: a sample scaled
// by 64 (2^21 at most) at a volume that glides to `maxVolume` (scaled by 128).
inline int64_t contributionBound(int64_t maxVolume) {
    return ((int64_t{1} << 21) * maxVolume >> 7) + 1;
}

// The constant step applies to every frame: at frame k the voice reads at
// p + k x step. The loops below cover the largest multiple of their lane
// count within `frames` and return the frames they did, leaving the rest to
// the scalar loop; `p` (and the volumes of a ramp) move on past them.

// Adds i x l and i x r, i the interpolated sample scaled by 64.
uint32_t mixSteady(const int16_t* data, int32_t* left, int32_t* right, uint32_t frames, int64_t& p,
                   int64_t step, int32_t l, int32_t r);

// Adds i x V / 128 (the last halving rounded toward zero) for volumes that
// grow by `leftStep` and `rightStep` every frame.
uint32_t mixRamp(const int16_t* data, int32_t* left, int32_t* right, uint32_t frames, int64_t& p,
                 int64_t step, int32_t& leftVolume, int32_t& rightVolume, int32_t leftStep,
                 int32_t rightStep);

// Converts interleaved accumulators to 16-bit samples; adds the magnitudes
// to the sums. `clampFrom` is the magnitude from which the result is 32,767.
uint32_t convert(const int64_t* mix, int16_t* out, uint32_t frames, uint32_t masterVolume,
                 uint64_t& leftSum, uint64_t& rightSum, int64_t clampFrom);

// Adds the 32-bit accumulators into interleaved 64-bit ones and clears them.
uint32_t fold(int64_t* mix, int32_t* left, int32_t* right, uint32_t frames);

// Whether the processor runs the loops above.
#if defined(XM_VECTOR_LOOPS_AVX2) || defined(XM_VECTOR_LOOPS_WASM)
bool available();
#else
inline uint32_t fold(int64_t*, int32_t*, int32_t*, uint32_t) {
    return 0;
}
inline bool available() {
    return false;
}
inline uint32_t mixSteady(const int16_t*, int32_t*, int32_t*, uint32_t, int64_t&, int64_t, int32_t,
                          int32_t) {
    return 0;
}
inline uint32_t mixRamp(const int16_t*, int32_t*, int32_t*, uint32_t, int64_t&, int64_t, int32_t&,
                        int32_t&, int32_t, int32_t) {
    return 0;
}
inline uint32_t convert(const int64_t*, int16_t*, uint32_t, uint32_t, uint64_t&, uint64_t&,
                        int64_t) {
    return 0;
}
#endif

}  // namespace xm::loops
