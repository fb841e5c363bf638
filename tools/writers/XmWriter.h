// XmWriter: builds XM modules from code (FastTracker 2 format, version 0x0104:
// packed patterns, delta-coded 8- or 16-bit samples; or the older layout of
// versions 0x0102/0x0103). Used by the music generator and by the tests'
// fixtures.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace xmw {

enum LoopType : uint8_t { LOOP_NONE = 0, LOOP_FORWARD = 1, LOOP_PINGPONG = 2 };

struct Sample {
    std::string name;
    bool is16Bit = false;
    std::vector<int16_t> data;  // one value per sample frame; 8-bit samples use -128..127
    uint32_t loopStart = 0;     // in sample frames
    uint32_t loopLength = 0;    // in sample frames; 0 with LOOP_NONE
    LoopType loop = LOOP_NONE;
    uint8_t volume = 64;        // 0..64
    int8_t finetune = 0;        // -128..127
    uint8_t panning = 128;      // 0..255
    int8_t relativeNote = 0;
};

struct EnvelopePoint {
    uint16_t tick;
    uint16_t value;  // 0..64
};

struct Envelope {
    bool enabled = false;
    bool sustain = false;
    bool loop = false;
    std::vector<EnvelopePoint> points;  // at most 12
    uint8_t sustainPoint = 0;
    uint8_t loopStart = 0;
    uint8_t loopEnd = 0;
};

struct Instrument {
    std::string name;
    std::vector<Sample> samples;            // at most 255; the key map reaches the first 16
    std::array<uint8_t, 96> sampleMap{};    // note (0 = C-0) -> sample index
    Envelope volume;
    Envelope panning;
    uint8_t vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
    uint16_t fadeout = 0;
};

// One pattern cell. note: 0 = none, 1..96 = C-0..B-7, 97 = key-off.
struct Cell {
    uint8_t note = 0;
    uint8_t instrument = 0;  // 0 = none
    uint8_t volume = 0;      // volume column byte, 0 = none
    uint8_t effect = 0;
    uint8_t param = 0;
};

struct Pattern {
    uint16_t rows = 64;
    std::vector<Cell> cells;  // rows * channels, row-major; resized by cell()

    // The cell at (row, channel) of a pattern with `channels` channels.
    Cell& cell(int row, int channel, int channels);
};

struct Module {
    std::string title;     // at most 20 characters are written
    std::string tracker = "divizev xmwriter";
    uint16_t channels = 8;  // 2..32
    uint16_t restart = 0;
    bool linearFrequencies = true;
    uint16_t speed = 6;     // ticks per row
    uint16_t bpm = 125;
    std::vector<uint8_t> order;  // pattern numbers, at most 256
    std::vector<Pattern> patterns;
    std::vector<Instrument> instruments;  // at most 128
    // 0x0104: patterns, then each instrument with its sample headers and data.
    // 0x0102 and 0x0103: instruments (243-byte headers, 33 without samples)
    // with their sample headers, then patterns with 8-byte headers whose row
    // count is one byte (rows - 1), then the data of every sample at the end.
    uint16_t version = 0x0104;
    // The length each pattern header states, at least its fields' 9 bytes
    // (8 in the older layout), which 0 gives; the bytes past the fields are zero.
    uint32_t patternHeaderBytes = 0;
};

// The module as the bytes of an .xm file.
std::vector<uint8_t> writeXm(const Module& module);
// Writes the module to `path`; false (nothing half-written left) on failure.
bool saveXm(const Module& module, const std::string& path);

}  // namespace xmw
