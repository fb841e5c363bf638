// The real XM modules that scripts/corpus.sh fetches (buildpaths::xmCorpus),
// and why they are missing when they are.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/BuildPaths.h"

namespace corpus {

// The path of corpus module `file`.
inline std::string path(const std::string& file) {
    return std::string(buildpaths::xmCorpus()) + "/" + file;
}

// Empty when `file` is in the corpus; otherwise the reason it is not, for a
// GTEST_SKIP (the reason scripts/corpus.sh recorded, when it did).
inline std::string unavailable(const std::string& file) {
    if (std::filesystem::is_regular_file(path(file))) return {};
    std::ifstream note(path("UNAVAILABLE"));
    std::string reason;
    std::getline(note, reason);
    if (reason.empty()) reason = "run scripts/corpus.sh to fetch it";
    return "XM corpus module " + path(file) + " is missing: " + reason;
}

}  // namespace corpus
