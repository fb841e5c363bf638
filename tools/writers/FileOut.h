// The one way the writers put their bytes on disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace writers {

// Writes `bytes` to `path` through a temporary "<path>.part" renamed into
// place, so a failed write never leaves a half-written file; false on failure.
bool saveFile(const std::vector<uint8_t>& bytes, const std::string& path);

}  // namespace writers
