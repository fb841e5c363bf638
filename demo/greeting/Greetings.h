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
    // The alpha each glyph drawn moves the fades by: TEXT_FADE_STEP for the
    // built-in greeting; for another, what gives its page, frame by frame,
    // the fade the built-in first page has (see pageFadeStep).
    float fadeStep = TEXT_FADE_STEP;
};

// The fade step of page `page` of `greeting`: TEXT_FADE_STEP when the
// greeting's header and pages are the built-in ones; otherwise
// TEXT_FADE_STEP scaled by the glyphs a frame of the built-in first page
// draws over the glyphs a frame of this page draws (header, tag and lines),
// so that any page fades in as far as the built-in first page does at any
// frame rate, and out as fully.
float pageFadeStep(const Greeting& greeting, int page);

// The alphas of the page text, the header (and small arrow) and the big
// arrow that page `page` of `greeting` reaches in the middle of its time in
// a show running at `fps` frames per second from the start of the pages:
// what a still of that page should show to look as the show will.
struct GreetingAlphas {
    float text = 0.0f, header = 0.0f, arrow = 0.0f;
};
GreetingAlphas greetingPageAlphas(const Greeting& greeting, int page, float fps);

// Formats printf-style (cut to 255 characters), binds the glyph sheet and
// draws one 12 x 12 quad per character on `row`, stepping the fades before
// each glyph. Sets no material; call between Begin2D and End2D. Without a
// renderer it only steps the fades.
void printRow(GreetingState& g, int32_t row, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Steps the fades once, as printRow does before every glyph.
void stepTextFades(GreetingState& g);

// The greeting block of one frame at elapsed time `t`: the header of
// `greeting`, its page whose window holds t (bounds excluded), its fades, and
// the restart of the cycle once t is past pagesStart + its cycle length.
// Without a renderer it only steps the fades and the cycle.
void drawGreetings(GreetingState& g, const Greeting& greeting, int32_t t, int32_t& pagesStart);
