// Where and when greeting text is drawn: the glyph sheet's characters, the
// glyph metrics and rows of the text area, and the page cycle's timing. The
// reader checks texts against these facts; the printer draws by them.
#pragma once

#include <cstdint>

// ---- Page timing ---------------------------------------------------------------

constexpr int GREETING_PAGE_COUNT = 9;     // pages of the built-in greeting
constexpr int32_t PAGE_MS = 20000;         // each page owns 20 s of the cycle
constexpr int32_t PAGE_FADE_MS = 2000;     // fade-in at the start, fade-out at the end
constexpr int32_t PAGE_PAUSE_MS = 3000;    // after the last page, before the cycle starts again
constexpr int32_t PAGE_CYCLE_MS = 183000;  // the built-in cycle: nine pages and the pause
constexpr float TEXT_FADE_STEP = 1.0f / 17000.0f;  // alpha moved per glyph drawn

// ---- Rows and glyphs -------------------------------------------------------------

constexpr int TEXT_BUFFER_BYTES = 256;  // formatted row, terminator included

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

// The number of characters of a row that fit the text area: glyph n (from
// 0) covers ROW_LEFT + GLYPH_ADVANCE n to GLYPH_SIZE past it.
constexpr int greetingRowCapacity() {
    return static_cast<int>((TEXT_AREA_RIGHT - ROW_LEFT - GLYPH_SIZE) / GLYPH_ADVANCE) + 1;
}

// ---- The big arrow ---------------------------------------------------------------

// The big arrow is drawn BIG_ARROW_SIZE square from (x, BIG_ARROW_Y), its head
// at the end of the first header row: beside the built-in row of
// BIG_ARROW_ROW_LENGTH characters it stands at x = BIG_ARROW_X, and it moves by
// a glyph's advance for every character more or less.
constexpr float BIG_ARROW_X = 200.0f;
constexpr float BIG_ARROW_Y = 50.0f;
constexpr float BIG_ARROW_SIZE = 100.0f;
constexpr int BIG_ARROW_ROW_LENGTH = 12;
// How far right of its x the arrow's ink reaches (its shaft's dark edge).
constexpr float BIG_ARROW_INK_RIGHT = 96.0f;

constexpr float bigArrowX(int firstRowLength) {
    return BIG_ARROW_X + GLYPH_ADVANCE * static_cast<float>(firstRowLength - BIG_ARROW_ROW_LENGTH);
}
