// The greeting text: plain UTF-8 that a person writes in any editor, read
// into the header rows and signed pages the show draws, and checked with
// reasons a person can act on. The one reader of greetings for the native
// program, the capture and the page.
//
//   # comment
//   [header]
//   up to three rows
//   [page TAG]
//   up to nine lines, signed TAG (one to nine pages)
//   [picture]
//   one or two rows: the final picture's words
//   [music]
//   one line: an XM module's file name, relative to the greeting file's folder
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int GREETING_HEADER_ROWS = 3;
constexpr int GREETING_MAX_PAGES = 9;
constexpr int GREETING_MAX_LINES = 9;
// The largest greeting text taken: a full greeting with generous comments
// is a few kilobytes.
constexpr size_t GREETING_MAX_BYTES = 64 * 1024;
// The most lines a greeting text has (comments and blank lines count): a
// full greeting with comments is about a hundred; an editor holds this many
// lines at a keystroke's cost.
constexpr size_t GREETING_MAX_TEXT_LINES = 1000;
// Problems listed at most; the last entry then says how many were left out.
constexpr size_t GREETING_MAX_PROBLEMS = 100;
// The name the native program and the capture look for beside divizev.ini.
constexpr const char* GREETING_FILE = "greetings.txt";

struct GreetingPage {
    std::string tag;                 // the author's tag, printed above the lines
    std::vector<std::string> lines;  // up to GREETING_MAX_LINES, first row first
};

// What the show draws: printable ASCII only, every row inside the text area.
struct Greeting {
    std::vector<std::string> header;  // up to GREETING_HEADER_ROWS rows
    std::vector<GreetingPage> pages;  // 1 to GREETING_MAX_PAGES
    // The final picture's words: one or two rows in the picture's lettering;
    // none: its built-in words.
    std::vector<std::string> picture;
    // The module played as the show's music, as [music] names it: a file
    // name relative to the greeting file's folder (UTF-8); empty: the show's
    // own music. `musicLine` and `musicColumn` are where the name is written.
    std::string music = "";
    int musicLine = 0;
    int musicColumn = 0;

    bool operator==(const Greeting&) const = default;
};

inline bool operator==(const GreetingPage& a, const GreetingPage& b) {
    return a.tag == b.tag && a.lines == b.lines;
}

// One thing wrong with a text: 1-based line and column (in characters) where
// it is, 0 and 0 when it has no place (the file as a whole).
struct GreetingProblem {
    int line = 0;
    int column = 0;
    std::string message;
};

// Where the reader found things in a text, as it read them (a text with
// problems too): for an editor that shows the page under the caret and the
// comments. Lines from 1.
struct GreetingOutline {
    std::vector<int> pageLines;     // the [page ...] line of each page taken
    std::vector<int> commentLines;  // lines the reader skips as comments
};

// Reads `text` into `greeting`. True when it has no problem; otherwise false
// with every problem in `problems` (in the order of the text) and `greeting`
// left as it was. `outline`, when given, is filled as the text is read.
bool readGreeting(std::string_view text, Greeting& greeting, std::vector<GreetingProblem>& problems,
                  GreetingOutline* outline = nullptr);

// Reads the file at `path` as readGreeting does; a file that cannot be read
// (missing, a folder, too large) is one problem with no place.
bool readGreetingFile(const char* path, Greeting& greeting, std::vector<GreetingProblem>& problems);

// A problem as programs list it: "FILE:LINE:COLUMN: message", or
// "FILE: message" when it has no place.
std::string greetingProblemLine(const std::string& file, const GreetingProblem& problem);

// How many characters each header row holds beside the final picture's
// words `picture` (none: the built-in ones) before it meets them; for the
// first row, before the big arrow that points at its end meets them. One
// figure per header row, none above greetingRowCapacity().
std::vector<int> headerCapacities(const std::vector<std::string>& picture);

// The title of the show's window (and page) while it shows `greeting`:
// SHOW_TITLE with the built-in picture words, else "divizev - " and the
// greeting's picture words.
constexpr const char* SHOW_TITLE = "divizev - vazurud baguette";
std::string greetingTitle(const Greeting& greeting);

// The greeting the show was made with, read from the text built into the
// program (greetingDefaultText()).
const Greeting& builtInGreeting();
// The built-in greeting as written in the format, comments included.
const std::string& greetingDefaultText();
