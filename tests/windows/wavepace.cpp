// wavepace: copies its standard input to a file at a fixed byte rate, like a
// sound card playing it. ALSA's file plugin pipes Wine's sound into it; the
// pipe is shrunk to one page first, so the writer can never run more than a
// few milliseconds ahead of the rate.
//   wavepace OUT BYTES_PER_SECOND
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 3 || std::atol(argv[2]) <= 0) {
        std::fprintf(stderr, "usage: wavepace OUT BYTES_PER_SECOND\n");
        return 2;
    }
    const double rate = static_cast<double>(std::atol(argv[2]));
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    // Refused while more than a page is queued: the writer has run ahead
    // already, so try again after each read.
    bool shrunk = fcntl(0, F_SETPIPE_SZ, 4096) >= 0;

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    long long total = 0;
    char block[1024];  // about 5 ms of 48 kHz 16-bit stereo
    for (;;) {
        const ssize_t got = read(0, block, sizeof block);
        if (got <= 0) break;
        if (!shrunk) shrunk = fcntl(0, F_SETPIPE_SZ, 4096) >= 0;
        std::fwrite(block, 1, static_cast<size_t>(got), out);
        std::fflush(out);
        total += got;
        // The moment at which a card would have played this far.
        const auto due = start + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(total / rate));
        std::this_thread::sleep_until(due);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
