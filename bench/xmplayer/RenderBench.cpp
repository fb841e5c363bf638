// The replayer's cost per second of music, the same code natively and in the
// page: renders a module held in memory to its end (as xmrender does, to
// where the song ends or comes back to a row already played) a few times
// and reports the processor time per run. bench/xmplayer/web_vs_native.py
// drives both.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "xmplayer/Offline.h"
#include "xmplayer/Replayer.h"
#include "xmplayer/XmPlayer.h"

namespace {

constexpr uint64_t MAX_FRAMES = uint64_t{48000} * 3600;  // an hour, as xmrender's cap
constexpr uint32_t CHUNK = 4096;

// Processor milliseconds per render of the module, over `runs` renders; its
// length in frames goes to `frames`. -1 when the bytes are not a module it plays.
double renderTime(const uint8_t* data, uint32_t size, int runs, uint64_t& frames) {
    std::vector<int16_t> buffer(2 * CHUNK);
    const std::clock_t start = std::clock();
    for (int run = 0; run < runs; ++run) {
        xm::OfflinePlayer player;
        if (!player.LoadMemory(data, size, XM_STOP_AT_END)) return -1;
        player.SetStopAtLoop(true);
        uint64_t done = 0;
        while (done < MAX_FRAMES) {
            const uint32_t got = player.Render(buffer.data(), CHUNK);
            done += got;
            if (got < CHUNK) break;
        }
        frames = done;
    }
    return 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC / runs;
}

}  // namespace

// For the page's script: milliseconds per render over `runs` renders (in the
// page a clock of real time: the script measures the processor time itself);
// the seconds of music go to *seconds.
// `wide` 0 keeps the mixer to its scalar loops.
extern "C" double xmRenderBench(const uint8_t* data, uint32_t size, int runs, int wide,
                                double* seconds) {
    const bool previous = xm::useWideMixing(wide != 0);
    uint64_t frames = 0;
    const double ms = renderTime(data, size, runs, frames);
    xm::useWideMixing(previous);
    *seconds = static_cast<double>(frames) / 48000;
    return ms;
}

#ifndef __EMSCRIPTEN__
// RenderBench RUNS --wide|--scalar FILE...: a line per file: the seconds of
// music and the processor milliseconds per render.
int main(int argc, char** argv) {
    const std::string loops = argc > 2 ? argv[2] : "";
    if (argc < 4 || std::atoi(argv[1]) < 1 || (loops != "--wide" && loops != "--scalar")) {
        std::fprintf(stderr, "usage: %s RUNS --wide|--scalar FILE.xm...\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    for (int k = 3; k < argc; ++k) {
        std::ifstream in(argv[k], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "%s cannot be read\n", argv[k]);
            return 1;
        }
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        double seconds = 0;
        const double ms = xmRenderBench(bytes.data(), static_cast<uint32_t>(bytes.size()), runs,
                                        loops == "--wide", &seconds);
        if (ms < 0) {
            std::fprintf(stderr, "%s: not a module this player plays\n", argv[k]);
            return 1;
        }
        std::printf("%s %.3f %.3f\n", argv[k], seconds, ms);
    }
    return 0;
}
#endif
