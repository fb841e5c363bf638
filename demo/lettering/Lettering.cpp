// Lettering: the glyph file's format, the layout of the words in the
// picture's space and their painting, step for step as the shipped picture
// was painted.
#include "demo/lettering/Lettering.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "demo/lettering/LetteringMetrics.h"

namespace lettering {

const std::vector<std::string>& builtInWords() {
    static const std::vector<std::string> words = {"happy birthday", "vazurud!"};
    return words;
}

// ---------------------------------------------------------------------------
// The glyph file: "DVZL", version, then per face the glyph count and per
// glyph its advance, its contour count and per contour the point count and
// the points, all little-endian (floats as their IEEE bits).

namespace {

constexpr char MAGIC[4] = {'D', 'V', 'Z', 'L'};
constexpr uint32_t VERSION = 1;
constexpr uint32_t MAX_CONTOURS = 64;  // per glyph
constexpr uint32_t MAX_POINTS = 4096;  // per contour
constexpr float MAX_EM = 4.0f;         // no coordinate lies further out

void putU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void putF32(std::vector<uint8_t>& out, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    putU32(out, v);
}

struct Cursor {
    const uint8_t* at;
    const uint8_t* end;
    bool U32(uint32_t& v) {
        if (end - at < 4) return false;
        v = uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
        at += 4;
        return true;
    }
    bool F32(float& f) {
        uint32_t v;
        if (!U32(v)) return false;
        std::memcpy(&f, &v, 4);
        return std::isfinite(f) && std::fabs(f) <= MAX_EM;
    }
};

const char* const FACE_NAMES[FACE_COUNT] = {"sans", "sans rim", "serif", "serif rim"};

}  // namespace

std::vector<uint8_t> encodeGlyphs(const Glyphs& glyphs) {
    std::vector<uint8_t> out(MAGIC, MAGIC + 4);
    putU32(out, VERSION);
    for (const std::vector<Glyph>& face : glyphs.faces) {
        putU32(out, uint32_t(face.size()));
        for (const Glyph& g : face) {
            putF32(out, g.advance);
            putU32(out, uint32_t(g.outline.size()));
            for (const art::Contour& c : g.outline) {
                putU32(out, uint32_t(c.size()));
                for (const art::Pt& p : c) {
                    putF32(out, p.x);
                    putF32(out, p.y);
                }
            }
        }
    }
    return out;
}

bool decodeGlyphs(const uint8_t* bytes, size_t size, Glyphs& glyphs, std::string& problem) {
    if (bytes == nullptr || size < 8 || std::memcmp(bytes, MAGIC, 4) != 0) {
        problem = "not a lettering glyph file (it does not start with DVZL)";
        return false;
    }
    Cursor in{bytes + 4, bytes + size};
    uint32_t version = 0;
    in.U32(version);
    if (version != VERSION) {
        problem = "lettering glyph file version " + std::to_string(version) +
                  "; this program reads " + std::to_string(VERSION);
        return false;
    }
    Glyphs read;
    for (int f = 0; f < FACE_COUNT; ++f) {
        const std::string face = std::string("the ") + FACE_NAMES[f] + " face";
        uint32_t count = 0;
        if (!in.U32(count) || count != uint32_t(GLYPH_COUNT)) {
            problem = face + " does not have its " + std::to_string(GLYPH_COUNT) + " glyphs";
            return false;
        }
        read.faces[f].resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            Glyph& g = read.faces[f][i];
            const std::string glyph = face + ", glyph of '" + char(FIRST_CHAR + i) + "'";
            uint32_t contours = 0;
            if (!in.F32(g.advance) || !in.U32(contours)) {
                problem = glyph + ": cut short or out of range";
                return false;
            }
            const Face plain = f <= SANS_RIM ? SANS : SERIF;
            if (g.advance != advanceEm(plain, char(FIRST_CHAR + i))) {
                problem = glyph +
                          ": its advance differs from the program's table (a data/ folder "
                          "from another build)";
                return false;
            }
            if (contours > MAX_CONTOURS) {
                problem = glyph + ": " + std::to_string(contours) + " contours";
                return false;
            }
            g.outline.resize(contours);
            for (art::Contour& c : g.outline) {
                uint32_t points = 0;
                if (!in.U32(points) || points > MAX_POINTS ||
                    size_t(in.end - in.at) < size_t(points) * 8) {
                    problem = glyph + ": a contour is cut short or too long";
                    return false;
                }
                c.resize(points);
                for (art::Pt& p : c) {
                    if (!in.F32(p.x) || !in.F32(p.y)) {
                        problem = glyph + ": a point is not a number or lies out of range";
                        return false;
                    }
                }
            }
        }
    }
    if (in.at != in.end) {
        problem = "lettering glyph file has " + std::to_string(in.end - in.at) +
                  " bytes after its glyphs";
        return false;
    }
    glyphs = std::move(read);
    return true;
}

float advanceEm(Face face, char c) {
    const int i = int(static_cast<unsigned char>(c)) - int(FIRST_CHAR);
    if (i < 0 || i >= GLYPH_COUNT) return 0.0f;
    return LETTERING_ADVANCES[face == SANS || face == SANS_RIM ? 0 : 1][i];
}

float rimTopEm(Face face) {
    return LETTERING_RIM_EXTENT[face == SANS || face == SANS_RIM ? 0 : 1][0];
}

float rimBottomEm(Face face) {
    return LETTERING_RIM_EXTENT[face == SANS || face == SANS_RIM ? 0 : 1][1];
}

// ---------------------------------------------------------------------------
// Layout

namespace {

// The rows' lettering, as the shipped picture has it: the small row left-
// aligned at x 352 on the baseline 76, 30 units to the em, its letters 0.01
// em apart; the big row right-aligned at 612 on the baseline 148, 58 units
// to the em. Both lean right (x moves by SHEAR units per unit of height).
constexpr float SHEAR = -0.22f;
constexpr float SMALL_SIZE = 30.0f, SMALL_X = 352.0f, SMALL_Y = 76.0f, SMALL_TRACKING = 0.01f;
constexpr float BIG_SIZE = 58.0f, BIG_RIGHT = 612.0f, BIG_Y = 148.0f;
// How far left the rows may reach: clear of the big arrow's shaft (which
// rises to x 290 beside the small row) and of its head (x 300 beside the
// big row).
constexpr float SMALL_LEFT = 300.0f, SMALL_RIGHT = 616.0f;
constexpr float BIG_LEFT = 300.0f;
// A row set smaller moves up by this much of each unit it lost, which keeps
// the middle of its lower-case letters where it was.
constexpr float KEEP_MIDDLE = 0.28f;
// The glows reach this far around the ink, at full size.
constexpr float SMALL_GLOW = 8.0f, BIG_GLOW = 12.0f;

// The advance of `text` in em, as the outline's width is summed.
float widthEm(Face face, const std::string& text, float tracking) {
    float pen = 0;
    for (char c : text) pen += advanceEm(face, c) + tracking;
    return pen - tracking;
}

// The ink box of a row placed at (x, y) with `size`, leaning with SHEAR
// about its baseline.
void inkBox(RowPlace& row, Face face, float width, float rim) {
    const float top = row.y - rimTopEm(face) * row.size;
    const float bottom = row.y - rimBottomEm(face) * row.size;
    // The shear moves a point at height h above the baseline by -SHEAR h.
    row.left = row.x - rim * row.size + std::min(0.0f, -SHEAR * (row.y - bottom));
    row.right = row.x + (width + rim) * row.size + std::max(0.0f, -SHEAR * (row.y - top));
    row.top = top;
    row.bottom = bottom;
}

// The shapes of a row's text in `face`, as the font's outline of the text:
// glyph after glyph, each advance widened by `tracking`.
art::Shape outlineOf(const std::vector<Glyph>& face, const std::string& text, float tracking,
                     float* width) {
    art::Shape out;
    float pen = 0;
    for (char ch : text) {
        const int i = int(static_cast<unsigned char>(ch)) - int(FIRST_CHAR);
        if (i < 0 || i >= int(face.size())) continue;
        for (const art::Contour& c : face[size_t(i)].outline) {
            art::Contour placed = c;
            for (art::Pt& p : placed) p.x = pen + p.x;
            out.push_back(std::move(placed));
        }
        pen += face[size_t(i)].advance + tracking;
    }
    if (width) *width = pen - tracking;
    return out;
}

art::Shape placeText(const art::Shape& em, float x, float y, float size) {
    return art::transformed(em, size, 0, x, 0, -size, y);
}

float smooth(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

}  // namespace

Layout layoutWords(const std::vector<std::string>& rows) {
    Layout layout;
    if (rows.empty()) return layout;
    if (rows.size() >= 2) {
        RowPlace& small = layout.small;
        const float width = widthEm(SANS, rows[0], SMALL_TRACKING);
        small.shown = true;
        small.y = SMALL_Y;
        small.size = SMALL_SIZE;
        small.x = SMALL_X;
        if (width > 0.0f && SMALL_X + width * SMALL_SIZE > SMALL_RIGHT) {
            // Too long for its place: it moves left, and shrinks when even
            // the whole width of the space is too little.
            small.size = std::min(SMALL_SIZE, (SMALL_RIGHT - SMALL_LEFT) / width);
            small.x = SMALL_RIGHT - width * small.size;
            // Smaller letters keep the middle of their row.
            small.y = SMALL_Y - (SMALL_SIZE - small.size) * KEEP_MIDDLE;
        }
        inkBox(small, SANS_RIM, width, SANS_RIM_EM);
    }
    RowPlace& big = layout.big;
    const float width = widthEm(SERIF, rows.back(), 0.0f);
    big.shown = true;
    big.y = BIG_Y;
    big.size = BIG_SIZE;
    if (width > 0.0f) big.size = std::min(BIG_SIZE, (BIG_RIGHT - BIG_LEFT) / width);
    big.x = BIG_RIGHT - width * big.size;
    big.y = BIG_Y - (BIG_SIZE - big.size) * KEEP_MIDDLE;
    inkBox(big, SERIF_RIM, width, SERIF_RIM_EM);
    return layout;
}

// ---------------------------------------------------------------------------
// Painting

void paintWords(art::Canvas& c, const Glyphs& glyphs, const std::vector<std::string>& rows) {
    using art::hex;
    using art::Shape;
    const Layout layout = layoutWords(rows);
    const float shear = SHEAR;
    if (layout.small.shown) {
        const RowPlace& row = layout.small;
        // Glow and shadows keep their proportion to the letters.
        const float scale = row.size / SMALL_SIZE;
        const Shape happy = outlineOf(glyphs.faces[SANS], rows[0], SMALL_TRACKING, nullptr);
        const Shape happyRim = outlineOf(glyphs.faces[SANS_RIM], rows[0], SMALL_TRACKING, nullptr);
        const float size = row.size, x = row.x, y = row.y;
        const Shape h1 =
            art::transformed(placeText(happyRim, x, y, size), 1, shear, -shear * y, 0, 1, 0);
        const Shape h2 =
            art::transformed(placeText(happy, x, y, size), 1, shear, -shear * y, 0, 1, 0);
        c.Glow(c.Coverage(h1), SMALL_GLOW * scale, hex(0x40e8ff, 0.9f));
        c.Fill(h1, hex(0x0a2a40));
        c.Fill(h2, hex(0xc8fbff));
    }
    if (layout.big.shown) {
        const RowPlace& row = layout.big;
        const float scale = row.size / BIG_SIZE;
        const Shape name = outlineOf(glyphs.faces[SERIF], rows.back(), 0.0f, nullptr);
        const Shape nameRim = outlineOf(glyphs.faces[SERIF_RIM], rows.back(), 0.0f, nullptr);
        const float ns = row.size, nx = row.x, ny = row.y;
        const Shape n1 =
            art::transformed(placeText(nameRim, nx, ny, ns), 1, shear, -shear * ny, 0, 1, 0);
        const Shape n2 =
            art::transformed(placeText(name, nx, ny, ns), 1, shear, -shear * ny, 0, 1, 0);
        c.Glow(c.Coverage(n1), BIG_GLOW * scale, hex(0xff3fb0, 1.0f));
        for (int k = 5; k >= 1; --k) {
            const float step = k * 0.6f * scale;
            c.Fill(art::transformed(n1, 1, 0, step, 0, 1, step), hex(0x2a0630));
        }
        c.Fill(n1, hex(0x2a0630));
        c.Paint(c.Coverage(n2), [ny, ns](float, float y) {
            return art::mix(hex(0xffd6f0), hex(0xff3f9e), smooth(ny - ns * 0.55f, ny, y));
        });
    }
}

PixelBox spaceBox() {
    const float sx = float(PICTURE_SIDE) / PICTURE_UNITS_WIDE;
    const float sy = float(PICTURE_SIDE) / PICTURE_UNITS_HIGH;
    PixelBox box;
    box.x0 = std::clamp(int(std::floor(SPACE_LEFT * sx)), 0, PICTURE_SIDE);
    box.y0 = std::clamp(int(std::floor(SPACE_TOP * sy)), 0, PICTURE_SIDE);
    box.x1 = std::clamp(int(std::ceil(SPACE_RIGHT * sx)), box.x0, PICTURE_SIDE);
    box.y1 = std::clamp(int(std::ceil(SPACE_BOTTOM * sy)), box.y0, PICTURE_SIDE);
    return box;
}

PixelBox patchBox() {
    PixelBox box = spaceBox();
    box.x1 = PICTURE_SIDE;
    box.y1 = PICTURE_SIDE;
    return box;
}

void composeWords(uint8_t* pixels, int bytesPerPixel, const uint8_t* patch, const Glyphs& glyphs,
                  const std::vector<std::string>& rows) {
    // The picture without words.
    const PixelBox patched = patchBox();
    for (int y = patched.y0; y < patched.y1; ++y) {
        uint8_t* p = pixels + (size_t(y) * PICTURE_SIDE + size_t(patched.x0)) * bytesPerPixel;
        const uint8_t* d = patch + size_t(y - patched.y0) * size_t(patched.Width()) * 3;
        for (int x = patched.x0; x < patched.x1; ++x, p += bytesPerPixel, d += 3) {
            for (int k = 0; k < 3; ++k) p[k] = uint8_t(p[k] - d[k]);
        }
    }
    // The words, painted on the part of the picture they take.
    const PixelBox box = spaceBox();
    art::Canvas canvas(box.Width(), box.Height(), float(PICTURE_SIDE) / PICTURE_UNITS_WIDE,
                       float(PICTURE_SIDE) / PICTURE_UNITS_HIGH, box.x0, box.y0);
    const auto at = [&](int x, int y) {
        return pixels + (size_t(y + box.y0) * PICTURE_SIDE + size_t(x + box.x0)) * bytesPerPixel;
    };
    for (int y = 0; y < box.Height(); ++y) {
        for (int x = 0; x < box.Width(); ++x) {
            const uint8_t* p = at(x, y);
            canvas.Pixel(x, y) = {float(p[0]) / 255.0f, float(p[1]) / 255.0f, float(p[2]) / 255.0f,
                                  1.0f};
        }
    }
    paintWords(canvas, glyphs, rows);
    for (int y = 0; y < box.Height(); ++y) {
        for (int x = 0; x < box.Width(); ++x) {
            const art::Rgba& c = canvas.Pixel(x, y);
            uint8_t* p = at(x, y);
            p[0] = art::channelByte(c.r);
            p[1] = art::channelByte(c.g);
            p[2] = art::channelByte(c.b);
        }
    }
}

}  // namespace lettering
