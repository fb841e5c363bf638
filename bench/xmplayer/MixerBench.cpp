// The mixer alone: voice-frames per second for steady voices, ramping voices
// and the 16-bit conversion, with the wide loops and with the scalar loops;
// and the floor of the steady loop, the same samples only read.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "xmplayer/Replayer.h"

namespace {

constexpr int VOICES = 16;

struct MixSetup {
    std::unique_ptr<xm::Context> ctx = std::make_unique<xm::Context>();
    std::vector<xm::XmVoice> voices = std::vector<xm::XmVoice>(VOICES);
    std::vector<int16_t> data = std::vector<int16_t>(65536 + 8);
    xm::XmSample sample{};

    MixSetup() {
        std::mt19937 rng(1);
        for (auto& s : data) s = static_cast<int16_t>(rng());
        sample.length = 65536;
        sample.loopStart = 1024;
        sample.loopLength = 65536 - 1024;
        sample.loopType = xm::LOOP_FORWARD;
        sample.data = data.data() + 1;
        sample.data[65536] = sample.data[1024];
        ctx->voices = voices.data();
        ctx->song.channels = VOICES / 2;
        for (int k = 0; k < VOICES; ++k) {
            xm::XmVoice& v = voices[k];
            v.sample = &sample;
            v.stepInteger = k % 3;
            v.stepFraction = 0x9E3779B9u * (k + 1);  // a different pitch for each voice
            v.leftTarget = v.rightTarget = 40 + k;
            v.leftVolume = v.rightVolume = (40 + k) * xm::VOLUME_SCALE;
        }
    }
};

void mixSteady(benchmark::State& state) {
    const bool previous = xm::useWideMixing(state.range(0) != 0);
    MixSetup s;
    for (auto _ : state) {
        xm::mixVoices(*s.ctx, 0, xm::SEGMENT_FRAMES);
        benchmark::DoNotOptimize(s.ctx->mixBuffer);
    }
    xm::useWideMixing(previous);
    state.SetItemsProcessed(state.iterations() * VOICES * xm::SEGMENT_FRAMES);
    state.SetLabel("voice-frames");
}

// The floor: the same voices' samples only read, both neighbours of every
// frame's position, and summed; no interpolation, volume or mix buffer.
void readOnly(benchmark::State& state) {
    MixSetup s;
    for (auto _ : state) {
        int32_t sum = 0;
        for (const xm::XmVoice& v : s.voices) {
            const int64_t step = int64_t{v.stepInteger} << 32 | v.stepFraction;
            int64_t p = 0;
            for (int k = 0; k < xm::SEGMENT_FRAMES; ++k) {
                int32_t both;
                std::memcpy(&both, v.sample->data + static_cast<int32_t>(p >> 32), sizeof both);
                sum += both;
                p += step;  // from 0, a segment stays inside the sample
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * VOICES * xm::SEGMENT_FRAMES);
    state.SetLabel("voice-frames");
}

void mixRamping(benchmark::State& state) {
    const bool previous = xm::useWideMixing(state.range(0) != 0);
    MixSetup s;
    uint32_t flip = 0;
    for (auto _ : state) {
        // New targets every segment: every voice ramps for 128 frames.
        ++flip;
        for (int k = 0; k < VOICES; ++k)
            s.voices[k].leftTarget = s.voices[k].rightTarget = (flip & 1) ? 100 : 20;
        xm::mixVoices(*s.ctx, 0, xm::SEGMENT_FRAMES);
        benchmark::DoNotOptimize(s.ctx->mixBuffer);
    }
    xm::useWideMixing(previous);
    state.SetItemsProcessed(state.iterations() * VOICES * xm::SEGMENT_FRAMES);
    state.SetLabel("voice-frames");
}

void convert(benchmark::State& state) {
    const bool previous = xm::useWideMixing(state.range(0) != 0);
    std::vector<int64_t> mix(2 * xm::SEGMENT_FRAMES);
    std::mt19937_64 rng(2);
    for (auto& a : mix) a = static_cast<int64_t>(rng()) >> 36;
    std::vector<int16_t> out(2 * xm::SEGMENT_FRAMES);
    for (auto _ : state) {
        uint64_t l = 0, r = 0;
        xm::convertMix(mix.data(), out.data(), xm::SEGMENT_FRAMES, xm::UNITY_VOLUME, l, r);
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(l + r);
    }
    xm::useWideMixing(previous);
    state.SetItemsProcessed(state.iterations() * xm::SEGMENT_FRAMES);
    state.SetLabel("frames");
}

BENCHMARK(mixSteady)->ArgName("wide")->Arg(1)->Arg(0);
BENCHMARK(readOnly);
BENCHMARK(mixRamping)->ArgName("wide")->Arg(1)->Arg(0);
BENCHMARK(convert)->ArgName("wide")->Arg(1)->Arg(0);

}  // namespace

BENCHMARK_MAIN();
