// Greeting pages: the header rows and the signed pages of a greeting (the
// built-in birthday greetings unless a greeting text replaces them), the
// glyph-by-glyph text printer and the page cycle with its per-glyph fades.
// Main thread only.
#pragma once

#include <cstdint>

#include "demo/GreetingText.h"
#include "engine/Scene.h"

class Image;
class Renderer;

constexpr int GREETING_PAGE_COUNT = 9;     // pages of the built-in greeting
constexpr int32_t PAGE_MS = 20000;         // each page owns 20 s of the cycle
constexpr int32_t PAGE_FADE_MS = 2000;     // fade-in at the start, fade-out at the end
constexpr int32_t PAGE_PAUSE_MS = 3000;    // after the last page, before the cycle starts again
constexpr int32_t PAGE_CYCLE_MS = 183000;  // the built-in cycle: nine pages and the pause
constexpr float TEXT_FADE_STEP = 1.0f / 17000.0f;  // alpha moved per glyph drawn
constexpr int TEXT_BUFFER_BYTES = 256;             // formatted row, terminator included

// Text rows: row r is drawn at overlay height ROW_ZERO_Y + ROW_HEIGHT r.
constexpr int32_t ROW_ZERO_Y = 320;
constexpr int32_t ROW_HEIGHT = 13;
constexpr int32_t HEADER_ROW = -16;  // three rows: -16, -15, -14
constexpr int32_t TAG_ROW = -12;
constexpr int32_t FIRST_LINE_ROW = 0;

// Where the printer puts glyph i of a row, in overlay units: from
// ROW_LEFT + GLYPH_ADVANCE i, GLYPH_SIZE wide (neighbours overlap).
constexpr float ROW_LEFT = 70.0f;
constexpr float GLYPH_ADVANCE = 10.5f;
constexpr float GLYPH_SIZE = 12.0f;
// The right edge of the text area: the inner edge of the border picture's
// frame, 11 units wide at the overlay's right side (640 - 11).
constexpr float TEXT_AREA_RIGHT = 629.0f;
// The characters the glyph sheet has glyphs for: printable ASCII.
constexpr char32_t FIRST_GLYPH = 32;
constexpr char32_t LAST_GLYPH = 126;

// The length of a greeting's page cycle: its pages and the pause.
int32_t greetingCycleMs(const Greeting& greeting);

// The greeting the show draws (the built-in one until another is set);
// it is drawn from the next frame on.
const Greeting& showGreeting();
void setShowGreeting(const Greeting& greeting);
void useBuiltInGreeting();

// Makes the greeting in the file at `path` the show's when it reads without
// problems; otherwise logs each problem ("Error: greetings.txt line 4,
// column 7: ...") and keeps the greeting shown. Nothing when no file is
// there. True when the file's greeting is used.
bool loadShowGreeting(const char* path);

// What the printer and the page cycle read and change: the renderer, the
// glyph sheet, the three materials pulled along by the fades and the flags.
struct GreetingState {
    Renderer* renderer = nullptr;
    Image* font = nullptr;               // glyph sheet: 16 columns, bands of 1/12 of its height
    const Greeting* greeting = nullptr;  // the texts drawn; null: showGreeting()
    Material headerMaterial;             // header rows and small arrow
    Material arrowMaterial;              // big arrow
    Material pageTextMaterial;           // page text
    bool fadeIn = false;
    bool fadeOut = false;
};

// Formats printf-style (cut to 255 characters), binds the glyph sheet and
// draws one 12 x 12 quad per character on `row`, stepping the fades before
// each glyph. Sets no material; call between Begin2D and End2D.
void printRow(GreetingState& g, int32_t row, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Steps the fades once, as printRow does before every glyph.
void stepTextFades(GreetingState& g);

// The greeting block of one frame at elapsed time `t`: header, the page
// whose window holds t (bounds excluded), its fades, and the restart of the
// cycle once t is past pagesStart + the greeting's cycle length.
void drawGreetings(GreetingState& g, int32_t t, int32_t& pagesStart);
