// Greeting pages: the texts' shape, the glyph quads of printRow, page windows
// with exclusive bounds and the 183 s cycle, and the per-glyph fades.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "demo/Demo.h"
#include "demo/greeting/Greetings.h"
#include "engine/resources/Image.h"
#include "tests/demo/Harness.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingRenderer.h"
#include "tests/support/TempDir.h"

namespace {

// Expected shape of one built-in page: the length of its tag and of each text row, with row 0
// first. A text edit that changes any length makes the shape test fail.
struct PageShape {
    size_t tag;
    std::vector<size_t> lines;
};

// Tag length and line lengths of each page, row 0 first.
const PageShape SHAPES[GREETING_PAGE_COUNT] = {
    {6, {42, 43, 43, 41, 34, 33, 32}},
    {6, {43, 46, 45, 48, 48, 32, 40, 34}},
    {5, {52, 52, 49, 47, 44, 37, 34, 31}},
    {5, {29, 51, 52, 36, 31, 6, 42}},
    {7, {32, 42, 52, 52, 40, 38, 34, 40, 39}},
    {4, {49, 47, 52, 10, 47, 34, 23}},
    {6, {33, 31, 17, 36, 34, 34, 8}},
    {7, {41, 44, 45, 27, 34, 41}},
    {7, {28, 32, 31, 39, 32, 31}},
};

// Every character must lie in the printable ASCII range 32..126, which the glyph lookups below map
// to font cells 0..94, and must not be '%'. A byte above 127 fails the lower bound where char is
// signed, because it reads as negative.
void expectPlainText(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        EXPECT_GE(*p, 32) << text;
        EXPECT_LE(*p, 126) << text;
        EXPECT_NE(*p, '%') << text;
    }
}

// Checks the page count, each tag's and row's length and characters, the three repeated
// signatures, and that the built-in cycle length equals PAGE_CYCLE_MS.
TEST(GreetingTexts, PagesHaveTheirShapes) {
    const std::vector<GreetingPage>& pages = builtInGreeting().pages;
    ASSERT_EQ(pages.size(), static_cast<size_t>(GREETING_PAGE_COUNT));
    for (int k = 0; k < GREETING_PAGE_COUNT; ++k) {
        const GreetingPage& page = pages[static_cast<size_t>(k)];
        SCOPED_TRACE("page " + std::to_string(k + 1));
        EXPECT_EQ(page.tag.size(), SHAPES[k].tag);
        expectPlainText(page.tag.c_str());
        // ASSERT leaves the test on a mismatch, so the loop below never indexes past the end of
        // SHAPES[k].lines.
        ASSERT_EQ(page.lines.size(), SHAPES[k].lines.size());
        for (size_t i = 0; i < page.lines.size(); ++i) {
            EXPECT_EQ(page.lines[i].size(), SHAPES[k].lines[i])
                << "line " << i << ": " << page.lines[i];
            expectPlainText(page.lines[i].c_str());
        }
    }
    // Pages 2, 4 and 9 are signed by the author of the page before.
    EXPECT_EQ(pages[1].tag, pages[0].tag);
    EXPECT_EQ(pages[3].tag, pages[2].tag);
    EXPECT_EQ(pages[8].tag, pages[7].tag);
    // By the OwnGreeting case, a cycle is 20000 ms per page plus a 3000 ms pause, so nine pages
    // give 183000 ms.
    EXPECT_EQ(greetingCycleMs(builtInGreeting()), PAGE_CYCLE_MS);
}

TEST(GreetingTexts, HeaderNamesTheRecipient) {
    const std::vector<std::string> header = {"vazurud gets", "birthday-handshakes", "from.."};
    EXPECT_EQ(builtInGreeting().header, header);
}

// Fixture that wires a recording renderer and an empty font image into a GreetingState. All three
// material alphas start at 0, so any alpha a test reads comes from the code under test.
class Greetings : public ::testing::Test {
protected:
    RecordingRenderer renderer;
    Image font;
    GreetingState g;
    Greeting shown = builtInGreeting();

    void SetUp() override {
        g.renderer = &renderer;
        g.font = &font;
        g.headerMaterial.color = Vec4(1, 1, 1, 0);
        g.arrowMaterial.color = Vec4(1, 1, 1, 0);
        g.pageTextMaterial.color = Vec4(1, 1, 1, 0);
    }
    // The text of each printed row, from the glyph quads' texture origins.
    std::vector<std::string> Rows() {
        // Rows are split only where the quad y changes, so a row with no glyphs adds no entry.
        std::vector<std::string> rows;
        // The start value -1 makes the first quad always open a row.
        float y = -1;
        for (const Call& c : renderer.Log().calls) {
            if (c.op != "DrawQuad") continue;
            if (c.vecs[0].y != y) rows.emplace_back();
            y = c.vecs[0].y;
            // u carries the font band in its integer part as well as the column, so "% 16" keeps
            // only the column. For 'A', u*16 = 33.125 gives column 1, v*12 = 2 gives band 2, and 1
            // + 32 + 32 = 65. The added 0.01 keeps a value just under an integer from truncating
            // down.
            const int cell = static_cast<int>(c.vecs[1].x * 16.0f + 0.01f) % 16 +
                             16 * static_cast<int>(c.vecs[1].y * 12.0f + 0.01f);
            rows.back() += static_cast<char>(cell + 32);
        }
        return rows;
    }
};

// "%c%s" with 'A' and "~ " formats to three glyphs, which gives one BindTexture of the font
// followed by three quads.
TEST_F(Greetings, PrintRowDrawsOneQuadPerGlyph) {
    printRow(g, 2, "%c%s", 'A', "~ ");
    const auto& calls = renderer.Log().calls;
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].op, "BindTexture");
    EXPECT_EQ(calls[0].ptrs[0], &font);
    struct Glyph {
        float x, u, v;
    };
    // 'A' is cell 33: column 1 of band 2 (u keeps its integer part 2); '~' is
    // cell 94: column 14 of band 5; the space is cell 0.
    const Glyph glyphs[3] = {{70.0f, 33.0f / 16 + 1.0f / 128, 2.0f / 12},
                             {80.5f, 94.0f / 16 + 1.0f / 128, 5.0f / 12},
                             {91.0f, 1.0f / 128, 0.0f}};
    // Glyphs advance 10.5 from x = 70. Each glyph is 12 by 12, and its texture extent is 1/16
    // wide.
    for (int i = 0; i < 3; ++i) {
        const Call& q = calls[1 + i];
        EXPECT_EQ(q.op, "DrawQuad");
        EXPECT_FLOAT_EQ(q.vecs[0].x, glyphs[i].x);
        EXPECT_FLOAT_EQ(q.vecs[0].y, 346.0f) << "row 2 is at 320 + 26";
        EXPECT_FLOAT_EQ(q.vecs[0].z, 12.0f);
        EXPECT_FLOAT_EQ(q.vecs[0].w, 12.0f);
        EXPECT_FLOAT_EQ(q.vecs[1].x, glyphs[i].u);
        EXPECT_FLOAT_EQ(q.vecs[1].y, glyphs[i].v);
        EXPECT_FLOAT_EQ(q.vecs[2].x, 0.0625f);
        EXPECT_FLOAT_EQ(q.vecs[2].y, 0.074074074f);
    }
}

// A 300-character text yields only 255 quads, so printRow draws at most 255 glyphs. Row -16 lands
// at 320 - 16*13 = 112.
TEST_F(Greetings, PrintRowCutsAtTheBuffer) {
    const std::string longText(300, 'x');
    printRow(g, -16, "%s", longText.c_str());
    EXPECT_EQ(renderer.Log().Count("DrawQuad"), 255);
    EXPECT_FLOAT_EQ(renderer.Log().Find("DrawQuad")->vecs[0].y, 112.0f) << "row -16 is at 112";
}

// One frame of the page cycle, with the page and the fade flags that drawGreetings should leave.
struct WindowCase {
    int32_t since;  // ms after pagesStart
    int page;       // page drawn (0-based), -1 for none
    bool fadeIn, fadeOut;
};

class PageWindows : public Greetings, public ::testing::WithParamInterface<WindowCase> {};

// Page k owns the open window (20000k, 20000k + 20000). Fade-in covers its first 2000 ms,
// excluding the end (1..1999), and fade-out its last 2000 ms (18001..19999). Exactly 2000 and
// 18000 set neither flag. For example, 110000 falls in (100000, 120000), which is page index 5,
// and 180000..183000 is the pause with the header only.
INSTANTIATE_TEST_SUITE_P(
    Cycle, PageWindows,
    ::testing::Values(WindowCase{0, -1, false, false},  // the frame that starts the cycle
                      WindowCase{1, 0, true, false}, WindowCase{1999, 0, true, false},
                      WindowCase{2000, 0, false, false}, WindowCase{18000, 0, false, false},
                      WindowCase{18001, 0, false, true}, WindowCase{19999, 0, false, true},
                      WindowCase{20000, -1, false, false},  // a boundary shows no page
                      WindowCase{20001, 1, true, false}, WindowCase{100000, -1, false, false},
                      WindowCase{110000, 5, false, false}, WindowCase{160001, 8, true, false},
                      WindowCase{179999, 8, false, true}, WindowCase{180000, -1, false, false},
                      WindowCase{182000, -1, false, false}, WindowCase{183000, -1, false, false}),
    [](const auto& info) { return "at_" + std::to_string(info.param.since); });

TEST_P(PageWindows, ShowsThePageOfItsWindow) {
    const WindowCase& c = GetParam();
    const int32_t pagesStart = 700000;
    int32_t start = pagesStart;
    // Both flags are set true beforehand, so the test sees drawGreetings clear them in frames
    // where the case expects false.
    g.fadeIn = true;  // whatever the previous frame left
    g.fadeOut = true;
    // start is passed by reference, because drawGreetings moves it to the frame time when the
    // cycle restarts.
    drawGreetings(g, shown, pagesStart + c.since, start);
    EXPECT_EQ(g.fadeIn, c.fadeIn);
    EXPECT_EQ(g.fadeOut, c.fadeOut);
    EXPECT_EQ(start, pagesStart) << "the cycle restarts only past 183000";

    // Rows() ignores row numbers, so the expected order is the header, then the tag, then each
    // line. No built-in line is blank, so none is skipped.
    std::vector<std::string> expected = builtInGreeting().header;
    if (c.page >= 0) {
        const GreetingPage& page = builtInGreeting().pages[static_cast<size_t>(c.page)];
        expected.push_back(page.tag);
        expected.insert(expected.end(), page.lines.begin(), page.lines.end());
    }
    EXPECT_EQ(Rows(), expected);
}

// At 183001 ms the cycle restarts: start becomes the frame time and only the three header rows are
// drawn. Five ms later, page 1's tag and lines follow the header again.
TEST_F(Greetings, CycleRestartsPast183Seconds) {
    int32_t start = 1000;
    drawGreetings(g, shown, 1000 + 183001, start);
    EXPECT_EQ(start, 1000 + 183001);
    EXPECT_EQ(Rows().size(), 3u) << "header only in that frame";
    renderer.Log().Clear();
    drawGreetings(g, shown, start + 5, start);
    EXPECT_EQ(Rows().size(), 4u + builtInGreeting().pages[0].lines.size()) << "page 1 again";
}

// Elapsed time is taken across the signed wrap. start + 30000 overflows to a negative int32, yet
// the frame still lands 30000 ms in, which is page 2.
TEST_F(Greetings, CycleRunsOnAcrossTheClockWrap) {
    int32_t start = INT32_MAX - 5000;
    const int32_t t =
        static_cast<int32_t>(static_cast<uint32_t>(start) + 30000u);  // wrapped negative
    drawGreetings(g, shown, t, start);
    EXPECT_EQ(Rows().size(), 4u + builtInGreeting().pages[1].lines.size()) << "page 2";
}

// At 10000 ms no fade is due, but fadeIn is still true from the previous frame. Each of the 37
// header glyphs (12 + 19 + 6) steps the text alpha by TEXT_FADE_STEP before the flags are cleared.
// The expected value is summed step by step so that its float rounding matches.
TEST_F(Greetings, HeaderStepsTheFadesWithLastFramesFlags) {
    g.fadeIn = true;
    int32_t start = 0;
    drawGreetings(g, shown, 10000, start);  // mid page 1: no fades this frame
    float expected = 0.0f;
    for (int i = 0; i < 37; ++i) expected += TEXT_FADE_STEP;
    EXPECT_FLOAT_EQ(g.pageTextMaterial.color.w, expected)
        << "37 header glyphs, then the flags are cleared";
    EXPECT_FALSE(g.fadeIn);
    // The text material is applied after the header with what the header left.
    const Call* last = renderer.Log().Find("SetMaterial", 2);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->ptrs[0], &g.pageTextMaterial);
    EXPECT_FLOAT_EQ(last->vecs[0].w, expected);
}

// ---- A greeting of one's own ----------------------------------------------------

// Two pages, a header of two rows, a blank row kept inside a page.
const Greeting OWN = {{"mira gets", "wishes from"},
                      {{"tom", {"happy birthday, mira!", "", "  see you soon"}},
                       {"ann & co", {"100% cake, 0% bugs", "[really]"}}},
                      {}};

// Each printed row by its row number (from the glyph quads' height), spelled
// from the glyphs' texture origins and placed at the row's left edge.
std::map<int, std::string> rowsByNumber(const CallLog& log) {
    // Only 12 by 12 glyph quads are read, which skips the 100 by 100 arrow. A blank row draws no
    // quad, so it has no key in the map.
    std::map<int, std::string> rows;
    for (const Call& c : log.calls) {
        if (c.op != "DrawQuad" || c.vecs[0].z != 12.0f || c.vecs[0].w != 12.0f) continue;
        // Rows sit 13 apart from y = 320, so y = 112 gives -208 / 13 = -16.
        const int row = static_cast<int>(c.vecs[0].y - 320.0f) / 13;
        std::string& text = rows[row];
        // Each glyph must follow the previous one in its row by 10.5 from x = 70, which checks the
        // row's left edge and its spacing.
        EXPECT_FLOAT_EQ(c.vecs[0].x, 70.0f + 10.5f * static_cast<float>(text.size()))
            << "row " << row;
        const int cell = static_cast<int>(c.vecs[1].x * 16.0f + 0.01f) % 16 +
                         16 * static_cast<int>(c.vecs[1].y * 12.0f + 0.01f);
        text += static_cast<char>(cell + 32);
    }
    return rows;
}

// The same fixture, but it shows the two-page OWN greeting instead of the built-in one.
class OwnGreeting : public Greetings {
protected:
    void SetUp() override {
        Greetings::SetUp();
        shown = OWN;
    }
    std::map<int, std::string> RowsByNumber() { return rowsByNumber(renderer.Log()); }
};

TEST_F(OwnGreeting, DrawsItsPagesRowByRowAndCyclesOverItsPageCount) {
    // Two pages of 20000 ms plus the 3000 ms pause give 43000 ms.
    EXPECT_EQ(greetingCycleMs(OWN), 2 * 20000 + 3000);
    const std::map<int, std::string> header = {{-16, "mira gets"}, {-15, "wishes from"}};
    std::map<int, std::string> page1 = header, page2 = header;
    // The tag is drawn on row -12 and the lines from row 0. OWN's blank second line leaves row 1
    // empty, so "  see you soon" is on row 2.
    page1.insert({{-12, "tom"}, {0, "happy birthday, mira!"}, {2, "  see you soon"}});
    page2.insert({{-12, "ann & co"}, {0, "100% cake, 0% bugs"}, {1, "[really]"}});
    const struct {
        int32_t since;
        const std::map<int, std::string>* rows;
        bool restarts;
    } cases[] = {
        {10000, &page1, false},  {30000, &page2, false},
        {40000, &header, false}, {42000, &header, false},  // the pause after the last page
        {43000, &header, false}, {43001, &header, true},
    };
    // 40000 is the boundary after page 2, and 42000 and 43000 fall in the pause, so each shows
    // only the header. The restart comes only once the frame is strictly past 43000.
    for (const auto& c : cases) {
        SCOPED_TRACE("at " + std::to_string(c.since));
        renderer.Log().Clear();
        const int32_t pagesStart = 5000;
        int32_t start = pagesStart;
        drawGreetings(g, shown, pagesStart + c.since, start);
        EXPECT_EQ(RowsByNumber(), *c.rows);
        EXPECT_EQ(start, c.restarts ? pagesStart + c.since : pagesStart);
    }
}

// Forces the demo into the greeting scene with pages starting at 100000. It then checks that
// replacing demo.greeting changes the header and tag in the very next frame, and that restoring
// the built-in greeting switches them back.
TEST(ShowGreeting, TheDemosGreetingIsDrawnFromTheNextFrameOn) {
    DemoHarness h;
    h.FrameAt(0);
    h.demo.state = SCENE_GREETINGS;  // as after the cross-fade
    h.demo.pagesStart = 100000;
    h.FrameAt(110000);  // mid page 1
    EXPECT_EQ(rowsByNumber(h.log)[TAG_ROW], builtInGreeting().pages[0].tag);
    h.demo.greeting = OWN;
    h.FrameAt(110020);
    std::map<int, std::string> rows = rowsByNumber(h.log);
    EXPECT_EQ(rows[HEADER_ROW], "mira gets");
    EXPECT_EQ(rows[TAG_ROW], "tom");
    h.demo.greeting = builtInGreeting();
    h.FrameAt(110040);
    rows = rowsByNumber(h.log);
    EXPECT_EQ(rows[HEADER_ROW], builtInGreeting().header[0]);
    EXPECT_EQ(rows[TAG_ROW], builtInGreeting().pages[0].tag);
}

// The big arrow is the 100 by 100 quad. Its x follows the first header row's length at 10.5 per
// character: "mira gets" has 9 characters against 12, which gives 200 - 31.5, and "birthday
// wishes" has 15, which gives 200 + 31.5.
TEST(BigArrow, PointsAtTheEndOfTheFirstHeaderRow) {
    DemoHarness h;
    const auto arrowX = [&h]() {
        for (const Call& c : h.log.calls)
            if (c.op == "DrawQuad" && c.vecs[0].z == 100.0f && c.vecs[0].w == 100.0f)
                return c.vecs[0].x;
        return -1.0f;
    };
    h.FrameAt(0);
    EXPECT_EQ(arrowX(), 200.0f) << "beside the built-in row of 12 characters, where it stood";
    h.demo.greeting = OWN;  // "mira gets": 3 characters fewer
    h.FrameAt(20);
    EXPECT_EQ(arrowX(), 200.0f - 3 * 10.5f);
    h.demo.greeting.header = {"birthday wishes", "x"};
    h.FrameAt(40);
    EXPECT_EQ(arrowX(), 200.0f + 3 * 10.5f);
}

TEST(ShowGreetingFile, UsesAGoodFileAndLogsEachProblemOfABadOne) {
    TempDir dir;
    LogCapture log;
    Greeting shown = builtInGreeting();
    EXPECT_FALSE(loadShowGreeting(dir.File("greetings.txt").c_str(), shown));
    EXPECT_EQ(log.Text(), "") << "no file: nothing to say";

    const std::string bad = dir.Write("bad.txt", "[header]\nx\n[page a]\ncaf\xC3\xA9\n[bogus]\n");
    EXPECT_FALSE(loadShowGreeting(bad.c_str(), shown));
    EXPECT_EQ(shown, builtInGreeting());
    const std::vector<std::string> messages = log.Messages();
    ASSERT_EQ(messages.size(), 3u) << log.Text();
    EXPECT_EQ(messages[0].rfind("Error: " + bad + " line 4, column 4: \xC3\xA9 (U+00E9", 0), 0u)
        << messages[0];
    EXPECT_EQ(messages[1].rfind("Error: " + bad + " line 5, column 1: unknown section", 0), 0u)
        << messages[1];
    EXPECT_EQ(messages[2], "Error: " + bad + " has problems; the show keeps its own greeting \n");

    log.Clear();
    const std::string good = dir.Write("good.txt", "[header]\nmira gets\n[page tom]\nhi\n");
    EXPECT_TRUE(loadShowGreeting(good.c_str(), shown));
    EXPECT_EQ(shown.header, std::vector<std::string>{"mira gets"});
    EXPECT_EQ(log.Text(), "Greeting from " + good + ": 1 pages \n");
}

// composeGreetingStill is given page indices -3, 0, 1 and 7. The test expects -3 and 0 to show
// OWN's first page and 1 and 7 its second. y = 164 is row -12 in the 320 + 13·row layout, where
// the tag is drawn.
TEST(GreetingStill, DrawsThePageFullyInOverTheFinalLogoAndLeavesTheDemoAsItWas) {
    DemoHarness h;
    h.FrameAt(1);
    h.demo.greeting = OWN;
    const Demo before = h.demo;
    for (const int page : {-3, 0, 1, 7}) {
        SCOPED_TRACE("page " + std::to_string(page));
        h.log.Clear();
        composeGreetingStill(h.demo, page);
        // Every material the overlay applies is opaque: the final logo, the
        // border, the arrows, the header and the text.
        int opaque = 0;
        std::string spelled;
        for (const Call& c : h.log.calls) {
            // Counts material changes to a non-null material with alpha at least 1.
            if (c.op == "SetMaterial" && c.ptrs[0] != nullptr && c.vecs[0].w >= 1.0f) ++opaque;
            if (c.op != "DrawQuad" || c.vecs[0].y != 164.0f) continue;  // the tag row
            spelled += static_cast<char>(static_cast<int>(c.vecs[1].x * 16.0f + 0.01f) % 16 +
                                         16 * static_cast<int>(c.vecs[1].y * 12.0f + 0.01f) + 32);
        }
        EXPECT_EQ(spelled, page >= 1 ? "ann & co" : "tom");
        EXPECT_GE(opaque, 6);
        // Each still draws one Present. Afterwards, the scene, time and the two alphas checked
        // below must be unchanged.
        EXPECT_EQ(h.log.Count("Present"), 1);
    }
    EXPECT_EQ(h.demo.state, before.state);
    EXPECT_EQ(h.demo.t, before.t);
    EXPECT_EQ(h.demo.text.pageTextMaterial.color.w, before.text.pageTextMaterial.color.w);
    EXPECT_EQ(h.demo.finalLogoMaterial.color.w, before.finalLogoMaterial.color.w);
}

// One call of stepTextFades: the flags, the three alphas before the call and the exact alphas
// expected after it.
struct FadeCase {
    const char* name;
    bool fadeIn, fadeOut;
    float text, header, arrow;              // alphas before the step
    float wantText, wantHeader, wantArrow;  // after; NAN-free literal values
};

class TextFadeStep : public ::testing::TestWithParam<FadeCase> {};

// The step every case below expects the alphas to move by.
constexpr float S = 1.0f / 17000.0f;

// The table expects fade-out to lower only the text alpha, with no floor at zero, and fade-in to
// raise the text by S. A header below 1 is raised by S, while an opaque header stays at 1. The
// arrow is set to the new text alpha in every case except when it equals exactly 0.2.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextFadeStep,
    ::testing::Values(
        FadeCase{"none", false, false, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f},
        FadeCase{"out_touches_text_only", false, true, 0.5f, 0.3f, 0.3f, 0.5f - S, 0.3f, 0.3f},
        FadeCase{"out_goes_below_zero", false, true, 0.0f, 1.0f, 1.0f, -S, 1.0f, 1.0f},
        FadeCase{"in_pulls_header_and_arrow", true, false, 0.1f, 0.1f, 0.1f, 0.1f + S, 0.1f + S,
                 0.1f + S},
        FadeCase{"in_leaves_opaque_header", true, false, 0.5f, 1.0f, 0.3f, 0.5f + S, 1.0f,
                 0.5f + S},
        FadeCase{"in_drops_arrow_to_text", true, false, 0.05f, 1.0f, 0.9f, 0.05f + S, 1.0f,
                 0.05f + S},
        FadeCase{"in_skips_arrow_at_exactly_0_2", true, false, 0.5f, 1.0f, 0.2f, 0.5f + S, 1.0f,
                 0.2f},
        FadeCase{"in_text_above_one", true, false, 1.2f, 1.0f, 1.2f, 1.2f + S, 1.0f, 1.2f + S}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(TextFadeStep, MovesTheAlphas) {
    const FadeCase& c = GetParam();
    GreetingState g;
    g.fadeIn = c.fadeIn;
    g.fadeOut = c.fadeOut;
    g.pageTextMaterial.color = Vec4(0.3f, 0.3f, 0.3f, c.text);
    g.headerMaterial.color = Vec4(1, 1, 1, c.header);
    g.arrowMaterial.color = Vec4(1, 1, 1, c.arrow);
    stepTextFades(g);
    // The comparisons are exact, so the expected literals must reproduce the same float
    // arithmetic.
    EXPECT_EQ(g.pageTextMaterial.color.w, c.wantText);
    EXPECT_EQ(g.headerMaterial.color.w, c.wantHeader);
    EXPECT_EQ(g.arrowMaterial.color.w, c.wantArrow);
    // Both fade directions set the text colour's x to 1, starting from 0.3, while neither flag
    // leaves it at 0.3.
    if (c.fadeIn || c.fadeOut) {
        EXPECT_EQ(g.pageTextMaterial.color.x, 1.0f) << "a changed colour is white";
    }
}

}  // namespace

// ---- A page of one's own fades as the built-in first page does ----------------------

namespace brightness {

// What page 1 of a greeting shows in a show at `fps` frames per second: the
// highest text alpha (as drawn: at most 1), the header's and the big arrow's
// at the end of the fade-in, the text's in the page's last frame, and
// whether the fade step stayed the built-in one throughout.
struct PageFade {
    // peak and the header and arrow samples are clamped to 1, as drawn. end is the raw text alpha
    // of the last frame before the page ends.
    float peak = 0, header = 0, arrow = 0, end = 0;
    bool builtInStep = true;
};

// Two frames at 0 and 19000 ms run the demo past its cues. The scene is then forced to the
// greetings with pages starting at 20000.
PageFade firstPage(const Greeting& greeting, float fps) {
    DemoHarness h;
    h.FrameAt(0);
    h.FrameAt(19000);  // past the cues, which would change the scene
    h.demo.greeting = greeting;
    h.demo.state = SCENE_GREETINGS;
    constexpr int32_t START = 20000;
    h.demo.pagesStart = START;
    PageFade fade;
    for (int64_t n = 1;; ++n) {
        // Frame n is drawn at 20000 + n*1000/fps, truncated. At 25 fps that is every 40 ms; at 60
        // fps it is 20016, 20033, 20050 and so on.
        const auto t = START + static_cast<int32_t>(static_cast<double>(n) * 1000.0 / fps);
        // Only frames before the end of page 1 are sampled.
        if (t >= START + PAGE_MS) break;
        h.FrameAt(t);
        const GreetingState& g = h.demo.text;
        fade.peak = std::max(fade.peak, std::min(1.0f, g.pageTextMaterial.color.w));
        // The header and arrow values kept are those of the last frame within 100 ms after the
        // fade-in ends.
        if (t <= START + PAGE_FADE_MS + 100) {
            fade.header = std::min(1.0f, g.headerMaterial.color.w);
            fade.arrow = std::min(1.0f, g.arrowMaterial.color.w);
        }
        fade.end = g.pageTextMaterial.color.w;
        fade.builtInStep = fade.builtInStep && g.fadeStep == TEXT_FADE_STEP;
    }
    return fade;
}

// A three-row header and a single page tagged "tom" with the given lines.
Greeting ownWith(std::vector<std::string> lines) {
    return {{"mira gets", "wishes from", "all of us"}, {{"tom", std::move(lines)}}, {}};
}

}  // namespace brightness

// At both 25 and 60 fps, the test expects a one-line page and a nine-line page to reach within 10%
// of the built-in first page's peak, header and arrow alphas, using a fade step other than the
// built-in one. They must also fall below 0.1 by the page's last frame.
TEST(OwnPageFades, ReachTheBuiltInFirstPagesBrightnessAtAnyFrameRate) {
    using namespace brightness;
    const Greeting oneLine = ownWith({"happy birthday, mira!"});
    const Greeting nineLines = ownWith(
        std::vector<std::string>(9, "a long line of wishes for mira, with love from us all"));
    for (const float fps : {25.0f, 60.0f}) {
        SCOPED_TRACE(std::to_string(fps) + " fps");
        const PageFade ours = firstPage(builtInGreeting(), fps);
        EXPECT_TRUE(ours.builtInStep) << "the shipped greeting keeps its per-glyph step";
        EXPECT_GT(ours.peak, 0.5f);
        for (const Greeting* own : {&oneLine, &nineLines}) {
            SCOPED_TRACE(std::to_string(own->pages[0].lines.size()) + " lines");
            const PageFade theirs = firstPage(*own, fps);
            EXPECT_FALSE(theirs.builtInStep);
            EXPECT_NEAR(theirs.peak, ours.peak, 0.1f * ours.peak);
            EXPECT_NEAR(theirs.header, ours.header, 0.1f * ours.header);
            EXPECT_NEAR(theirs.arrow, ours.arrow, 0.1f * ours.arrow);
            // Out as fully: gone (below the alpha test's 0.1) by the page's end.
            EXPECT_LT(theirs.end, 0.1f);
            EXPECT_NEAR(theirs.end, ours.end, 0.05f);
        }
    }
}

// greetingPageAlphas, which gives the still's alphas for page 0 at a frame rate, must match the
// shown page's peak text and header alphas within 0.05. The built-in page at 25 fps stays under
// 0.95.
TEST(OwnPageFades, TheStillShowsTheBrightnessTheShowWillHave) {
    using namespace brightness;
    const Greeting oneLine = ownWith({"happy birthday, mira!"});
    for (const float fps : {25.0f, 60.0f}) {
        const PageFade show = firstPage(oneLine, fps);
        const GreetingAlphas still = greetingPageAlphas(oneLine, 0, fps);
        EXPECT_NEAR(std::min(1.0f, still.text), show.peak, 0.05f) << fps;
        EXPECT_NEAR(std::min(1.0f, still.header), show.header, 0.05f) << fps;
    }
    // The built-in greeting at 25 fps stays below full brightness, as the show has it.
    EXPECT_LT(greetingPageAlphas(builtInGreeting(), 0, 25.0f).text, 0.95f);
}
