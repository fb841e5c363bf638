// TempDir: a fresh directory for fixture files, removed with its contents
// when the object goes.
#pragma once

#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    // The full path of `name` inside the directory.
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // Writes `bytes` to `name` (binary) and returns its full path.
    std::string Write(const std::string& name, const std::string& bytes) const;

private:
    std::string path_;
};
