// Plays a module on the sound device (SDL's disk driver unless another is
// set) and reports the output thread's CPU time over the run, then the time
// xmPlay takes to start and to stop, over many start/stop rounds.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "xmplayer/XmPlayer.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU time in nanoseconds of this process's threads whose name starts with
// `prefix` (from /proc/self/task/*/schedstat); -1 when there is none.
long long threadCpuNs(const char* prefix) {
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return -1;
    long long total = -1;
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        const std::string base = std::string("/proc/self/task/") + entry->d_name;
        std::string name;
        std::getline(std::ifstream(base + "/comm"), name);
        if (name.rfind(prefix, 0) != 0) continue;
        long long ns = 0;
        std::ifstream(base + "/schedstat") >> ns;
        total = std::max(total, 0LL) + ns;
    }
    closedir(tasks);
    return total;
}

long long processCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(p * (values.size() - 1) + 0.5)];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s module.xm [seconds] [stop rounds]\n", argv[0]);
        return 2;
    }
    const char* module = argv[1];
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 20;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 40;
    setenv("SDL_AUDIODRIVER", "disk", 0);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 0);

    // 1. The output thread's share of one core while the music plays.
    if (xmPlay(module, 0, XM_FILE) == 0) {
        std::fprintf(stderr, "cannot play %s\n", module);
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));  // past start-up
    const long long outputStart = threadCpuNs("xm-output");
    const long long deviceStart = threadCpuNs("SDLAudio");
    const long long processStart = processCpuNs();
    const uint32_t songStart = xmGetTime();
    const Clock::time_point wallStart = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double wallMs = msSince(wallStart);
    const long long outputNs = threadCpuNs("xm-output") - outputStart;
    const long long deviceNs = threadCpuNs("SDLAudio") - deviceStart;
    const long long processNs = processCpuNs() - processStart;
    const uint32_t songMs = xmGetTime() - songStart;
    xmPlay(nullptr, 0, 0);
    if (outputStart < 0) {
        std::fprintf(stderr, "no output thread found\n");
        return 1;
    }
    std::printf("module            %s\n", module);
    std::printf("played            %.1f s wall, %.1f s of song rendered\n", wallMs / 1000,
                songMs / 1000.0);
    std::printf("output thread     %.3f %% of one core (%.1f ms CPU)\n",
                100.0 * outputNs / (wallMs * 1e6), outputNs / 1e6);
    std::printf("device callback   %.3f %% of one core\n", 100.0 * deviceNs / (wallMs * 1e6));
    std::printf("whole process     %.3f %% of one core\n", 100.0 * processNs / (wallMs * 1e6));

    // 2. How long xmPlay takes to start (load and pre-render) and to stop
    // (thread joined, device closed, module released), at varied moments.
    std::vector<double> starts, stops;
    for (int i = 0; i < rounds; ++i) {
        Clock::time_point t = Clock::now();
        if (xmPlay(module, 0, XM_FILE) == 0) return 1;
        starts.push_back(msSince(t));
        std::this_thread::sleep_for(std::chrono::milliseconds(60 + (i * 37) % 200));
        t = Clock::now();
        xmPlay(nullptr, 0, 0);
        stops.push_back(msSince(t));
    }
    std::printf("start (%d rounds)  median %.2f ms, max %.2f ms\n", rounds, percentile(starts, 0.5),
                percentile(starts, 1.0));
    std::printf("stop  (%d rounds)  median %.2f ms, 95th %.2f ms, max %.2f ms\n", rounds,
                percentile(stops, 0.5), percentile(stops, 0.95), percentile(stops, 1.0));
    return 0;
}
