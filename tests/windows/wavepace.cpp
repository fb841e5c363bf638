// wavepace: copies its standard input to a file at no more than a fixed byte
// rate, like a sound card playing it. ALSA's file plugin pipes Wine's sound into it; the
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

    // Each block takes the time a card needs to play it. A pause of this
    // process is not made up with a burst afterwards: like a card, the pacer
    // never takes data faster than the rate, and under load it runs late.
    char block[1024];  // about 5 ms of 48 kHz 16-bit stereo
    for (;;) {
        const ssize_t got = read(0, block, sizeof block);
        if (got <= 0) break;
        if (!shrunk) shrunk = fcntl(0, F_SETPIPE_SZ, 4096) >= 0;
        std::fwrite(block, 1, static_cast<size_t>(got), out);
        std::fflush(out);
        std::this_thread::sleep_for(std::chrono::duration<double>(static_cast<double>(got) / rate));
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
