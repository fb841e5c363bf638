// The greeting pages and their printer: header rows, the nine pages from the
// friends, glyph quads from the glyph sheet, and the per-glyph text fades.
#include "demo/Greetings.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "demo/Timer.h"
#include "render/Renderer.h"

// ---------------------------------------------------------------------------
// Texts
// ---------------------------------------------------------------------------

const char* const GREETING_HEADER[3] = {
    "vazurud gets",
    "birthday-handshakes",
    "from..",
};

// Each entry holds a tag, a line count and the lines. drawGreetings prints exactly lineCount
// lines, and each count here equals the length of its list.
const GreetingPage GREETING_PAGES[GREETING_PAGE_COUNT] = {
    {"pepper",
     7,
     {
         "happy birthday, vazurud! the whole gang is",
         "squeezed into one tiny demo just to say it:",
         "you are the best friend a coder could want.",
         "you fix our code, you lend us your synth,",
         "and you never ever spoil the demo.",
         "today nobody fixes bugs. party!!!",
         "(well, pepper will fix the cake)",
     }},
    {"pepper",
     8,
     {
         "the cake, by the way, is a baguette. a long",
         "one. we ran out of room for candles at twelve,",
         "the other years are hiding in the sample data",
         "looped, with a ping-pong loop so they come back.",
         "if the cake beeps, do not panic: that is a tune.",
         "blow hard, make a wish, and save",
         "before you blow. you never know what may",
         "crash on your birthday, my friend.",
     }},
    {"ozone",
     8,
     {
         "vazurud! i still remember the night we met at a demo",
         "party: you were fixing the projector with a teaspoon",
         "and a floppy disk, and somehow it worked. i knew,",
         "right there: this one knows how machines think.",
         "years later you still do, and these days you",
         "know how to make folks smile. that is",
         "the harder trick, and you do it so",
         "well, that nobody even notices.",
     }},
    {"ozone",
     7,
     {
         "here come my birthday wishes:",
         "may your frame rates be high, your bugs be shallow,",
         "may every module you load play on the very first try",
         "and may your coffee always stay hot.",
         "happy birthday, dear old friend",
         "prost!",
         "p.s. the teaspoon hangs framed on my wall.",
     }},
    {"crumble",
     9,
     {
         "dear vazurud, they told me to be",
         "brief. i am never good at brief. so: happy",
         "birthday! you taught me trackers, you taught me hex,",
         "you taught me that the F5 key is for 'fix it later'.",
         "you gave me my first module and my first",
         "demo credit. i still owe you a pizza..",
         "or twelve. i gave up counting near",
         "the tenth one. let us call it a lifetime",
         "subscription. happy birthday, o master!",
     }},
    {"tofu",
     7,
     {
         "roses are red, the clear colour is pale sky blue,",
         "this demo was coded with love and just for you.",
         "we wanted more polygons, more cubes, more real glow,",
         "but then..",
         "the deadline came, as it always does, you know.",
         "so enjoy one ball and one plane...",
         "happy birthday, vazurud",
     }},
    {"noodle",
     7,
     {
         "a haiku, because i am too lazy to",
         "write a full page of greetings:",
         "vazurud grows old",
         "but the basslines stay forever young",
         "(i did not count any syllables...)",
         "happy birthday anyway, old friend!",
         "slurp :)",
     }},
    {"lazybug",
     6,
     {
         "i had planned to write a long speech, but",
         "the compiler lost its patience before i did.",
         "so here is the short version, from all of us:",
         "thanks for being you, mate.",
         "thanks for the all-night sessions,",
         "for the tunes, the jokes, the cold pizza,",
     }},
    {"lazybug",
     6,
     {
         "and all those terrible puns.",
         "another year older, another year",
         "wiser, or at least louder. have",
         "a wonderful birthday and a lovely year.",
         "now eat that baguette cake, vaz!",
         "see you at the next party! hugs",
     }},
};

// ---------------------------------------------------------------------------
// Printer
// ---------------------------------------------------------------------------

namespace {
// A glyph's cell is its character code minus 32. Cells run 16 to a band, left to right, then band
// by band down the sheet.
constexpr int GLYPH_COLUMNS = 16;             // cells per band of the glyph sheet
constexpr float GLYPH_BANDS = 12.0f;          // bands over the sheet's height
// Keeps sampling just inside the cell, away from the neighbour's edge.
constexpr float GLYPH_INSET = 1.0f / 128.0f;  // a glyph starts this far into its cell
constexpr float GLYPH_WIDTH = 1.0f / 16.0f;
constexpr float GLYPH_HEIGHT = 2.0f / 27.0f;
constexpr float ROW_LEFT = 70.0f;       // overlay x of a row's first glyph
// Glyph i starts at x = 70 + 10.5 i: glyph 3 covers 101.5 to 113.5, and glyph 4 starts at 112.
constexpr float GLYPH_ADVANCE = 10.5f;  // glyphs are 12 wide, so neighbours overlap
constexpr float GLYPH_SIZE = 12.0f;
// Row n is drawn at y = 320 + 13 n, so row 2 sits at 346.
constexpr int32_t ROW_ZERO_Y = 320;
constexpr int32_t ROW_HEIGHT = 13;

// The colour stays white; only the alpha changes.
void setWhite(Material& material, float alpha) {
    material.color = Vec4(1.0f, 1.0f, 1.0f, alpha);
}
}  // namespace

// Called once per glyph printed, header glyphs included, so the fade a frame applies grows with
// the number of glyphs it draws. The header follows the page text only while its own alpha is
// below 1.
void stepTextFades(GreetingState& g) {
    if (g.fadeOut) setWhite(g.pageTextMaterial, g.pageTextMaterial.color.w - TEXT_FADE_STEP);
    if (g.fadeIn) {
        const float b = g.pageTextMaterial.color.w + TEXT_FADE_STEP;
        setWhite(g.pageTextMaterial, b);
        if (g.headerMaterial.color.w < 1.0f) setWhite(g.headerMaterial, b);
        // The big arrow follows the text whether it is below or above 0.2.
        if (g.arrowMaterial.color.w < 0.2f) setWhite(g.arrowMaterial, b);
        if (g.arrowMaterial.color.w > 0.2f) setWhite(g.arrowMaterial, b);
    }
}

void printRow(GreetingState& g, int32_t row, const char* format, ...) {
    char text[TEXT_BUFFER_BYTES];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // An encoding error prints an empty row, and longer output is cut to the buffer.
    if (written < 0) text[0] = '\0';

    Renderer& r = *g.renderer;
    // The font is bound again on every call, so other drawing between rows cannot leave another
    // texture bound.
    r.BindTexture(g.font, 0);
    const float y = static_cast<float>(ROW_ZERO_Y + ROW_HEIGHT * row);
    const size_t length = std::strlen(text);
    for (size_t i = 0; i < length; ++i) {
        // Fades advance one step before each glyph.
        stepTextFades(g);
        // Space (32) is cell 0. Example: 'A' (65) is cell 33, giving u = 33/16 + 1/128 ≈ 2.070,
        // which selects column 1, and v = (33/16 = 2)/12 ≈ 0.167, band 2.
        const int cell = static_cast<signed char>(text[i]) - 32;
        // The horizontal origin keeps its integer part; the sheet repeats, so
        // it still selects column cell mod 16.
        const Vec4 origin(static_cast<float>(cell) / GLYPH_COLUMNS + GLYPH_INSET,
                          static_cast<float>(cell / GLYPH_COLUMNS) / GLYPH_BANDS, 0.0f);
        r.DrawQuad(
            Vec4(ROW_LEFT + GLYPH_ADVANCE * static_cast<float>(i), y, GLYPH_SIZE, GLYPH_SIZE),
            origin, Vec4(GLYPH_WIDTH, GLYPH_HEIGHT, 0.0f));
    }
}

// ---------------------------------------------------------------------------
// Page cycle
// ---------------------------------------------------------------------------

void drawGreetings(GreetingState& g, int32_t t, int32_t& pagesStart) {
    Renderer& r = *g.renderer;
    // The header steps the fades with the flags the previous frame left.
    r.SetMaterial(&g.headerMaterial);
    for (int i = 0; i < 3; ++i) printRow(g, HEADER_ROW + i, "%s", GREETING_HEADER[i]);
    r.SetMaterial(nullptr);
    r.SetMaterial(&g.pageTextMaterial);

    // Set again below only if a page is on screen, so with no page showing, neither this frame's
    // pages nor next frame's header fade.
    g.fadeOut = false;
    g.fadeIn = false;
    // Time into the cycle, wrap-safe so the cycle runs on across a wrap of t.
    const int32_t since = wrapDiff(t, pagesStart);
    for (int k = 0; k < GREETING_PAGE_COUNT; ++k) {
        const int32_t pageStart = PAGE_MS * k;
        // Bounds are strict, so at exactly k × PAGE_MS no page is drawn. Example with PAGE_MS 8000
        // and PAGE_FADE_MS 1000: since = 16500 shows page 2 fading in, and since = 23500 shows it
        // fading out.
        if (pageStart < since && since < pageStart + PAGE_MS) {
            g.fadeIn = since < pageStart + PAGE_FADE_MS;
            g.fadeOut = since > pageStart + PAGE_MS - PAGE_FADE_MS;
            const GreetingPage& page = GREETING_PAGES[k];
            printRow(g, TAG_ROW, "%s", page.tag);
            for (int32_t line = 0; line < page.lineCount; ++line)
                printRow(g, FIRST_LINE_ROW + line, "%s", page.lines[line]);
        }
    }
    // Once since passes PAGE_CYCLE_MS, the cycle restarts from this frame's t. Any time past the
    // last page up to that point shows no page.
    if (since > PAGE_CYCLE_MS) pagesStart = t;
}
