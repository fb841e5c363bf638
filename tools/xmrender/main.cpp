// xmrender: renders an XM module to a 48 kHz 16-bit stereo WAV file as fast as
// the machine can, or prints what the module holds (--info).
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/OutputFile.h"
#include "files/RegularFile.h"
#include "xmplayer/Offline.h"
#include "xmplayer/XmPlayer.h"

namespace {

constexpr uint32_t RATE = 48000;
constexpr uint32_t CHUNK_FRAMES = 48000;
constexpr uint64_t MAX_SONG_FRAMES =
    uint64_t{RATE} * 3600;  // a song that never ends stops after an hour
constexpr uint32_t WAV_HEADER_BYTES = 44;
constexpr uint32_t FRAME_BYTES = 4;
// The RIFF size field (36 + data bytes) is 32 bits: about 6.2 hours.
constexpr uint64_t MAX_WAV_FRAMES = (uint64_t{UINT32_MAX} - (WAV_HEADER_BYTES - 8)) / FRAME_BYTES;
constexpr double MAX_SECONDS = static_cast<double>(MAX_WAV_FRAMES) / RATE;

// The XM format: a file begins with this text and a song header of this
// many bytes (the size at offset 60 counts from there).
constexpr char XM_ID[] = "Extended Module: ";
constexpr size_t XM_ID_BYTES = sizeof XM_ID - 1;
constexpr uint64_t XM_SONG_HEADER_BYTES = 336;
constexpr uint64_t XM_HEADER_SIZE_OFFSET = 60;
// Exit status of a call with wrong arguments (as divizev's).
constexpr int EXIT_USAGE = 2;

const char* USAGE =
    "usage: xmrender [--rules tracker|show] [--seconds N] IN.xm OUT.wav\n"
    "       xmrender [--rules tracker|show] --info IN.xm\n"
    "Renders IN.xm to OUT.wav (48 kHz, 16-bit stereo). Without --seconds the song\n"
    "plays once: until it ends or comes back to a row it has already played\n"
    "(at most one hour). --seconds N renders N seconds and follows the restart\n"
    "position; N is a plain decimal number up to 22369.6 (about 6.2 hours, the\n"
    "most a WAV file's 32-bit sizes can hold). --info prints the title, channels,\n"
    "patterns, instruments, frequency table, speed, bpm, rules and length of the\n"
    "module. --rules tracker (the default) plays the module as the trackers people\n"
    "compose in play it; --rules show plays it by the show's own rules, as the\n"
    "demo plays its music.\n"
    "OUT.wav is written under a temporary name beside it and renamed when done,\n"
    "so a failed or interrupted run (SIGINT, SIGTERM) leaves it as it was; a\n"
    "symbolic link is written through. OUT.wav may not be IN.xm itself.\n"
    "OUT.wav '-' writes to standard output. There, and to a pipe, terminal or\n"
    "device, the WAV is written as it is rendered, and its size fields hold the\n"
    "length known before rendering: N seconds, or the song's measured length.\n"
    "'--' ends the options: a file name after it may begin with '-'.\n"
    "Exit status: 0 done, 1 failed, 2 wrong arguments.\n";

// The signal that interrupts a render into a temporary file, 0 while none has.
volatile std::sig_atomic_t interruption = 0;

void noteInterruption(int signal) {
    interruption = signal;
}

// While a temporary file exists, SIGINT and SIGTERM (and SIGHUP) only note
// themselves, so the render can remove it before the program ends.
void catchInterruptions(bool on) {
    for (int signal : {SIGINT, SIGTERM
#ifdef SIGHUP
                       ,
                       SIGHUP
#endif
         }) {
        std::signal(signal, on ? noteInterruption : SIG_DFL);
    }
}

int fail(const std::string& message) {
    std::fprintf(stderr, "xmrender: %s\n", message.c_str());
    return 1;
}

const char* profileName(xm::Profile profile) {
    return profile == xm::Profile::Tracker ? "tracker" : "show";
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
    const uint32_t dataBytes = frames * FRAME_BYTES;
    for (char c : std::string("RIFF")) h.push_back(static_cast<uint8_t>(c));
    put32(h, WAV_HEADER_BYTES - 8 + dataBytes);
    for (char c : std::string("WAVEfmt ")) h.push_back(static_cast<uint8_t>(c));
    put32(h, 16);
    put16(h, 1);  // PCM
    put16(h, 2);
    put32(h, RATE);
    put32(h, RATE * FRAME_BYTES);
    put16(h, FRAME_BYTES);
    put16(h, 16);
    for (char c : std::string("data")) h.push_back(static_cast<uint8_t>(c));
    put32(h, dataBytes);
    return h;
}

// Why `path` (`size` bytes) did not load: too large, not an XM module, cut
// inside its header, or a module this player cannot play and the loader's
// reason (`reason`).
std::string whyNotLoaded(const char* path, uint64_t size, const std::string& reason) {
    const std::string name(path);
    if (size > xm::OFFLINE_MAX_FILE_BYTES) {
        return name + " is " + std::to_string(size) + " bytes, larger than the " +
               std::to_string(xm::OFFLINE_MAX_FILE_BYTES >> 20) + " MiB (" +
               std::to_string(xm::OFFLINE_MAX_FILE_BYTES) + " bytes) this player loads";
    }
    uint8_t head[XM_HEADER_SIZE_OFFSET + 4] = {};
    size_t got = 0;
    if (std::FILE* f = std::fopen(path, "rb")) {
        got = std::fread(head, 1, sizeof head, f);
        std::fclose(f);
    }
    if (got < XM_ID_BYTES || std::memcmp(head, XM_ID, XM_ID_BYTES) != 0) {
        return name + " is not an XM module (it does not begin with \"Extended Module: \")";
    }
    const uint64_t headerEnd =
        got == sizeof head ? XM_HEADER_SIZE_OFFSET + (head[60] | head[61] << 8 | head[62] << 16 |
                                                      uint64_t{head[63]} << 24)
                           : XM_SONG_HEADER_BYTES;
    if (size < XM_SONG_HEADER_BYTES || size < headerEnd) {
        return name + " is an XM module cut inside its header (" + std::to_string(size) + " bytes)";
    }
    if (reason.empty()) return name + " is an XM module this player cannot play";
    return name + " is an XM module this player cannot play: " + reason;
}

bool load(xm::OfflinePlayer& player, const char* path, uint32_t flags, xm::Profile profile,
          std::string& error) {
    // Only a regular file, opened without waiting (a FIFO would stop us here).
    FileCheck check;
    const int descriptor = openRegularFile(path, UINT64_MAX, check);
    if (descriptor < 0) {
        error = std::string(path) + " " + describeFileProblem(check);
        return false;
    }
    closeFileDescriptor(descriptor);
    if (!player.LoadFile(path, flags, profile)) {
        error = whyNotLoaded(path, check.size, player.LoadError());
        return false;
    }
    return true;
}

int info(const char* path, xm::Profile profile) {
    xm::OfflinePlayer player;
    std::string error;
    if (!load(player, path, XM_STOP_AT_END, profile, error)) return fail(error);
    player.SetStopAtLoop(true);
    const xm::SongState& s = player.State().song;
    std::printf("title: %s\n", player.State().title);
    std::printf("channels: %d\n", s.channels);
    std::printf("patterns: %d\n", s.patternSlots);
    std::printf("instruments: %d\n", s.instrumentCount);
    std::printf("frequency table: %s\n", (s.flags & 1) ? "linear" : "amiga");
    std::printf("speed: %d\n", s.defaultTempo);
    std::printf("bpm: %d\n", s.defaultBpm);
    std::printf("rules: %s\n", profileName(profile));
    const uint64_t frames = player.MeasureLength(MAX_SONG_FRAMES);
    if (frames >= MAX_SONG_FRAMES) {
        std::printf("length: %.3f s or more (measured up to this one-hour cap; the song goes on)\n",
                    static_cast<double>(frames) / RATE);
    } else {
        std::printf("length: %.3f s\n", static_cast<double>(frames) / RATE);
    }
    const uint64_t missing = player.State().missingBytes;
    if (missing > 0)
        std::printf("truncated: %s%llu bytes missing\n",
                    player.State().missingExact ? "" : "at least ", (unsigned long long)missing);
    return 0;
}

// Renders `total` frames (or the song once) into `out`. A temporary file is
// rewritten with the real length at the end; an output written in place gets
// its length first and exactly that many frames, padded with silence.
int render(const char* in, const char* out, double seconds, xm::Profile profile) {
    if (writers::isSameFile(in, out)) {
        return fail(std::string(out) + " is the same file as the input " + in +
                    "; nothing written");
    }
    xm::OfflinePlayer player;
    std::string error;
    const bool once = seconds < 0;
    if (!load(player, in, once ? uint32_t{XM_STOP_AT_END} : 0u, profile, error)) return fail(error);
    player.SetStopAtLoop(once);
    uint64_t total = once ? MAX_SONG_FRAMES : static_cast<uint64_t>(seconds * RATE + 0.5);

    catchInterruptions(true);
    writers::OutputFile file;
    if (!file.Open(out)) {
        catchInterruptions(false);
        return fail(file.Error());
    }
    const bool inPlace = file.InPlace();
    if (inPlace) catchInterruptions(false);  // nothing to clean up: end at once
    if (inPlace && once) {
        total = player.MeasureLength(MAX_SONG_FRAMES);
        player.SetStopAtLoop(true);
    }
    std::FILE* f = file.Stream();
    std::vector<uint8_t> header = wavHeader(static_cast<uint32_t>(inPlace ? total : 0));
    bool ok = std::fwrite(header.data(), 1, header.size(), f) == header.size();
    std::vector<int16_t> buffer(CHUNK_FRAMES * 2);
    uint64_t frames = 0;
    while (ok && frames < total && interruption == 0) {
        const uint32_t want =
            static_cast<uint32_t>(std::min<uint64_t>(CHUNK_FRAMES, total - frames));
        uint32_t got = player.Render(buffer.data(), want);
        if (inPlace && got < want) {
            // The size fields are out already: silence up to the promised length.
            std::fill(buffer.begin() + 2 * got, buffer.begin() + 2 * want, int16_t{0});
            got = want;
        }
        ok = std::fwrite(buffer.data(), FRAME_BYTES, got, f) == got;
        frames += got;
        if (got < want) break;
    }
    if (!inPlace) {
        header = wavHeader(static_cast<uint32_t>(frames));
        ok = ok && std::fseek(f, 0, SEEK_SET) == 0 &&
             std::fwrite(header.data(), 1, header.size(), f) == header.size();
    }
    if (interruption != 0) {
        const int signal = interruption;
        file.Abandon();
        if (!inPlace) std::fprintf(stderr, "xmrender: interrupted; %s is left as it was\n", out);
        catchInterruptions(false);
        std::raise(signal);
        return 1;
    }
    if (!ok) {
        const int reason = errno;
        file.Abandon();
        catchInterruptions(false);
        return fail(std::string("cannot write ") + out + ": " + std::strerror(reason));
    }
    ok = file.Commit();
    catchInterruptions(false);
    if (!ok) return fail(file.Error());
    return 0;
}

// Reads --seconds: a plain decimal number (digits with at most one point),
// nothing a C library would also take (hex, exponents, signs, "inf").
bool parseSeconds(const std::string& text, double& seconds) {
    size_t digits = 0, points = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c == '.') {
            ++points;
        } else {
            return false;
        }
    }
    if (digits == 0 || points > 1) return false;
    seconds = std::strtod(text.c_str(), nullptr);
    return true;
}

}  // namespace

int usageError(const std::string& message) {
    if (!message.empty()) std::fprintf(stderr, "xmrender: %s\n", message.c_str());
    std::fputs(USAGE, stderr);
    return EXIT_USAGE;
}

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--help") {
        std::fputs(USAGE, stdout);
        return 0;
    }
    bool showInfo = false;
    double seconds = -1;
    // Anyone's music, as the trackers play it, unless the show's rules are asked for.
    xm::Profile profile = xm::Profile::Tracker;
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool option = !optionsEnded && arg.size() > 1 && arg[0] == '-';
        if (!option) {
            files.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--info") {
            showInfo = true;
        } else if (arg == "--rules") {
            if (i + 1 == args.size()) return usageError("--rules needs 'tracker' or 'show'");
            const std::string& value = args[++i];
            if (value == "tracker") {
                profile = xm::Profile::Tracker;
            } else if (value == "show") {
                profile = xm::Profile::Show;
            } else {
                return usageError("--rules takes 'tracker' or 'show', not '" + value + "'");
            }
        } else if (arg == "--seconds") {
            if (i + 1 == args.size()) return usageError("--seconds needs a number of seconds");
            const std::string& value = args[++i];
            if (!parseSeconds(value, seconds)) {
                return usageError("--seconds needs a plain decimal number of seconds, not '" +
                                  value + "'");
            }
            if (seconds > MAX_SECONDS) {
                return usageError("--seconds " + value +
                                  " is too long for a WAV file: its 32-bit sizes hold at most "
                                  "22369.6 s (about 6.2 hours)");
            }
        } else {
            return usageError("unknown option '" + arg +
                              "' (use -- before a file name that "
                              "begins with '-')");
        }
    }
    if (showInfo) {
        if (seconds >= 0 || files.size() != 1) return usageError("--info takes one module");
        return info(files[0].c_str(), profile);
    }
    if (files.size() != 2) return usageError("");
    return render(files[0].c_str(), files[1].c_str(), seconds, profile);
}
