// Writes the seed inputs of the fuzz targets, one folder per target, from the
// project's own writers: small modules that use envelopes, loops and every
// effect, TGA pictures, meshes in both formats, configuration files, a
// short Ogg tone and a lettering glyph file.   fuzz_seeds OUT_DIR
#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "demo/lettering/Lettering.h"
#include "files/OutputFile.h"
#include "tests/support/OggFixture.h"
#include "tools/writers/BmeshWriter.h"
#include "tools/writers/TgaWriter.h"
#include "tools/writers/XmWriter.h"

namespace {

namespace fs = std::filesystem;

bool put(const fs::path& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
    fs::create_directories(dir);
    if (writers::saveFile(bytes, (dir / name).string())) return true;
    std::fprintf(stderr, "fuzz_seeds: cannot write %s\n", (dir / name).c_str());
    return false;
}

bool put(const fs::path& dir, const std::string& name, const std::string& text) {
    return put(dir, name, std::vector<uint8_t>(text.begin(), text.end()));
}

xmw::Sample sample(int frames, bool is16Bit, xmw::LoopType loop) {
    xmw::Sample s;
    s.is16Bit = is16Bit;
    for (int i = 0; i < frames; ++i) {
        const int v = (i * 37) % 200 - 100;
        s.data.push_back(static_cast<int16_t>(is16Bit ? v * 300 : v));
    }
    s.loop = loop;
    if (loop != xmw::LOOP_NONE) {
        s.loopStart = static_cast<uint32_t>(frames / 4);
        s.loopLength = static_cast<uint32_t>(frames / 2);
    }
    return s;
}

// Four channels, two instruments (envelopes, auto-vibrato, three samples with
// the three loop kinds) and a pattern per group of effects.
xmw::Module effectsModule(bool linear) {
    xmw::Module m;
    m.title = "fuzz seed";
    m.channels = 4;
    m.linearFrequencies = linear;
    m.speed = 3;
    xmw::Instrument a;
    a.samples = {sample(64, false, xmw::LOOP_FORWARD), sample(48, true, xmw::LOOP_PINGPONG),
                 sample(40, false, xmw::LOOP_NONE)};
    for (int k = 0; k < 96; ++k) a.sampleMap[k] = static_cast<uint8_t>(k % 3);
    a.volume.enabled = a.volume.sustain = a.volume.loop = true;
    a.volume.points = {{0, 64}, {4, 20}, {8, 48}, {12, 10}};
    a.volume.sustainPoint = 1;
    a.volume.loopStart = 1;
    a.volume.loopEnd = 3;
    a.panning.enabled = true;
    a.panning.points = {{0, 0}, {6, 64}, {9, 32}};
    a.vibratoType = 1;
    a.vibratoSweep = 4;
    a.vibratoDepth = 6;
    a.vibratoRate = 9;
    a.fadeout = 0x400;
    xmw::Instrument b;
    b.samples = {sample(32, true, xmw::LOOP_FORWARD)};
    m.instruments = {a, b};
    // Every effect and every extended effect once, with a note now and then,
    // and volume column bytes of every kind.
    const int effects = 36 + 16;
    const int rows = 32;
    const int patterns = (effects + rows - 1) / rows;
    m.patterns.resize(patterns);
    for (int p = 0; p < patterns; ++p) {
        m.patterns[p].rows = rows;
        m.order.push_back(static_cast<uint8_t>(p));
        for (int r = 0; r < rows; ++r) {
            const int e = p * rows + r;
            xmw::Cell& c = m.patterns[p].cell(r, r % 4, m.channels);
            if (e < 36) {
                c.effect = static_cast<uint8_t>(e);
                c.param = static_cast<uint8_t>(0x11 * (1 + e % 5));
            } else if (e < effects) {
                c.effect = 0xE;
                c.param = static_cast<uint8_t>((e - 36) << 4 | 2);
            }
            if (r % 3 == 0) {
                c.note = static_cast<uint8_t>(25 + (e * 7) % 60);
                c.instrument = static_cast<uint8_t>(1 + e % 2);
            }
            if (r % 5 == 4) c.note = 97;  // key-off
            c.volume = static_cast<uint8_t>(0x10 + (e * 0x17) % 0xF0);
        }
    }
    m.order.push_back(0);
    m.restart = 1;
    return m;
}

// The places where the show's rules and the trackers' part, a row each: an
// instrument number above the count, a one-point volume envelope with key-off,
// E90, EAx/EBx, 9xx past the sample's end, tremor, a note delay without an
// instrument, E5x, arpeggio at speed 18, Fy with 3xx, and a pattern loop
// ending on the pattern's last row.
xmw::Module profilesModule() {
    xmw::Module m;
    m.title = "parting rules";
    m.channels = 2;
    m.speed = 18;
    xmw::Instrument in;
    in.samples = {sample(64, false, xmw::LOOP_FORWARD)};
    in.volume.enabled = true;
    in.volume.points = {{0, 40}};
    in.fadeout = 0x800;
    m.instruments = {in};
    m.patterns.resize(1);
    m.patterns[0].rows = 16;
    const xmw::Cell rows[] = {
        {49, 1, 0, 0xE, 0x60}, {61, 9, 0, 0, 0},     {97, 0, 0, 0, 0},       {49, 1, 0, 0xE, 0x90},
        {0, 0, 0, 0xE, 0x90},  {0, 0, 0, 0xE, 0xA2}, {0, 0, 0, 0xE, 0xB3},   {0, 0, 0, 0xE, 0xA0},
        {49, 1, 0, 9, 0xFF},   {49, 1, 0, 29, 0x01}, {0, 0, 0, 0, 0},        {61, 0, 0, 0xE, 0xD2},
        {49, 1, 0, 0xE, 0x5F}, {49, 1, 0, 0, 0x47},  {61, 0, 0xF1, 3, 0x01}, {0, 0, 0, 0xE, 0x62},
    };
    for (int r = 0; r < 16; ++r) m.patterns[0].cell(r, r % 2, m.channels) = rows[r];
    m.order = {0, 0};
    return m;
}

bool xmSeeds(const fs::path& dir) {
    xmw::Module small;
    small.title = "two notes";
    small.channels = 2;
    small.patterns.resize(1);
    small.patterns[0].rows = 4;
    small.patterns[0].cell(0, 0, 2) = {49, 1, 0x40, 0, 0};
    small.patterns[0].cell(2, 1, 2) = {61, 1, 0, 0xA, 0x0F};
    small.order = {0};
    xmw::Instrument in;
    in.samples = {sample(16, false, xmw::LOOP_FORWARD)};
    small.instruments = {in};
    // The other layouts players accept: an instrument with more samples than
    // its key map reaches, pattern headers longer than their fields, and the
    // older layout (instruments first, sample data at the end).
    xmw::Module many = small;
    many.instruments[0].samples.resize(23, sample(24, true, xmw::LOOP_PINGPONG));
    many.patternHeaderBytes = 272;
    xmw::Module old = effectsModule(true);
    old.version = 0x0102;
    xmw::Module oldMany = many;
    oldMany.version = 0x0103;
    return put(dir, "small.xm", xmw::writeXm(small)) &&
           put(dir, "many_samples_long_pattern_header.xm", xmw::writeXm(many)) &&
           put(dir, "old_layout_effects.xm", xmw::writeXm(old)) &&
           put(dir, "old_layout_many_samples.xm", xmw::writeXm(oldMany)) &&
           put(dir, "effects_linear.xm", xmw::writeXm(effectsModule(true))) &&
           put(dir, "effects_amiga.xm", xmw::writeXm(effectsModule(false))) &&
           put(dir, "parting_rules.xm", xmw::writeXm(profilesModule()));
}

bool tgaSeeds(const fs::path& dir) {
    bool ok = true;
    for (const auto& [w, h, bits] :
         {std::tuple{2, 2, 24}, std::tuple{3, 2, 32}, std::tuple{1, 1, 24}}) {
        tgaw::Picture p(w, h, bits);
        for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = static_cast<uint8_t>(i * 29);
        ok = put(dir,
                 std::to_string(w) + "x" + std::to_string(h) + "_" + std::to_string(bits) + ".tga",
                 tgaw::encodeTga(p)) &&
             ok;
    }
    // An ID field of three bytes before the pixels.
    std::vector<uint8_t> id = tgaw::encodeTga(tgaw::Picture(1, 1, 32));
    id[0] = 3;
    id.insert(id.begin() + 18, {'i', 'd', '!'});
    return put(dir, "id_field.tga", id) && ok;
}

std::vector<MeshVert> triangle() {
    std::vector<MeshVert> v(3);
    for (int i = 0; i < 3; ++i) {
        v[i].position = Vec4(float(i), float(i * i), -1.0f, 1.0f);
        v[i].normal = Vec4(0.0f, 0.0f, 1.0f, 1.0f);
        v[i].u = 0.5f * i;
        v[i].v = 1.0f - 0.5f * i;
    }
    return v;
}

bool meshSeeds(const fs::path& bmesh, const fs::path& text) {
    return put(bmesh, "triangle.bmesh", bmeshw::encodeBmesh(triangle())) &&
           put(bmesh, "empty.bmesh", bmeshw::encodeBmesh({})) &&
           put(text, "triangle.txt",
               std::string("3\n1 2 3 0 0 1 0.5 0.25\n4 5 6 0 1 0 1 0\n7 8 9 1 0 0 0 1\n")) &&
           put(text, "short.txt", std::string("1000\n1 2 3 0 0 1 0 0\n-4e3 5 x\n")) &&
           put(text, "nobreak.txt", std::string("1\n1 2 3 4 5 6 7 8"));
}

bool configSeeds(const fs::path& dir) {
    return put(dir, "window.ini", std::string("Width 800\nHeight 600\nFullscreen 0\n")) &&
           put(dir, "odd.ini",
               std::string("  \tHeight\t +300\r\nDepth -8\nWidth abc\n"
                           "AKeyLongerThanThirtyNineCharactersGoesOnAndOn 5\n"
                           "Fullscreen 99999999999\n=\n"));
}

bool oggSeeds(const fs::path& dir) {
    const std::string tone = encodeOggTone(2205, 22050);
    const std::string longer = encodeOggTone(11025, 44100);
    return !tone.empty() && put(dir, "tone_22050.ogg", tone) && put(dir, "tone_44100.ogg", longer);
}

// A glyph file as the generator writes one: the program's advances, a square
// and a square with a hole for every glyph.
bool letteringSeeds(const fs::path& dir) {
    lettering::Glyphs glyphs;
    for (int f = 0; f < lettering::FACE_COUNT; ++f) {
        for (int i = 0; i < lettering::GLYPH_COUNT; ++i) {
            lettering::Glyph g;
            g.advance =
                lettering::advanceEm(f <= lettering::SANS_RIM ? lettering::SANS : lettering::SERIF,
                                     char(lettering::FIRST_CHAR + i));
            g.outline = {{{0.1f, 0.0f}, {0.5f, 0.0f}, {0.5f, 0.7f}, {0.1f, 0.7f}},
                         {{0.2f, 0.1f}, {0.2f, 0.6f}, {0.4f, 0.6f}, {0.4f, 0.1f}}};
            glyphs.faces[f].push_back(g);
        }
    }
    const std::vector<uint8_t> bytes = lettering::encodeGlyphs(glyphs);
    return put(dir, "squares.bin", bytes);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds OUT_DIR\n");
        return 2;
    }
    const fs::path out = argv[1];
    const bool ok = xmSeeds(out / "xm") && tgaSeeds(out / "tga") &&
                    meshSeeds(out / "bmesh", out / "textmesh") && configSeeds(out / "config") &&
                    oggSeeds(out / "ogg") && letteringSeeds(out / "lettering");
    return ok ? 0 : 1;
}
