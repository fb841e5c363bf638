// Output files: a unique temporary name beside the target, renamed into place
// when complete; streams written in place.
#include "files/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace writers {

namespace fs = std::filesystem;

namespace {

// Links followed before a chain of them counts as a loop.
constexpr int MAX_LINK_HOPS = 40;
// Temporary names tried before giving up.
constexpr int MAX_TEMP_TRIES = 100;

// The path with every symbolic link at its end followed, even when the last
// one points at nothing yet; unchanged when it is no link.
std::string followLinks(const std::string& path, std::string& problem) {
    fs::path p(path);
    for (int hop = 0; hop < MAX_LINK_HOPS; ++hop) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec))) return p.string();
        const fs::path next = fs::read_symlink(p, ec);
        if (ec) {
            problem = ec.message();
            return std::string();
        }
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    problem = "too many levels of symbolic links";
    return std::string();
}

// Creates a file that did not exist, with a random name beside `target`:
// ".NAME.XXXXXXXXXXXX.tmp", NAME cut where the whole would be too long for
// the folder. Never opens a file that is already there.
std::FILE* createTemp(const std::string& target, std::string& temp) {
    const fs::path t(target);
    const std::string folder = t.parent_path().empty() ? "." : t.parent_path().string();
    constexpr size_t TEMP_EXTRA = 1 + 1 + 12 + 4;  // ".", ".", the suffix, ".tmp"
    const std::string stem = fitLeaf(t.filename().string(), TEMP_EXTRA, nameLimit(folder));
    std::random_device entropy;
    std::mt19937_64 random((uint64_t{entropy()} << 32) ^ entropy());
    for (int attempt = 0; attempt < MAX_TEMP_TRIES; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%012llx",
                      static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
        std::string leaf = ".";
        leaf += stem;
        leaf += '.';
        leaf += suffix;
        leaf += ".tmp";
        const fs::path name = t.parent_path() / leaf;
#ifdef _WIN32
        const int fd = ::_open(name.string().c_str(),
                               _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                               _S_IREAD | _S_IWRITE);
        std::FILE* file = fd >= 0 ? ::_fdopen(fd, "wb") : nullptr;
        if (fd >= 0 && file == nullptr) ::_close(fd);
#else
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        std::FILE* file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
        if (fd >= 0 && file == nullptr) ::close(fd);
#endif
        if (file != nullptr) {
            temp = name.string();
            return file;
        }
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}

}  // namespace

OutputFile::~OutputFile() {
    Abandon();
}

bool OutputFile::fail(const std::string& what) {
    error = "cannot write " + target + ": " + what;
    return false;
}

bool OutputFile::Open(const std::string& path) {
    Abandon();
    error.clear();
    target = path;
    if (path == "-") {
#ifdef _WIN32
        ::_setmode(::_fileno(stdout), _O_BINARY);
#endif
        stream = stdout;
        return true;
    }
    std::string problem;
    target = followLinks(path, problem);
    if (target.empty()) {
        target = path;
        return fail(problem);
    }
    std::error_code ec;
    const fs::file_type type = fs::status(target, ec).type();
    if (type == fs::file_type::directory) return fail("it is a directory");
    if (type == fs::file_type::not_found || type == fs::file_type::regular) {
        stream = createTemp(target, temp);
        if (stream == nullptr) return fail(std::strerror(errno));
        return true;
    }
    // A pipe, a terminal or a device: there is nothing to rename over, and
    // renaming over it would replace the node itself.
    stream = std::fopen(target.c_str(), "wb");
    if (stream == nullptr) return fail(std::strerror(errno));
    return true;
}

bool OutputFile::Commit() {
    if (stream == nullptr) return fail("it is not open");
    errno = 0;
    bool ok = std::fflush(stream) == 0 && std::ferror(stream) == 0;
    if (stream != stdout && std::fclose(stream) != 0) ok = false;
    const int reason = errno;
    stream = nullptr;
    if (!ok) {
        Abandon();
        return fail(reason != 0 ? std::strerror(reason) : "write error");
    }
    if (!temp.empty()) {
        std::error_code ec;
        fs::rename(temp, target, ec);
        if (ec) {
            Abandon();
            return fail(ec.message());
        }
        temp.clear();
    }
    return true;
}

void OutputFile::Abandon() {
    if (stream != nullptr && stream != stdout) std::fclose(stream);
    stream = nullptr;
    if (!temp.empty()) {
        std::error_code ec;
        fs::remove(temp, ec);
        temp.clear();
    }
}

size_t nameLimit(const std::string& folder) {
#ifdef _WIN32
    (void)folder;
    return 255;
#else
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<size_t>(limit) : NAME_MAX;
#endif
}

std::string fitLeaf(const std::string& leaf, size_t extra, size_t limit) {
    if (leaf.size() + extra <= limit) return leaf;
    size_t keep = limit > extra ? limit - extra : 0;
    // Back off over UTF-8 continuation bytes so no character is cut in two.
    while (keep > 0 && (static_cast<unsigned char>(leaf[keep]) & 0xC0) == 0x80) --keep;
    return leaf.substr(0, keep);
}

bool isSameFile(const std::string& input, const std::string& output) {
    std::error_code ec;
    if (output == "-") {
#ifdef _WIN32
        return false;
#else
        struct stat in {
        }, out{};
        return ::stat(input.c_str(), &in) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 &&
               in.st_dev == out.st_dev && in.st_ino == out.st_ino;
#endif
    }
    return fs::equivalent(input, output, ec) && !ec;
}

bool saveFile(const std::vector<uint8_t>& bytes, const std::string& path) {
    OutputFile file;
    if (!file.Open(path)) return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.Stream()) != bytes.size()) return false;
    return file.Commit();
}

}  // namespace writers
