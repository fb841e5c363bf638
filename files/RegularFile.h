// RegularFile: opens the files the programs read (assets, the configuration,
// modules) only when they are regular files of a known size, without ever
// waiting on what stands at the path (a FIFO, a device, a socket).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// What was found at a path that was to be read.
struct FileCheck {
    enum Problem { NONE, CANNOT_OPEN, DIRECTORY, NOT_REGULAR, TOO_LARGE };
    Problem problem = NONE;
    int error = 0;       // errno of a failed open (CANNOT_OPEN)
    uint64_t size = 0;   // length of the file in bytes, once it is known
    uint64_t limit = 0;  // the largest size asked for (TOO_LARGE)
};

// Opens `path` read-only without blocking and accepts it only when it is a
// regular file (also through links) of at most `maxBytes` bytes; the
// descriptor (close it with closeFileDescriptor) or -1, with `check` filled.
int openRegularFile(const char* path, uint64_t maxBytes, FileCheck& check);
// As openRegularFile, as a standard I/O stream read in text or binary mode.
std::FILE* openRegularStream(const char* path, bool text, uint64_t maxBytes, FileCheck& check);
// Closes a descriptor from openRegularFile.
void closeFileDescriptor(int descriptor);
// Why the check failed, for a message after the path: "is a directory",
// "is not a regular file (a FIFO, device or socket)", "is larger than N bytes",
// or "cannot be opened: " and the system's reason.
std::string describeFileProblem(const FileCheck& check);
