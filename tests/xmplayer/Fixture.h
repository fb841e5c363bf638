// Small XM fixtures built with the XM writer, and helpers that load them into
// an offline player and drive the sequencer tick by tick.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/writers/XmWriter.h"
#include "xmplayer/Offline.h"
#include "xmplayer/XmPlayer.h"

namespace fx {

// A 16-bit sample of `frames` frames at a constant value, looped forward.
inline xmw::Sample dcSample(int frames = 1000, int16_t value = 8192) {
    xmw::Sample s;
    s.is16Bit = true;
    s.data.assign(frames, value);
    s.loop = xmw::LOOP_FORWARD;
    s.loopLength = frames;
    return s;
}

inline xmw::Instrument instrument(xmw::Sample s = dcSample()) {
    xmw::Instrument in;
    in.samples.push_back(std::move(s));
    return in;
}

// One pattern of `rows` rows, one instrument with a looped DC sample, speed 6,
// 125 BPM, linear frequencies.
inline xmw::Module song(int channels = 1, int rows = 16) {
    xmw::Module m;
    m.title = "fixture";
    m.channels = static_cast<uint16_t>(channels);
    m.order = {0};
    m.patterns.resize(1);
    m.patterns[0].rows = static_cast<uint16_t>(rows);
    m.patterns[0].cell(0, 0, channels);
    m.instruments.push_back(instrument());
    return m;
}

// Music that shows how a module is laid out in its file: two channels, two
// 16-row patterns, an instrument whose key map reaches all its 16 samples
// (8- and 16-bit, looped and not, of different lengths), a second instrument
// after it and an instrument without samples.
inline xmw::Module layoutSong() {
    xmw::Module m;
    m.title = "layouts";
    m.channels = 2;
    m.speed = 3;
    m.order = {0, 1, 0};
    m.patterns.resize(2);
    xmw::Instrument many;
    for (int k = 0; k < 16; ++k) {
        xmw::Sample s;
        s.is16Bit = k % 3 == 1;
        for (int i = 0; i < 24 + 5 * k; ++i) {
            const int v = (i * (7 + k)) % 97 - 48;
            s.data.push_back(static_cast<int16_t>(s.is16Bit ? v * 301 : v));
        }
        s.loop = k % 4 == 3 ? xmw::LOOP_NONE : k % 4 == 2 ? xmw::LOOP_PINGPONG : xmw::LOOP_FORWARD;
        s.loopStart = static_cast<uint32_t>(k);
        s.loopLength = s.loop == xmw::LOOP_NONE ? 0 : static_cast<uint32_t>(s.data.size()) - k;
        s.volume = static_cast<uint8_t>(40 + k);
        s.relativeNote = static_cast<int8_t>(k - 8);
        many.samples.push_back(s);
    }
    for (int n = 0; n < 96; ++n) many.sampleMap[n] = static_cast<uint8_t>(n % 16);
    xmw::Instrument second = instrument(dcSample(300, -6000));
    second.samples[0].data[10] = 9000;
    m.instruments = {many, second, xmw::Instrument{}};
    for (int p = 0; p < 2; ++p) {
        for (int r = 0; r < 16; ++r) {
            const uint8_t note = static_cast<uint8_t>(37 + r + 16 * p);
            m.patterns[p].cell(r, 0, 2) = {note, 1, 0, 0, 0};
            if (r % 4 == p)
                m.patterns[p].cell(r, 1, 2) = {static_cast<uint8_t>(49 + r), 2, 0, 0, 0};
        }
    }
    return m;
}

inline xmw::Cell& cell(xmw::Module& m, int row, int channel = 0, int pattern = 0) {
    return m.patterns[pattern].cell(row, channel, m.channels);
}

inline bool load(xm::OfflinePlayer& p, const std::vector<uint8_t>& bytes, uint32_t flags = 0) {
    return p.LoadMemory(bytes.data(), bytes.size(), flags);
}

inline bool load(xm::OfflinePlayer& p, const xmw::Module& m, uint32_t flags = 0) {
    return load(p, xmw::writeXm(m), flags);
}

// Runs `n` sequencer ticks without mixing.
inline void ticks(xm::Context& c, int n) {
    for (int i = 0; i < n && !c.ended; ++i) xm::runTick(c);
}

inline uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24;
}
inline void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// Offset of the first pattern header in a written module.
inline size_t firstPattern(const std::vector<uint8_t>& b) {
    return 60 + le32(b, 60);
}

// Offset of instrument `index` in a written module (the writer's layout).
inline size_t instrumentOffset(const std::vector<uint8_t>& b, int index = 0) {
    size_t at = firstPattern(b);
    const int patterns = b[70] | b[71] << 8;
    for (int p = 0; p < patterns; ++p) at += 9 + (b[at + 7] | b[at + 8] << 8);
    for (int i = 0; i < index; ++i) {
        const size_t header = le32(b, at);
        const int samples = b[at + 27];
        size_t data = 0;
        for (int s = 0; s < samples; ++s) data += le32(b, at + header + 40 * s);
        at += header + 40 * samples + data;
    }
    return at;
}

// Offset of the first sample header of instrument `index`.
inline size_t sampleHeader(const std::vector<uint8_t>& b, int index = 0) {
    const size_t at = instrumentOffset(b, index);
    return at + le32(b, at);
}

}  // namespace fx
