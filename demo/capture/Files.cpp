// Temporary files beside the output and whole writes.
#include "demo/capture/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "files/OutputFile.h"

TempFile::~TempFile() {
    if (fd >= 0) close(fd);
    if (!path.empty()) unlink(path.c_str());
}

bool TempFile::Create(const std::string& target, const std::string& suffix) {
    // The name beside `target`, its leaf cut where the whole would be too
    // long for the folder.
    const std::string folder = folderOf(target);
    const size_t slash = target.rfind('/');
    const std::string leaf = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::string marker = ".XXXXXX";
    std::string name =
        (slash == std::string::npos ? "" : target.substr(0, slash + 1)) +
        writers::fitLeaf(leaf, marker.size() + suffix.size(), writers::nameLimit(folder)) + marker +
        suffix;
    fd = mkostemps(name.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
    if (fd < 0) return false;
    path = name;
    // Made private; the finished file gets the permissions of any new file.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    return true;
}

bool TempFile::MoveTo(const std::string& target) {
    if (std::rename(path.c_str(), target.c_str()) != 0) return false;
    path.clear();
    return true;
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}
