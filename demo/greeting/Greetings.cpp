// The greeting pages and their printer: a greeting file taken for the show,
// glyph quads from the glyph sheet, the page cycle and the per-glyph fades.
#include "demo/greeting/Greetings.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "demo/Timer.h"
#include "engine/Log.h"
#include "render/Renderer.h"

// ---------------------------------------------------------------------------
// A greeting for the show
// ---------------------------------------------------------------------------

int32_t greetingCycleMs(const Greeting& greeting) {
    return PAGE_MS * static_cast<int32_t>(greeting.pages.size()) + PAGE_PAUSE_MS;
}

bool loadShowGreeting(const char* path, Greeting& shown) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return false;
    Greeting greeting;
    std::vector<GreetingProblem> problems;
    if (!readGreetingFile(path, greeting, problems)) {
        for (const GreetingProblem& p : problems) {
            if (p.line == 0) {
                logMessage("Error: %s: %s \n", path, p.message.c_str());
            } else {
                logMessage("Error: %s line %d, column %d: %s \n", path, p.line, p.column,
                           p.message.c_str());
            }
        }
        logMessage("Error: %s has problems; the show keeps its own greeting \n", path);
        return false;
    }
    shown = std::move(greeting);
    logMessage("Greeting from %s: %d pages \n", path, static_cast<int>(shown.pages.size()));
    return true;
}

// ---------------------------------------------------------------------------
// Printer
// ---------------------------------------------------------------------------

namespace {
constexpr int GLYPH_COLUMNS = 16;             // cells per band of the glyph sheet
constexpr float GLYPH_BANDS = 12.0f;          // bands over the sheet's height
constexpr float GLYPH_INSET = 1.0f / 128.0f;  // a glyph starts this far into its cell
constexpr float GLYPH_WIDTH = 1.0f / 16.0f;
constexpr float GLYPH_HEIGHT = 2.0f / 27.0f;

void setWhite(Material& material, float alpha) {
    material.color = Vec4(1.0f, 1.0f, 1.0f, alpha);
}
}  // namespace

void stepTextFades(GreetingState& g) {
    if (g.fadeOut) setWhite(g.pageTextMaterial, g.pageTextMaterial.color.w - g.fadeStep);
    if (g.fadeIn) {
        const float b = g.pageTextMaterial.color.w + g.fadeStep;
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
    if (written < 0) text[0] = '\0';

    const size_t length = std::strlen(text);
    if (g.renderer == nullptr) {
        for (size_t i = 0; i < length; ++i) stepTextFades(g);
        return;
    }
    Renderer& r = *g.renderer;
    r.BindTexture(g.font, 0);
    const float y = static_cast<float>(ROW_ZERO_Y + ROW_HEIGHT * row);
    for (size_t i = 0; i < length; ++i) {
        stepTextFades(g);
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

namespace {

// The glyphs a frame of page `page` draws: the header's, the tag's and the
// lines'.
int frameGlyphs(const Greeting& greeting, size_t page) {
    size_t glyphs = 0;
    for (const std::string& row : greeting.header) glyphs += row.size();
    if (page < greeting.pages.size()) {
        glyphs += greeting.pages[page].tag.size();
        for (const std::string& line : greeting.pages[page].lines) glyphs += line.size();
    }
    return static_cast<int>(glyphs);
}

}  // namespace

float pageFadeStep(const Greeting& greeting, int page) {
    const Greeting& builtIn = builtInGreeting();
    if (greeting.header == builtIn.header && greeting.pages == builtIn.pages) return TEXT_FADE_STEP;
    const int glyphs = frameGlyphs(greeting, static_cast<size_t>(page));
    if (glyphs == 0) return TEXT_FADE_STEP;  // nothing drawn, nothing stepped
    static const int firstPage = frameGlyphs(builtInGreeting(), 0);
    return TEXT_FADE_STEP * static_cast<float>(firstPage) / static_cast<float>(glyphs);
}

GreetingAlphas greetingPageAlphas(const Greeting& greeting, int page, float fps) {
    // The show from the start of its pages, all faded out, on a clock that
    // steps by whole milliseconds as the show's does.
    GreetingState g;
    setWhite(g.pageTextMaterial, 0.0f);
    setWhite(g.headerMaterial, 0.0f);
    setWhite(g.arrowMaterial, 0.0f);
    const int pages = static_cast<int>(greeting.pages.size());
    page = std::max(0, std::min(page, pages - 1));
    const int32_t until = PAGE_MS * page + PAGE_MS / 2;
    const double frameMs = 1000.0 / std::max(1.0f, fps);
    int32_t pagesStart = 0;
    for (int64_t frame = 0;; ++frame) {
        const auto t = static_cast<int32_t>(static_cast<double>(frame) * frameMs);
        if (t > until) break;
        drawGreetings(g, greeting, t, pagesStart);
    }
    return {g.pageTextMaterial.color.w, g.headerMaterial.color.w, g.arrowMaterial.color.w};
}

void drawGreetings(GreetingState& g, const Greeting& greeting, int32_t t, int32_t& pagesStart) {
    Renderer* r = g.renderer;
    // The header steps the fades with the flags the previous frame left.
    if (r != nullptr) r->SetMaterial(&g.headerMaterial);
    for (size_t i = 0; i < greeting.header.size(); ++i)
        printRow(g, HEADER_ROW + static_cast<int32_t>(i), "%s", greeting.header[i].c_str());
    if (r != nullptr) {
        r->SetMaterial(nullptr);
        r->SetMaterial(&g.pageTextMaterial);
    }

    g.fadeOut = false;
    g.fadeIn = false;
    // Time into the cycle, wrap-safe so the cycle runs on across a wrap of t.
    const int32_t since = wrapDiff(t, pagesStart);
    const int32_t pageCount = static_cast<int32_t>(greeting.pages.size());
    for (int32_t k = 0; k < pageCount; ++k) {
        const int32_t pageStart = PAGE_MS * k;
        if (pageStart < since && since < pageStart + PAGE_MS) {
            g.fadeIn = since < pageStart + PAGE_FADE_MS;
            g.fadeOut = since > pageStart + PAGE_MS - PAGE_FADE_MS;
            g.fadeStep = pageFadeStep(greeting, k);
            const GreetingPage& page = greeting.pages[static_cast<size_t>(k)];
            printRow(g, TAG_ROW, "%s", page.tag.c_str());
            for (size_t line = 0; line < page.lines.size(); ++line)
                printRow(g, FIRST_LINE_ROW + static_cast<int32_t>(line), "%s",
                         page.lines[line].c_str());
        }
    }
    if (since > greetingCycleMs(greeting)) pagesStart = t;
}
