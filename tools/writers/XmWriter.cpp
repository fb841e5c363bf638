// XmWriter: serialises a Module into the bytes of an XM file (version 0x0104):
// song header, packed patterns, instruments with 40-byte sample headers and
// delta-coded sample data; or in the older layout of versions 0x0102/0x0103,
// with the instruments first and the sample data last.
#include "tools/writers/XmWriter.h"

#include <algorithm>

#include "files/OutputFile.h"

namespace xmw {

namespace {

// The song header fields after offset 60: 4 bytes of size, eight 16-bit fields and the 256-byte
// order table, 276 in all.
constexpr uint32_t SONG_HEADER_SIZE = 276;  // counted from offset 60
constexpr uint32_t INSTRUMENT_HEADER_SIZE = 263;
constexpr uint32_t OLD_INSTRUMENT_HEADER_SIZE = 243;   // the older layout's
constexpr uint32_t EMPTY_INSTRUMENT_HEADER_SIZE = 33;  // the older layout's, without samples
// A pattern header's length field counts itself: 4 + 1 + 2 + 2 = 9, and 8 in the older layout,
// where the row count takes one byte.
constexpr uint32_t PATTERN_FIELD_BYTES = 9;
constexpr uint32_t OLD_PATTERN_FIELD_BYTES = 8;
constexpr size_t MAX_SAMPLES = 255;
constexpr uint32_t SAMPLE_HEADER_SIZE = 40;
constexpr size_t MAX_ENVELOPE_POINTS = 12;

// Appends little-endian integers and fixed-width text to `out`, the finished file bytes.
class Bytes {
public:
    void u8(uint32_t v) { out.push_back(static_cast<uint8_t>(v)); }
    void u16(uint32_t v) {
        u8(v);
        u8(v >> 8);
    }
    void u32(uint32_t v) {
        u16(v);
        u16(v >> 16);
    }
    // Writes `text` cut or zero-padded to exactly `width` bytes.
    void text(const std::string& s, size_t width) {
        // A text exactly `width` long gets no terminating zero.
        for (size_t i = 0; i < width; ++i) u8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
    }
    void zeros(size_t n) { out.insert(out.end(), n, 0); }
    size_t size() const { return out.size(); }
    // Overwrites two bytes already written, used to fill in a size once the data after it is
    // known.
    void patch16(size_t at, uint32_t v) {
        out[at] = static_cast<uint8_t>(v);
        out[at + 1] = static_cast<uint8_t>(v >> 8);
    }
    std::vector<uint8_t> out;
};

void writeCell(Bytes& b, const Cell& c) {
    // Each bit marks one field; a field whose value is 0 counts as absent and is left out.
    uint8_t mask = 0;
    if (c.note) mask |= 1;
    if (c.instrument) mask |= 2;
    if (c.volume) mask |= 4;
    if (c.effect) mask |= 8;
    if (c.param) mask |= 16;
    // With all five fields present the packed form would take six bytes. The note must stay below
    // 0x80, because a first byte with the top bit set is read as a packing mask.
    if (mask == 31 && c.note < 0x80) {  // every field present: the unpacked form is as short
        b.u8(c.note);
        b.u8(c.instrument);
        b.u8(c.volume);
        b.u8(c.effect);
        b.u8(c.param);
        return;
    }
    b.u8(0x80 | mask);
    if (mask & 1) b.u8(c.note);
    if (mask & 2) b.u8(c.instrument);
    if (mask & 4) b.u8(c.volume);
    if (mask & 8) b.u8(c.effect);
    if (mask & 16) b.u8(c.param);
}

// Every pattern gets packed data, even an empty one, so that players treat it
// as a pattern of empty rows rather than one without any cells.
bool oldLayout(const Module& m) {
    return m.version == 0x0102 || m.version == 0x0103;
}

void writePattern(Bytes& b, const Pattern& p, int channels, const Module& m) {
    // Rows are clamped to 1..256; the older layout stores rows - 1 in one byte, so 256 becomes
    // 255.
    const int rows = std::clamp<int>(p.rows, 1, 256);
    const bool old = oldLayout(m);
    const uint32_t fields = old ? OLD_PATTERN_FIELD_BYTES : PATTERN_FIELD_BYTES;
    // A patternHeaderBytes larger than the fields' own size pads the header with zeros.
    const uint32_t length = std::max(m.patternHeaderBytes, fields);
    b.u32(length);
    b.u8(0);
    if (old) {
        b.u8(rows - 1);
    } else {
        b.u16(rows);
    }
    const size_t sizeAt = b.size();
    // A placeholder for the packed size, patched once all cells are written.
    b.u16(0);
    b.zeros(length - fields);
    const size_t start = b.size();
    const Cell empty;
    for (int r = 0; r < rows; ++r) {
        for (int ch = 0; ch < channels; ++ch) {
            const size_t i = static_cast<size_t>(r) * channels + ch;
            // Cells missing from a short vector are written as empty cells, one byte each (0x80).
            writeCell(b, i < p.cells.size() ? p.cells[i] : empty);
        }
    }
    b.patch16(sizeAt, static_cast<uint32_t>(b.size() - start));
}

void writeEnvelope(Bytes& b, const Envelope& e) {
    // Always twelve points of four bytes, 48 bytes; extra points are dropped and missing ones
    // zeroed.
    for (size_t i = 0; i < MAX_ENVELOPE_POINTS; ++i) {
        if (i < e.points.size()) {
            b.u16(e.points[i].tick);
            b.u16(e.points[i].value);
        } else {
            b.u32(0);
        }
    }
}

uint8_t envelopeType(const Envelope& e) {
    // Bit 0 turns the envelope on, bit 1 adds sustain, bit 2 adds looping.
    return (e.enabled ? 1 : 0) | (e.sustain ? 2 : 0) | (e.loop ? 4 : 0);
}

void writeSampleHeader(Bytes& b, const Sample& s) {
    const uint32_t bytesPer = s.is16Bit ? 2 : 1;
    const uint32_t length = static_cast<uint32_t>(s.data.size());
    const bool looped = s.loop != LOOP_NONE;
    // Lengths are in bytes, so a 16-bit sample of 1000 frames records 2000, and its loop points
    // double too.
    b.u32(length * bytesPer);
    b.u32(looped ? s.loopStart * bytesPer : 0);
    b.u32(looped ? s.loopLength * bytesPer : 0);
    b.u8(s.volume);
    b.u8(static_cast<uint8_t>(s.finetune));
    // The low two bits carry the loop type, and bit 4 marks 16-bit data.
    b.u8((s.loop & 3) | (s.is16Bit ? 0x10 : 0));
    b.u8(s.panning);
    b.u8(static_cast<uint8_t>(s.relativeNote));
    b.u8(0);
    b.text(s.name, 22);
}

void writeSampleData(Bytes& b, const Sample& s) {
    int32_t previous = 0;
    for (int16_t v : s.data) {
        if (s.is16Bit) {
            // Each value is stored as the difference from the previous one; the 16-bit cast wraps
            // the difference modulo 65536.
            b.u16(static_cast<uint16_t>(v - previous));
        } else {
            // 8-bit samples are clamped to -128..127 first, and the clamped value becomes the base
            // for the next difference.
            const int32_t v8 = std::clamp<int32_t>(v, -128, 127);
            b.u8(static_cast<uint8_t>(v8 - previous));
            v = static_cast<int16_t>(v8);
        }
        previous = v;
    }
}

// The instrument's header and sample headers, and with `withData` its sample
// data after them.
void writeInstrument(Bytes& b, const Instrument& in, bool old, bool withData) {
    const size_t count = std::min(in.samples.size(), MAX_SAMPLES);
    // Only the older layout shortens the header: 243 bytes with samples, 33 without.
    const uint32_t headerSize = !old    ? INSTRUMENT_HEADER_SIZE
                                : count ? OLD_INSTRUMENT_HEADER_SIZE
                                        : EMPTY_INSTRUMENT_HEADER_SIZE;
    const size_t start = b.size();
    b.u32(headerSize);
    b.text(in.name, 22);
    b.u8(0);
    b.u16(static_cast<uint32_t>(count));
    b.u32(SAMPLE_HEADER_SIZE);
    // This returns only for a sample-less instrument in the older layout, whose 33 bytes end here.
    // A modern instrument with no samples still gets its full 263-byte header.
    if (b.size() - start == headerSize) return;  // no samples: the header ends here
    for (uint8_t m : in.sampleMap) b.u8(m);
    writeEnvelope(b, in.volume);
    writeEnvelope(b, in.panning);
    b.u8(static_cast<uint32_t>(std::min(in.volume.points.size(), MAX_ENVELOPE_POINTS)));
    b.u8(static_cast<uint32_t>(std::min(in.panning.points.size(), MAX_ENVELOPE_POINTS)));
    b.u8(in.volume.sustainPoint);
    b.u8(in.volume.loopStart);
    b.u8(in.volume.loopEnd);
    b.u8(in.panning.sustainPoint);
    b.u8(in.panning.loopStart);
    b.u8(in.panning.loopEnd);
    b.u8(envelopeType(in.volume));
    b.u8(envelopeType(in.panning));
    b.u8(in.vibratoType);
    b.u8(in.vibratoSweep);
    b.u8(in.vibratoDepth);
    b.u8(in.vibratoRate);
    b.u16(in.fadeout);
    // The fields up to the fadeout take 241 bytes when sampleMap holds 96 entries. The zeros then
    // pad the header to 263 (22 bytes) or 243 (2 bytes).
    b.zeros(headerSize - 241);
    for (size_t i = 0; i < count; ++i) writeSampleHeader(b, in.samples[i]);
    if (withData) {
        for (size_t i = 0; i < count; ++i) writeSampleData(b, in.samples[i]);
    }
}

}  // namespace

Cell& Pattern::cell(int row, int channel, int channels) {
    // The vector grows to rows * channels on demand, keeping the cells it already has. The index
    // is row * channels + channel, so every call has to pass the channel count that writeXm uses
    // after clamping; row and channel are not checked.
    const size_t need = static_cast<size_t>(rows) * channels;
    if (cells.size() < need) cells.resize(need);
    return cells[static_cast<size_t>(row) * channels + channel];
}

std::vector<uint8_t> writeXm(const Module& m) {
    Bytes b;
    // The channel count is clamped to 1..64 and the other counts to what the header fields can
    // hold. The clamped counts are written, so entries past them are silently left out.
    const int channels = std::clamp<int>(m.channels, 1, 64);
    const size_t orders = std::min<size_t>(m.order.size(), 256);
    const size_t patterns = std::min<size_t>(m.patterns.size(), 256);
    const size_t instruments = std::min<size_t>(m.instruments.size(), 255);

    // These 17 + 20 + 1 + 20 + 2 bytes bring the header to offset 60, where SONG_HEADER_SIZE
    // starts counting.
    b.text("Extended Module: ", 17);
    b.text(m.title, 20);
    b.u8(0x1A);
    b.text(m.tracker, 20);
    b.u16(m.version);
    b.u32(SONG_HEADER_SIZE);
    b.u16(static_cast<uint32_t>(orders));
    b.u16(m.restart);
    b.u16(static_cast<uint32_t>(channels));
    b.u16(static_cast<uint32_t>(patterns));
    b.u16(static_cast<uint32_t>(instruments));
    b.u16(m.linearFrequencies ? 1 : 0);
    b.u16(m.speed);
    b.u16(m.bpm);
    // Unused order slots are zero-filled to the full 256.
    for (size_t i = 0; i < 256; ++i) b.u8(i < orders ? m.order[i] : 0);

    if (oldLayout(m)) {
        // In the older layout every instrument header comes first, then the patterns. All sample
        // data follows last, in instrument and sample order.
        for (size_t i = 0; i < instruments; ++i) writeInstrument(b, m.instruments[i], true, false);
        for (size_t p = 0; p < patterns; ++p) writePattern(b, m.patterns[p], channels, m);
        for (size_t i = 0; i < instruments; ++i) {
            const Instrument& in = m.instruments[i];
            const size_t count = std::min(in.samples.size(), MAX_SAMPLES);
            for (size_t s = 0; s < count; ++s) writeSampleData(b, in.samples[s]);
        }
        return b.out;
    }
    for (size_t p = 0; p < patterns; ++p) writePattern(b, m.patterns[p], channels, m);
    for (size_t i = 0; i < instruments; ++i) writeInstrument(b, m.instruments[i], false, true);
    return b.out;
}

// Nothing is checked before writing; the result is saveFile's.
bool saveXm(const Module& module, const std::string& path) {
    return writers::saveFile(writeXm(module), path);
}

}  // namespace xmw
