// Files of the capture: the video written under a fresh name beside the one
// asked for, and whole writes to a descriptor.
#pragma once

#include <cstddef>
#include <string>

// A file made under a fresh name beside `target`, removed again unless it is
// renamed into place with MoveTo.
class TempFile {
public:
    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile();

    // Creates `target`.XXXXXX`suffix`; false with errno set when the folder
    // does not take it.
    bool Create(const std::string& target, const std::string& suffix);
    // Renames the file to `target`; false with errno set on failure.
    bool MoveTo(const std::string& target);

    std::string path;
    int fd = -1;
};

// The folder that holds `path` ("." for a bare name).
std::string folderOf(const std::string& path);
