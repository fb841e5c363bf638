// Glyphs: FreeType outlines, flattened, optionally stroked; 1-bit bitmaps.
#include "tools/artgen/Glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>

namespace art {

// Holds the FreeType library and the one face opened from it. A null face means the font did not
// open, and IsOpen tests only that.
struct Font::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

// When either FreeType call fails, the handles are left null rather than thrown, so a Font always
// constructs. IsOpen then reports false, and Outline and Bitmap return empty results.
Font::Font(const std::string& path) : impl(std::make_unique<Impl>()) {
    if (FT_Init_FreeType(&impl->library) != 0) {
        impl->library = nullptr;
        return;
    }
    if (FT_New_Face(impl->library, path.c_str(), 0, &impl->face) != 0) impl->face = nullptr;
}

// The face is released before the library it was created from, and each only if it was obtained.
Font::~Font() {
    if (impl->face) FT_Done_Face(impl->face);
    if (impl->library) FT_Done_FreeType(impl->library);
}

bool Font::IsOpen() const {
    return impl->face != nullptr;
}

namespace {

// Collects a FreeType outline as flattened contours in font units.
struct Flattener {
    // One contour per move_to, so the last contour is always the one LineTo appends to.
    Shape shape;
    // The end of the last accepted point, which is where the next curve begins.
    Pt last{0, 0};
    double scale = 1.0;

    static Pt ToPt(const FT_Vector* v) { return {float(v->x), float(v->y)}; }

    // Drops a point within 1e-3 of the previous one in both axes, so curve steps that land on the
    // same spot add no zero-length edges. It needs a contour already opened by MoveTo.
    void LineTo(Pt p) {
        Contour& c = shape.back();
        if (!c.empty() && std::fabs(c.back().x - p.x) < 1e-3f &&
            std::fabs(c.back().y - p.y) < 1e-3f)
            return;
        c.push_back(p);
        last = p;
    }
    // Takes the control polygon length in font units over 60 and clamps it to 2..16. For example,
    // a length of 300 gives 5 segments, 30 gives 2, and 2000 gives 16.
    static int SegmentsFor(float length) { return std::clamp(int(length / 60.0f), 2, 16); }

    // FreeType calls move_to at the start of each contour, so every later LineTo has a contour to
    // write to.
    static int MoveTo(const FT_Vector* to, void* user) {
        auto* self = static_cast<Flattener*>(user);
        self->shape.emplace_back();
        self->LineTo(ToPt(to));
        return 0;
    }
    static int LineToCallback(const FT_Vector* to, void* user) {
        static_cast<Flattener*>(user)->LineTo(ToPt(to));
        return 0;
    }
    // Samples the quadratic at t = i/n for i from 1 to n. t = 0 is skipped because p0 is already
    // in the contour, and at t = 1, u is 0, so the last point is exactly p2.
    static int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
        auto* self = static_cast<Flattener*>(user);
        const Pt p0 = self->last, p1 = ToPt(control), p2 = ToPt(to);
        const int n = SegmentsFor(std::hypot(p1.x - p0.x, p1.y - p0.y) +
                                  std::hypot(p2.x - p1.x, p2.y - p1.y));
        for (int i = 1; i <= n; ++i) {
            const float t = float(i) / n, u = 1 - t;
            self->LineTo({u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x,
                          u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y});
        }
        return 0;
    }
    // Same sampling as ConicTo, with the cubic Bernstein weights.
    static int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        auto* self = static_cast<Flattener*>(user);
        const Pt p0 = self->last, p1 = ToPt(c1), p2 = ToPt(c2), p3 = ToPt(to);
        const int n = SegmentsFor(std::hypot(p1.x - p0.x, p1.y - p0.y) +
                                  std::hypot(p2.x - p1.x, p2.y - p1.y) +
                                  std::hypot(p3.x - p2.x, p3.y - p2.y));
        for (int i = 1; i <= n; ++i) {
            const float t = float(i) / n, u = 1 - t;
            self->LineTo(
                {u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                 u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y +
                     t * t * t * p3.y});
        }
        return 0;
    }
};

}  // namespace

// Works in unscaled font units and divides by units_per_EM only when placing points, so shapes are
// in ems. Each byte is looked up as a character code. Non-TrueType outlines are reversed so every
// contour comes out with TrueType orientation.
Shape Font::Outline(const std::string& text, float tracking, float stroke, float* width) const {
    Shape out;
    if (!IsOpen()) return out;
    FT_Face face = impl->face;
    const float units = float(face->units_per_EM);
    FT_Stroker stroker = nullptr;
    // The stroke is given in ems and converted to font units for the stroker. If creation fails,
    // glyphs are simply left unstroked.
    if (stroke > 0 && FT_Stroker_New(impl->library, &stroker) == 0)
        FT_Stroker_Set(stroker, FT_Fixed(stroke * units), FT_STROKER_LINECAP_ROUND,
                       FT_STROKER_LINEJOIN_ROUND, 0);
    float pen = 0;
    for (unsigned char ch : text) {
        // A character that fails to load is skipped without advancing the pen.
        if (FT_Load_Char(face, ch, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0)
            continue;
        const float advance = float(face->glyph->advance.x) / units;
        FT_Glyph glyph = nullptr;
        if (FT_Get_Glyph(face->glyph, &glyph) == 0) {
            // inside = 0 keeps the outer border, and destroy = 1 replaces the glyph with it.
            // Orientation is read after this, from the stroked outline.
            if (stroker) FT_Glyph_StrokeBorder(&glyph, stroker, 0, 1);
            FT_Outline* ol = &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
            const bool trueType = FT_Outline_Get_Orientation(ol) == FT_ORIENTATION_TRUETYPE;
            FT_Outline_Funcs funcs{};
            funcs.move_to = Flattener::MoveTo;
            funcs.line_to = Flattener::LineToCallback;
            funcs.conic_to = Flattener::ConicTo;
            funcs.cubic_to = Flattener::CubicTo;
            Flattener flat;
            FT_Outline_Decompose(ol, &funcs, &flat);
            for (Contour& c : flat.shape) {
                // Removes a closing point equal to the first, since a contour is closed
                // implicitly. Anything left with fewer than 3 points encloses no area and is
                // dropped.
                if (c.size() > 1 && std::fabs(c.front().x - c.back().x) < 1e-3f &&
                    std::fabs(c.front().y - c.back().y) < 1e-3f)
                    c.pop_back();
                if (c.size() < 3) continue;
                if (!trueType) std::reverse(c.begin(), c.end());
                for (Pt& p : c) p = {pen + p.x / units, p.y / units};
                out.push_back(std::move(c));
            }
            FT_Done_Glyph(glyph);
        }
        pen += advance + tracking;
    }
    if (stroker) FT_Stroker_Done(stroker);
    // Tracking is added after every glyph, so the last one is taken back off.
    if (width) *width = pen - tracking;
    return out;
}

// The advance is in 26.6 fixed point, and >> 6 keeps whole pixels. Mono rows are packed most
// significant bit first, pitch bytes apart. For example, x = 10 reads byte 1, bit 7 − 2 = 5.
GlyphBitmap Font::Bitmap(char c, int pixelWidth, int pixelHeight) const {
    GlyphBitmap g;
    if (!IsOpen()) return g;
    FT_Face face = impl->face;
    FT_Set_Pixel_Sizes(face, FT_UInt(pixelWidth), FT_UInt(pixelHeight));
    if (FT_Load_Char(face, (unsigned char)c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return g;
    const FT_Bitmap& bm = face->glyph->bitmap;
    g.width = int(bm.width);
    g.rows = int(bm.rows);
    g.left = face->glyph->bitmap_left;
    g.top = face->glyph->bitmap_top;
    g.advance = int(face->glyph->advance.x >> 6);
    g.bits.assign(size_t(g.width) * g.rows, 0);
    for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.width; ++x)
            g.bits[size_t(y) * g.width + x] =
                (bm.buffer[y * bm.pitch + (x >> 3)] >> (7 - (x & 7))) & 1;
    return g;
}

// Builds four faces in order: sans plain, sans rimmed, serif plain and serif rimmed. Each holds
// one glyph per character from FIRST_CHAR to LAST_CHAR, so a glyph's index is its character code
// minus FIRST_CHAR.
lettering::Glyphs letteringGlyphs(const Font& sans, const Font& serif) {
    lettering::Glyphs glyphs;
    const struct {
        const Font& font;
        float stroke;
    } faces[lettering::FACE_COUNT] = {{sans, 0.0f},
                                      {sans, lettering::SANS_RIM_EM},
                                      {serif, 0.0f},
                                      {serif, lettering::SERIF_RIM_EM}};
    for (int f = 0; f < lettering::FACE_COUNT; ++f) {
        for (int c = int(lettering::FIRST_CHAR); c <= int(lettering::LAST_CHAR); ++c) {
            // Alone, with the pen at 0: the same points a text has at its
            // pen (0 + x is x), and the advance as the text sums it.
            lettering::Glyph g;
            g.outline =
                faces[f].font.Outline(std::string(1, char(c)), 0.0f, faces[f].stroke, &g.advance);
            glyphs.faces[f].push_back(std::move(g));
        }
    }
    return glyphs;
}

// Passes size with opposite signs for the two axes, with x and y as the offsets.
Shape placeText(const Shape& em, float x, float y, float size) {
    return transformed(em, size, 0, x, 0, -size, y);
}

}  // namespace art
