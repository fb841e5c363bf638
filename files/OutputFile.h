// Where the tools put their output: whole or not at all under the name asked
// for, through links, and in place on streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace writers {

// One output file. A path naming a regular file, or nothing yet, is written
// to a new temporary file beside it (a unique name no existing file can
// have) and renamed over it by Commit, so that name never holds a
// half-written file. A symbolic link is followed: the file it names is
// replaced and the link kept. "-" (standard output) and a path naming
// anything but a regular file or a directory (a pipe, a terminal, a device)
// are written in place.
class OutputFile {
public:
    OutputFile() = default;
    // Abandons an output that was not committed.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Prepares the output at `path`; false with Error() saying why.
    bool Open(const std::string& path);
    // The stream to write to, null before Open.
    std::FILE* Stream() const { return stream; }
    // Whether the output is written where it stands: it cannot be rewound.
    bool InPlace() const { return temp.empty(); }
    // Flushes and closes the output and renames the temporary file into
    // place; false with Error() when any of it failed (nothing is renamed).
    bool Commit();
    // Closes the output and removes the temporary file; the path keeps what
    // it held. Safe to call more than once.
    void Abandon();
    // Why Open or Commit failed, naming the path.
    const std::string& Error() const { return error; }

private:
    bool fail(const std::string& what);

    std::string target;  // the path asked for, with its links followed
    std::string temp;    // the temporary file; empty when written in place
    std::FILE* stream = nullptr;
    std::string error;
};

// The longest name a file in `folder` may have (NAME_MAX where the system
// cannot say).
size_t nameLimit(const std::string& folder);

// `leaf` cut so that it and `extra` more bytes fit in `limit` bytes, at a
// boundary between whole UTF-8 characters; unchanged when it fits. Makes
// temporary names beside a long file name that the folder still takes.
std::string fitLeaf(const std::string& leaf, size_t extra, size_t limit);

// Whether `input` and `output` name the same file (also through links);
// `output` "-" stands for standard output. False when either does not exist.
bool isSameFile(const std::string& input, const std::string& output);

// Writes `bytes` to `path` as OutputFile does; false on failure, which
// leaves `path` as it was.
bool saveFile(const std::vector<uint8_t>& bytes, const std::string& path);

}  // namespace writers
