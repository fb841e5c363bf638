// RegularFile: open without blocking, then look at what was opened before a
// single byte is read.
#include "files/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
int openForReading(const char* path) {
    return ::_open(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}
bool statDescriptor(int descriptor, uint64_t& size, bool& directory, bool& regular) {
    struct _stat64 info {};
    if (::_fstat64(descriptor, &info) != 0) return false;
    size = static_cast<uint64_t>(info.st_size);
    directory = (info.st_mode & _S_IFMT) == _S_IFDIR;
    regular = (info.st_mode & _S_IFMT) == _S_IFREG;
    return true;
}
#else
// O_NONBLOCK: opening a FIFO with no writer, or a device that waits for a
// peer, returns at once instead of stopping the program here.
int openForReading(const char* path) {
    // O_NOCTTY keeps a terminal opened here from becoming the controlling terminal, and O_CLOEXEC
    // closes the descriptor in programs started with exec.
    return ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}
// The checks use fstat on the descriptor already open, so they judge the very file that will be
// read and not the path looked up a second time.
bool statDescriptor(int descriptor, uint64_t& size, bool& directory, bool& regular) {
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) return false;
    size = static_cast<uint64_t>(info.st_size);
    directory = S_ISDIR(info.st_mode);
    regular = S_ISREG(info.st_mode);
    if (regular) {
        // Reads of a regular file never wait; plain blocking reads from here on.
        const int flags = ::fcntl(descriptor, F_GETFL);
        // Only O_NONBLOCK is cleared and the other flags are kept; if F_GETFL fails the descriptor
        // simply stays non-blocking.
        if (flags != -1) ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    }
    return true;
}
#endif

}  // namespace

int openRegularFile(const char* path, uint64_t maxBytes, FileCheck& check) {
    // Resetting `check` first keeps a problem or size from an earlier call from surviving; `limit`
    // is stored before anything can fail, so a TOO_LARGE message always has the number to name.
    check = FileCheck{};
    check.limit = maxBytes;
    if (path == nullptr) {
        check.problem = FileCheck::CANNOT_OPEN;
        // A null path is reported as ENOENT so that describeFileProblem still has a system reason
        // to print.
        check.error = ENOENT;
        return -1;
    }
    const int descriptor = openForReading(path);
    if (descriptor < 0) {
        check.problem = FileCheck::CANNOT_OPEN;
        check.error = errno;
        return -1;
    }
    bool directory = false, regular = false;
    // Checks run in order: stat failure, directory, other non-regular kinds, then size, so the
    // size is only compared for a regular file. With maxBytes 1000, a 1000-byte file passes and a
    // 1001-byte one is TOO_LARGE.
    if (!statDescriptor(descriptor, check.size, directory, regular)) {
        check.problem = FileCheck::CANNOT_OPEN;
        check.error = errno;
    } else if (directory) {
        check.problem = FileCheck::DIRECTORY;
    } else if (!regular) {
        check.problem = FileCheck::NOT_REGULAR;
    } else if (check.size > maxBytes) {
        check.problem = FileCheck::TOO_LARGE;
    }
    // Every rejected case closes the descriptor here, so a caller given -1 owns nothing and reads
    // only `check`.
    if (check.problem != FileCheck::NONE) {
        closeFileDescriptor(descriptor);
        return -1;
    }
    return descriptor;
}

std::FILE* openRegularStream(const char* path, bool text, uint64_t maxBytes, FileCheck& check) {
    const int descriptor = openRegularFile(path, maxBytes, check);
    if (descriptor < 0) return nullptr;
#ifdef _WIN32
    std::FILE* stream = ::_fdopen(descriptor, text ? "r" : "rb");
#else
    std::FILE* stream = ::fdopen(descriptor, text ? "r" : "rb");
#endif
    // On success the stream owns the descriptor and fclose closes it; when fdopen fails the
    // descriptor is closed here, and `size` keeps the value already found.
    if (stream == nullptr) {
        check.problem = FileCheck::CANNOT_OPEN;
        check.error = errno;
        closeFileDescriptor(descriptor);
    }
    return stream;
}

void closeFileDescriptor(int descriptor) {
    if (descriptor < 0) return;
#ifdef _WIN32
    ::_close(descriptor);
#else
    ::close(descriptor);
#endif
}

std::string describeFileProblem(const FileCheck& check) {
    switch (check.problem) {
        case FileCheck::NONE:
            return "can be read";
        case FileCheck::CANNOT_OPEN:
            return std::string("cannot be opened: ") + std::strerror(check.error);
        case FileCheck::DIRECTORY:
            return "is a directory";
        case FileCheck::NOT_REGULAR:
            return "is not a regular file (a FIFO, device or socket)";
        case FileCheck::TOO_LARGE:
            return "is larger than " + std::to_string(check.limit) + " bytes";
    }
    // Reached only for a `problem` value outside the enum's cases.
    return "cannot be read";
}
