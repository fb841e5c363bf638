// The capture's command line and its usage text.
#include "demo/capture/CaptureArgs.h"

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/Native.h"

const char* const CAPTURE_USAGE =
    "usage: divizev --capture OUT [--size WxH] [--fps N] [--seconds S] [--greetings FILE]\n"
    "Records the demo into a video file, every frame at an exact step of 1000/N ms,\n"
    "with its music. OUT.mp4: H.264 and AAC, plays everywhere. OUT.mkv: lossless\n"
    "FFV1 (RGB) and FLAC. Defaults: the size from divizev.ini, 60 frames per second\n"
    "and the whole show once (flights, cross-fade and one cycle of greeting pages).\n"
    "The greeting shown: FILE, else greetings.txt beside divizev.ini when there is one.\n"
    "Draws off-screen and needs no display; needs the ffmpeg program.\n"
    "Without arguments divizev runs the demo in a window;\n"
    "divizev --greetings FILE checks a greeting text and lists its problems.\n";

namespace {

// True only when the text is longer than the suffix, so a bare ".mp4" is refused; case is ignored,
// so "CLIP.MP4" matches.
bool endsWithNoCase(const std::string& text, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return text.size() > n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

// A whole decimal number from `low` to `high`, nothing else.
bool parseWhole(const std::string& text, long low, long high, int32_t& value) {
    // strtol would skip leading blanks and take a '+', so the first character must be a digit or
    // '-'; a '-' is let through so that "-3" fails on the range, and a lone "-" fails because
    // nothing is read.
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-'))
        return false;
    // Cleared so that an overflow (ERANGE) from this call alone is seen.
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    // A non-NUL end refuses trailing text such as "60fps".
    if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
    value = static_cast<int32_t>(parsed);
    return true;
}

bool parseSize(const std::string& text, int32_t& width, int32_t& height) {
    // Splits at the first x or X: "1920x1080" gives 1920 and 1080, "x1080" fails on its empty
    // width and "1920" has no split at all.
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    return parseWhole(text.substr(0, x), 1, MAX_WINDOW_SIDE, width) &&
           parseWhole(text.substr(x + 1), 1, MAX_WINDOW_SIDE, height);
}

bool parseSeconds(const std::string& text, double& seconds) {
    if (text.empty()) return false;
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    // strtod also takes leading blanks, "inf" and "nan"; !(parsed > 0.0) refuses zero, negatives
    // and NaN, and the upper bound refuses infinity.
    if (*end != '\0' || !(parsed > 0.0) || parsed > CAPTURE_MAX_SECONDS) return false;
    seconds = parsed;
    return true;
}

}  // namespace

bool parseCaptureArgs(const std::vector<std::string>& args, CaptureOptions& options,
                      std::string& error) {
    bool capture = false;
    // Every known argument takes a value, so each pass consumes two entries; a repeated argument
    // overwrites the earlier one, so "--capture a.mp4 --capture b.mkv" writes b.mkv.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool known = arg == "--capture" || arg == "--size" || arg == "--fps" ||
                           arg == "--seconds" || arg == "--greetings";
        if (!known) {
            error = "unknown argument '" + arg + "'";
            return false;
        }
        // A known argument in last place has no value after it.
        if (i + 1 == args.size()) {
            error = arg + " needs a value";
            return false;
        }
        // The next entry is taken as the value even when it starts with "--", so "--size --fps"
        // fails as a size.
        const std::string& value = args[++i];
        if (arg == "--capture") {
            capture = true;
            options.output = value;
            if (endsWithNoCase(value, ".mp4")) {
                options.format = VideoFormat::MP4;
            } else if (endsWithNoCase(value, ".mkv")) {
                options.format = VideoFormat::MKV;
            } else {
                error = "cannot make a video named '" + value +
                        "': the name must end in .mp4 (H.264 and AAC) or .mkv (lossless FFV1 and "
                        "FLAC)";
                return false;
            }
            // Anchored to the folder the user ran divizev from: the program
            // may move to its own folder to find data/ before it writes.
            std::error_code ignored;
            // A failure is ignored and returns an empty path, leaving the name as given.
            const std::filesystem::path absolute = std::filesystem::absolute(value, ignored);
            if (!absolute.empty()) options.output = absolute.string();
        } else if (arg == "--size") {
            if (!parseSize(value, options.width, options.height)) {
                error = "--size needs WIDTHxHEIGHT, each from 1 to " +
                        std::to_string(MAX_WINDOW_SIDE) + ", not '" + value + "'";
                return false;
            }
        } else if (arg == "--greetings") {
            options.greetings = value;
        } else if (arg == "--fps") {
            if (!parseWhole(value, 1, CAPTURE_MAX_FPS, options.fps)) {
                error = "--fps needs a whole number of frames per second from 1 to " +
                        std::to_string(CAPTURE_MAX_FPS) + ", not '" + value + "'";
                return false;
            }
        } else if (!parseSeconds(value, options.seconds)) {
            error = "--seconds needs a length in seconds above 0 and at most " +
                    std::to_string(static_cast<long>(CAPTURE_MAX_SECONDS)) + ", not '" + value +
                    "'";
            return false;
        }
    }
    // Options such as --size without --capture are refused as a whole.
    if (!capture) {
        error = "divizev takes arguments only to make a video (--capture OUT)";
        return false;
    }
    return true;
}
