// xmrender: renders an XM module to a 48 kHz 16-bit stereo WAV file as fast as
// the machine can, or prints what the module holds (--info).
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "xmplayer/Offline.h"
#include "xmplayer/XmPlayer.h"

namespace {

constexpr uint32_t RATE = 48000;
constexpr uint32_t CHUNK_FRAMES = 48000;
constexpr uint64_t MAX_SONG_FRAMES =
    uint64_t{RATE} * 3600;  // a song that never ends stops after an hour
constexpr double MAX_SECONDS = 24 * 3600;

const char* USAGE =
    "usage: xmrender [--seconds N] IN.xm OUT.wav\n"
    "       xmrender --info IN.xm\n"
    "Renders IN.xm to OUT.wav (48 kHz, 16-bit stereo). Without --seconds the song\n"
    "plays once: until it ends or comes back to a row it has already played\n"
    "(at most one hour). --seconds N renders N seconds and follows the restart\n"
    "position. --info prints the title, channels, patterns, instruments,\n"
    "frequency table, speed, bpm and length of the module.\n";

int fail(const std::string& message) {
    std::fprintf(stderr, "xmrender: %s\n", message.c_str());
    return 1;
}

void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

std::vector<uint8_t> wavHeader(uint32_t frames) {
    std::vector<uint8_t> h;
    const uint32_t dataBytes = frames * 4;
    for (char c : std::string("RIFF")) h.push_back(static_cast<uint8_t>(c));
    put32(h, 36 + dataBytes);
    for (char c : std::string("WAVEfmt ")) h.push_back(static_cast<uint8_t>(c));
    put32(h, 16);
    put16(h, 1);  // PCM
    put16(h, 2);
    put32(h, RATE);
    put32(h, RATE * 4);
    put16(h, 4);
    put16(h, 16);
    for (char c : std::string("data")) h.push_back(static_cast<uint8_t>(c));
    put32(h, dataBytes);
    return h;
}

bool load(xm::OfflinePlayer& player, const char* path, uint32_t flags, std::string& error) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        error = std::string("cannot open ") + path + ": " + std::strerror(errno);
        return false;
    }
    std::fclose(f);
    if (!player.LoadFile(path, flags)) {
        error = std::string(path) + " is not an XM module this player can play";
        return false;
    }
    return true;
}

int info(const char* path) {
    xm::OfflinePlayer player;
    std::string error;
    if (!load(player, path, XM_STOP_AT_END, error)) return fail(error);
    player.SetStopAtLoop(true);
    const xm::SongState& s = player.State().song;
    std::printf("title: %s\n", player.State().title);
    std::printf("channels: %d\n", s.channels);
    std::printf("patterns: %d\n", s.patternSlots);
    std::printf("instruments: %d\n", s.instrumentCount);
    std::printf("frequency table: %s\n", (s.flags & 1) ? "linear" : "amiga");
    std::printf("speed: %d\n", s.defaultTempo);
    std::printf("bpm: %d\n", s.defaultBpm);
    const uint64_t frames = player.MeasureLength(MAX_SONG_FRAMES);
    std::printf("length: %.3f s\n", static_cast<double>(frames) / RATE);
    const uint64_t missing = player.State().missingBytes;
    if (missing > 0)
        std::printf("truncated: %s%llu bytes missing\n",
                    player.State().missingExact ? "" : "at least ", (unsigned long long)missing);
    return 0;
}

int render(const char* in, const char* out, double seconds) {
    xm::OfflinePlayer player;
    std::string error;
    const bool once = seconds < 0;
    if (!load(player, in, once ? uint32_t{XM_STOP_AT_END} : 0u, error)) return fail(error);
    player.SetStopAtLoop(once);
    const uint64_t total = once ? MAX_SONG_FRAMES : static_cast<uint64_t>(seconds * RATE + 0.5);

    // A regular file is written beside its place and renamed when complete; a
    // device such as /dev/null is written directly.
    struct stat st;
    const bool device = stat(out, &st) == 0 && S_ISCHR(st.st_mode);
    const std::string temp = device ? std::string(out) : std::string(out) + ".part";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return fail(std::string("cannot write ") + out + ": " + std::strerror(errno));
    std::vector<uint8_t> header = wavHeader(0);
    bool ok = std::fwrite(header.data(), 1, header.size(), f) == header.size();
    std::vector<int16_t> buffer(CHUNK_FRAMES * 2);
    uint64_t frames = 0;
    while (ok && frames < total) {
        const uint32_t want =
            static_cast<uint32_t>(std::min<uint64_t>(CHUNK_FRAMES, total - frames));
        const uint32_t got = player.Render(buffer.data(), want);
        ok = std::fwrite(buffer.data(), 4, got, f) == got;
        frames += got;
        if (got < want) break;
    }
    header = wavHeader(static_cast<uint32_t>(frames));
    ok = ok && std::fseek(f, 0, SEEK_SET) == 0 &&
         std::fwrite(header.data(), 1, header.size(), f) == header.size();
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || (!device && std::rename(temp.c_str(), out) != 0)) {
        if (!device) std::remove(temp.c_str());
        return fail(std::string("cannot write ") + out + ": " + std::strerror(errno));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--help") {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (args.size() == 2 && args[0] == "--info") return info(args[1].c_str());
    double seconds = -1;
    if (args.size() == 4 && args[0] == "--seconds") {
        char* end = nullptr;
        seconds = std::strtod(args[1].c_str(), &end);
        if (end == args[1].c_str() || *end || !(seconds >= 0) || seconds > MAX_SECONDS) {
            return fail("--seconds needs a number of seconds from 0 to 86400, not '" + args[1] +
                        "'");
        }
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() != 2 || args[0].rfind("--", 0) == 0) {
        std::fputs(USAGE, stderr);
        return 1;
    }
    return render(args[0].c_str(), args[1].c_str(), seconds);
}
