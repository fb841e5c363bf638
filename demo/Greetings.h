// Greeting pages: the three header rows, the nine signed pages of birthday
// greetings, the glyph-by-glyph text printer and the page cycle with its
// per-glyph fades. Main thread only.
#pragma once

#include <cstdint>

#include "engine/Scene.h"

class Image;
class Renderer;

constexpr int GREETING_PAGE_COUNT = 9;
constexpr int GREETING_MAX_LINES = 9;
constexpr int32_t PAGE_MS = 20000;                 // each page owns 20 s of the cycle
constexpr int32_t PAGE_FADE_MS = 2000;             // fade-in at the start, fade-out at the end
constexpr int32_t PAGE_CYCLE_MS = 183000;          // nine pages and a 3 s pause
constexpr float TEXT_FADE_STEP = 1.0f / 17000.0f;  // alpha moved per glyph drawn
constexpr int TEXT_BUFFER_BYTES = 256;             // formatted row, terminator included

// Text rows: row r is drawn at overlay height 320 + 13 r.
constexpr int32_t HEADER_ROW = -16;  // three rows: -16, -15, -14
constexpr int32_t TAG_ROW = -12;
constexpr int32_t FIRST_LINE_ROW = 0;

struct GreetingPage {
    const char* tag;  // the author's tag, printed on TAG_ROW
    int32_t lineCount;
    const char* lines[GREETING_MAX_LINES];
};

extern const char* const GREETING_HEADER[3];
extern const GreetingPage GREETING_PAGES[GREETING_PAGE_COUNT];

// What the printer and the page cycle read and change: the renderer, the
// glyph sheet, the three materials pulled along by the fades and the flags.
struct GreetingState {
    Renderer* renderer = nullptr;
    Image* font = nullptr;      // glyph sheet: 16 columns, bands of 1/12 of its height
    Material headerMaterial;    // header rows and small arrow
    Material arrowMaterial;     // big arrow
    Material pageTextMaterial;  // page text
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
// cycle once t is past pagesStart + PAGE_CYCLE_MS.
void drawGreetings(GreetingState& g, int32_t t, int32_t& pagesStart);
