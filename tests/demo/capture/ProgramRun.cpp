// Running programs from the capture tests.
#include "tests/demo/capture/ProgramRun.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "tests/support/BuildPaths.h"

namespace fs = std::filesystem;

// Runs a shell command and collects its standard output.
Result shell(const std::string& command) {
    // Starts as status -1 with empty output, and that is what comes back when popen cannot start
    // the command.
    Result result;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    // The output is read as raw bytes, so it can hold binary streams such as decoded video frames
    // or PCM samples, not only text.
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    const int status = pclose(pipe);
    // A normal exit gives its exit code; a command killed by a signal gives 128 plus the signal
    // number, as a shell reports it (SIGKILL 9 gives 137).
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::string quoted(const std::string& text) {
    std::string out = "'";
    // A single quote cannot appear inside single quotes, so each one closes the quote, adds an
    // escaped quote and reopens: it's becomes 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs divizev with `args`; the result's output is what it wrote on stderr.
Result divizev(const std::vector<std::string>& args, const std::string& path) {
    std::string command;
    // The PATH prefix applies only to this one command, and only when a path is given.
    if (!path.empty()) command.append("PATH=").append(quoted(path)).append(" ");
    command.append(quoted(buildpaths::program()));
    for (const std::string& arg : args) command.append(" ").append(quoted(arg));
    // Order matters: 2>&1 first sends stderr to the pipe, then >/dev/null drops stdout, so the
    // collected output is stderr alone.
    return shell(command.append(" 2>&1 >/dev/null"));
}

// The streams ffprobe finds in a file, each as its fields.
std::vector<std::map<std::string, std::string>> probe(const std::string& file) {
    const Result r = shell(
        "ffprobe -v error -count_frames -show_entries stream=codec_type,codec_name,profile,"
        "pix_fmt,width,height,r_frame_rate,sample_rate,channels,nb_read_frames,duration "
        "-of compact=p=0 " +
        quoted(file));
    std::vector<std::map<std::string, std::string>> streams;
    size_t at = 0;
    while (at < r.output.size()) {
        size_t end = r.output.find('\n', at);
        // A last line without a newline is still parsed.
        if (end == std::string::npos) end = r.output.size();
        std::map<std::string, std::string> fields;
        const std::string line = r.output.substr(at, end - at);
        size_t f = 0;
        while (f < line.size()) {
            size_t bar = line.find('|', f);
            if (bar == std::string::npos) bar = line.size();
            const std::string pair = line.substr(f, bar - f);
            const size_t eq = pair.find('=');
            // Pieces without '=' are skipped, and a line yielding no fields adds no stream.
            if (eq != std::string::npos) fields[pair.substr(0, eq)] = pair.substr(eq + 1);
            f = bar + 1;
        }
        if (!fields.empty()) streams.push_back(fields);
        at = end + 1;
    }
    return streams;
}

// Every video frame of a file as RGB rows, top row first.
std::string decodeVideo(const std::string& file) {
    return shell("ffmpeg -v error -i " + quoted(file) + " -map 0:v -f rawvideo -pix_fmt rgb24 -")
        .output;
}

// The sound track as 16-bit stereo samples.
std::vector<int16_t> decodeAudio(const std::string& file) {
    const std::string bytes =
        shell("ffmpeg -v error -i " + quoted(file) + " -map 0:a -f s16le -acodec pcm_s16le -")
            .output;
    // An odd trailing byte is dropped; each pair of bytes is copied as one sample in host byte
    // order.
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    // Only bare file names are kept, in the order directory_iterator yields them, which the
    // standard leaves unspecified.
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}
