// XM loader: reads the song header, patterns, instruments and samples through
// a bounds-checked reader into the context's arena, converts the samples to
// 16-bit with guard values and sets up the song for order 0, row 0. It reads
// both layouts of the format: today's (patterns, then each instrument with its
// sample headers and data) and the older one of versions 1.02 and 1.03
// (instruments with their sample headers, then patterns with a shorter header,
// then all sample data). A file cut short in its last pattern, in sample data,
// between instruments or inside an instrument's headers plays what it holds;
// the missing bytes are counted. A module it refuses gets its reason in words.
#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "xmplayer/Replayer.h"
#include "xmplayer/Source.h"

namespace xm {

void* Arena::Allocate(size_t bytes) {
    if (bytes > limit || used + bytes > limit) return nullptr;
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[bytes ? bytes : 1]());
    if (!block) return nullptr;
    used += bytes;
    peak = std::max(peak, used);
    blocks.push_back(std::move(block));
    return blocks.back().get();
}

size_t moduleMemoryLimit(uint64_t fileBytes) {
    return static_cast<size_t>(
        std::min<uint64_t>(ARENA_LIMIT, MODULE_BASE_MEMORY + MODULE_MEMORY_PER_BYTE * fileBytes));
}

void Arena::Release() {
    blocks.clear();
    blocks.shrink_to_fit();
    used = 0;
}

namespace {

constexpr uint32_t SONG_HEADER_BYTES = 336;
// Where the fields of the song header lie, in bytes from the start of the file.
namespace songField {
constexpr uint32_t ID = 0;  // the identification text, XM_ID
constexpr uint32_t NAME = 17;
constexpr uint32_t NAME_BYTES = 20;
constexpr uint32_t TRACKER = 38;  // the name of the tracker that wrote the file, 20 bytes
constexpr uint32_t VERSION = 58;
constexpr uint32_t HEADER_SIZE = 60;  // the header's size counts from this field on
constexpr uint32_t LENGTH = 64;
constexpr uint32_t RESTART = 66;
constexpr uint32_t CHANNELS = 68;
constexpr uint32_t PATTERNS = 70;
constexpr uint32_t INSTRUMENTS = 72;
constexpr uint32_t FLAGS = 74;
constexpr uint32_t TEMPO = 76;
constexpr uint32_t BPM = 78;
constexpr uint32_t ORDERS = 80;  // 256 pattern numbers
}  // namespace songField
// The text every XM file begins with. Compared without regard to case: some
// trackers wrote "Extended module: ".
constexpr char XM_ID[] = "Extended Module: ";
constexpr uint32_t XM_ID_BYTES = sizeof XM_ID - 1;
// Where the fields of a sample header lie, in bytes from its start.
namespace sampleField {
constexpr uint32_t LENGTH = 0;  // all three in bytes as stored
constexpr uint32_t LOOP_START = 4;
constexpr uint32_t LOOP_LENGTH = 8;
constexpr uint32_t VOLUME = 12;
constexpr uint32_t FINE_TUNE = 13;
constexpr uint32_t TYPE = 14;  // bits 0..1 loop type, bit 4 16-bit data
constexpr uint32_t PANNING = 15;
constexpr uint32_t RELATIVE_NOTE = 16;
constexpr uint32_t RESERVED = 17;  // PACKED_4BIT_MARK: 4-bit packed data
constexpr uint8_t TYPE_LOOP_BITS = 3;
constexpr int TYPE_16BIT_SHIFT = 4;
}  // namespace sampleField
// Where the fields of an instrument's first 33 bytes lie.
namespace instrumentField {
constexpr uint32_t HEADER_SIZE = 0;
constexpr uint32_t SAMPLE_COUNT = 27;
constexpr uint32_t SAMPLE_HEADER_SIZE = 29;
}  // namespace instrumentField
constexpr uint32_t INSTRUMENT_HEAD_BYTES = 33;
constexpr uint32_t INSTRUMENT_BODY_BYTES = 208;  // file offsets 33..240
constexpr uint32_t MIN_INSTRUMENT_HEADER = 29;
constexpr uint32_t SAMPLE_HEADER_BYTES = 40;
constexpr uint32_t PATTERN_HEADER_BYTES = 9;      // length, packing type, rows, data size
constexpr uint32_t OLD_PATTERN_HEADER_BYTES = 8;  // the row count is one byte: rows - 1
// Versions whose files hold the instruments before the patterns and all sample
// data at the end.
constexpr uint16_t OLD_LAYOUT_FIRST = 0x0102;
constexpr uint16_t OLD_LAYOUT_LAST = 0x0103;
constexpr int MAX_ROWS = 256;
constexpr int MISSING_PATTERN_ROWS = 64;
constexpr uint8_t PACKED_4BIT_MARK = 0xAD;
constexpr int GUARD_BEFORE = 1;  // a leading guard place for backward overshoot
constexpr int GUARD_AFTER = 3;   // the value after the loop end and two for overshoot

uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t le32(const uint8_t* p) {
    return le16(p) | uint32_t{le16(p + 2)} << 16;
}

// Every read of the file goes through here. Reads past the end of the file
// deliver zeros; the bytes the module needed there are counted as missing.
class Reader {
public:
    explicit Reader(ModuleSource& source) : source(source) {}
    // Reads `count` bytes the module needs; false (and the shortfall counted)
    // when the file ends before them.
    bool Bytes(void* dst, uint32_t count) { return Needed(count, source.Read(dst, count)); }
    // Reads up to `count` bytes the module may not need (the rest of `dst`
    // zero); returns how many came.
    uint32_t Some(void* dst, uint32_t count) { return source.Read(dst, count); }
    // Reads those of `count` needed bytes that the file still holds, leaving
    // the rest of `dst` untouched, and counts the others as missing; returns
    // how many came.
    uint32_t Available(void* dst, uint32_t count) {
        const uint32_t got = source.Read(dst, std::min(count, Left()));
        Needed(count, got);
        return got;
    }
    // Counts the bytes of `count` needed ones that did not come; false if any.
    bool Needed(uint32_t count, uint32_t got) {
        missing += count - std::min(count, got);
        return got >= count;
    }
    uint32_t Position() const { return source.Position(); }
    uint32_t Size() const { return source.Size(); }
    bool SeekTo(int64_t position) { return source.Seek(position, false); }
    uint32_t Left() const {
        return source.Position() < source.Size() ? source.Size() - source.Position() : 0;
    }
    // Whether the file has ended before something the module needed.
    bool Cut() const { return missing > 0; }
    uint64_t Missing() const { return missing; }
    // Notes that the file ended before headers that size later parts, so
    // Missing() is only a lower bound.
    void LoseTrack() { exact = false; }
    bool Exact() const { return exact; }

private:
    ModuleSource& source;
    uint64_t missing = 0;
    bool exact = true;
};

// Records why the module is refused (printf-style) and returns false.
[[gnu::format(printf, 2, 3)]] bool refuse(Context& ctx, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ctx.loadError = text;
    return false;
}

// The arena's refusal: the module needs more memory than its file may take.
bool refuseMemory(Context& ctx) {
    return refuse(ctx,
                  "it needs more memory than the %.1f MiB the player allows a file of its size",
                  static_cast<double>(ctx.arena.Limit()) / (1 << 20));
}

// Whether the `got` bytes of `h` begin with the identification text, or with
// as much of it as they hold.
bool hasXmId(const uint8_t* h, uint32_t got) {
    for (uint32_t i = 0; i < std::min(got, XM_ID_BYTES); ++i) {
        const int c = h[songField::ID + i], want = XM_ID[i];
        if (c != want && std::tolower(c) != std::tolower(want)) return false;
    }
    return true;
}

void buildTitle(const uint8_t* name, char* title) {
    int n = 0;
    for (uint32_t i = 0; i < songField::NAME_BYTES; ++i) {
        if (name[i] >= 0x20 && name[i] <= 0x7F) title[n++] = static_cast<char>(name[i]);
    }
    std::memset(title + n, 0, 24 - n);
}

// Decodes packed cells from one pattern's packed data; cells the data does not
// reach stay empty. Instrument numbers above `highestInstrument` become 0.
void unpackCells(const uint8_t* data, size_t size, XmCell* cells, size_t count,
                 int highestInstrument) {
    size_t at = 0;
    auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    for (size_t i = 0; i < count && at < size; ++i) {
        XmCell& c = cells[i];
        const uint8_t first = next();
        if (first & 0x80) {
            if (first & 1) c.note = next();
            if (first & 2) c.instrument = next();
            if (first & 4) c.volume = next();
            if (first & 8) c.effect = next();
            if (first & 16) c.param = next();
        } else {
            c.note = first;
            c.instrument = next();
            c.volume = next();
            c.effect = next();
            c.param = next();
        }
        if (c.instrument > highestInstrument) c.instrument = 0;
    }
}

void readEnvelope(const uint8_t* points, XmEnvelope& env) {
    for (int i = 0; i < ENVELOPE_POINTS; ++i) {
        // Ticks never fall, so an envelope always moves forward in time.
        env.points[i].x = le16(points + 4 * i);
        if (i > 0) env.points[i].x = std::max(env.points[i].x, env.points[i - 1].x);
        env.points[i].y = std::min<uint16_t>(le16(points + 4 * i + 2), 64);
    }
}

// A point count, sustain and loop that the sequencer can follow safely. An
// envelope of fewer than `fewestPoints` points is switched off.
void settleEnvelope(XmEnvelope& env, int fewestPoints) {
    if (env.count < fewestPoints) env.type = 0;
    env.count = std::min<uint8_t>(env.count, ENVELOPE_POINTS);
    if (env.sustain >= env.count) env.type &= ~ENV_SUSTAIN;
    if (env.loopStart >= env.count || env.loopEnd >= env.count) env.type &= ~ENV_LOOP;
}

// Byte offsets inside the 208 bytes read from file offset 33.
constexpr int BODY_VOLUME_POINTS = 129 - 33;
constexpr int BODY_PANNING_POINTS = 177 - 33;
constexpr int BODY_COUNTS = 225 - 33;

void readInstrumentBody(const uint8_t* b, XmInstrument& in) {
    std::memcpy(in.keyMap, b, KEY_COUNT);
    readEnvelope(b + BODY_VOLUME_POINTS, in.volume);
    readEnvelope(b + BODY_PANNING_POINTS, in.panning);
    const uint8_t* c = b + BODY_COUNTS;
    in.volume.count = c[0];
    in.panning.count = c[1];
    in.volume.sustain = c[2];
    in.volume.loopStart = c[3];
    in.volume.loopEnd = c[4];
    in.panning.sustain = c[5];
    in.panning.loopStart = c[6];
    in.panning.loopEnd = c[7];
    in.volume.type = c[8];
    in.panning.type = c[9];
    in.vibratoType = c[10];
    in.vibratoSweep = c[11];
    in.vibratoDepth = c[12];
    in.vibratoRate = c[13];
    in.fadeOut = le16(c + 14);
}

// The header as stored, turned into counts of samples with a loop inside the
// sample. Lengths are checked below MAX_SAMPLE_LENGTH before this runs.
void normaliseSample(const uint8_t* h, XmSample& s) {
    s.length = le32(h + sampleField::LENGTH);
    s.loopStart = le32(h + sampleField::LOOP_START);
    s.loopLength = le32(h + sampleField::LOOP_LENGTH);
    s.volume = h[sampleField::VOLUME];
    s.fineTune = static_cast<int8_t>(h[sampleField::FINE_TUNE]);
    s.is16Bit = (h[sampleField::TYPE] >> sampleField::TYPE_16BIT_SHIFT) & 1;
    s.panning = h[sampleField::PANNING];
    s.relativeNote = static_cast<int8_t>(h[sampleField::RELATIVE_NOTE]);
    s.reserved = h[sampleField::RESERVED];
    if (s.is16Bit) {
        s.length >>= 1;
        s.loopStart >>= 1;
        s.loopLength >>= 1;
    }
    if (s.loopStart >= s.length) s.loopStart = s.length;
    if (uint64_t{s.loopStart} + s.loopLength > s.length) s.loopLength = s.length - s.loopStart;
    s.loopType = h[sampleField::TYPE] & sampleField::TYPE_LOOP_BITS;
    if (s.loopType == LOOP_NONE || s.loopLength == 0) {
        s.loopStart = 0;
        s.loopLength = s.length;
        s.loopType = LOOP_NONE;
    }
}

// Reads and converts the sample's data. The data area comes zero-filled, and
// only the bytes the file holds are read and converted: samples past the end
// of a cut file stay silent (0) at no cost.
void readSampleData(Reader& in, XmSample& s) {
    int16_t* d = s.data;
    if (s.reserved == PACKED_4BIT_MARK) {
        int8_t table[16];
        const uint32_t packed = (s.length + 1) / 2;
        // The packed bytes go to the last quarter of the data area (which has
        // room for length + the guard places) and are decoded from the front.
        uint8_t* area = reinterpret_cast<uint8_t*>(d);
        const uint32_t areaBytes = (s.length + GUARD_AFTER) * 2;
        const uint32_t srcStart = areaBytes - packed;
        uint8_t* src = area + srcStart;
        in.Bytes(table, 16);
        const uint32_t got = in.Available(src, packed);
        int8_t value = 0;
        for (uint32_t i = 0; i < got; ++i) {
            const uint8_t b = src[i];
            value = static_cast<int8_t>(value + table[b & 15]);
            d[2 * i] = static_cast<int16_t>(value * 256);
            value = static_cast<int8_t>(value + table[b >> 4]);
            d[2 * i + 1] = static_cast<int16_t>(value * 256);
        }
        // Packed bytes the decoding has not overwritten (a cut file's) are
        // cleared; so are the guard places (which also got an odd length's
        // extra value), as an unpacked sample has them.
        const uint32_t decoded = std::max(4 * got, srcStart);
        if (srcStart + got > decoded) std::memset(area + decoded, 0, srcStart + got - decoded);
        std::memset(d + s.length, 0, GUARD_AFTER * sizeof(int16_t));
    } else {
        uint32_t present;  // samples whose bytes are in the file
        if (s.is16Bit) {
            const uint32_t got = in.Available(d, s.length * 2);
            present = got / 2;
            if (got & 1) reinterpret_cast<uint8_t*>(d)[got - 1] = 0;  // half a sample
            for (uint32_t i = 0; i < present; ++i) {
                const uint8_t* p = reinterpret_cast<const uint8_t*>(d + i);
                d[i] = static_cast<int16_t>(le16(p));
            }
        } else {
            uint8_t* bytes = reinterpret_cast<uint8_t*>(d);
            present = in.Available(bytes, s.length);
            for (uint32_t i = present; i-- > 0;) {
                d[i] = static_cast<int16_t>(static_cast<int8_t>(bytes[i]) * 256);
            }
        }
        uint16_t sum = 0;
        for (uint32_t i = 0; i < present; ++i) {
            sum = static_cast<uint16_t>(sum + static_cast<uint16_t>(d[i]));
            d[i] = static_cast<int16_t>(sum);
        }
    }
    if (s.length == 0) return;
    const uint32_t loopEnd = s.loopStart + s.loopLength;
    if (s.loopType == LOOP_FORWARD) d[loopEnd] = d[s.loopStart];
    if (s.loopType == LOOP_PINGPONG) d[loopEnd] = d[loopEnd - 1];
    d[-1] = d[0];
}

// How much of an instrument the file holds.
enum class InstrumentRead {
    Whole,       // its headers, with its sample data or as much of it as the file has
    Cut,         // the file ends inside its instrument or sample headers
    Unplayable,  // headers this player cannot play (ctx.loadError says why)
};

// Skips `bytes` of data the player does not use; the part beyond the end of
// the file is counted as missing.
void skipData(Reader& in, uint64_t bytes) {
    const uint32_t left = in.Left();
    if (bytes <= left) {
        in.SeekTo(int64_t{in.Position()} + static_cast<int64_t>(bytes));
        return;
    }
    in.SeekTo(int64_t{in.Position()} + left);
    in.Needed(static_cast<uint32_t>(std::min<uint64_t>(bytes, UINT32_MAX)), left);
}

// The bytes a sample's data takes in the file, from its header as stored.
uint64_t storedDataBytes(const uint8_t* header) {
    const uint32_t stored = le32(header + sampleField::LENGTH);
    if (header[sampleField::RESERVED] != PACKED_4BIT_MARK) return stored;
    // 4-bit packed: its table and two samples a byte.
    const uint64_t samples =
        (header[sampleField::TYPE] >> sampleField::TYPE_16BIT_SHIFT) & 1 ? stored / 2 : stored;
    return 16 + (samples + 1) / 2;
}

// Reads instrument `index` (0-based) up to its sample data: the instrument
// header and the headers of the samples its key map can reach, for which it
// allocates the sample blocks. The headers of further samples are read only
// for the size of their data, which `skipBytes` gets. A file that ends inside
// the headers counts the bytes it lacks and leaves `inst` to be emptied by the
// caller.
InstrumentRead readInstrumentHeaders(Reader& in, Context& ctx, int index, uint64_t& skipBytes) {
    XmInstrument& inst = ctx.instruments[index];
    skipBytes = 0;
    const uint32_t start = in.Position();
    // An instrument without samples may be stored with a 29-byte header: the
    // last one of a file then ends before the 33 bytes read here.
    uint8_t head[INSTRUMENT_HEAD_BYTES];
    const uint32_t got = in.Some(head, sizeof head);
    if (got < MIN_INSTRUMENT_HEADER) {
        in.Needed(MIN_INSTRUMENT_HEADER, got);
        return InstrumentRead::Cut;
    }
    const uint32_t headerSize = le32(head + instrumentField::HEADER_SIZE);
    if (headerSize < MIN_INSTRUMENT_HEADER) {
        refuse(ctx,
               "the header of instrument %d says it is %u bytes long; the player needs at "
               "least %u (its size, name, type, sample count and sample header size)",
               index + 1, headerSize, MIN_INSTRUMENT_HEADER);
        return InstrumentRead::Unplayable;
    }
    const int count = head[instrumentField::SAMPLE_COUNT];
    const uint32_t sampleHeaderSize = le32(head + instrumentField::SAMPLE_HEADER_SIZE);
    if (count != 0) {
        if (got < sizeof head) {
            in.Needed(sizeof head, got);
            return InstrumentRead::Cut;
        }
        if (sampleHeaderSize > SAMPLE_HEADER_BYTES) {
            refuse(ctx,
                   "instrument %d says its sample headers are %u bytes each; the player "
                   "reads sample headers of at most %u bytes",
                   index + 1, sampleHeaderSize, SAMPLE_HEADER_BYTES);
            return InstrumentRead::Unplayable;
        }
        uint8_t body[INSTRUMENT_BODY_BYTES];
        if (!in.Bytes(body, sizeof body)) return InstrumentRead::Cut;
        readInstrumentBody(body, inst);
    }
    // The sample headers follow the instrument header (which may be shorter
    // or longer than what was read).
    const int64_t samplesStart = int64_t{start} + headerSize;
    if (!in.SeekTo(samplesStart)) {
        in.Needed(static_cast<uint32_t>(samplesStart - in.Position()), 0);
        return InstrumentRead::Cut;
    }
    inst.fadeOut = static_cast<uint16_t>(inst.fadeOut * 2);
    // The trackers keep a volume envelope of one point; the show's rules and
    // every panning envelope need two.
    settleEnvelope(inst.volume, ctx.rules.onePointEnvelopes ? 1 : 2);
    settleEnvelope(inst.panning, 2);

    for (int i = 0; i < count; ++i) {
        uint8_t header[SAMPLE_HEADER_BYTES] = {};  // a short header leaves the rest zero
        if (!in.Bytes(header, sampleHeaderSize)) return InstrumentRead::Cut;
        if (i >= MAX_SAMPLES_PER_INSTRUMENT) {
            // Beyond what the key map can reach: skipped, with its data.
            skipBytes += storedDataBytes(header);
            continue;
        }
        const uint32_t storedLength = le32(header + sampleField::LENGTH);
        const bool sixteenBit = (header[sampleField::TYPE] >> sampleField::TYPE_16BIT_SHIFT) & 1;
        const uint32_t length = sixteenBit ? storedLength / 2 : storedLength;
        if (length >= MAX_SAMPLE_LENGTH) {
            refuse(ctx,
                   "sample %d of instrument %d is %u samples long; the player plays samples "
                   "of fewer than %u",
                   i + 1, index + 1, length, MAX_SAMPLE_LENGTH);
            return InstrumentRead::Unplayable;
        }
        // Checked against the module's memory limit before anything is taken.
        auto* s = static_cast<XmSample*>(ctx.arena.Allocate(sizeof(XmSample)));
        if (!s) {
            refuseMemory(ctx);
            return InstrumentRead::Unplayable;
        }
        normaliseSample(header, *s);
        const size_t places = size_t{s->length} + GUARD_BEFORE + GUARD_AFTER;
        auto* data = static_cast<int16_t*>(ctx.arena.Allocate(places * sizeof(int16_t)));
        if (!data) {
            refuseMemory(ctx);
            return InstrumentRead::Unplayable;
        }
        s->data = data + GUARD_BEFORE;
        inst.samples[i] = s;
    }
    return InstrumentRead::Whole;
}

// Reads the data of the instrument's samples, then skips that of the samples
// it does not keep.
void readInstrumentData(Reader& in, XmInstrument& inst, uint64_t skipBytes) {
    for (XmSample* s : inst.samples) {
        if (s) readSampleData(in, *s);
    }
    if (skipBytes) skipData(in, skipBytes);
}

// A pattern slot of 64 empty rows, for a pattern the file does not hold.
bool emptyPattern(Context& ctx, XmPattern& pattern) {
    pattern.rows = MISSING_PATTERN_ROWS;
    pattern.packedSize = 0;
    const size_t cells = size_t{MISSING_PATTERN_ROWS} * ctx.song.channels;
    pattern.cells = static_cast<XmCell*>(ctx.arena.Allocate(cells * sizeof(XmCell)));
    return pattern.cells != nullptr;
}

// Reads the stored patterns and fills the slots past them. Each pattern's data
// starts where its header's stated length says. The last stored pattern may be
// cut short and keeps the cells its data holds; a file that ends earlier is
// refused. `oldLayout`: headers of 8 bytes whose row count is one byte.
bool readPatterns(Reader& in, Context& ctx, int storedCount, int highestUsed, bool oldLayout) {
    const int channels = ctx.song.channels;
    const uint32_t fieldBytes = oldLayout ? OLD_PATTERN_HEADER_BYTES : PATTERN_HEADER_BYTES;
    std::vector<uint8_t> packed;
    for (int p = 0; p < storedCount; ++p) {
        XmPattern& pattern = ctx.patterns[p];
        const uint32_t start = in.Position();
        uint8_t header[PATTERN_HEADER_BYTES];
        if (!in.Bytes(header, fieldBytes)) {
            return refuse(ctx, "the file ends inside the header of pattern %d of %d", p,
                          storedCount);
        }
        const uint32_t headerLength = le32(header);
        if (headerLength < fieldBytes) {
            return refuse(ctx,
                          "the header of pattern %d says it is %u bytes long; the player "
                          "needs at least %u (its length, packing type, row count and data "
                          "size)",
                          p, headerLength, fieldBytes);
        }
        if (!in.SeekTo(int64_t{start} + headerLength)) {
            return refuse(ctx,
                          "the header of pattern %d says it is %u bytes long, past the end of "
                          "the file",
                          p, headerLength);
        }
        pattern.rows = oldLayout ? header[5] + 1 : le16(header + 5);
        pattern.packedSize = oldLayout ? le16(header + 6) : le16(header + 7);
        if (pattern.packedSize == 0) continue;
        if (pattern.rows < 1 || pattern.rows > MAX_ROWS) {
            return refuse(ctx, "pattern %d has %d rows; the player plays patterns of 1 to %d rows",
                          p, pattern.rows, MAX_ROWS);
        }
        packed.resize(pattern.packedSize);
        const uint32_t got = in.Some(packed.data(), pattern.packedSize);
        if (!in.Needed(pattern.packedSize, got) && p + 1 < storedCount) {
            return refuse(ctx,
                          "the file ends inside the data of pattern %d, while %d more patterns "
                          "should follow",
                          p, storedCount - p - 1);
        }
        const size_t cells = size_t{pattern.rows} * channels;
        pattern.cells = static_cast<XmCell*>(ctx.arena.Allocate(cells * sizeof(XmCell)));
        if (!pattern.cells) return refuseMemory(ctx);
        // The trackers keep a number above the count: it names an empty instrument.
        const int highest = ctx.rules.emptyInstrumentNumbers ? 255 : ctx.song.instrumentCount;
        unpackCells(packed.data(), got, pattern.cells, cells, highest);
    }
    for (int p = highestUsed; p >= storedCount; --p) {
        if (!emptyPattern(ctx, ctx.patterns[p])) return refuseMemory(ctx);
    }
    return true;
}

// Today's layout: each instrument's data follows its headers. A file cut in a
// sample's data, before an instrument or inside its headers keeps the
// instruments it holds whole; the cut one and those after it stay empty.
// Their size is unknown.
bool readInstruments(Reader& in, Context& ctx) {
    for (int i = 0; i < ctx.song.instrumentCount; ++i) {
        if (in.Cut() || in.Left() == 0) {
            in.Needed(MIN_INSTRUMENT_HEADER, 0);
            in.LoseTrack();
            break;
        }
        uint64_t skipBytes = 0;
        const InstrumentRead read = readInstrumentHeaders(in, ctx, i, skipBytes);
        if (read == InstrumentRead::Unplayable) return false;
        if (read == InstrumentRead::Cut) {
            ctx.instruments[i] = XmInstrument{};
            in.LoseTrack();
            break;
        }
        readInstrumentData(in, ctx.instruments[i], skipBytes);
    }
    return true;
}

bool load(Context& ctx, Reader& in) {
    // A file cut inside its song header is not a module.
    uint8_t h[SONG_HEADER_BYTES];
    const uint32_t got = in.Some(h, sizeof h);
    if (!hasXmId(h, got)) {
        return refuse(ctx, "it is not an XM module: it does not begin with \"%s\"", XM_ID);
    }
    if (!in.Needed(sizeof h, got)) {
        return refuse(ctx, "the file ends inside the %u-byte song header (it has %u bytes)",
                      SONG_HEADER_BYTES, in.Size());
    }
    const uint32_t headerSize = le32(h + songField::HEADER_SIZE);
    if (!in.SeekTo(int64_t{songField::HEADER_SIZE} + headerSize)) {
        return refuse(ctx,
                      "the song header says it is %u bytes long, past the end of the file "
                      "(%u bytes)",
                      headerSize, in.Size());
    }
    buildTitle(h + songField::NAME, ctx.title);
    // MilkyTracker plays the arpeggio by tick mod 3: so are its modules heard.
    static constexpr char MILKY[] = "MilkyTracker";
    if (std::memcmp(h + songField::TRACKER, MILKY, sizeof MILKY - 1) == 0)
        ctx.rules.countdownArpeggio = false;

    SongState& song = ctx.song;
    const uint16_t version = le16(h + songField::VERSION);
    const bool oldLayout = version >= OLD_LAYOUT_FIRST && version <= OLD_LAYOUT_LAST;
    const int patternCount = le16(h + songField::PATTERNS);
    song.songLength = le16(h + songField::LENGTH);
    if (patternCount == 0) {
        return refuse(ctx,
                      "the song header says it stores no patterns; the player needs one "
                      "or more");
    }
    if (song.songLength < 1 || song.songLength > 256) {
        return refuse(ctx,
                      "the song header says the song is %d orders long; the player plays songs "
                      "of 1 to 256 orders",
                      song.songLength);
    }
    std::memcpy(song.orders, h + songField::ORDERS, sizeof song.orders);
    const int highest = *std::max_element(song.orders, song.orders + song.songLength);
    song.patternSlots = std::max(patternCount, highest + 1);
    // The counts are 16-bit; the show's rules read their low bytes.
    const bool wide = ctx.rules.wideCounts;
    song.channels = wide ? le16(h + songField::CHANNELS) : h[songField::CHANNELS];
    if (song.channels < 1 || song.channels > MAX_CHANNELS) {
        return refuse(ctx,
                      "the song header says the module has %d channels; the player plays 1 to "
                      "%d",
                      song.channels, MAX_CHANNELS);
    }
    song.restart = le16(h + songField::RESTART);
    song.instrumentCount = wide ? le16(h + songField::INSTRUMENTS) : h[songField::INSTRUMENTS];
    if (wide && song.instrumentCount > MAX_INSTRUMENTS) {
        return refuse(ctx,
                      "the song header says the module has %d instruments; the player plays at "
                      "most %d",
                      song.instrumentCount, MAX_INSTRUMENTS);
    }
    song.flags = le16(h + songField::FLAGS);
    song.defaultTempo = le16(h + songField::TEMPO);
    song.defaultBpm = le16(h + songField::BPM);

    const size_t c = song.channels;
    ctx.voices = static_cast<XmVoice*>(ctx.arena.Allocate(2 * c * sizeof(XmVoice)));
    ctx.channels = static_cast<XmChannel*>(ctx.arena.Allocate(c * sizeof(XmChannel)));
    ctx.patterns =
        static_cast<XmPattern*>(ctx.arena.Allocate(song.patternSlots * sizeof(XmPattern)));
    ctx.instruments = static_cast<XmInstrument*>(
        ctx.arena.Allocate(std::max(song.instrumentCount, 1) * sizeof(XmInstrument)));
    if (!ctx.voices || !ctx.channels || !ctx.patterns || !ctx.instruments) return refuseMemory(ctx);
    for (size_t k = 0; k < c; ++k) ctx.channels[k].voice = &ctx.voices[2 * k];

    song.samplesPerTick = song.defaultBpm ? 120000 / song.defaultBpm : 120000;
    song.globalVolume = 64;
    song.speed = song.defaultTempo;

    if (oldLayout) {
        // The instruments and their sample headers come first; the patterns
        // cannot be had from a file that ends among them.
        std::vector<uint64_t> skipBytes(song.instrumentCount);
        for (int i = 0; i < song.instrumentCount; ++i) {
            const InstrumentRead read = readInstrumentHeaders(in, ctx, i, skipBytes[i]);
            if (read == InstrumentRead::Unplayable) return false;
            if (read == InstrumentRead::Cut) {
                return refuse(ctx,
                              "the file ends inside the headers of instrument %d of %d, before "
                              "the patterns",
                              i + 1, song.instrumentCount);
            }
        }
        if (!readPatterns(in, ctx, patternCount, highest, true)) return false;
        for (int i = 0; i < song.instrumentCount; ++i)
            readInstrumentData(in, ctx.instruments[i], skipBytes[i]);
    } else {
        if (!readPatterns(in, ctx, patternCount, highest, false)) return false;
        if (!readInstruments(in, ctx)) return false;
    }

    song.framesLeft = 0;
    song.tick = 0;
    song.extraTicks = 0;
    ctx.nextJump = NextJump{0, 0}.Pack();
    ctx.missingBytes = in.Missing();
    ctx.missingExact = in.Exact();
    return true;
}

}  // namespace

bool loadModule(Context& ctx, ModuleSource& source, Profile profile) {
    unloadModule(ctx);
    ctx.profile = profile;
    ctx.rules = rulesOf(profile);
    ctx.loadError.clear();
    if (!source.Open()) return refuse(ctx, "the module's bytes cannot be read");
    ctx.arena.SetLimit(moduleMemoryLimit(source.Size()));
    Reader in(source);
    const bool ok = load(ctx, in);
    source.Close();
    if (!ok) {
        const std::string why = std::move(ctx.loadError);
        unloadModule(ctx);
        ctx.loadError = why;
        return false;
    }
    ctx.loaded = true;
    return true;
}

}  // namespace xm
