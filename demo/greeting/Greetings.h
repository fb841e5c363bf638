// Greeting pages: the header rows and the signed pages of a greeting drawn
// by the glyph-by-glyph text printer, and the page cycle with its per-glyph
// fades. Main thread only.
#pragma once

#include <cstdint>

#include "demo/greeting/GreetingLayout.h"
#include "demo/greeting/GreetingText.h"
#include "engine/Scene.h"

class Image;
class Renderer;

// The length of a greeting's page cycle: its pages and the pause.
int32_t greetingCycleMs(const Greeting& greeting);

// Reads the greeting in the file at `path` into `greeting` when it reads
// without problems; otherwise logs each problem ("Error: greetings.txt line
// 4, column 7: ...") and leaves `greeting` as it was. Nothing when no file is
// there. True when the file's greeting is taken.
bool loadShowGreeting(const char* path, Greeting& greeting);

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

// The greeting block of one frame at elapsed time `t`: the header of
// `greeting`, its page whose window holds t (bounds excluded), its fades, and
// the restart of the cycle once t is past pagesStart + its cycle length.
void drawGreetings(GreetingState& g, const Greeting& greeting, int32_t t, int32_t& pagesStart);
