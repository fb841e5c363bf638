// wavecompare: checks that a raw capture of a sound device (16-bit stereo) is
// the reference WAV's samples from the first one on, in order, with nothing
// changed. Only whole runs of silence that the sound system put in where it
// had no data in time (an underrun) may lie between them; they are counted
// and reported, and the comparison goes on with the sample after them.
//   wavecompare CAPTURE REFERENCE.wav BYTES   compares the first BYTES of CAPTURE
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::vector<uint8_t> readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The samples of the WAV file's data chunk, one 32-bit word per stereo frame.
bool wavFrames(const std::vector<uint8_t>& wav, std::vector<uint32_t>& frames) {
    size_t at = 12;
    while (wav.size() >= 12 && at + 8 <= wav.size()) {
        uint32_t size;
        std::memcpy(&size, &wav[at + 4], 4);
        if (std::memcmp(&wav[at], "data", 4) == 0) {
            const size_t bytes = std::min<size_t>(size, wav.size() - at - 8) / 4 * 4;
            frames.resize(bytes / 4);
            if (bytes > 0) std::memcpy(frames.data(), &wav[at + 8], bytes);
            return true;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: wavecompare CAPTURE REFERENCE.wav BYTES\n");
        return 2;
    }
    const std::vector<uint8_t> raw = readFile(argv[1]);
    std::vector<uint32_t> ref;
    if (!wavFrames(readFile(argv[2]), ref)) {
        std::fprintf(stderr, "wavecompare: %s is no WAV file with a data chunk\n", argv[2]);
        return 2;
    }
    const size_t limit = std::min<size_t>(raw.size(), std::strtoull(argv[3], nullptr, 10)) / 4;
    std::vector<uint32_t> cap(limit);
    if (limit > 0) std::memcpy(cap.data(), raw.data(), limit * 4);

    size_t c = 0, r = 0, gaps = 0, inserted = 0;
    while (c < cap.size()) {
        if (r >= ref.size()) {
            std::printf("the capture goes on past the %zu frames of %s\n", ref.size(), argv[2]);
            return 1;
        }
        if (cap[c] == ref[r]) {
            ++c;
            ++r;
            continue;
        }
        // Silence where the reference has sound: all of it was put in.
        size_t run = 0;
        while (c + run < cap.size() && cap[c + run] == 0) ++run;
        if (run == 0) {
            std::printf("frame %zu of the capture (%.3f s) differs from frame %zu of %s\n", c,
                        c / 48000.0, r, argv[2]);
            return 1;
        }
        ++gaps;
        inserted += run;
        c += run;
    }
    std::printf(
        "%zu frames (%.2f s) are the reference from its start; %zu gaps of silence "
        "(%.1f ms) put in by the sound system\n",
        r, r / 48000.0, gaps, inserted / 48.0);
    return 0;
}
