// The greeting text format: what a text reads as, and every problem named
// at its line and column, all at once.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "demo/PageJson.h"
#include "demo/greeting/GreetingLayout.h"
#include "demo/greeting/GreetingText.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/TempDir.h"

namespace {

// Builds `count` numbered lines, each the prefix, its number and a newline; lines(3, "l") gives
// "l1\nl2\nl3\n". The page-limit cases count on every line being non-blank and ending in a
// newline.
std::string lines(int count, const std::string& prefix) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += prefix + std::to_string(i) + "\n";
    return text;
}

std::string pages(int count) {
    std::string text = "[header]\nto you\n";
    for (int i = 1; i <= count; ++i) text += "[page p" + std::to_string(i) + "]\nline\n";
    return text;
}

// ---- Texts that read --------------------------------------------------------------

struct GoodCase {
    const char* name;
    std::string text;
    Greeting want;
};

// Each GoodCase becomes its own test, named by the case's name.
class GoodText : public ::testing::TestWithParam<GoodCase> {};

// A page row of 53 characters, the widest that still reads; line_too_wide shows 54 is refused at
// column 54.
const std::string FIFTY_THREE(53, 'm');

// The name generator turns each case's name into the test's name, so names stay unique and use
// only letters, digits and underscores. The utf8_mark case also shows a page header without a tag
// reading as the empty tag.
INSTANTIATE_TEST_SUITE_P(
    Cases, GoodText,
    ::testing::Values(
        GoodCase{"one_page",
                 "[header]\nfor ann\n[page bob]\nhello ann\n",
                 {{"for ann"}, {{"bob", {"hello ann"}}}, {}}},
        GoodCase{"crlf_and_lone_cr",
                 "[header]\r\nfor ann\r\n\r\n[page bob]\rhello\r\n  ann\r\n",
                 {{"for ann"}, {{"bob", {"hello", "  ann"}}}, {}}},
        GoodCase{"utf8_mark_skipped",
                 "\xEF\xBB\xBF[header]\nx\n[page]\ny\n",
                 {{"x"}, {{"", {"y"}}}, {}}},
        // Blank lines inside a section are rows; at its start or end they
        // are dropped. Leading spaces stay, trailing ones go.
        GoodCase{"blank_lines_and_spaces",
                 "\n[header]\n\n  a\n\nb   \n\n\n[page  x y ]\n\n\none\n\n\ntwo\t \n\n",
                 {{"  a", "", "b"}, {{"x y", {"one", "", "", "two"}}}, {}}},
        GoodCase{"comments_and_escapes",
                 "# a comment\n[Header]\n# another\n\\# one\n[PAGE t]\n\\[laughs]\n #x\n",
                 {{"# one"}, {{"t", {"[laughs]", " #x"}}}, {}}},
        // Brackets in text that name no section are text.
        GoodCase{"bracketed_text",
                 "[header]\nx\n[page a]\n  [laughs]\n[hugs] and more\n[pages] x\n",
                 {{"x"}, {{"a", {"  [laughs]", "[hugs] and more", "[pages] x"}}}, {}}},
        GoodCase{
            "no_header_rows_and_no_lines", "[header]\n[page quiet]\n", {{}, {{"quiet", {}}}, {}}},
        // Header rows end before the picture's words; page rows run across.
        GoodCase{"full_width_rows_and_nine_lines",
                 "[header]\n" + std::string(14, 'h') + "\n" + std::string(23, 'h') + "\n[page " +
                     std::string(53, 't') + "]\n" + lines(8, "line ") + FIFTY_THREE + "\n",
                 {{std::string(14, 'h'), std::string(23, 'h')},
                  {{std::string(53, 't'),
                    {"line 1", "line 2", "line 3", "line 4", "line 5", "line 6", "line 7", "line 8",
                     FIFTY_THREE}}},
                  {}}},
        GoodCase{"nine_pages",
                 pages(9),
                 {{"to you"},
                  {{"p1", {"line"}},
                   {"p2", {"line"}},
                   {"p3", {"line"}},
                   {"p4", {"line"}},
                   {"p5", {"line"}},
                   {"p6", {"line"}},
                   {"p7", {"line"}},
                   {"p8", {"line"}},
                   {"p9", {"line"}}},
                  {}}},
        // The final picture's words: one or two rows, anywhere, once.
        GoodCase{"picture_of_two_rows",
                 "[picture]\nhappy birthday\n  mira!\n\n[header]\nx\n[page a]\ny\n",
                 {{"x"}, {{"a", {"y"}}}, {"happy birthday", "  mira!"}}},
        GoodCase{"picture_of_one_row_after_the_pages",
                 "[header]\nx\n[page a]\ny\n[Picture]\n\nmira!\n\n",
                 {{"x"}, {{"a", {"y"}}}, {"mira!"}}},
        // Short words leave the header rows more room.
        GoodCase{"long_header_beside_short_words",
                 "[picture]\nmo\n[header]\n" + std::string(30, 'h') + "\n[page a]\ny\n",
                 {{std::string(30, 'h')}, {{"a", {"y"}}}, {"mo"}}},
        // The music's one line: a file name as written, anywhere, once; its
        // place kept for messages. Names may hold what no glyph draws.
        GoodCase{"music_after_the_header",
                 "[header]\nx\n[MUSIC]\n\n  tunes/My Song #2.xm  \n\n[page a]\ny\n",
                 {{"x"}, {{"a", {"y"}}}, {}, "tunes/My Song #2.xm", 5, 3}},
        GoodCase{"music_named_in_utf8_at_the_end",
                 "[header]\nx\n[page a]\ny\n[music]\nren\xC3\xA9"
                 "e.xm",
                 {{"x"},
                  {{"a", {"y"}}},
                  {},
                  "ren\xC3\xA9"
                  "e.xm",
                  6,
                  1}}),
    [](const auto& info) { return std::string(info.param.name); });

// Reading must succeed with no problems at all (the problem list renders as "[]"), and then every
// field of the Greeting must match the expected one.
TEST_P(GoodText, ReadsAsWritten) {
    const GoodCase& c = GetParam();
    Greeting greeting;
    std::vector<GreetingProblem> problems;
    EXPECT_TRUE(readGreeting(c.text, greeting, problems));
    EXPECT_EQ(greetingProblemsJson(problems), "[]");
    EXPECT_EQ(greeting.header, c.want.header);
    EXPECT_EQ(greeting.picture, c.want.picture);
    EXPECT_EQ(greeting.music, c.want.music);
    EXPECT_EQ(greeting.musicLine, c.want.musicLine);
    EXPECT_EQ(greeting.musicColumn, c.want.musicColumn);
    // The page count is asserted before the loop so a short result cannot be indexed past its end.
    // Pages are reported 1-based in the failure message.
    ASSERT_EQ(greeting.pages.size(), c.want.pages.size());
    for (size_t k = 0; k < greeting.pages.size(); ++k) {
        EXPECT_EQ(greeting.pages[k].tag, c.want.pages[k].tag) << "page " << k + 1;
        EXPECT_EQ(greeting.pages[k].lines, c.want.pages[k].lines) << "page " << k + 1;
    }
}

// ---- Texts with problems ----------------------------------------------------------

struct Want {
    // Both are 1-based and counted in characters, not bytes. In "it\xE2\x80\x99s
    // \xF0\x9F\x8E\x82\tok" the emoji is character 6 even though it starts at byte 8. Problems
    // about the text as a whole, such as a missing header or UTF-16, use 0 and 0.
    int line, column;
    // Matched with find, so any fragment of the message is enough and the rest of the wording may
    // change.
    const char* says;  // a part of the message
};

struct BadCase {
    const char* name;
    std::string text;
    std::vector<Want> problems;  // all of them, in order
};

// Each BadCase becomes its own test, named by the case's name.
class BadText : public ::testing::TestWithParam<BadCase> {};

INSTANTIATE_TEST_SUITE_P(
    Cases, BadText,
    ::testing::Values(
        BadCase{"empty", "", {{0, 0, "no [header]"}, {0, 0, "no page"}}},
        BadCase{
            "comments_only", "# nothing\n\n# here\n", {{0, 0, "no [header]"}, {0, 0, "no page"}}},
        BadCase{"no_page", "[header]\nfor ann\n", {{0, 0, "no page"}}},
        BadCase{"utf16_with_mark", std::string("\xFF\xFE[\0h\0", 6), {{0, 0, "saved as UTF-16"}}},
        BadCase{"utf16_big_endian", std::string("\xFE\xFF\0[\0h", 6), {{0, 0, "saved as UTF-16"}}},
        BadCase{"utf16_without_mark", std::string("[\0h\0e\0", 6), {{0, 0, "saved as UTF-16"}}},
        // One character and a NUL is no UTF-16; the NUL is named where it is.
        BadCase{"character_and_nul",
                std::string("a\0", 2),
                {{1, 1, "outside a section"}, {0, 0, "no [header]"}, {0, 0, "no page"}}},
        BadCase{"nul_named",
                std::string("[header]\nx\n[page a]\nab\0c\n", 25),
                {{4, 3, "a control character (U+0000)"}}},
        // Lines that look like section headers and are not quite.
        BadCase{"indented_section_header",
                "[header]\nx\n[page a]\ny\n  [Page ines]\nz\n",
                {{5, 1, "spaces before the section header [Page ines]"}}},
        BadCase{"comment_after_section_header",
                "[header]\nx\n[page a]\ny\n[page ines] # last one\nz\n",
                {{5, 13, "a comment after the section header [page ines]"}}},
        BadCase{
            "section_header_being_typed",
            "[header]\nx\n[page a]\ny\n[Page th\n[pic\n[hugs\n",
            {{5, 9, "a section header without its closing ]"}, {6, 5, "without its closing ]"}}},
        BadCase{"text_after_section_header",
                "[header] for ann\nx\n[page a]\ny\n",
                {{1, 10, "text after the section header [header]"},
                 {2, 1, "outside a section"},
                 {0, 0, "no [header]"}}},
        BadCase{"latin1_byte",
                "[header]\nfor ren\xE9\n[page a]\nx\n",
                {{2, 8, "byte 0xE9 is not UTF-8"}}},
        BadCase{"accented_letter_named",
                "[header]\nx\n[page a]\nhappy birthday, ren\xC3\xA9!\n",
                {{4, 20,
                  "\xC3\xA9 (U+00E9, e with acute accent) has no glyph in the show's font; "
                  "write e instead"}}},
        BadCase{"curly_quote_and_emoji_and_tab",
                "[header]\nx\n[page a]\nit\xE2\x80\x99s \xF0\x9F\x8E\x82\tok\n",
                {{4, 3, "(U+2019, right single quotation mark)"},
                 {4, 6, "\xF0\x9F\x8E\x82 (U+1F382) has no glyph"},
                 {4, 7, "a tab (U+0009)"}}},
        BadCase{"tag_without_glyph", "[header]\nx\n[page zo\xC3\xAB]\ny\n", {{3, 9, "U+00EB"}}},
        BadCase{"line_too_wide",
                "[header]\nx\n[page a]\n" + std::string(54, 'w') + "\n",
                {{4, 54, "54 characters long"}}},
        BadCase{"indented_line_too_wide",
                "[header]\nx\n[page a]\n    " + std::string(50, 'w') + "  \n",
                {{4, 54, "holds 53"}}},
        BadCase{"tag_too_wide",
                "[header]\nx\n[page " + std::string(60, 't') + "]\ny\n",
                {{3, 60, "tag is 60 characters"}}},
        BadCase{"header_row_too_wide",
                "[header]\n" + std::string(70, 'h') + "\n[page a]\ny\n",
                {{2, 15, "big arrow"}, {2, 54, "row is 70 characters"}}},
        // Beside the built-in words ("vazurud!" from x 320) the first row
        // holds 14 characters (the arrow at its end), the others 23.
        BadCase{"header_rows_meet_the_pictures_words",
                "[header]\nhappy birthday, mo\nsome more wishes for you\n" + std::string(23, 'h') +
                    "\n[page a]\ny\n",
                {{2, 15,
                  "is 18 characters long and from here on runs into the picture's words "
                  "(or the big arrow that points at its end does); beside them it holds 14"},
                 {3, 24, "holds 23 characters (shorten it, or the words in [picture])"}}},
        BadCase{"header_row_meets_long_words",
                "[picture]\n" + std::string(30, 'W') + "\n[header]\nx\n" + std::string(23, 'h') +
                    "\n[page a]\ny\n",
                {{5, 22, "holds 21"}}},
        BadCase{"picture_of_three_rows",
                "[picture]\na\nb\nc\n[header]\nx\n[page a]\ny\n",
                {{4, 1, "more than two rows"}}},
        BadCase{"second_picture",
                "[picture]\na\n[header]\nx\n[picture]\nb\n[page a]\ny\n",
                {{5, 1, "a second [picture]"}}},
        BadCase{"picture_character_without_glyph",
                "[picture]\nren\xC3\xA9"
                "e\n[header]\nx\n[page a]\ny\n",
                {{2, 4,
                  "(U+00E9, e with acute accent) has no glyph in the picture's lettering; "
                  "write e instead"}}},
        BadCase{"picture_row_too_long",
                "[picture]\n" + std::string(41, 'p') + "\n[header]\nx\n[page a]\ny\n",
                {{2, 41, "41 characters long; a row holds 40"}}},
        BadCase{"music_of_two_lines",
                "[header]\nx\n[music]\na.xm\n\nb.xm\nc.xm\n[page a]\ny\n",
                {{6, 1, "the [music] has more than one line"}}},
        BadCase{"empty_music",
                "[header]\nx\n[music]\n\n# a comment\n[page a]\ny\n[music]\n",
                {{3, 1, "the [music] is empty"},
                 {8, 1,
                  "a second [music]: a greeting plays one module (the first [music] "
                  "is on line 3)"}}},
        BadCase{"second_music",
                "[music]\na.xm\n[header]\nx\n[page a]\ny\n[music]\nb.xm\n",
                {{7, 1, "a second [music]"}}},
        BadCase{"music_name_with_a_tab_and_a_bad_byte",
                "[music]\na\tb\xE9.xm\n[header]\nx\n[page a]\ny\n",
                {{2, 2, "a control character (U+0009) in the module's file name"},
                 {2, 4, "byte 0xE9 is not UTF-8"}}},
        BadCase{"music_header_with_text_after_it",
                "[header]\nx\n[music] a.xm\n[page a]\ny\n",
                {{3, 9, "text after the section header [music]"}}},
        BadCase{"ten_lines",
                "[header]\nx\n[page a]\n" + lines(10, "l"),
                {{13, 1, "more than nine lines"}}},
        BadCase{"ten_lines_with_a_blank",
                "[header]\nx\n[page a]\n" + lines(9, "l") + "\nl10\n",
                {{13, 1, "more than nine lines"}}},
        BadCase{"ten_pages", pages(10), {{21, 1, "more than nine pages"}}},
        BadCase{"four_header_rows",
                "[header]\na\nb\nc\nd\n[page a]\ny\n",
                {{5, 1, "more than three rows"}}},
        BadCase{"text_outside_a_section",
                "hello\nthere\n[header]\nx\n[page a]\ny\n",
                {{1, 1, "outside a section"}}},
        BadCase{"unknown_section",
                "[header]\nx\n[footer]\nz\n[page a]\ny\n",
                {{3, 1, "unknown section [footer]"}}},
        BadCase{"second_header",
                "[header]\nx\n[page a]\ny\n[header]\nz\n",
                {{5, 1, "a second [header]"}}},
        BadCase{"header_after_pages",
                "[page a]\ny\n[header]\nx\n",
                {{3, 1, "must come before the pages"}}},
        // Everything wrong at once is listed at once, in the text's order.
        BadCase{"every_problem_at_once",
                "oops\n[header]\ncaf\xC3\xA9\n[page a]\n" + std::string(60, 'x') + "\n" +
                    lines(9, "l") + "[bogus]\n",
                {{1, 1, "outside a section"},
                 {3, 4, "U+00E9"},
                 {5, 54, "60 characters"},
                 {14, 1, "more than nine lines"},
                 {15, 1, "unknown section"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The greeting is pre-filled so the test can show that a failed read leaves the caller's Greeting
// untouched.
TEST_P(BadText, NamesEveryProblemWhereItIs) {
    const BadCase& c = GetParam();
    Greeting greeting;
    greeting.header = {"kept"};
    std::vector<GreetingProblem> problems;
    EXPECT_FALSE(readGreeting(c.text, greeting, problems));
    EXPECT_EQ(greeting.header, std::vector<std::string>{"kept"}) << "left as it was";
    // The count is asserted first, with every problem rendered as JSON, so a mismatch shows the
    // whole list before any element-wise check indexes into it.
    ASSERT_EQ(problems.size(), c.problems.size()) << greetingProblemsJson(problems);
    for (size_t i = 0; i < problems.size(); ++i) {
        EXPECT_EQ(problems[i].line, c.problems[i].line) << problems[i].message;
        EXPECT_EQ(problems[i].column, c.problems[i].column) << problems[i].message;
        EXPECT_NE(problems[i].message.find(c.problems[i].says), std::string::npos)
            << problems[i].message;
    }
}

// The outline names the page and comment lines by the reader's own rules
// (section names in any case), for a text with problems too.
TEST(GreetingOutline, NamesPageAndCommentLines) {
    // The outline comes as an optional fourth argument that readGreeting fills alongside the
    // Greeting.
    Greeting greeting;
    std::vector<GreetingProblem> problems;
    GreetingOutline outline;
    EXPECT_TRUE(readGreeting("[header]\n# c\nx\n[Page tom]\ny\n#z\n[PAGE b]\n", greeting, problems,
                             &outline));
    EXPECT_EQ(outline.pageLines, (std::vector<int>{4, 7}));
    EXPECT_EQ(outline.commentLines, (std::vector<int>{2, 6}));
    EXPECT_FALSE(
        readGreeting("# a\n[page a]\n\xFF\n[page b]\n[page\n", greeting, problems, &outline));
    EXPECT_EQ(outline.pageLines, (std::vector<int>{2, 4}));
    EXPECT_EQ(outline.commentLines, std::vector<int>{1});
}

// The problems vector is reused across reads, and each read leaves only its own problems in it;
// the size-1 checks below depend on that.
TEST(GreetingTextLimits, HugeTextsAndFloodsOfProblemsStayBounded) {
    Greeting greeting;
    std::vector<GreetingProblem> problems;
    // Lines are limited as bytes are: a thousand lines read, one more is named.
    const std::string thousand = "[header]\nx\n[page a]\ny" + std::string(996, '\n');
    // 999 line breaks make 1000 lines, because the empty piece after the last break counts as a
    // line. One more break of any kind (\n, \r or \r\n) makes 1001.
    EXPECT_TRUE(readGreeting(thousand, greeting, problems)) << greetingProblemsJson(problems);
    for (const std::string& more : {thousand + "\n", thousand + "\r", thousand + "\r\n"}) {
        EXPECT_FALSE(readGreeting(more, greeting, problems));
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].message.find("has 1001 lines; a greeting has at most 1000"),
                  std::string::npos)
            << problems[0].message;
    }
    // A text of 3 << 20 bytes (3 MiB) is refused with a single problem naming the limit, not one
    // problem per character or line.
    EXPECT_FALSE(readGreeting(std::string(3 << 20, 'a'), greeting, problems));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].message.find("at most 65536"), std::string::npos);

    // A text of nothing but characters without a glyph.
    std::string flood = "[header]\n[page a]\n";
    for (int i = 0; i < 40; ++i) flood += std::string(10, '\x01') + "\n";
    EXPECT_FALSE(readGreeting(flood, greeting, problems));
    ASSERT_EQ(problems.size(), GREETING_MAX_PROBLEMS + 1);
    EXPECT_EQ(problems.back().line, 0);
    EXPECT_NE(problems.back().message.find("more problems"), std::string::npos)
        << problems.back().message;
}

TEST(GreetingTextJson, EscapesWhatJsonNeeds) {
    const std::vector<GreetingProblem> problems = {
        {3, 12, "a \"quoted\" back\\slash\tand \xC3\xA9"}, {0, 0, "</script><b>"}};
    EXPECT_EQ(greetingProblemsJson(problems),
              "[{\"line\":3,\"column\":12,\"message\":\"a \\\"quoted\\\" back\\\\slash\\u0009and "
              "\xC3\xA9\"},{\"line\":0,\"column\":0,\"message\":\"</script><b>\"}]");
    // An empty problem list renders as an empty JSON array.
    EXPECT_EQ(greetingProblemsJson({}), "[]");
}

// ---- The built-in greeting and files ----------------------------------------------------

TEST(GreetingDefault, IsTheShippedFileReadBack) {
    // Opened in binary mode so line endings reach the comparison byte for byte, exactly as they
    // were shipped.
    std::ifstream file(std::string(buildpaths::sourceDir()) + "/greetings.txt", std::ios::binary);
    ASSERT_TRUE(file.good());
    std::stringstream bytes;
    bytes << file.rdbuf();
    EXPECT_EQ(greetingDefaultText(), bytes.str());

    Greeting greeting;
    std::vector<GreetingProblem> problems;
    EXPECT_TRUE(readGreeting(bytes.str(), greeting, problems)) << greetingProblemsJson(problems);
    // The shipped file parses back to the built-in greeting, which uses the full three header rows
    // and nine pages the format allows.
    EXPECT_EQ(greeting, builtInGreeting());
    EXPECT_EQ(builtInGreeting().header.size(), 3u);
    EXPECT_EQ(builtInGreeting().pages.size(), 9u);
}

TEST(GreetingFile, ReadsAFileAndNamesOneItCannotRead) {
    TempDir dir;
    Greeting greeting;
    std::vector<GreetingProblem> problems;
    // A file with CRLF line endings reads like any other text; the page's line comes back without
    // the \r.
    EXPECT_TRUE(readGreetingFile(
        dir.Write("g.txt", "[header]\r\nhi\r\n[page me]\r\nyo\r\n").c_str(), greeting, problems));
    EXPECT_EQ(greeting.pages.at(0).lines, std::vector<std::string>{"yo"});

    struct Case {
        std::string path;
        const char* says;
    };
    // Each way a file can fail (missing, a directory, one byte over GREETING_MAX_BYTES, or UTF-16
    // with its mark) yields exactly one problem naming the cause.
    const Case cases[] = {
        {dir.File("missing.txt"), "cannot be opened"},
        {dir.Path(), "is a directory"},
        {dir.Write("big.txt", std::string(GREETING_MAX_BYTES + 1, 'a')), "larger than"},
        {dir.Write("wide.txt", std::string("\xFF\xFE[\0", 4)), "UTF-16"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(readGreetingFile(c.path.c_str(), greeting, problems)) << c.path;
        ASSERT_EQ(problems.size(), 1u) << c.path;
        EXPECT_NE(problems[0].message.find(c.says), std::string::npos) << problems[0].message;
    }
}

}  // namespace

// ---- The header beside the picture's words, and the title ------------------------------

TEST(GreetingHeader, RowsHoldWhatFitsBesideThePicturesWords) {
    // The built-in words: "vazurud!" from x 320 beside all three rows, and
    // the big arrow at the first row's end.
    const std::vector<int> builtIn = {14, 23, 23};
    // Passing no words gives the same capacities as the two rows "happy birthday" and "vazurud!".
    EXPECT_EQ(headerCapacities({}), builtIn);
    EXPECT_EQ(headerCapacities({"happy birthday", "vazurud!"}), builtIn);
    // Every built-in header row fits its capacity, and the first row uses at least 12 of its 14
    // characters.
    EXPECT_GE(builtInGreeting().header[0].size(), 12u);
    for (size_t i = 0; i < builtInGreeting().header.size(); ++i)
        EXPECT_LE(int(builtInGreeting().header[i].size()), builtIn[i]) << i;
    // Short words leave more room; long ones, set smaller from x 300 and
    // beside the second row only, leave that row and the arrow less.
    const std::vector<int> shortWords = headerCapacities({"mo"});
    // With short words, every row holds more than beside the built-in words, but never more than a
    // full row.
    for (int i = 0; i < GREETING_HEADER_ROWS; ++i) {
        EXPECT_GT(shortWords[size_t(i)], builtIn[size_t(i)]) << i;
        EXPECT_LE(shortWords[size_t(i)], greetingRowCapacity()) << i;
    }
    // Thirty-character words sit beside the second row only. The first row loses two characters to
    // the arrow, the second two to the words, and the third keeps a full row; this matches the
    // "holds 21" of header_row_meets_long_words.
    const std::vector<int> longWords = {12, 21, greetingRowCapacity()};
    EXPECT_EQ(headerCapacities({std::string(30, 'W')}), longWords);
}

TEST(GreetingTitle, NamesTheGreetingsOwnWords) {
    // Both the built-in greeting and a greeting with no picture words take the show's fixed title.
    EXPECT_STREQ(SHOW_TITLE, "divizev - vazurud baguette");
    EXPECT_EQ(greetingTitle(builtInGreeting()), SHOW_TITLE);
    Greeting own = builtInGreeting();
    own.picture.clear();
    EXPECT_EQ(greetingTitle(own), SHOW_TITLE);
    own.picture = {"happy birthday", "mira!"};
    // The picture's rows are joined with single spaces after the "divizev - " prefix.
    EXPECT_EQ(greetingTitle(own), "divizev - happy birthday mira!");
    own.picture = {"mira!"};
    EXPECT_EQ(greetingTitle(own), "divizev - mira!");
}
