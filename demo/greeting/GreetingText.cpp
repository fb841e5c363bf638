// The greeting text's reader and checker: sections, comments and blank
// lines, UTF-8 decoding, the glyph sheet's characters and the text area's
// width, with every problem named at its line and column.
#include "demo/greeting/GreetingText.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "demo/greeting/CharacterNames.h"
#include "demo/greeting/GreetingLayout.h"
#include "demo/lettering/Lettering.h"
#include "files/RegularFile.h"

// The built-in greeting's text, written into the build from greetings.txt.
extern const unsigned char GREETING_DEFAULT_BYTES[];
extern const size_t GREETING_DEFAULT_SIZE;

namespace {

// Marks a byte that is not UTF-8 (already reported) in a decoded line.
constexpr char32_t NOT_UTF8 = 0xFFFFFFFF;

std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

std::string codeName(char32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

// Whether a character may be shown as itself in a message: not a control,
// a combining mark, an invisible format character or a direction override.
bool showable(char32_t c) {
    if (c < 0xA0) return false;
    if (c >= 0x300 && c <= 0x36F) return false;
    if (c >= 0x2000 && c <= 0x206F) return false;
    if (c >= 0xFE00 && c <= 0xFE0F) return false;
    if (c == 0xFEFF || c >= 0xE0000) return false;
    return true;
}

// Where a row's glyphs come from, as messages name it.
constexpr const char* SHOW_FONT = "the show's font";
constexpr const char* PICTURE_LETTERING = "the picture's lettering";

std::string missingGlyph(char32_t c, const std::string& font) {
    const std::string code = codeName(c);
    if (c == '\t') return "a tab (U+0009) has no glyph in " + font + "; use spaces";
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
        return "a control character (" + code + ") has no glyph in " + font;
    }
    const CharacterName* known = findCharacterName(c);
    std::string text;
    if (known != nullptr) {
        text = (c == 0xA0 ? std::string("a") : utf8(c)) + " (" + code + ", " + known->name + ")";
    } else if (showable(c)) {
        text = utf8(c) + " (" + code + ")";
    } else {
        text = "an invisible or combining character (" + code + ")";
    }
    text += " has no glyph in " + font;
    if (known != nullptr && known->plain[0] != '\0') {
        return text + "; write " + (c == 0xA0 ? "a plain space" : known->plain) + " instead";
    }
    return text + ", which has the plain ASCII letters, digits and punctuation";
}

// One line of the text, decoded: its characters and, for bytes that are not
// UTF-8, NOT_UTF8 with the problem already noted.
struct Decoded {
    std::vector<char32_t> chars;
};

class Reader {
public:
    explicit Reader(std::vector<GreetingProblem>& problems) : problems_(problems) {}

    void Add(int line, int column, std::string message) {
        ++count_;
        if (problems_.size() < GREETING_MAX_PROBLEMS) {
            problems_.push_back({line, column, std::move(message)});
        }
    }

    // Closes the list: how many problems were not listed.
    void Finish() {
        if (count_ > problems_.size()) {
            problems_.push_back({0, 0,
                                 "and " + std::to_string(count_ - problems_.size()) +
                                     " more problems not listed; fix these first"});
        }
    }

    size_t Count() const { return count_; }

    // Decodes the bytes of line `lineNumber`; bytes that are not UTF-8 are
    // named at their column.
    Decoded Decode(int lineNumber, std::string_view bytes) {
        Decoded out;
        size_t i = 0;
        while (i < bytes.size()) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            char32_t c = 0;
            size_t length = 0;
            if (b < 0x80) {
                c = b;
                length = 1;
            } else if (b >= 0xC2 && b <= 0xDF) {
                c = b & 0x1F;
                length = 2;
            } else if (b >= 0xE0 && b <= 0xEF) {
                c = b & 0x0F;
                length = 3;
            } else if (b >= 0xF0 && b <= 0xF4) {
                c = b & 0x07;
                length = 4;
            }
            bool good = length > 0 && i + length <= bytes.size();
            for (size_t k = 1; good && k < length; ++k) {
                const auto next = static_cast<unsigned char>(bytes[i + k]);
                good = (next & 0xC0) == 0x80;
                c = (c << 6) | (next & 0x3F);
            }
            // Overlong forms, UTF-16 surrogates and values past U+10FFFF.
            if (good && ((length == 3 && c < 0x800) || (length == 4 && c < 0x10000) ||
                         (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)) {
                good = false;
            }
            if (!good) {
                char text[8];
                std::snprintf(text, sizeof text, "0x%02X", b);
                Add(lineNumber, static_cast<int>(out.chars.size()) + 1,
                    std::string("byte ") + text +
                        " is not UTF-8; save the text as UTF-8 (it may be saved as Latin-1 or "
                        "Windows-1252)");
                out.chars.push_back(NOT_UTF8);
                ++i;
                continue;
            }
            out.chars.push_back(c);
            i += length;
        }
        return out;
    }

    // A row of text from `chars`, whose first character stands at `column`
    // of line `lineNumber`: every character must have a glyph and the row
    // must fit the text area. `what` names the row in messages.
    std::string Row(int lineNumber, int column, const std::vector<char32_t>& chars,
                    const char* what) {
        std::string row;
        for (size_t i = 0; i < chars.size(); ++i) {
            const char32_t c = chars[i];
            if (c >= FIRST_GLYPH && c <= LAST_GLYPH) {
                row += static_cast<char>(c);
                continue;
            }
            if (c != NOT_UTF8) {
                Add(lineNumber, column + static_cast<int>(i), missingGlyph(c, SHOW_FONT));
            }
            row += '?';
        }
        const int capacity = greetingRowCapacity();
        const int length = static_cast<int>(chars.size());
        if (length > capacity) {
            Add(lineNumber, column + capacity,
                std::string("this ") + what + " is " + std::to_string(length) +
                    " characters long and runs past the right edge of the text area, which "
                    "holds " +
                    std::to_string(capacity) +
                    " characters; the characters from here on do not fit");
        }
        return row;
    }

    // A row of the final picture's words: every character must be one the
    // picture's lettering draws, and the row at most lettering::MAX_ROW_CHARS
    // long (longer rows would be set too small to read).
    std::string PictureRow(int lineNumber, int column, const std::vector<char32_t>& chars) {
        std::string row;
        for (size_t i = 0; i < chars.size(); ++i) {
            const char32_t c = chars[i];
            if (c >= lettering::FIRST_CHAR && c <= lettering::LAST_CHAR) {
                row += static_cast<char>(c);
                continue;
            }
            if (c != NOT_UTF8) {
                Add(lineNumber, column + static_cast<int>(i), missingGlyph(c, PICTURE_LETTERING));
            }
            row += '?';
        }
        const int length = static_cast<int>(chars.size());
        if (length > lettering::MAX_ROW_CHARS) {
            Add(lineNumber, column + lettering::MAX_ROW_CHARS,
                "this row of the picture's words is " + std::to_string(length) +
                    " characters long; a row holds " + std::to_string(lettering::MAX_ROW_CHARS) +
                    " (longer ones would be set too small to read)");
        }
        return row;
    }

private:
    std::vector<GreetingProblem>& problems_;
    size_t count_ = 0;
};

bool isBlank(const std::vector<char32_t>& chars) {
    return std::all_of(chars.begin(), chars.end(),
                       [](char32_t c) { return c == ' ' || c == '\t'; });
}

void trimEnd(std::vector<char32_t>& chars) {
    while (!chars.empty() && (chars.back() == ' ' || chars.back() == '\t')) chars.pop_back();
}

std::string lowerAscii(const std::vector<char32_t>& chars, size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to; ++i) {
        const char32_t c = chars[i];
        out += c < 0x80 ? static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) : '?';
    }
    return out;
}

// Whether `name` (lower case, between [ and ]) names a section.
bool isSectionName(const std::string& name) {
    return name == "header" || name == "picture" || name == "music" ||
           (name.rfind("page", 0) == 0 && (name.size() == 4 || name[4] == ' '));
}

// Whether `name` is a section's name or the start of one being typed.
bool isSectionStart(const std::string& name) {
    if (isSectionName(name)) return true;
    for (const char* section : {"header", "page", "picture", "music"}) {
        if (!name.empty() && std::string_view(section).substr(0, name.size()) == name) return true;
    }
    return false;
}

// The rows of the section being read, with the blank lines seen since its
// last text row (kept as empty rows only when more text follows).
struct Rows {
    std::vector<std::string> rows;
    std::vector<int> lines;          // the line number of each row
    std::vector<int> pendingBlanks;  // line numbers
};

}  // namespace

std::vector<int> headerCapacities(const std::vector<std::string>& picture) {
    const lettering::Layout layout =
        lettering::layoutWords(picture.empty() ? lettering::builtInWords() : picture);
    // Keep this much clear between a row's last glyph and the words' ink.
    constexpr float GAP = 2.0f;
    std::vector<int> capacities;
    for (int i = 0; i < GREETING_HEADER_ROWS; ++i) {
        const float top = static_cast<float>(ROW_ZERO_Y + ROW_HEIGHT * (HEADER_ROW + i));
        const float bottom = top + GLYPH_SIZE;
        int capacity = greetingRowCapacity();
        for (const lettering::RowPlace* words : {&layout.small, &layout.big}) {
            if (!words->shown) continue;
            const float room = words->left - GAP;
            if (words->top < bottom && words->bottom > top) {
                // Glyph n (from 0) ends at ROW_LEFT + GLYPH_ADVANCE n + GLYPH_SIZE.
                const int fits =
                    static_cast<int>(std::floor((room - ROW_LEFT - GLYPH_SIZE) / GLYPH_ADVANCE)) +
                    1;
                capacity = std::min(capacity, std::max(0, fits));
            }
            // The big arrow beside the first row: its ink reaches from
            // BIG_ARROW_Y over its whole height.
            if (i == 0 && words->top < BIG_ARROW_Y + BIG_ARROW_SIZE &&
                words->bottom > BIG_ARROW_Y) {
                const float roomForArrow = room - BIG_ARROW_INK_RIGHT - BIG_ARROW_X;
                const int fits = BIG_ARROW_ROW_LENGTH +
                                 static_cast<int>(std::floor(roomForArrow / GLYPH_ADVANCE));
                capacity = std::min(capacity, std::max(0, fits));
            }
        }
        capacities.push_back(capacity);
    }
    return capacities;
}

std::string greetingTitle(const Greeting& greeting) {
    if (greeting.picture.empty() || greeting.picture == lettering::builtInWords())
        return SHOW_TITLE;
    std::string title = "divizev -";
    for (const std::string& row : greeting.picture) title += " " + row;
    return title;
}

bool readGreeting(std::string_view text, Greeting& greeting, std::vector<GreetingProblem>& problems,
                  GreetingOutline* outline) {
    problems.clear();
    GreetingOutline unused;
    GreetingOutline& found = outline != nullptr ? *outline : unused;
    found = GreetingOutline();
    Reader reader(problems);
    if (text.size() > GREETING_MAX_BYTES) {
        reader.Add(0, 0,
                   "the text is " + std::to_string(text.size()) +
                       " bytes long; a greeting is at most " + std::to_string(GREETING_MAX_BYTES));
        return false;
    }
    // Lines end in LF, CRLF or a lone CR.
    size_t lines = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
            ++lines;
        }
    }
    if (lines > GREETING_MAX_TEXT_LINES) {
        reader.Add(0, 0,
                   "the text has " + std::to_string(lines) + " lines; a greeting has at most " +
                       std::to_string(GREETING_MAX_TEXT_LINES) +
                       " (comments and blank lines count)");
        return false;
    }
    // Editors on Windows save text as UTF-16 or start UTF-8 with a
    // byte-order mark: UTF-16 (with its mark, or two ASCII characters with
    // every other byte zero) is refused; the mark of UTF-8 is skipped. One
    // character and a NUL is a NUL, named as any other.
    const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    const auto asciiUtf16 = [&](size_t zero) {
        return text.size() >= 4 && byte(zero) == 0 && byte(zero + 2) == 0 && byte(1 - zero) != 0 &&
               byte(3 - zero) != 0;
    };
    if (text.size() >= 2 &&
        ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF) ||
         asciiUtf16(0) || asciiUtf16(1))) {
        reader.Add(0, 0,
                   "the text is saved as UTF-16 and cannot be read; save it as UTF-8 "
                   "(in most editors: Save as, encoding UTF-8)");
        return false;
    }
    if (text.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
        text.remove_prefix(3);
    }

    enum class Section { NONE, HEADER, PAGE, PICTURE, MUSIC, SKIPPED };
    Section section = Section::NONE;
    Greeting read;
    bool headerSeen = false;
    bool pictureSeen = false;
    int musicSectionLine = 0;      // the line of [music], once seen
    std::vector<int> headerLines;  // the line each header row was read from
    int pagesSeen = 0;
    bool outsideNoted = false;   // text before the first section, named once
    bool overfullNoted = false;  // the current section's extra row, named once
    Rows rows;

    // Ends the section being read: its rows go to the header or its page.
    const auto closeSection = [&]() {
        if (section == Section::HEADER) {
            read.header = rows.rows;
            headerLines = rows.lines;
        }
        if (section == Section::PAGE) read.pages.back().lines = rows.rows;
        if (section == Section::PICTURE) read.picture = rows.rows;
        if (section == Section::MUSIC && rows.rows.empty()) {
            reader.Add(musicSectionLine, 1,
                       "the [music] is empty: its one line is an XM module's file name, relative "
                       "to this file's folder");
        }
        rows = Rows();
        overfullNoted = false;
    };

    int lineNumber = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        // Lines end in LF, CRLF or a lone CR.
        size_t end = pos;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
        const std::string_view bytes = text.substr(pos, end - pos);
        pos = end + 1;
        if (end < text.size() && text[end] == '\r' && pos < text.size() && text[pos] == '\n') {
            ++pos;
        }
        ++lineNumber;

        if (!bytes.empty() && bytes[0] == '#') {  // a comment
            found.commentLines.push_back(lineNumber);
            continue;
        }
        Decoded line = reader.Decode(lineNumber, bytes);
        std::vector<char32_t>& chars = line.chars;
        trimEnd(chars);
        if (chars.empty() || isBlank(chars)) {
            if (!rows.rows.empty()) rows.pendingBlanks.push_back(lineNumber);
            continue;
        }

        if (chars.front() == '[' && chars.back() == ']') {
            closeSection();
            const std::string name = lowerAscii(chars, 1, chars.size() - 1);
            if (name == "header") {
                if (headerSeen) {
                    reader.Add(lineNumber, 1, "a second [header]: a greeting has one header");
                    section = Section::SKIPPED;
                    continue;
                }
                headerSeen = true;
                if (pagesSeen > 0) {
                    reader.Add(lineNumber, 1, "the [header] must come before the pages");
                }
                section = Section::HEADER;
            } else if (name == "picture") {
                if (pictureSeen) {
                    reader.Add(
                        lineNumber, 1,
                        "a second [picture]: the final picture has one or two rows of words");
                    section = Section::SKIPPED;
                    continue;
                }
                pictureSeen = true;
                section = Section::PICTURE;
            } else if (name == "music") {
                if (musicSectionLine != 0) {
                    reader.Add(lineNumber, 1,
                               "a second [music]: a greeting plays one module (the first "
                               "[music] is on line " +
                                   std::to_string(musicSectionLine) + ")");
                    section = Section::SKIPPED;
                    continue;
                }
                musicSectionLine = lineNumber;
                section = Section::MUSIC;
            } else if (name.rfind("page", 0) == 0 && (name.size() == 4 || name[4] == ' ')) {
                ++pagesSeen;
                if (pagesSeen > GREETING_MAX_PAGES) {
                    if (pagesSeen == GREETING_MAX_PAGES + 1) {
                        reader.Add(lineNumber, 1,
                                   "more than nine pages: a greeting has one to nine pages");
                    }
                    section = Section::SKIPPED;
                    continue;
                }
                // The tag: what follows "[page", without the spaces around it.
                size_t from = 5;
                size_t to = chars.size() - 1;
                while (from < to && chars[from] == ' ') ++from;
                while (to > from && chars[to - 1] == ' ') --to;
                const std::vector<char32_t> tag(
                    chars.begin() + static_cast<std::ptrdiff_t>(std::min(from, to)),
                    chars.begin() + static_cast<std::ptrdiff_t>(to));
                found.pageLines.push_back(lineNumber);
                read.pages.emplace_back();
                read.pages.back().tag =
                    reader.Row(lineNumber, static_cast<int>(from) + 1, tag, "tag");
                section = Section::PAGE;
            } else {
                std::string shown;
                for (char32_t c : chars)
                    shown += c >= FIRST_GLYPH && c <= LAST_GLYPH ? static_cast<char>(c) : '?';
                reader.Add(lineNumber, 1,
                           "unknown section " + shown +
                               ": a greeting has a [header], pages, each [page TAG], and may have "
                               "a [picture] and [music] (a line of text that starts with [ is "
                               "written \\[)");
                section = Section::SKIPPED;
            }
            continue;
        }

        // A section header that is not one: spaces before it, a comment or
        // text after it, or no end. Taken as a text row it would be drawn.
        const size_t start = static_cast<size_t>(
            std::find_if(chars.begin(), chars.end(), [](char32_t c) { return c != ' '; }) -
            chars.begin());
        const auto close =
            std::find(chars.begin() + static_cast<std::ptrdiff_t>(start), chars.end(), U']');
        if (chars[start] == '[' && close != chars.end() &&
            isSectionName(
                lowerAscii(chars, start + 1, static_cast<size_t>(close - chars.begin())))) {
            std::string shown;
            for (auto c = chars.begin() + static_cast<std::ptrdiff_t>(start); c <= close; ++c) {
                shown += *c >= FIRST_GLYPH && *c <= LAST_GLYPH ? static_cast<char>(*c) : '?';
            }
            if (start > 0) {
                reader.Add(lineNumber, 1,
                           "spaces before the section header " + shown +
                               ": a section header starts at the start of its line");
            } else {
                size_t after = static_cast<size_t>(close - chars.begin()) + 1;
                while (after < chars.size() && chars[after] == ' ') ++after;
                reader.Add(lineNumber, static_cast<int>(after) + 1,
                           chars[after] == '#'
                               ? "a comment after the section header " + shown +
                                     ": a comment is a line of its own, starting with #"
                               : "text after the section header " + shown +
                                     ": a section header is a line of its own (a line of text "
                                     "that starts with [ is written \\[)");
            }
            continue;
        }
        // A section header being typed: [page th, [head.
        if (chars[start] == '[' && close == chars.end() &&
            isSectionStart(lowerAscii(chars, start + 1, chars.size()))) {
            reader.Add(lineNumber, static_cast<int>(chars.size()) + 1,
                       "a section header without its closing ] (a line of text that starts with "
                       "[ is written \\[)");
            continue;
        }

        if (section == Section::SKIPPED) continue;
        if (section == Section::NONE) {
            if (!outsideNoted) {
                reader.Add(lineNumber, 1,
                           "text outside a section: a greeting starts with [header], then its "
                           "pages, each [page TAG]");
                outsideNoted = true;
            }
            continue;
        }

        // The module's file name, as written (spaces around it dropped).
        if (section == Section::MUSIC) {
            if (!rows.rows.empty()) {
                if (!overfullNoted) {
                    overfullNoted = true;
                    reader.Add(lineNumber, 1,
                               "the [music] has more than one line: its one line is the "
                               "module's file name");
                }
                continue;
            }
            std::string name;
            for (size_t i = start; i < chars.size(); ++i) {
                const char32_t c = chars[i];
                if (c == NOT_UTF8) continue;
                if (c < 0x20 || c == 0x7F) {
                    char code[8];
                    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
                    reader.Add(lineNumber, static_cast<int>(i) + 1,
                               std::string("a control character (") + code +
                                   ") in the module's file name");
                }
                name += utf8(c);
            }
            rows.rows.push_back(name);
            rows.lines.push_back(lineNumber);
            read.music = name;
            read.musicLine = lineNumber;
            read.musicColumn = static_cast<int>(start) + 1;
            continue;
        }

        // A text row: "\#" and "\[" at its start write the character itself.
        int column = 1;
        if (chars.size() >= 2 && chars[0] == '\\' && (chars[1] == '#' || chars[1] == '[')) {
            chars.erase(chars.begin());
            column = 2;
        }
        const bool header = section == Section::HEADER;
        const bool picture = section == Section::PICTURE;
        const size_t limit = header    ? GREETING_HEADER_ROWS
                             : picture ? size_t(lettering::MAX_ROWS)
                                       : GREETING_MAX_LINES;
        const std::string row =
            picture ? reader.PictureRow(lineNumber, column, chars)
                    : reader.Row(lineNumber, column, chars, header ? "row" : "line");
        const char* overfull = header    ? "the header has more than three rows"
                               : picture ? "the [picture] has more than two rows of words"
                                         : "this page has more than nine lines";
        // Blank lines between rows are kept as empty rows.
        for (int blank : rows.pendingBlanks) {
            if (rows.rows.size() < limit) {
                rows.rows.emplace_back();
                rows.lines.push_back(blank);
            } else if (!overfullNoted) {
                overfullNoted = true;
                reader.Add(blank, 1,
                           std::string(overfull) + (header ? " (blank rows count)"
                                                           : " (blank lines between them count)"));
            }
        }
        rows.pendingBlanks.clear();
        if (rows.rows.size() < limit) {
            rows.rows.push_back(row);
            rows.lines.push_back(lineNumber);
        } else if (!overfullNoted) {
            overfullNoted = true;
            reader.Add(lineNumber, 1, overfull);
        }
    }
    closeSection();

    if (!headerSeen) {
        reader.Add(0, 0,
                   "there is no [header]: a greeting starts with [header] and up to three rows");
    }
    if (pagesSeen == 0) {
        reader.Add(0, 0,
                   "there is no page: a greeting has one to nine pages, each [page TAG] "
                   "with up to nine lines");
    }
    // The header's rows end before the picture's words begin.
    const std::vector<int> capacities = headerCapacities(read.picture);
    for (size_t i = 0; i < read.header.size() && i < capacities.size(); ++i) {
        const int length = static_cast<int>(read.header[i].size());
        if (length <= capacities[i]) continue;
        // A row that already runs past the text area is named for that.
        if (length > greetingRowCapacity() && capacities[i] >= greetingRowCapacity()) continue;
        reader.Add(headerLines[i], capacities[i] + 1,
                   "this header row is " + std::to_string(length) +
                       " characters long and from here on runs into the picture's words " +
                       (i == 0 ? "(or the big arrow that points at its end does); " : "; ") +
                       "beside them it holds " + std::to_string(capacities[i]) +
                       " characters (shorten it, or the words in [picture])");
    }
    // In the order of the text; problems without a place come last.
    std::stable_sort(problems.begin(), problems.end(),
                     [](const GreetingProblem& a, const GreetingProblem& b) {
                         const int la = a.line == 0 ? INT32_MAX : a.line;
                         const int lb = b.line == 0 ? INT32_MAX : b.line;
                         return la < lb || (la == lb && a.column < b.column);
                     });
    const bool good = reader.Count() == 0;
    reader.Finish();
    if (good) greeting = std::move(read);
    return good;
}

bool readGreetingFile(const char* path, Greeting& greeting,
                      std::vector<GreetingProblem>& problems) {
    problems.clear();
    FileCheck check;
    std::FILE* file = openRegularStream(path, false, GREETING_MAX_BYTES, check);
    if (file == nullptr) {
        problems.push_back({0, 0, "the file " + describeFileProblem(check)});
        return false;
    }
    std::string text(static_cast<size_t>(check.size), '\0');
    const size_t got = std::fread(text.data(), 1, text.size(), file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        problems.push_back({0, 0, std::string("the file cannot be read: ") + std::strerror(errno)});
        return false;
    }
    text.resize(got);
    return readGreeting(text, greeting, problems);
}

std::string greetingProblemLine(const std::string& file, const GreetingProblem& problem) {
    if (problem.line == 0) return file + ": " + problem.message;
    return file + ":" + std::to_string(problem.line) + ":" + std::to_string(problem.column) + ": " +
           problem.message;
}

const std::string& greetingDefaultText() {
    static const std::string text(reinterpret_cast<const char*>(GREETING_DEFAULT_BYTES),
                                  GREETING_DEFAULT_SIZE);
    return text;
}

const Greeting& builtInGreeting() {
    static const Greeting greeting = [] {
        Greeting read;
        std::vector<GreetingProblem> problems;
        readGreeting(greetingDefaultText(), read, problems);
        return read;
    }();
    return greeting;
}
