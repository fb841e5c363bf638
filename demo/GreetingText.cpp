// The greeting text's reader and checker: sections, comments and blank
// lines, UTF-8 decoding, the glyph sheet's characters and the text area's
// width, with every problem named at its line and column.
#include "demo/GreetingText.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "demo/Greetings.h"
#include "files/RegularFile.h"

// The built-in greeting's text, written into the build from greetings.txt.
extern const unsigned char GREETING_DEFAULT_BYTES[];
extern const size_t GREETING_DEFAULT_SIZE;

namespace {

// Characters people often type that the glyph sheet lacks: their name in
// words, and what to write in their place (empty: nothing close).
struct CharacterName {
    // The code point this entry describes. missingGlyph finds entries by a linear search on this
    // field, so the table's order does not affect lookups.
    char32_t code;
    // Shown after the code in messages, as in "(U+00E9, e with acute accent)".
    const char* name;
    // An empty string means there is nothing to suggest; missingGlyph tests only the first byte to
    // decide.
    const char* plain;
};

// Consulted only after a character has already failed the glyph check. Listing a character here
// does not make it printable; it only names it and, where possible, offers a plain replacement in
// the message.
const CharacterName CHARACTER_NAMES[] = {
    {0x00A0, "no-break space", " "},
    {0x00A1, "inverted exclamation mark", ""},
    {0x00A2, "cent sign", ""},
    {0x00A3, "pound sign", ""},
    {0x00A4, "currency sign", ""},
    {0x00A5, "yen sign", ""},
    {0x00A6, "broken bar", ""},
    {0x00A7, "section sign", ""},
    {0x00A8, "diaeresis", ""},
    {0x00A9, "copyright sign", "(c)"},
    {0x00AA, "feminine ordinal indicator", ""},
    {0x00AB, "left-pointing double angle quotation mark", "\""},
    {0x00AC, "not sign", ""},
    {0x00AD, "soft hyphen", ""},
    {0x00AE, "registered sign", "(r)"},
    {0x00AF, "macron", ""},
    {0x00B0, "degree sign", ""},
    {0x00B1, "plus-minus sign", ""},
    {0x00B2, "superscript two", "2"},
    {0x00B3, "superscript three", "3"},
    {0x00B4, "acute accent", "'"},
    {0x00B5, "micro sign", ""},
    {0x00B6, "pilcrow sign", ""},
    {0x00B7, "middle dot", "."},
    {0x00B8, "cedilla", ""},
    {0x00B9, "superscript one", "1"},
    {0x00BA, "masculine ordinal indicator", ""},
    {0x00BB, "right-pointing double angle quotation mark", "\""},
    {0x00BC, "vulgar fraction one quarter", "1/4"},
    {0x00BD, "vulgar fraction one half", "1/2"},
    {0x00BE, "vulgar fraction three quarters", "3/4"},
    {0x00BF, "inverted question mark", ""},
    {0x00C0, "capital A with grave accent", "A"},
    {0x00C1, "capital A with acute accent", "A"},
    {0x00C2, "capital A with circumflex", "A"},
    {0x00C3, "capital A with tilde", "A"},
    {0x00C4, "capital A with diaeresis", "A"},
    {0x00C5, "capital A with ring above", "A"},
    {0x00C6, "capital AE (letter)", "AE"},
    {0x00C7, "capital C with cedilla", "C"},
    {0x00C8, "capital E with grave accent", "E"},
    {0x00C9, "capital E with acute accent", "E"},
    {0x00CA, "capital E with circumflex", "E"},
    {0x00CB, "capital E with diaeresis", "E"},
    {0x00CC, "capital I with grave accent", "I"},
    {0x00CD, "capital I with acute accent", "I"},
    {0x00CE, "capital I with circumflex", "I"},
    {0x00CF, "capital I with diaeresis", "I"},
    {0x00D0, "capital ETH (letter)", "D"},
    {0x00D1, "capital N with tilde", "N"},
    {0x00D2, "capital O with grave accent", "O"},
    {0x00D3, "capital O with acute accent", "O"},
    {0x00D4, "capital O with circumflex", "O"},
    {0x00D5, "capital O with tilde", "O"},
    {0x00D6, "capital O with diaeresis", "O"},
    {0x00D7, "multiplication sign", "x"},
    {0x00D8, "capital O with stroke", "O"},
    {0x00D9, "capital U with grave accent", "U"},
    {0x00DA, "capital U with acute accent", "U"},
    {0x00DB, "capital U with circumflex", "U"},
    {0x00DC, "capital U with diaeresis", "U"},
    {0x00DD, "capital Y with acute accent", "Y"},
    {0x00DE, "capital THORN (letter)", ""},
    {0x00DF, "sharp s (letter)", "ss"},
    {0x00E0, "a with grave accent", "a"},
    {0x00E1, "a with acute accent", "a"},
    {0x00E2, "a with circumflex", "a"},
    {0x00E3, "a with tilde", "a"},
    {0x00E4, "a with diaeresis", "a"},
    {0x00E5, "a with ring above", "a"},
    {0x00E6, "ae (letter)", "ae"},
    {0x00E7, "c with cedilla", "c"},
    {0x00E8, "e with grave accent", "e"},
    {0x00E9, "e with acute accent", "e"},
    {0x00EA, "e with circumflex", "e"},
    {0x00EB, "e with diaeresis", "e"},
    {0x00EC, "i with grave accent", "i"},
    {0x00ED, "i with acute accent", "i"},
    {0x00EE, "i with circumflex", "i"},
    {0x00EF, "i with diaeresis", "i"},
    {0x00F0, "eth (letter)", "d"},
    {0x00F1, "n with tilde", "n"},
    {0x00F2, "o with grave accent", "o"},
    {0x00F3, "o with acute accent", "o"},
    {0x00F4, "o with circumflex", "o"},
    {0x00F5, "o with tilde", "o"},
    {0x00F6, "o with diaeresis", "o"},
    {0x00F7, "division sign", ""},
    {0x00F8, "o with stroke", "o"},
    {0x00F9, "u with grave accent", "u"},
    {0x00FA, "u with acute accent", "u"},
    {0x00FB, "u with circumflex", "u"},
    {0x00FC, "u with diaeresis", "u"},
    {0x00FD, "y with acute accent", "y"},
    {0x00FE, "thorn (letter)", ""},
    {0x00FF, "y with diaeresis", "y"},
    {0x0100, "capital A with macron", "A"},
    {0x0101, "a with macron", "a"},
    {0x0102, "capital A with breve", "A"},
    {0x0103, "a with breve", "a"},
    {0x0104, "capital A with ogonek", "A"},
    {0x0105, "a with ogonek", "a"},
    {0x0106, "capital C with acute accent", "C"},
    {0x0107, "c with acute accent", "c"},
    {0x0108, "capital C with circumflex", "C"},
    {0x0109, "c with circumflex", "c"},
    {0x010A, "capital C with dot above", "C"},
    {0x010B, "c with dot above", "c"},
    {0x010C, "capital C with caron", "C"},
    {0x010D, "c with caron", "c"},
    {0x010E, "capital D with caron", "D"},
    {0x010F, "d with caron", "d"},
    {0x0110, "capital D with stroke", "D"},
    {0x0111, "d with stroke", "d"},
    {0x0112, "capital E with macron", "E"},
    {0x0113, "e with macron", "e"},
    {0x0114, "capital E with breve", "E"},
    {0x0115, "e with breve", "e"},
    {0x0116, "capital E with dot above", "E"},
    {0x0117, "e with dot above", "e"},
    {0x0118, "capital E with ogonek", "E"},
    {0x0119, "e with ogonek", "e"},
    {0x011A, "capital E with caron", "E"},
    {0x011B, "e with caron", "e"},
    {0x011C, "capital G with circumflex", "G"},
    {0x011D, "g with circumflex", "g"},
    {0x011E, "capital G with breve", "G"},
    {0x011F, "g with breve", "g"},
    {0x0120, "capital G with dot above", "G"},
    {0x0121, "g with dot above", "g"},
    {0x0122, "capital G with cedilla", "G"},
    {0x0123, "g with cedilla", "g"},
    {0x0124, "capital H with circumflex", "H"},
    {0x0125, "h with circumflex", "h"},
    {0x0126, "capital H with stroke", ""},
    {0x0127, "h with stroke", ""},
    {0x0128, "capital I with tilde", "I"},
    {0x0129, "i with tilde", "i"},
    {0x012A, "capital I with macron", "I"},
    {0x012B, "i with macron", "i"},
    {0x012C, "capital I with breve", "I"},
    {0x012D, "i with breve", "i"},
    {0x012E, "capital I with ogonek", "I"},
    {0x012F, "i with ogonek", "i"},
    {0x0130, "capital I with dot above", "I"},
    {0x0131, "dotless i (letter)", "i"},
    {0x0132, "latin capital ligature ij", "IJ"},
    {0x0133, "latin small ligature ij", "ij"},
    {0x0134, "capital J with circumflex", "J"},
    {0x0135, "j with circumflex", "j"},
    {0x0136, "capital K with cedilla", "K"},
    {0x0137, "k with cedilla", "k"},
    {0x0138, "kra (letter)", ""},
    {0x0139, "capital L with acute accent", "L"},
    {0x013A, "l with acute accent", "l"},
    {0x013B, "capital L with cedilla", "L"},
    {0x013C, "l with cedilla", "l"},
    {0x013D, "capital L with caron", "L"},
    {0x013E, "l with caron", "l"},
    {0x013F, "capital L with middle dot", "L"},
    {0x0140, "l with middle dot", "l"},
    {0x0141, "capital L with stroke", "L"},
    {0x0142, "l with stroke", "l"},
    {0x0143, "capital N with acute accent", "N"},
    {0x0144, "n with acute accent", "n"},
    {0x0145, "capital N with cedilla", "N"},
    {0x0146, "n with cedilla", "n"},
    {0x0147, "capital N with caron", "N"},
    {0x0148, "n with caron", "n"},
    {0x0149, "n preceded by apostrophe (letter)", "n"},
    {0x014A, "capital ENG (letter)", ""},
    {0x014B, "eng (letter)", ""},
    {0x014C, "capital O with macron", "O"},
    {0x014D, "o with macron", "o"},
    {0x014E, "capital O with breve", "O"},
    {0x014F, "o with breve", "o"},
    {0x0150, "capital O with double acute accent", "O"},
    {0x0151, "o with double acute accent", "o"},
    {0x0152, "latin capital ligature oe", "OE"},
    {0x0153, "latin small ligature oe", "oe"},
    {0x0154, "capital R with acute accent", "R"},
    {0x0155, "r with acute accent", "r"},
    {0x0156, "capital R with cedilla", "R"},
    {0x0157, "r with cedilla", "r"},
    {0x0158, "capital R with caron", "R"},
    {0x0159, "r with caron", "r"},
    {0x015A, "capital S with acute accent", "S"},
    {0x015B, "s with acute accent", "s"},
    {0x015C, "capital S with circumflex", "S"},
    {0x015D, "s with circumflex", "s"},
    {0x015E, "capital S with cedilla", "S"},
    {0x015F, "s with cedilla", "s"},
    {0x0160, "capital S with caron", "S"},
    {0x0161, "s with caron", "s"},
    {0x0162, "capital T with cedilla", "T"},
    {0x0163, "t with cedilla", "t"},
    {0x0164, "capital T with caron", "T"},
    {0x0165, "t with caron", "t"},
    {0x0166, "capital T with stroke", ""},
    {0x0167, "t with stroke", ""},
    {0x0168, "capital U with tilde", "U"},
    {0x0169, "u with tilde", "u"},
    {0x016A, "capital U with macron", "U"},
    {0x016B, "u with macron", "u"},
    {0x016C, "capital U with breve", "U"},
    {0x016D, "u with breve", "u"},
    {0x016E, "capital U with ring above", "U"},
    {0x016F, "u with ring above", "u"},
    {0x0170, "capital U with double acute accent", "U"},
    {0x0171, "u with double acute accent", "u"},
    {0x0172, "capital U with ogonek", "U"},
    {0x0173, "u with ogonek", "u"},
    {0x0174, "capital W with circumflex", "W"},
    {0x0175, "w with circumflex", "w"},
    {0x0176, "capital Y with circumflex", "Y"},
    {0x0177, "y with circumflex", "y"},
    {0x0178, "capital Y with diaeresis", "Y"},
    {0x0179, "capital Z with acute accent", "Z"},
    {0x017A, "z with acute accent", "z"},
    {0x017B, "capital Z with dot above", "Z"},
    {0x017C, "z with dot above", "z"},
    {0x017D, "capital Z with caron", "Z"},
    {0x017E, "z with caron", "z"},
    {0x017F, "long s (letter)", "s"},
    {0x2010, "hyphen", "-"},
    {0x2011, "non-breaking hyphen", "-"},
    {0x2013, "en dash", "-"},
    {0x2014, "em dash", "-"},
    {0x2018, "left single quotation mark", "'"},
    {0x2019, "right single quotation mark", "'"},
    {0x201A, "single low-9 quotation mark", "'"},
    {0x201C, "left double quotation mark", "\""},
    {0x201D, "right double quotation mark", "\""},
    {0x201E, "double low-9 quotation mark", "\""},
    {0x2022, "bullet", "*"},
    {0x2026, "horizontal ellipsis", "..."},
    {0x2032, "prime", "'"},
    {0x2033, "double prime", "\""},
    {0x20AC, "euro sign", "EUR"},
    {0x2122, "trade mark sign", "(tm)"},
    {0x2212, "minus sign", "-"},
};

// Marks a byte that is not UTF-8 (already reported) in a decoded line.
constexpr char32_t NOT_UTF8 = 0xFFFFFFFF;

// Picks 1 to 4 bytes from the value's size. Example: U+00E9 is below 0x800, so it becomes
// 0xC0|(0xE9>>6) = 0xC3, then 0x80|(0xE9&0x3F) = 0xA9. Callers pass only values that Decode
// produced, which stay at or below U+10FFFF.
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

// At least four uppercase hex digits: 0xE9 gives "U+00E9", 0x1F600 gives "U+1F600". The 16-byte
// buffer holds any code point Decode can produce.
std::string codeName(char32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

// Whether a character may be shown as itself in a message: not a control,
// a combining mark, an invisible format character or a direction override.
bool showable(char32_t c) {
    // Everything below U+00A0 counts as not showable, which covers the C0 and C1 control ranges.
    if (c < 0xA0) return false;
    // U+0300..U+036F: combining marks, which would merge with the neighbouring text of the
    // message.
    if (c >= 0x300 && c <= 0x36F) return false;
    // The whole U+2000..U+206F block is refused: it holds odd-width and zero-width spaces and
    // direction marks. Dashes and quotes from this block that are in CHARACTER_NAMES are still
    // shown, because missingGlyph takes its table branch first.
    if (c >= 0x2000 && c <= 0x206F) return false;
    // Variation selectors, which change the look of the preceding character and are invisible
    // themselves.
    if (c >= 0xFE00 && c <= 0xFE0F) return false;
    // U+FEFF (the byte-order mark inside text), and everything from U+E0000 up.
    if (c == 0xFEFF || c >= 0xE0000) return false;
    return true;
}

// Wording is chosen in a fixed order. Tab and controls get fixed wording. Table entries show the
// character, its code and its name. Other showable characters show themselves and their code.
// Anything else shows only its code. The advice that follows is the table's plain text when it has
// one, otherwise a reminder of what the font does have.
std::string missingGlyph(char32_t c) {
    const std::string code = codeName(c);
    // Tab is tested before the control range it belongs to, because it gets its own advice.
    if (c == '\t') return "a tab (U+0009) has no glyph in the show's font; use spaces";
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
        return "a control character (" + code + ") has no glyph in the show's font";
    }
    const auto* known = std::find_if(std::begin(CHARACTER_NAMES), std::end(CHARACTER_NAMES),
                                     [c](const CharacterName& n) { return n.code == c; });
    std::string text;
    if (known != std::end(CHARACTER_NAMES)) {
        // A no-break space would look like an ordinary space in the message, so it is written as
        // the word "a", giving "a (U+00A0, no-break space)".
        text = (c == 0xA0 ? std::string("a") : utf8(c)) + " (" + code + ", " + known->name + ")";
    } else if (showable(c)) {
        text = utf8(c) + " (" + code + ")";
    } else {
        text = "an invisible or combining character (" + code + ")";
    }
    text += " has no glyph in the show's font";
    // Example: U+00E9 gives "é (U+00E9, e with acute accent) has no glyph in the show's font;
    // write e instead". For U+00A0 the advice reads "a plain space" instead of a bare " ".
    if (known != std::end(CHARACTER_NAMES) && known->plain[0] != '\0') {
        return text + "; write " + (c == 0xA0 ? "a plain space" : known->plain) + " instead";
    }
    return text + ", which has the plain ASCII letters, digits and punctuation";
}

// One line of the text, decoded: its characters and, for bytes that are not
// UTF-8, NOT_UTF8 with the problem already noted.
struct Decoded {
    // One entry per decoded character, so an index plus one is the column used in messages, both
    // here and in Reader::Row.
    std::vector<char32_t> chars;
};

// Writes straight into the caller's vector, which must outlive the Reader. Add counts every
// problem but stores only the first GREETING_MAX_PROBLEMS; Finish then appends one summary entry
// for the rest.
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
        // Example with a cap of 50: 73 problems counted and 50 stored give "and 23 more problems
        // not listed". This entry is the one the cap lets through, so the list can end one past
        // the cap.
        if (count_ > problems_.size()) {
            problems_.push_back({0, 0,
                                 "and " + std::to_string(count_ - problems_.size()) +
                                     " more problems not listed; fix these first"});
        }
    }

    // The total, stored or not. readGreeting judges success by this count, not by the vector's
    // size, which the cap keeps short.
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
            // Lead bytes: 0xC2..0xDF start two bytes, 0xE0..0xEF three, 0xF0..0xF4 four. 0xC0 and
            // 0xC1 could only start overlong forms, and above 0xF4 would pass U+10FFFF. Any other
            // byte (a stray continuation 0x80..0xBF, 0xC0, 0xC1, 0xF5..0xFF) leaves length 0 and
            // is reported.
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
            // A sequence cut off by the end of the line fails here, before any byte past the line
            // is read.
            bool good = length > 0 && i + length <= bytes.size();
            // Each continuation byte must be 10xxxxxx and adds six bits. Example: E2 80 94 gives
            // 0x2, then 0x80, then (0x80<<6)|0x14 = 0x2014, the em dash.
            for (size_t k = 1; good && k < length; ++k) {
                const auto next = static_cast<unsigned char>(bytes[i + k]);
                good = (next & 0xC0) == 0x80;
                c = (c << 6) | (next & 0x3F);
            }
            // Overlong forms, UTF-16 surrogates and values past U+10FFFF.
            if (good && ((length == 3 && c < 0x800) || (length == 4 && c < 0x10000) ||
                         (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)) {
                // Example: E0 80 80 decodes to 0 from three bytes, which is below 0x800, so it is
                // refused as overlong.
                good = false;
            }
            // Only the lead byte is consumed, so the bytes after it are decoded afresh, and each
            // stray continuation byte gets its own report. The column counts characters, not
            // bytes. Example: "caf", then byte 0xE9, then "!" gives a report at column 4; 0xE9
            // claims three bytes but only two remain.
            if (!good) {
                char text[8];
                std::snprintf(text, sizeof text, "0x%02X", b);
                Add(lineNumber, static_cast<int>(out.chars.size()) + 1,
                    std::string("byte ") + text +
                        " is not UTF-8; save the text as UTF-8 (it may be saved as Latin-1 or "
                        "Windows-1252)");
                // Keeps later columns in step, and lets Row print '?' for it without reporting the
                // byte a second time.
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
        // Each character inside FIRST_GLYPH..LAST_GLYPH is stored as one byte; any other becomes
        // '?'. Either way the row keeps one byte per character, so its length always equals the
        // character count.
        for (size_t i = 0; i < chars.size(); ++i) {
            const char32_t c = chars[i];
            if (c >= FIRST_GLYPH && c <= LAST_GLYPH) {
                row += static_cast<char>(c);
                continue;
            }
            // Example: a tag whose first character is at column 8 reports its third character (i =
            // 2) at column 10.
            if (c != NOT_UTF8) Add(lineNumber, column + static_cast<int>(i), missingGlyph(c));
            row += '?';
        }
        // The width check counts characters whether or not they have glyphs. It names the first
        // character past the edge: capacity 40, column 1 and 45 characters report column 41. The
        // row is still returned whole.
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

private:
    // The caller's vector.
    std::vector<GreetingProblem>& problems_;
    // Every problem added, including those not stored.
    size_t count_ = 0;
};

// Also true for an empty vector. Only space and tab count as blank.
bool isBlank(const std::vector<char32_t>& chars) {
    return std::all_of(chars.begin(), chars.end(),
                       [](char32_t c) { return c == ' ' || c == '\t'; });
}

// Trailing spaces and tabs are dropped so they neither count against the width nor hide the ']' of
// a section line.
void trimEnd(std::vector<char32_t>& chars) {
    while (!chars.empty() && (chars.back() == ' ' || chars.back() == '\t')) chars.pop_back();
}

// ASCII A..Z become lowercase, so "[Header]" and "[HEADER]" both give "header". Non-ASCII
// characters, NOT_UTF8 included, become '?', so they never match a known name.
std::string lowerAscii(const std::vector<char32_t>& chars, size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to; ++i) {
        const char32_t c = chars[i];
        out += c < 0x80 ? static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) : '?';
    }
    return out;
}

// The rows of the section being read, with the blank lines seen since its
// last text row (kept as empty rows only when more text follows).
struct Rows {
    // The section's rows so far, one byte per character as Row returns them.
    std::vector<std::string> rows;
    // Turned into empty rows only when a later text row arrives, so trailing blank lines never
    // become rows.
    std::vector<int> pendingBlanks;  // line numbers
};

}  // namespace

// Example with a right edge at 500, left 70, glyph size 12 and advance 10.5: (500 - 70 - 12) /
// 10.5 = 39.8, truncated to 39, plus 1 gives 40. Glyph 39 then ends at 70 + 409.5 + 12 = 491.5,
// inside the edge.
int greetingRowCapacity() {
    // Glyph n (from 0) covers ROW_LEFT + GLYPH_ADVANCE n to GLYPH_SIZE past it.
    return static_cast<int>((TEXT_AREA_RIGHT - ROW_LEFT - GLYPH_SIZE) / GLYPH_ADVANCE) + 1;
}

bool readGreeting(std::string_view text, Greeting& greeting,
                  std::vector<GreetingProblem>& problems) {
    // Clears the vector so it holds only this read's problems.
    problems.clear();
    Reader reader(problems);
    // Checked before any decoding; an oversized text gets this single problem and nothing else.
    if (text.size() > GREETING_MAX_BYTES) {
        reader.Add(0, 0,
                   "the text is " + std::to_string(text.size()) +
                       " bytes long; a greeting is at most " + std::to_string(GREETING_MAX_BYTES));
        return false;
    }
    // Editors on Windows save text as UTF-16 or start UTF-8 with a
    // byte-order mark: UTF-16 (with its mark, or ASCII with every other byte
    // zero) is refused; the mark of UTF-8 is skipped.
    const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    // Only the first two bytes are tested. Example: "[h" saved as UTF-16LE begins 5B 00; exactly
    // one of the two bytes is zero, so the text is refused.
    if (text.size() >= 2 &&
        ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF) ||
         ((byte(0) == 0) != (byte(1) == 0)))) {
        reader.Add(0, 0,
                   "the text is saved as UTF-16 and cannot be read; save it as UTF-8 "
                   "(in most editors: Save as, encoding UTF-8)");
        return false;
    }
    if (text.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
        text.remove_prefix(3);
    }

    // NONE holds until the first section line. SKIPPED covers a second header, a page past the
    // limit and an unknown name: its lines are still decoded, so bad bytes in them are reported,
    // but they are never kept.
    enum class Section { NONE, HEADER, PAGE, SKIPPED };
    Section section = Section::NONE;
    // Copied to the caller only when nothing was reported. On failure the caller's greeting keeps
    // its earlier value.
    Greeting read;
    bool headerSeen = false;
    int pagesSeen = 0;
    bool outsideNoted = false;   // text before the first section, named once
    bool overfullNoted = false;  // the current section's extra row, named once
    Rows rows;

    // Ends the section being read: its rows go to the header or its page.
    const auto closeSection = [&]() {
        if (section == Section::HEADER) read.header = rows.rows;
        if (section == Section::PAGE) read.pages.back().lines = rows.rows;
        rows = Rows();
        overfullNoted = false;
    };

    int lineNumber = 0;
    size_t pos = 0;
    // An empty text yields no lines at all.
    while (pos < text.size()) {
        // Lines end in LF, CRLF or a lone CR.
        size_t end = pos;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
        const std::string_view bytes = text.substr(pos, end - pos);
        // Skips the line's terminator. On a last line without one, pos becomes size + 1, which
        // ends the loop, so a final newline adds no empty line.
        pos = end + 1;
        // For "a\r\nb" the line "a" ends at the CR and the LF is skipped here, so CRLF does not
        // produce an extra empty line and line numbers match an editor's.
        if (end < text.size() && text[end] == '\r' && pos < text.size() && text[pos] == '\n') {
            ++pos;
        }
        ++lineNumber;

        // Tested on raw bytes before decoding, so only a '#' in column 1 starts a comment. Bad
        // bytes inside comments are never reported. "  # x" is text.
        if (!bytes.empty() && bytes[0] == '#') continue;  // a comment
        Decoded line = reader.Decode(lineNumber, bytes);
        std::vector<char32_t>& chars = line.chars;
        trimEnd(chars);
        // A blank line is remembered only after the section has a row, so blank lines right after
        // a section line are dropped.
        if (chars.empty() || isBlank(chars)) {
            if (!rows.rows.empty()) rows.pendingBlanks.push_back(lineNumber);
            continue;
        }

        // Only the end of the line was trimmed, so a leading space makes this a text row. A text
        // row that must start with '[' and end with ']' needs the "\[" escape below.
        if (chars.front() == '[' && chars.back() == ']') {
            // The previous section is closed before the name is checked, so even a rejected
            // section line ends it.
            closeSection();
            // The name without its brackets.
            const std::string name = lowerAscii(chars, 1, chars.size() - 1);
            if (name == "header") {
                // The first header's rows are already stored; this one's rows are dropped.
                if (headerSeen) {
                    reader.Add(lineNumber, 1, "a second [header]: a greeting has one header");
                    section = Section::SKIPPED;
                    continue;
                }
                headerSeen = true;
                // Reported, but the header is still read.
                if (pagesSeen > 0) {
                    reader.Add(lineNumber, 1, "the [header] must come before the pages");
                }
                section = Section::HEADER;
            } else if (name.rfind("page", 0) == 0 && (name.size() == 4 || name[4] == ' ')) {
                ++pagesSeen;
                // Pages are still counted past the limit, but the problem is reported only for the
                // first extra page.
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
                // Index 5 is just past '[' and "page", and the last index is the ']'. Example:
                // "[page  news ]" moves from 5 to 7 and to from 12 to 11, giving the tag "news" at
                // column 8.
                size_t to = chars.size() - 1;
                while (from < to && chars[from] == ' ') ++from;
                while (to > from && chars[to - 1] == ' ') --to;
                // For "[page]", from and to are both 5, so the tag is empty.
                const std::vector<char32_t> tag(
                    chars.begin() + static_cast<std::ptrdiff_t>(std::min(from, to)),
                    chars.begin() + static_cast<std::ptrdiff_t>(to));
                // The page is added before its tag is checked, which Row does like any row: glyphs
                // and width, named "tag" in messages.
                read.pages.emplace_back();
                read.pages.back().tag =
                    reader.Row(lineNumber, static_cast<int>(from) + 1, tag, "tag");
                section = Section::PAGE;
            } else {
                // The echo uses '?' for characters outside the glyph sheet.
                std::string shown;
                for (char32_t c : chars)
                    shown += c >= FIRST_GLYPH && c <= LAST_GLYPH ? static_cast<char>(c) : '?';
                reader.Add(lineNumber, 1,
                           "unknown section " + shown +
                               ": a greeting has a [header] and pages, each [page TAG] (a line of "
                               "text that starts with [ is written \\[)");
                section = Section::SKIPPED;
            }
            // A section line never becomes a row.
            continue;
        }

        // Rows of a skipped section are dropped after their bytes were checked.
        if (section == Section::SKIPPED) continue;
        // Only the first such line is reported; the rest are dropped silently.
        if (section == Section::NONE) {
            if (!outsideNoted) {
                reader.Add(lineNumber, 1,
                           "text outside a section: a greeting starts with [header], then its "
                           "pages, each [page TAG]");
                outsideNoted = true;
            }
            continue;
        }

        // A text row: "\#" and "\[" at its start write the character itself.
        int column = 1;
        // The escape counts only at the start of a row; a backslash anywhere else is kept.
        // Starting at column 2 keeps reported columns pointing into the original line.
        if (chars.size() >= 2 && chars[0] == '\\' && (chars[1] == '#' || chars[1] == '[')) {
            chars.erase(chars.begin());
            column = 2;
        }
        // The header and the pages have separate row limits.
        const bool header = section == Section::HEADER;
        const size_t limit = header ? GREETING_HEADER_ROWS : GREETING_MAX_LINES;
        // Row runs before the limit check, so a row past the limit still gets its glyph and width
        // reports.
        const std::string row = reader.Row(lineNumber, column, chars, header ? "row" : "line");
        // Blank lines between rows are kept as empty rows.
        for (int blank : rows.pendingBlanks) {
            if (rows.rows.size() < limit) {
                rows.rows.emplace_back();
            } else if (!overfullNoted) {
                overfullNoted = true;
                reader.Add(blank, 1,
                           header ? "the header has more than three rows (blank rows count)"
                                  : "this page has more than nine lines (blank lines between them "
                                    "count)");
            }
        }
        rows.pendingBlanks.clear();
        // Only the first overflow of a section is reported; rows past the limit are dropped.
        if (rows.rows.size() < limit) {
            rows.rows.push_back(row);
        } else if (!overfullNoted) {
            overfullNoted = true;
            reader.Add(lineNumber, 1,
                       header ? "the header has more than three rows"
                              : "this page has more than nine lines");
        }
    }
    // Stores the last section's rows.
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
    // In the order of the text; problems without a place come last.
    std::stable_sort(problems.begin(), problems.end(),
                     [](const GreetingProblem& a, const GreetingProblem& b) {
                         const int la = a.line == 0 ? INT32_MAX : a.line;
                         const int lb = b.line == 0 ? INT32_MAX : b.line;
                         return la < lb;
                     });
    // Counts every problem, including those the cap kept out of the list.
    const bool good = reader.Count() == 0;
    // Called after the sort, so its summary stays the last entry.
    reader.Finish();
    // Moved only on success, as the Greeting declared above promised.
    if (good) greeting = std::move(read);
    return good;
}

bool readGreetingFile(const char* path, Greeting& greeting,
                      std::vector<GreetingProblem>& problems) {
    // Clears the vector so it holds only this read's problems.
    problems.clear();
    FileCheck check;
    std::FILE* file = openRegularStream(path, false, GREETING_MAX_BYTES, check);
    // A null stream ends the read here; describeFileProblem finishes the sentence begun by "the
    // file ".
    if (file == nullptr) {
        problems.push_back({0, 0, "the file " + describeFileProblem(check)});
        return false;
    }
    // Sized from check.size.
    std::string text(static_cast<size_t>(check.size), '\0');
    const size_t got = std::fread(text.data(), 1, text.size(), file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        problems.push_back({0, 0, std::string("the file cannot be read: ") + std::strerror(errno)});
        return false;
    }
    // A short read shrinks the text to the bytes actually read.
    text.resize(got);
    return readGreeting(text, greeting, problems);
}

std::string greetingProblemLine(const std::string& file, const GreetingProblem& problem) {
    // Whole-text problems print as "greet.txt: message"; others print as "greet.txt:12:5:
    // message", with line, then column.
    if (problem.line == 0) return file + ": " + problem.message;
    return file + ":" + std::to_string(problem.line) + ":" + std::to_string(problem.column) + ": " +
           problem.message;
}

// Prints every problem to stderr and returns 1, or prints a one-line summary to stdout and returns
// 0.
int greetingCheckMain(const char* path) {
    Greeting greeting;
    std::vector<GreetingProblem> problems;
    if (!readGreetingFile(path, greeting, problems)) {
        for (const GreetingProblem& problem : problems) {
            std::fprintf(stderr, "%s\n", greetingProblemLine(path, problem).c_str());
        }
        return 1;
    }
    size_t lines = 0;
    // Total lines over all pages.
    for (const GreetingPage& page : greeting.pages) lines += page.lines.size();
    // The cycle time is integer-divided, so 62500 ms prints as "62 s".
    const std::string said = std::string(path) +
                             ": a good greeting: " + std::to_string(greeting.header.size()) +
                             " header rows, " + std::to_string(greeting.pages.size()) + " pages, " +
                             std::to_string(lines) + " lines; one cycle of its pages takes " +
                             std::to_string(greetingCycleMs(greeting) / 1000) + " s\n";
    std::fputs(said.c_str(), stdout);
    return 0;
}

// An array of {line, column, message} objects; an empty list gives "[]".
std::string greetingProblemsJson(const std::vector<GreetingProblem>& problems) {
    std::string json = "[";
    for (const GreetingProblem& p : problems) {
        // A comma goes before every entry but the first, which is known because only "[" precedes
        // it.
        if (json.size() > 1) json += ',';
        json += "{\"line\":" + std::to_string(p.line) + ",\"column\":" + std::to_string(p.column) +
                ",\"message\":\"";
        for (const char ch : p.message) {
            const auto c = static_cast<unsigned char>(ch);
            if (c == '"' || c == '\\') {
                json += '\\';
                json += ch;
            } else if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                json += escaped;
            } else {
                json += ch;
            }
        }
        json += "\"}";
    }
    return json + "]";
}

const std::string& greetingDefaultText() {
    // A function-local static: built once on first call, with initialisation thread-safe by the
    // C++ rules.
    static const std::string text(reinterpret_cast<const char*>(GREETING_DEFAULT_BYTES),
                                  GREETING_DEFAULT_SIZE);
    return text;
}

const Greeting& builtInGreeting() {
    // The lambda runs once. Problems are discarded, and the result is whatever readGreeting left
    // in read.
    static const Greeting greeting = [] {
        Greeting read;
        std::vector<GreetingProblem> problems;
        readGreeting(greetingDefaultText(), read, problems);
        return read;
    }();
    return greeting;
}
