// Loader: pattern slots, cell filtering, title, sample normalisation and
// decoding with guard values, instrument fields, and the failure list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

#include "tests/xmplayer/Fixture.h"

namespace {

using xm::Context;

// Pattern slots come from the order list rather than from the stored count: an order entry above
// the stored patterns creates slots up to it, and every slot without stored data becomes a 64-row
// pattern of empty cells for the song's channel count.
TEST(Loader, MissingPatternSlotsBecomeEmpty64RowPatterns) {
    xmw::Module m = fx::song(2, 8);
    m.patterns.resize(5);
    for (auto& p : m.patterns) p.rows = 8;
    // Entry 10 lies above the five stored patterns 0 to 4, so slots 5 to 10 exist only because of
    // the order list.
    m.order = {0, 10, 3};
    xm::OfflinePlayer p;
    ASSERT_TRUE(fx::load(p, m));
    const Context& c = p.State();
    // 11 is the largest order entry, 10, plus one; the five stored patterns alone would give 5.
    EXPECT_EQ(c.song.patternSlots, 11);
    EXPECT_EQ(c.song.songLength, 3);
    EXPECT_EQ(c.song.channels, 2);
    for (int s = 5; s <= 10; ++s) {
        EXPECT_EQ(c.patterns[s].rows, 64) << s;
        ASSERT_NE(c.patterns[s].cells, nullptr) << s;
        // With 64 rows of 2 channels the cells run from 0 to 127, so reading index 64 * 2 - 1
        // shows that the allocation covers the whole empty pattern.
        EXPECT_EQ(c.patterns[s].cells[64 * 2 - 1].note, 0);
    }
    // A stored pattern keeps its own row count even though no order entry names it.
    EXPECT_EQ(c.patterns[4].rows, 8);
}

// The song state starts from the header. Worked number: at 150 BPM a tick is 800 output frames,
// which matches 48,000 × 5 / (2 × 150). The low flag bit follows the header's linear-frequency
// choice, here off. Playback begins at order 0, row 0, and channel 0 is bound to voice 0.
TEST(Loader, HeaderFieldsAndInitialSongState) {
    xmw::Module m = fx::song();
    m.speed = 5;
    m.bpm = 150;
    m.restart = 0;
    m.linearFrequencies = false;
    xm::OfflinePlayer p;
    ASSERT_TRUE(fx::load(p, m));
    const Context& c = p.State();
    EXPECT_EQ(c.song.speed, 5);
    EXPECT_EQ(c.song.samplesPerTick, 800);
    EXPECT_EQ(c.song.globalVolume, 64);
    EXPECT_EQ(c.song.flags & 1, 0);
    EXPECT_EQ(c.song.instrumentCount, 1);
    EXPECT_EQ(xm::NextJump::Unpack(c.nextJump.load()).order, 0);
    EXPECT_EQ(xm::NextJump::Unpack(c.nextJump.load()).row, 0);
    EXPECT_EQ(c.channels[0].voice, &c.voices[0]);
}

// The 20 name bytes start at offset 17 of the song header. 0x01 and 0x80 are dropped and 0x7F is
// kept. The zero bytes that fill the rest of the array end the title.
TEST(Loader, TitleKeepsOnlyPrintableBytes) {
    std::vector<uint8_t> b = xmw::writeXm(fx::song());
    const uint8_t name[20] = {0x01, 'H', 'e', 'l', 'l', 'o', 0x80, 'W', 'o', 'r', 'l', 'd', 0x7F};
    std::memcpy(&b[17], name, 20);
    xm::OfflinePlayer p;
    ASSERT_TRUE(fx::load(p, b));
    EXPECT_STREQ(p.State().title, "HelloWorld\x7F");
}

// With one instrument, numbers 2 and 200 both exceed the count and become 0, meaning no
// instrument. The note in the same cell is kept.
TEST(Loader, InstrumentNumbersAboveTheCountReadAsNone) {
    xmw::Module m = fx::song(1, 4);
    fx::cell(m, 0) = {49, 1, 0, 0, 0};
    fx::cell(m, 1) = {49, 2, 0, 0, 0};
    fx::cell(m, 2) = {49, 200, 0, 0, 0};
    xm::OfflinePlayer p;
    ASSERT_TRUE(fx::load(p, m));
    const xm::XmCell* cells = p.State().patterns[0].cells;
    EXPECT_EQ(cells[0].instrument, 1);
    EXPECT_EQ(cells[1].instrument, 0);
    EXPECT_EQ(cells[2].instrument, 0);
    EXPECT_EQ(cells[2].note, 49);
}

// Removing all packed bytes and storing 0 as the data size leaves a pattern that has a row count
// but no cell array.
TEST(Loader, PatternWithoutDataKeepsRowsAndHasNoCells) {
    std::vector<uint8_t> b = xmw::writeXm(fx::song(1, 16));
    const size_t at = fx::firstPattern(b);
    // The pattern header is 9 bytes: the row count sits at +5 and the little-endian packed size at
    // +7, so the packed data starts at at + 9.
    const size_t packed = b[at + 7] | b[at + 8] << 8;
    b.erase(b.begin() + at + 9, b.begin() + at + 9 + packed);
    fx::put16(b, at + 7, 0);
    fx::put16(b, at + 5, 300);  // rows are not checked without data
    xm::OfflinePlayer p;
    ASSERT_TRUE(fx::load(p, b));
    EXPECT_EQ(p.State().patterns[0].rows, 300);
    EXPECT_EQ(p.State().patterns[0].cells, nullptr);
}

// The cell {49, 1, 0x40, 0x0C, 0x20} has every field set, so each of the 4 rows takes 5 packed
// bytes, 20 in all. Cutting the data to 7 bytes leaves one whole cell and two fields of the next.
TEST(Loader, CellsBeyondThePackedDataStayEmpty) {
    xmw::Module m = fx::song(1, 4);
    for (int r = 0; r < 4; ++r) fx::cell(m, r) = {49, 1, 0x40, 0x0C, 0x20};
    std::vector<uint8_t> b = xmw::writeXm(m);
    const size_t at = fx::firstPattern(b);
    // Keep the first cell and a half (5 + 2 bytes) of the packed data.
    b.erase(b.begin() + at + 9 + 7, b.begin() + at + 9 + 20);
    // The header's data size is set to match the 7 bytes kept, so the shortened pattern is still
    // consistent with the bytes that follow it.
    fx::put16(b, at + 7, 7);
    xm::OfflinePlayer p;
    ASSERT_TRUE(fx::load(p, b));
    const xm::XmCell* c = p.State().patterns[0].cells;
    EXPECT_EQ(c[0].effect, 0x0C);
    EXPECT_EQ(c[1].note, 49);
    EXPECT_EQ(c[1].instrument, 1);
    EXPECT_EQ(c[1].volume, 0);  // cut off
    EXPECT_EQ(c[2].note, 0);
    EXPECT_EQ(c[3].note, 0);
}

// Sample header fields as stored -> as normalised.
struct NormaliseCase {
    // Names the parameterised instance in the test output.
    const char* name;
    // The stored length, loop start and loop length, all in bytes, as they are written at header
    // offsets 0, 4 and 8.
    uint32_t length, loopStart, loopLength;
    // The type byte at header offset 14: the loop kind in the low bits, and 0x10 for 16-bit data,
    // as in the 0x11 case, where the byte counts are halved.
    uint8_t type;
    // The expected values after normalisation, counted in samples.
    uint32_t wantLength, wantStart, wantLoopLength;
    uint8_t wantLoopType;
};

class SampleNormalisation : public ::testing::TestWithParam<NormaliseCase> {};

// The sample is written as 40 bytes of 8-bit data, and then only its header fields are rewritten,
// so each case tests how the loader normalises them and not how the writer lays them out.
TEST_P(SampleNormalisation, GivesALoopInsideTheSample) {
    const NormaliseCase& t = GetParam();
    xmw::Module m = fx::song();
    m.instruments[0].samples[0] = fx::dcSample(40);
    m.instruments[0].samples[0].is16Bit = false;
    m.instruments[0].samples[0].data.assign(40, 10);
    std::vector<uint8_t> b = xmw::writeXm(m);
    const size_t h = fx::sampleHeader(b);
    fx::put32(b, h, t.length);
    fx::put32(b, h + 4, t.loopStart);
    fx::put32(b, h + 8, t.loopLength);
    b[h + 14] = t.type;
    b.resize(b.size() + 64);  // the data may grow
    xm::OfflinePlayer p;
    ASSERT_TRUE(fx::load(p, b));
    const xm::XmSample& s = *p.State().instruments[0].samples[0];
    EXPECT_EQ(s.length, t.wantLength);
    EXPECT_EQ(s.loopStart, t.wantStart);
    EXPECT_EQ(s.loopLength, t.wantLoopLength);
    EXPECT_EQ(s.loopType, t.wantLoopType);
}

// Worked traces. 16-bit: 41, 11 and 21 bytes halve to 20, 5 and 10 samples. loopPastEndCut: 30 +
// 25 = 55 > 40, so the loop length is cut to 40 − 30 = 10. A start at or past the end, a zero loop
// length, type 0, or 0xFFFFFFF0 in both fields all give an unlooped sample with start 0 and loop
// length 40, the whole sample. Type 3 keeps its loop as stored.
INSTANTIATE_TEST_SUITE_P(
    Loader, SampleNormalisation,
    ::testing::Values(NormaliseCase{"forward", 40, 10, 20, 1, 40, 10, 20, 1},
                      NormaliseCase{"sixteenBitOddBytesHalved", 41, 11, 21, 0x11, 20, 5, 10, 1},
                      NormaliseCase{"startBeyondEndUnlooped", 40, 50, 5, 1, 40, 0, 40, 0},
                      NormaliseCase{"loopPastEndCut", 40, 30, 25, 2, 40, 30, 10, 2},
                      NormaliseCase{"zeroLoopLengthUnlooped", 40, 10, 0, 1, 40, 0, 40, 0},
                      NormaliseCase{"typeNoneResetsLoop", 40, 10, 10, 0, 40, 0, 40, 0},
                      NormaliseCase{"type3KeepsLoop", 40, 10, 10, 3, 40, 10, 10, 3},
                      NormaliseCase{"hugeLoopFieldsStayInside", 40, 0xFFFFFFF0u, 0xFFFFFFF0u, 1, 40,
                                    0, 40, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// 8-bit values come out scaled by 256: 100 → 25,600 and −128 → −32,768. The loop is 1..4 (start 1,
// length 3), so the guard at index 4 replaces the decoded 5 with the value at the loop start.
TEST(Loader, EightAndSixteenBitDeltasWrapAndGetGuards) {
    xmw::Module m = fx::song();
    xmw::Sample s8;
    s8.data = {100, -100, 127, -128, 5};  // deltas wrap in 8 bits
    s8.loop = xmw::LOOP_FORWARD;
    s8.loopStart = 1;
    s8.loopLength = 3;
    // dcSample sets the 16-bit flag; its data is then replaced by four chosen values.
    xmw::Sample s16 = fx::dcSample(4);
    s16.data = {30000, -30000, 1234, -1};
    s16.loop = xmw::LOOP_PINGPONG;
    s16.loopStart = 0;
    s16.loopLength = 4;
    // A default sample with no loop set, used here as the unlooped case.
    xmw::Sample plain;
    plain.data = {1, 2, 3};
    m.instruments[0].samples = {s8, s16, plain};
    xm::OfflinePlayer p;
    ASSERT_TRUE(fx::load(p, m));
    const xm::XmInstrument& in = p.State().instruments[0];
    const int16_t* d8 = in.samples[0]->data;
    EXPECT_EQ(std::vector<int16_t>(d8, d8 + 4),
              (std::vector<int16_t>{25600, -25600, 32512, -32768}));
    EXPECT_EQ(d8[4], -25600);  // the guard after the loop end repeats the loop start
    const int16_t* d16 = in.samples[1]->data;
    // 16-bit values come out unscaled.
    EXPECT_EQ(std::vector<int16_t>(d16, d16 + 4), (std::vector<int16_t>{30000, -30000, 1234, -1}));
    EXPECT_EQ(d16[4], -1);  // ping-pong: the last sample of the loop again
    const int16_t* dp = in.samples[2]->data;
    EXPECT_EQ(dp[3], 0);  // no loop: the guard stays 0
    EXPECT_EQ(dp[4], 0);
}

// The guard goes at loopStart + loopLength even when real sample data sits there. With a loop of
// 2..4 only index 4 changes: it takes d[2] = 3, while index 5 keeps its 6.
TEST(Loader, ForwardGuardRepeatsTheLoopStart) {
    xmw::Module m = fx::song();
    xmw::Sample s = fx::dcSample(6);
    s.data = {1, 2, 3, 4, 5, 6};
    s.loopStart = 2;
    s.loopLength = 2;
    m.instruments[0].samples[0] = s;
    xm::OfflinePlayer p;
    ASSERT_TRUE(fx::load(p, m));
    const int16_t* d = p.State().instruments[0].samples[0]->data;
    EXPECT_EQ(d[4], 3);  // the place after the loop end holds the loop start's value
    EXPECT_EQ(d[5], 6);
}

// The packed data is 16 table bytes followed by one nibble per value, low nibble first, and each
// nibble picks a table delta for a running sum. Trace: 0x21 → +1, +2 gives 1, 3; 0x83 → +4, −1
// gives 7, 6; 0x0F → −128 gives −122. Scaled by 256 these are 256, 768, 1792, 1536 and −31,232.
TEST(Loader, FourBitPackedSamplesDecodeThroughTheirTable) {
    xmw::Module m = fx::song();
    xmw::Sample s;
    s.data.assign(9, 0);  // replaced below by a packed sample
    m.instruments[0].samples[0] = s;
    std::vector<uint8_t> b = xmw::writeXm(m);
    const size_t h = fx::sampleHeader(b);
    const size_t data = h + 40;
    // Drops the 9 written sample bytes so that the packed table and nibbles follow the header
    // directly.
    b.resize(data);
    fx::put32(b, h, 5);  // five samples: 16 table bytes and 3 packed bytes
    b[h + 17] = 0xAD;
    const int8_t table[16] = {0, 1, 2, 4, 8, 16, 32, 64, -1, -2, -4, -8, -16, -32, -64, -128};
    for (int8_t t : table) b.push_back(static_cast<uint8_t>(t));
    b.push_back(0x21);  // +1, +2
    b.push_back(0x83);  // +4, -1
    b.push_back(0x0F);  // -128, +0 (a sixth value the sample does not have)
    xm::OfflinePlayer p;
    ASSERT_TRUE(fx::load(p, b));
    const int16_t* d = p.State().instruments[0].samples[0]->data;
    // Unlooped: the three guard places after the end are 0, like those of
    // an unpacked sample, so the sound fades to 0 instead of ending on the
    // packed bytes that were decoded in place.
    EXPECT_EQ(std::vector<int16_t>(d, d + 8),
              (std::vector<int16_t>{256, 768, 1792, 1536, -31232, 0, 0, 0}));
}

// The fade-out is stored doubled: 0x0300 becomes 0x0600. A volume envelope that is enabled but has
// a single point loads as off (type 0), while the two-point panning envelope is on and keeps its
// points.
TEST(Loader, InstrumentFieldsEnvelopesAndFadeOut) {
    xmw::Module m = fx::song();
    xmw::Instrument& in = m.instruments[0];
    in.fadeout = 0x0300;
    in.volume.enabled = true;
    in.volume.points = {{0, 64}};  // one point: switched off
    in.panning.enabled = true;
    in.panning.points = {{0, 32}, {10, 64}};
    in.vibratoType = 2;
    in.vibratoDepth = 9;
    // The key map names sample 3 although the instrument has one sample; the loaded map keeps the
    // stored value.
    in.sampleMap[50] = 3;
    xmw::Module wrap = m;
    wrap.instruments[0].fadeout = 0x8000;
    xm::OfflinePlayer p, q;
    ASSERT_TRUE(fx::load(p, m));
    ASSERT_TRUE(fx::load(q, wrap));
    const xm::XmInstrument& a = p.State().instruments[0];
    EXPECT_EQ(a.fadeOut, 0x0600);
    EXPECT_EQ(a.volume.type, 0);
    EXPECT_EQ(a.panning.type, xm::ENV_ON);
    EXPECT_EQ(a.panning.points[1].y, 64);
    EXPECT_EQ(a.vibratoType, 2);
    EXPECT_EQ(a.vibratoDepth, 9);
    EXPECT_EQ(a.keyMap[50], 3);
    EXPECT_EQ(q.State().instruments[0].fadeOut, 0);  // 0x8000 doubled wraps: no fade
}

// Header fields past the declared sample header size are never read, so volume, panning and the
// type byte load as 0, even though the module set them.
TEST(Loader, ShortSampleHeaderLeavesTheRestZero) {
    xmw::Module m = fx::song();
    m.instruments[0].samples[0].volume = 50;
    m.instruments[0].samples[0].panning = 200;
    std::vector<uint8_t> b = xmw::writeXm(m);
    const size_t in = fx::instrumentOffset(b);
    // Offset 29 of the instrument header holds the size of each sample header, the field the
    // sampleHeader41 failure case also changes.
    fx::put32(b, in + 29, 12);  // sample header size 12: length and loop only
    const size_t h = fx::sampleHeader(b);
    // Removes the 28 bytes beyond the declared 12, so the sample data directly follows the
    // shortened header.
    b.erase(b.begin() + h + 12, b.begin() + h + 40);
    xm::OfflinePlayer p;
    ASSERT_TRUE(fx::load(p, b));
    const xm::XmSample& s = *p.State().instruments[0].samples[0];
    EXPECT_EQ(s.length, 2000u);  // the 16-bit flag is gone too: bytes count as samples
    EXPECT_EQ(s.volume, 0);
    EXPECT_EQ(s.panning, 0);
    EXPECT_EQ(s.loopType, 0);
}

// The second instrument has no samples, so a 29-byte header with nothing after it is a complete
// instrument. It is still counted, and it has no samples.
TEST(Loader, ShortInstrumentHeaderWithoutSamplesAtTheEnd) {
    xmw::Module m = fx::song();
    m.instruments.push_back(xmw::Instrument{});  // no samples
    std::vector<uint8_t> b = xmw::writeXm(m);
    const size_t at = fx::instrumentOffset(b, 1);
    b.resize(at + 29);  // stored with a 29-byte header, the last bytes of the file
    fx::put32(b, at, 29);
    xm::OfflinePlayer p;
    ASSERT_TRUE(fx::load(p, b));
    EXPECT_EQ(p.State().song.instrumentCount, 2);
    EXPECT_EQ(p.State().instruments[1].samples[0], nullptr);
}

// Each case patches a valid module into one the loader must refuse, and says
// the reason the loader must give ("{size}" stands for the file's size).
struct FailureCase {
    const char* name;
    // Turns a valid module into one that must be refused; it may also replace the bytes entirely.
    void (*patch)(std::vector<uint8_t>&);
    // The exact LoadError text expected.
    std::string says;
};

class LoadFailure : public ::testing::TestWithParam<FailureCase> {};

// A refusal must leave no trace: Loaded() is false, the title is empty, Render produces 0 frames,
// and LoadError gives the reason.
TEST_P(LoadFailure, IsRefusedWithItsReasonAndLeavesNothingLoaded) {
    xmw::Module m = fx::song(2, 4);
    fx::cell(m, 0) = {49, 1, 0, 0, 0};
    std::vector<uint8_t> b = xmw::writeXm(m);
    GetParam().patch(b);
    xm::OfflinePlayer p;
    EXPECT_FALSE(fx::load(p, b));
    EXPECT_FALSE(p.Loaded());
    EXPECT_EQ(p.State().title[0], 0);
    int16_t out[64];
    EXPECT_EQ(p.Render(out, 32), 0u);
    std::string says = GetParam().says;
    // "{size}" is 6 characters, which is why it is replaced with the patched file's own length,
    // the value the loader reports.
    if (const size_t at = says.find("{size}"); at != std::string::npos)
        says.replace(at, 6, std::to_string(b.size()));
    EXPECT_EQ(p.LoadError(), says);
}

// A module of the older layout (version 1.02) with two patterns.
std::vector<uint8_t> oldLayoutModule() {
    // Two patterns, so a pattern follows pattern 0 in the cases below.
    xmw::Module m = fx::song(2, 4);
    m.patterns.resize(2, m.patterns[0]);
    m.version = 0x0102;
    return xmw::writeXm(m);
}

// Worked cases. channels0 stores 0x100, whose low byte is 0, and the reason names 0 channels.
// sampleOf4194304 stores 8,388,608 bytes of 16-bit data, exactly 4,194,304 samples, one above the
// allowed maximum. sampleLengthWraps halves 0xFFFFFFFF to 2,147,483,647. The minimum pattern
// header is 9 bytes in the current layout and 8 in the older one.
INSTANTIATE_TEST_SUITE_P(
    Loader, LoadFailure,
    ::testing::Values(
        FailureCase{"noPatterns", [](auto& b) { fx::put16(b, 70, 0); },
                    "the song header says it stores no patterns; the player needs one or more"},
        FailureCase{"songLength0", [](auto& b) { fx::put16(b, 64, 0); },
                    "the song header says the song is 0 orders long; the player plays songs of 1 "
                    "to 256 orders"},
        FailureCase{"songLength257", [](auto& b) { fx::put16(b, 64, 257); },
                    "the song header says the song is 257 orders long; the player plays songs of "
                    "1 to 256 orders"},
        FailureCase{"channels0", [](auto& b) { fx::put16(b, 68, 0x100); },
                    "the song header says the module has 0 channels; the player plays 1 to 64"},
        FailureCase{"channels65", [](auto& b) { fx::put16(b, 68, 65); },
                    "the song header says the module has 65 channels; the player plays 1 to 64"},
        FailureCase{"headerSizeBeyondFile", [](auto& b) { fx::put32(b, 60, 0x7FFFFFFF); },
                    "the song header says it is 2147483647 bytes long, past the end of the file "
                    "({size} bytes)"},
        FailureCase{"rows0WithData", [](auto& b) { fx::put16(b, fx::firstPattern(b) + 5, 0); },
                    "pattern 0 has 0 rows; the player plays patterns of 1 to 256 rows"},
        FailureCase{"rows257WithData", [](auto& b) { fx::put16(b, fx::firstPattern(b) + 5, 257); },
                    "pattern 0 has 257 rows; the player plays patterns of 1 to 256 rows"},
        FailureCase{"patternHeader5", [](auto& b) { fx::put32(b, fx::firstPattern(b), 5); },
                    "the header of pattern 0 says it is 5 bytes long; the player needs at least 9 "
                    "(its length, packing type, row count and data size)"},
        FailureCase{"patternHeader8", [](auto& b) { fx::put32(b, fx::firstPattern(b), 8); },
                    "the header of pattern 0 says it is 8 bytes long; the player needs at least 9 "
                    "(its length, packing type, row count and data size)"},
        FailureCase{"patternHeaderBeyondFile",
                    [](auto& b) { fx::put32(b, fx::firstPattern(b), 0x7FFFFFFF); },
                    "the header of pattern 0 says it is 2147483647 bytes long, past the end of "
                    "the file"},
        FailureCase{"oldLayoutPatternHeader7",
                    [](auto& b) {
                        // The patch discards the given bytes and uses the older layout instead.
                        b = oldLayoutModule();
                        fx::put32(b, 336 + 243 + 40, 7);  // after the instrument's headers
                    },
                    "the header of pattern 0 says it is 7 bytes long; the player needs at least 8 "
                    "(its length, packing type, row count and data size)"},
        FailureCase{"sampleHeader41",
                    [](auto& b) { fx::put32(b, fx::instrumentOffset(b) + 29, 41); },
                    "instrument 1 says its sample headers are 41 bytes each; the player reads "
                    "sample headers of at most 40 bytes"},
        FailureCase{"instrumentHeader28",
                    [](auto& b) { fx::put32(b, fx::instrumentOffset(b), 28); },
                    "the header of instrument 1 says it is 28 bytes long; the player needs at "
                    "least 29 (its size, name, type, sample count and sample header size)"},
        FailureCase{"sampleOf4194304",
                    [](auto& b) { fx::put32(b, fx::sampleHeader(b), 2 * 4194304); },
                    "sample 1 of instrument 1 is 4194304 samples long; the player plays samples "
                    "of fewer than 4194304"},
        FailureCase{"sampleLengthWraps",
                    [](auto& b) { fx::put32(b, fx::sampleHeader(b), 0xFFFFFFFF); },
                    "sample 1 of instrument 1 is 2147483647 samples long; the player plays "
                    "samples of fewer than 4194304"},
        FailureCase{"endsInPatternHeader", [](auto& b) { b.resize(fx::firstPattern(b) + 5); },
                    "the file ends inside the header of pattern 0 of 1"},
        FailureCase{"endsInAPatternOthersFollow",
                    [](auto& b) {
                        // Three patterns, so a cut inside pattern 0 leaves two more expected after
                        // it.
                        xmw::Module m = fx::song(2, 4);
                        m.patterns.resize(3, m.patterns[0]);
                        b = xmw::writeXm(m);
                        // Keeps the 9-byte header and 3 bytes of pattern 0's data.
                        b.resize(fx::firstPattern(b) + 12);
                    },
                    "the file ends inside the data of pattern 0, while 2 more patterns should "
                    "follow"},
        FailureCase{"oldLayoutEndsBeforeThePatterns",
                    [](auto& b) {
                        b = oldLayoutModule();
                        // In the older layout the instrument headers come before the patterns, so
                        // a file 436 bytes long ends inside them.
                        b.resize(336 + 100);
                    },
                    "the file ends inside the headers of instrument 1 of 1, before the patterns"},
        FailureCase{"endsInSongHeader", [](auto& b) { b.resize(300); },
                    "the file ends inside the 336-byte song header (it has 300 bytes)"},
        FailureCase{"empty", [](auto& b) { b.clear(); },
                    "the file ends inside the 336-byte song header (it has 0 bytes)"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Layouts ---------------------------------------------------------------

// Each case writes the music of fx::layoutSong() in another layout that
// players accept: it must play sample for sample as in today's layout.
struct LayoutCase {
    // Names the instance in the test output.
    const char* name;
    // Rewrites the module so that the writer emits another layout of the same music.
    void (*change)(xmw::Module&);
};

// Samples past the 16 an instrument's key map can reach: mostly empty, as
// other trackers leave them, with data of both widths among them.
void addUnreachableSamples(xmw::Module& m, int count) {
    for (int k = 0; k < count; ++k) {
        xmw::Sample s;
        if (k % 3 == 0) s = fx::dcSample(50 + k, 20000);
        if (k % 3 == 1) s.data.assign(33 + k, 99);  // 8-bit, odd length
        m.instruments[0].samples.push_back(s);
    }
}

class Layout : public ::testing::TestWithParam<LayoutCase> {};

// Renders at most 200,000 stereo frames, stopping at the song's end, and shrinks the buffer to 2
// values per frame actually rendered, so lengths can be compared.
std::vector<int16_t> renderWhole(const std::vector<uint8_t>& bytes) {
    xm::OfflinePlayer p;
    EXPECT_TRUE(fx::load(p, bytes, XM_STOP_AT_END)) << p.LoadError();
    // Every layout must load complete; missing bytes would mean the layout was misread.
    EXPECT_EQ(p.State().missingBytes, 0u);
    std::vector<int16_t> out(2 * 200000);
    out.resize(2 * size_t{p.Render(out.data(), 200000)});
    return out;
}

// The bytes must differ, so that the case changes the layout at all. The reference must be longer
// than 48,000 stereo frames and not silent, so the comparison is meaningful. The mismatch index is
// halved to report a frame number.
TEST_P(Layout, PlaysAsTodaysLayoutSampleForSample) {
    const std::vector<uint8_t> today = xmw::writeXm(fx::layoutSong());
    xmw::Module m = fx::layoutSong();
    GetParam().change(m);
    const std::vector<uint8_t> other = xmw::writeXm(m);
    ASSERT_NE(other, today);
    const std::vector<int16_t> want = renderWhole(today);
    ASSERT_GT(want.size(), 2u * 48000);
    ASSERT_TRUE(std::any_of(want.begin(), want.end(), [](int16_t v) { return v != 0; }));
    const std::vector<int16_t> got = renderWhole(other);
    ASSERT_EQ(got.size(), want.size());
    const auto diff = std::mismatch(got.begin(), got.end(), want.begin());
    EXPECT_TRUE(diff.first == got.end())
        << "first differing frame: " << (diff.first - got.begin()) / 2;
}

INSTANTIATE_TEST_SUITE_P(
    Loader, Layout,
    ::testing::Values(
        LayoutCase{"seventeenSamples", [](xmw::Module& m) { addUnreachableSamples(m, 1); }},
        LayoutCase{"twentyThreeSamples", [](xmw::Module& m) { addUnreachableSamples(m, 7); }},
        LayoutCase{"patternHeaderOf272Bytes", [](xmw::Module& m) { m.patternHeaderBytes = 272; }},
        LayoutCase{"version102", [](xmw::Module& m) { m.version = 0x0102; }},
        LayoutCase{"version103", [](xmw::Module& m) { m.version = 0x0103; }},
        LayoutCase{"version102WithTwentyThreeSamples",
                   [](xmw::Module& m) {
                       // The older layout and extra samples together.
                       m.version = 0x0102;
                       addUnreachableSamples(m, 7);
                   }},
        LayoutCase{"version102PatternHeaderOf20Bytes",
                   [](xmw::Module& m) {
                       // The older layout with a pattern header 20 bytes long.
                       m.version = 0x0102;
                       m.patternHeaderBytes = 20;
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// The older layout keeps its sample data at the end: a file cut there plays
// the patterns and what sample data it holds, and says how much is missing.
TEST(Loader, OldLayoutCutInItsSampleDataPlays) {
    // In this layout the sample data comes last, so dropping 100 bytes cuts only sample data.
    xmw::Module m = fx::layoutSong();
    m.version = 0x0102;
    std::vector<uint8_t> b = xmw::writeXm(m);
    b.resize(b.size() - 100);
    xm::OfflinePlayer p;
    ASSERT_TRUE(fx::load(p, b)) << p.LoadError();
    // The headers give the size of the sample data, so the shortfall is known exactly.
    EXPECT_EQ(p.State().missingBytes, 100u);
    EXPECT_TRUE(p.State().missingExact);
    // Index 2 * 15 is row 15, channel 0 of pattern 1, whose note the fixture sets to 37 + 15 + 16
    // = 68; the last pattern is therefore intact.
    EXPECT_EQ(p.State().patterns[1].cells[2 * 15].note, 37 + 15 + 16);
    int16_t out[2 * 512];
    EXPECT_EQ(p.Render(out, 512), 512u);
}

// ---- Files cut short -------------------------------------------------------

// Two patterns (the second with a note on each row) and an unlooped 8-bit
// sample of 100 distinct values, the last part of the file.
xmw::Module cutFixture() {
    xmw::Module m = fx::song(2, 4);
    m.patterns.resize(2, m.patterns[0]);
    m.order = {0, 1};
    for (int r = 0; r < 4; ++r) fx::cell(m, r, 0, 1) = {static_cast<uint8_t>(49 + r), 1, 0, 0, 0};
    xmw::Sample s;
    for (int i = 0; i < 100; ++i) s.data.push_back(static_cast<int16_t>(i % 50 - 25));
    m.instruments[0].samples[0] = s;
    return m;
}

// Measures the song up to its end, or to its first loop back, with a ceiling of 2^30 frames, so a
// cut that changed the song's flow would show up as a different length.
uint64_t songFrames(const std::vector<uint8_t>& b) {
    xm::OfflinePlayer p;
    EXPECT_TRUE(fx::load(p, b, XM_STOP_AT_END));
    p.SetStopAtLoop(true);
    return p.MeasureLength(uint64_t{1} << 30);
}

// The second pattern follows the first's 9-byte header and its packed data.
size_t secondPattern(const std::vector<uint8_t>& b) {
    const size_t first = fx::firstPattern(b);
    return first + 9 + (b[first + 7] | b[first + 8] << 8);
}

TEST(Truncated, CutInSampleDataKeepsTheLengthAndTheSongAndSilencesTheRest) {
    const std::vector<uint8_t> whole = xmw::writeXm(cutFixture());
    std::vector<uint8_t> cut = whole;
    cut.resize(whole.size() - 40);
    xm::OfflinePlayer a, b;
    ASSERT_TRUE(fx::load(a, whole));
    ASSERT_TRUE(fx::load(b, cut));
    EXPECT_EQ(a.State().missingBytes, 0u);
    EXPECT_EQ(b.State().missingBytes, 40u);
    EXPECT_TRUE(b.State().missingExact);
    const xm::XmSample& full = *a.State().instruments[0].samples[0];
    const xm::XmSample& part = *b.State().instruments[0].samples[0];
    ASSERT_EQ(part.length, full.length);
    EXPECT_EQ(std::vector<int16_t>(part.data, part.data + 60),
              std::vector<int16_t>(full.data, full.data + 60));
    EXPECT_EQ(std::vector<int16_t>(part.data + 60, part.data + 103), std::vector<int16_t>(43, 0));
    EXPECT_EQ(songFrames(cut), songFrames(whole));
}

// Pattern 1 has notes only on channel 0, so each of its rows packs a 3-byte cell followed by a
// 1-byte empty one.
TEST(Truncated, CutInsideTheLastPatternKeepsTheCellsThatArePresent) {
    std::vector<uint8_t> b = xmw::writeXm(cutFixture());
    const size_t second = secondPattern(b);
    const size_t packed = b[second + 7] | b[second + 8] << 8;
    // Rows 0 and 1 of the second pattern: 2 x (a 3-byte cell and an empty one).
    b.resize(second + 9 + 8);
    xm::OfflinePlayer p;
    ASSERT_TRUE(fx::load(p, b));
    const xm::Context& c = p.State();
    // The rest of the pattern and at least the shortest instrument header:
    // the instrument's real size is unknown.
    EXPECT_EQ(c.missingBytes, packed - 8 + 29);
    // The size of the next instrument cannot be read, so the count is only a lower bound.
    EXPECT_FALSE(c.missingExact);
    // Cells are indexed row × 2 + channel: index 2 is row 1 and index 4 is row 2.
    const xm::XmCell* cells = c.patterns[1].cells;
    EXPECT_EQ(cells[0].note, 49);
    EXPECT_EQ(cells[2].note, 50);
    EXPECT_EQ(cells[4].note, 0);
    EXPECT_EQ(cells[6].note, 0);
    EXPECT_EQ(c.instruments[0].samples[0], nullptr);  // the instrument was never reached
    EXPECT_EQ(songFrames(b), songFrames(xmw::writeXm(cutFixture())));
}

// Cuts, and sizes reaching beyond the end of the file: a module cut in its
// last pattern's data, in sample data, between instruments or inside an
// instrument's headers plays what is there and says how much is missing; one
// cut inside the song header or a pattern header, or in a pattern that others
// follow, is refused.
struct CutCase {
    // Names the instance in the test output.
    const char* name;
    // Changes or cuts the fixture's bytes.
    void (*patch)(std::vector<uint8_t>&);
    // Runs only when the module loads; the test also requires missing bytes and 512 rendered
    // frames.
    std::function<void(const xm::Context&)> check;  // null: the module is refused
};

// The fixture's one instrument, cut inside its headers: left empty, with at
// least one byte counted missing and the real count unknown.
void emptyInstrument(const xm::Context& c) {
    EXPECT_EQ(c.instruments[0].samples[0], nullptr);
    EXPECT_EQ(c.instruments[0].volume.type, 0);
    // Cell 6 is row 3, channel 0 of pattern 1, note 49 + 3 = 52: the patterns before the
    // instrument loaded whole.
    EXPECT_EQ(c.patterns[1].cells[6].note, 52);
    EXPECT_FALSE(c.missingExact);
}

class CutModule : public ::testing::TestWithParam<CutCase> {};

// A null check marks a case that must be refused; every other case must load, count missing bytes,
// pass its check and render all 512 frames.
TEST_P(CutModule, PlaysWhatIsThereOrIsRefused) {
    std::vector<uint8_t> b = xmw::writeXm(cutFixture());
    GetParam().patch(b);
    xm::OfflinePlayer p;
    if (!GetParam().check) {
        EXPECT_FALSE(fx::load(p, b));
        return;
    }
    ASSERT_TRUE(fx::load(p, b));
    EXPECT_GT(p.State().missingBytes, 0u);
    GetParam().check(p.State());
    int16_t out[2 * 512];
    EXPECT_EQ(p.Render(out, 512), 512u);
}

// Worked numbers: sampleDataBeyondFile declares 1,500 bytes while 100 follow, so exactly 1,400 are
// missing. lastPatternDataBeyondFile declares 0xFFFF packed bytes for the last pattern, so its
// real cells still load and the shortfall is not exact.
INSTANTIATE_TEST_SUITE_P(
    Loader, CutModule,
    ::testing::Values(
        CutCase{"lastPatternDataBeyondFile",
                [](auto& b) { fx::put16(b, secondPattern(b) + 7, 0xFFFF); },
                [](const xm::Context& c) {
                    EXPECT_EQ(c.patterns[1].packedSize, 0xFFFF);
                    EXPECT_EQ(c.patterns[1].cells[0].note, 49);
                    EXPECT_FALSE(c.missingExact);
                }},
        CutCase{"endsBeforeTheInstrument", [](auto& b) { b.resize(fx::instrumentOffset(b)); },
                [](const xm::Context& c) {
                    EXPECT_EQ(c.instruments[0].samples[0], nullptr);
                    EXPECT_EQ(c.patterns[1].cells[6].note, 52);
                    EXPECT_EQ(c.missingBytes, 29u);  // at least the shortest header
                    EXPECT_FALSE(c.missingExact);
                }},
        CutCase{"sampleDataBeyondFile", [](auto& b) { fx::put32(b, fx::sampleHeader(b), 1500); },
                [](const xm::Context& c) {
                    EXPECT_EQ(c.instruments[0].samples[0]->length, 1500u);
                    EXPECT_EQ(c.missingBytes, 1400u);
                    EXPECT_TRUE(c.missingExact);
                }},
        CutCase{"endsInAPatternOthersFollow", [](auto& b) { b.resize(fx::firstPattern(b) + 12); },
                nullptr},
        CutCase{"endsInPatternHeader", [](auto& b) { b.resize(secondPattern(b) + 5); }, nullptr},
        CutCase{"endsInInstrumentHeader", [](auto& b) { b.resize(fx::instrumentOffset(b) + 100); },
                emptyInstrument},
        CutCase{"instrumentHeaderBeyondFile",
                [](auto& b) { fx::put32(b, fx::instrumentOffset(b), 1u << 30); }, emptyInstrument},
        CutCase{"endsInSampleHeader", [](auto& b) { b.resize(fx::sampleHeader(b) + 20); },
                emptyInstrument}),
    [](const auto& info) { return std::string(info.param.name); });

// Two instruments before the cut: the first whole, the second with two
// samples, an envelope and a key map. Wherever the file ends inside the second
// one's headers, the first keeps its sample and the second is empty.
TEST(Truncated, CutInsideALaterInstrumentsHeadersKeepsTheWholeOnes) {
    xmw::Module m = cutFixture();
    // The second instrument's two samples both map to sample 1, and it has a two-point volume
    // envelope, so a whole load would give it samples, a key map and an envelope.
    xmw::Instrument second = fx::instrument(fx::dcSample(300, 1000));
    second.samples.push_back(fx::dcSample(200, -1000));
    second.sampleMap.fill(1);
    second.volume.points = {{0, 64}, {10, 32}};
    second.volume.enabled = true;
    m.instruments.push_back(second);
    const std::vector<uint8_t> whole = xmw::writeXm(m);
    xm::OfflinePlayer reference;
    ASSERT_TRUE(fx::load(reference, whole));
    const xm::XmSample& kept = *reference.State().instruments[0].samples[0];

    // The cut points are counted from the second instrument's header and from its first sample
    // header.
    const size_t at = fx::instrumentOffset(whole, 1);
    const size_t samples = fx::sampleHeader(whole, 1);
    // Five cut points, from inside the 29-byte minimum to one byte short of the second 40-byte
    // sample header.
    const struct {
        const char* where;
        size_t length;
    } cuts[] = {
        {"in its first 29 bytes", at + 20},
        {"between 29 and 33 bytes", at + 31},
        {"in its envelopes", at + 150},
        {"in its first sample header", samples + 10},
        {"in its second sample header", samples + 40 + 39},
    };
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.where);
        // Keeps only the bytes before the cut.
        const std::vector<uint8_t> b(whole.begin(), whole.begin() + cut.length);
        xm::OfflinePlayer p;
        ASSERT_TRUE(fx::load(p, b));
        const xm::Context& c = p.State();
        EXPECT_GT(c.missingBytes, 0u);  // what xmrender --info reports as truncated
        EXPECT_FALSE(c.missingExact);
        const xm::XmSample* first = c.instruments[0].samples[0];
        ASSERT_NE(first, nullptr);
        // The first instrument's sample must match the whole file's, value for value.
        ASSERT_EQ(first->length, kept.length);
        EXPECT_EQ(std::vector<int16_t>(first->data, first->data + first->length),
                  std::vector<int16_t>(kept.data, kept.data + kept.length));
        // None of the second instrument's parts survive: no samples, a zero key map and no
        // envelope.
        const xm::XmInstrument& empty = c.instruments[1];
        EXPECT_EQ(empty.samples[0], nullptr);
        EXPECT_EQ(empty.samples[1], nullptr);
        EXPECT_EQ(empty.keyMap[0], 0);
        EXPECT_EQ(empty.volume.type, 0);
        int16_t out[2 * 512];
        EXPECT_EQ(p.Render(out, 512), 512u);
    }
}

// ---- Memory bound ----------------------------------------------------------

// A song header of `channels` channels, `patterns` stored patterns and
// `instruments` instruments, followed by nothing.
std::vector<uint8_t> songHeader(int channels, int patterns, int instruments) {
    std::vector<uint8_t> b(336, 0);
    const char id[] = "Extended Module: ";
    std::copy(id, id + 17, b.begin());
    fx::put32(b, 60, 276);
    fx::put16(b, 64, 1);
    fx::put16(b, 68, channels);
    fx::put16(b, 70, patterns);
    fx::put16(b, 72, instruments);
    fx::put16(b, 76, 6);
    fx::put16(b, 78, 125);
    return b;
}

// Small files that describe a lot: none may take more than 64 MB plus 16
// bytes per byte of the file, whether it loads or not.
TEST(Loader, MemoryStaysBoundedByTheFileSize) {
    std::vector<uint8_t> patterns = songHeader(64, 6600, 0);
    // Header bytes: length 9, packing 0, rows 0x0100 = 256, packed size 1, then the single data
    // byte 0x80.
    for (int p = 0; p < 6600; ++p) {  // 256 rows of 64 channels from one byte each
        for (uint8_t x : {9, 0, 0, 0, 0, 0, 1, 1, 0, 0x80}) patterns.push_back(x);
    }
    std::vector<uint8_t> samples = songHeader(1, 1, 1);
    // Rows 256, packed size 0, so the pattern has no cells and no bytes follow.
    for (uint8_t x : {9, 0, 0, 0, 0, 0, 1, 0, 0}) samples.push_back(x);  // no cells
    const size_t instrument = samples.size();
    // A 263-byte instrument header followed by 16 sample headers of 40 bytes; no sample data
    // follows.
    samples.resize(instrument + 263 + 16 * 40);
    fx::put32(samples, instrument, 263);
    samples[instrument + 27] = 16;
    fx::put32(samples, instrument + 29, 40);
    for (int s = 0; s < 16; ++s) {
        const size_t h = instrument + 263 + 40 * s;
        fx::put32(samples, h, 2 * 4194303);  // 16-bit, the longest allowed
        samples[h + 14] = 0x10;
    }
    for (const auto& b : {patterns, samples}) {
        xm::OfflinePlayer p;
        if (!fx::load(p, b)) {
            // The expected reason states the limit in MiB with one decimal: 64 MiB plus 16 bytes
            // per file byte.
            char says[128];
            std::snprintf(says, sizeof says,
                          "it needs more memory than the %.1f MiB the player allows a file of its "
                          "size",
                          (64.0 * (1 << 20) + 16.0 * b.size()) / (1 << 20));
            EXPECT_EQ(p.LoadError(), says);
        }
        // The arena's peak must stay under the bound whether the load succeeded or was refused, so
        // a refusal has to come before memory beyond the limit is taken.
        EXPECT_LE(p.State().arena.Peak(), (size_t{64} << 20) + 16 * b.size()) << b.size();
    }
}

}  // namespace
