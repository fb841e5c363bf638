// How the demo starts and stops its music: xmPlay's shape, so the program,
// the capture and the tests can each put their own player in its place.
#pragma once

#include <cstdint>
#include <functional>

// Plays the music at `source` as xmPlay does (null stops it); 0 when it
// cannot.
using MusicPlayer = std::function<int(const void* source, int32_t param, uint32_t flags)>;
