// Running divizev and ffmpeg's tools from the capture tests: shell
// commands, quoting, the streams and the decoded pictures and sound of a file.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct Result {
    int status = -1;     // exit status, or 128 + signal
    std::string output;  // stdout of the command
};

// Runs a shell command and collects its standard output.
Result shell(const std::string& command);
// `text` in single quotes for the shell.
std::string quoted(const std::string& text);
// Runs divizev with `args` (and PATH=`path` when given); the result's output
// is what it wrote on stderr.
Result divizev(const std::vector<std::string>& args, const std::string& path = "");
// The streams ffprobe finds in a file, each as its fields.
std::vector<std::map<std::string, std::string>> probe(const std::string& file);
// Every video frame of a file as RGB rows, top row first.
std::string decodeVideo(const std::string& file);
// The sound track as 16-bit stereo samples.
std::vector<int16_t> decodeAudio(const std::string& file);
// The names in `folder`.
std::vector<std::string> filesIn(const std::string& folder);
