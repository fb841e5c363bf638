// The loaded XM module: patterns of 5-byte cells, instruments with envelopes,
// samples converted to 16-bit with guard values, all held in one zero-filled
// arena released as a whole; and the loader that builds it from a source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace xm {

class ModuleSource;
struct Context;

constexpr int MAX_CHANNELS = 64;
// The most instruments a module may name under the trackers' rules (the show's
// rules read the low byte of the count, so at most 255).
constexpr int MAX_INSTRUMENTS = 128;
// The samples an instrument's key map can reach; further sample headers of an
// instrument are skipped with their data.
constexpr int MAX_SAMPLES_PER_INSTRUMENT = 16;
constexpr int ENVELOPE_POINTS = 12;
constexpr int KEY_COUNT = 96;
constexpr uint32_t MAX_SAMPLE_LENGTH = 4194304;  // samples; this length or more fails the load
constexpr size_t ARENA_LIMIT = 512u << 20;       // bytes one module may take at most
// Within that, a module of N file bytes may take MODULE_BASE_MEMORY +
// MODULE_MEMORY_PER_BYTE x N bytes: what real files need, while a small
// hostile file cannot make the player take much more than it describes.
constexpr size_t MODULE_BASE_MEMORY = 64u << 20;
constexpr size_t MODULE_MEMORY_PER_BYTE = 16;

// The most a module of `fileBytes` bytes may take.
size_t moduleMemoryLimit(uint64_t fileBytes);

// Zero-filled blocks owned together and released together.
class Arena {
public:
    // A zero-filled block of `bytes`, or null when it cannot be had: the
    // limit is checked before anything is allocated. Loader thread.
    void* Allocate(size_t bytes);
    // Frees every block at once.
    void Release();
    // Sets the most the blocks may take together (ARENA_LIMIT at first).
    void SetLimit(size_t bytes) { limit = bytes; }
    size_t Limit() const { return limit; }
    size_t Used() const { return used; }
    // The most the blocks have taken together at any time.
    size_t Peak() const { return peak; }

private:
    std::vector<std::unique_ptr<uint8_t[]>> blocks;
    size_t used = 0;
    size_t peak = 0;
    size_t limit = ARENA_LIMIT;
};

struct XmCell {
    uint8_t note;        // 0 none, 1..96 C-0..B-7, 97 and above key-off
    uint8_t instrument;  // 0 none, else 1-based
    uint8_t volume;      // volume column byte
    uint8_t effect;
    uint8_t param;
};
static_assert(sizeof(XmCell) == 5);

struct XmPattern {
    uint16_t rows;
    uint16_t packedSize;  // 0: the pattern has no cells at all
    XmCell* cells;        // rows x channels, row by row; null when packedSize is 0
};

enum LoopType : uint8_t {
    LOOP_NONE = 0,
    LOOP_FORWARD = 1,
    LOOP_PINGPONG = 2,
    LOOP_ONESHOT_END = 3
};

struct XmSample {
    uint32_t length;      // in samples
    uint32_t loopStart;   // in samples
    uint32_t loopLength;  // in samples; loop end = loopStart + loopLength
    uint8_t volume;
    int8_t fineTune;  // 1/128 semitone
    uint8_t is16Bit;
    uint8_t panning;
    int8_t relativeNote;
    uint8_t reserved;
    uint8_t loopType;  // LoopType
    // length samples, then three guard values; data[-1] is a leading guard.
    int16_t* data;
};

struct XmEnvelopePoint {
    uint16_t x;  // tick
    uint16_t y;  // 0..64
};

enum EnvelopeBits : uint8_t { ENV_ON = 1, ENV_SUSTAIN = 2, ENV_LOOP = 4 };

struct XmEnvelope {
    XmEnvelopePoint points[ENVELOPE_POINTS];
    uint8_t count;  // 0..12
    uint8_t sustain;
    uint8_t loopStart;
    uint8_t loopEnd;
    uint8_t type;  // EnvelopeBits; 0 when fewer than 2 points
};

struct XmInstrument {
    XmSample* samples[MAX_SAMPLES_PER_INSTRUMENT];  // null past the instrument's count
    uint8_t keyMap[KEY_COUNT];                      // note -> sample slot
    XmEnvelope volume;
    XmEnvelope panning;
    uint8_t vibratoType;
    uint8_t vibratoSweep;
    uint8_t vibratoDepth;
    uint8_t vibratoRate;
    uint16_t fadeOut;  // doubled at load, 16-bit wrapping
};

// The rules a module plays by, chosen when it starts (see PlaybackRules in
// Replayer.h for every place where they part).
enum class Profile : uint8_t {
    Show,     // the show's own rules: what its music was written for
    Tracker,  // the rules of the trackers people compose in, for anyone's music
};

// Loads an XM module from `source` into `ctx` (module, song header, empty
// channel and voice records, song state at order 0, row 0) to play under
// `profile`. On failure the context holds no module and ctx.loadError says
// why. Opens and closes the source. Controlling thread.
bool loadModule(Context& ctx, ModuleSource& source, Profile profile = Profile::Show);

}  // namespace xm
