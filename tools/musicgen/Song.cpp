// Composition of the demo tune. Each section is a function that writes one
// pattern from small helpers: chords, drum strings, melodies in a compact
// text notation. Key of C major, with a finale in D; 125 BPM, and a birthday
// waltz in 3/4 at 100 BPM in the middle.
#include "tools/musicgen/Song.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tools/musicgen/Instruments.h"

namespace musicgen {
namespace {

constexpr int CHANNELS = 8;
enum Channel : int { CH_KICK, CH_SNARE, CH_HAT, CH_BASS, CH_LEAD, CH_ARP, CH_PAD, CH_FX };

// Effect numbers as the cells store them.
enum Effect : uint8_t {
    FX_ARPEGGIO = 0x0,
    FX_PORTA_UP = 0x1,
    FX_PORTA_DOWN = 0x2,
    FX_TONE_PORTA = 0x3,
    FX_VIBRATO = 0x4,
    FX_TONE_VOLSLIDE = 0x5,
    FX_VIBRATO_VOLSLIDE = 0x6,
    FX_TREMOLO = 0x7,
    FX_PANNING = 0x8,
    FX_SAMPLE_OFFSET = 0x9,
    FX_VOLSLIDE = 0xA,
    FX_JUMP = 0xB,
    FX_VOLUME = 0xC,
    FX_BREAK = 0xD,
    FX_EXTENDED = 0xE,
    FX_SPEED = 0xF,
    FX_GLOBAL_VOLUME = 0x10,
    FX_GLOBAL_VOLSLIDE = 0x11,
    FX_KEY_OFF = 0x14,
    FX_PANSLIDE = 0x19,
    FX_RETRIGGER = 0x1B,
};

// Extended effect parameters (Exy).
constexpr uint8_t E_FINE_UP = 0x10, E_FINE_DOWN = 0x20, E_LOOP = 0x60, E_PAN = 0x80, E_RETRIG = 0x90,
                  E_FINE_VOL_UP = 0xA0, E_CUT = 0xC0, E_DELAY = 0xD0;

// Volume column bytes.
constexpr int volSet(int v) { return 0x10 + v; }
constexpr int volSlideDown(int y) { return 0x60 + y; }
constexpr int volSlideUp(int y) { return 0x70 + y; }
constexpr int volFineDown(int y) { return 0x80 + y; }
constexpr int volFineUp(int y) { return 0x90 + y; }
constexpr int volVibratoSpeed(int y) { return 0xA0 + y; }
constexpr int volVibrato(int y) { return 0xB0 + y; }
constexpr int volPan(int y) { return 0xC0 + y; }
constexpr int volPanLeft(int y) { return 0xD0 + y; }
constexpr int volPanRight(int y) { return 0xE0 + y; }

constexpr int KEY_OFF = 97;
constexpr int HAT_CLOSED = 48, HAT_OPEN = 60, CRASH = 72;  // notes choosing the cymbal sample

// A pattern being written, with a transposition for pitched notes and a
// check that no cell is written twice with different contents.
class Sheet {
public:
    Sheet(xmw::Pattern& pattern, int number, int& clashes) : pattern(pattern), number(number), clashes(clashes) {}

    int shift = 0;  // semitones added to pitched notes

    int Rows() const { return pattern.rows; }
    // A pitched note (0 = C-0), moved by `shift`; instrument 0 keeps the channel's.
    void Play(int row, int ch, int note, int ins, int volByte = -1) { Put(row, ch, note + shift + 1, ins, volByte); }
    // An unpitched note (drums, riser), never transposed.
    void Hit(int row, int ch, int note, int ins, int volByte = -1) { Put(row, ch, note + 1, ins, volByte); }
    void Off(int row, int ch) { Put(row, ch, KEY_OFF, 0, -1); }
    void Vol(int row, int ch, int volByte) { Put(row, ch, 0, 0, volByte); }
    void Fx(int row, int ch, uint8_t effect, uint8_t param)
    {
        if (!Inside(row, ch)) return;
        xmw::Cell& c = pattern.cell(row, ch, CHANNELS);
        if ((c.effect || c.param) && (c.effect != effect || c.param != param)) Clash(row, ch, "effect");
        c.effect = effect;
        c.param = param;
    }

    // Counts a fault of the score itself, such as a note name that does not parse.
    void Fault(int row, int ch, const char* what)
    {
        std::fprintf(stderr, "musicgen: pattern %d row %d channel %d: %s\n", number, row, ch, what);
        ++clashes;
    }

private:
    bool Inside(int row, int ch)
    {
        if (row >= 0 && row < pattern.rows && ch >= 0 && ch < CHANNELS) return true;
        std::fprintf(stderr, "musicgen: pattern %d row %d channel %d is outside the pattern\n", number, row, ch);
        ++clashes;
        return false;
    }
    void Clash(int row, int ch, const char* what)
    {
        std::fprintf(stderr, "musicgen: pattern %d row %d channel %d: %s written twice\n", number, row, ch, what);
        ++clashes;
    }
    void Put(int row, int ch, int note, int ins, int volByte)
    {
        if (!Inside(row, ch)) return;
        xmw::Cell& c = pattern.cell(row, ch, CHANNELS);
        if (note) {
            if (c.note && c.note != note) Clash(row, ch, "note");
            c.note = static_cast<uint8_t>(note);
        }
        if (ins) {
            if (c.instrument && c.instrument != ins) Clash(row, ch, "instrument");
            c.instrument = static_cast<uint8_t>(ins);
        }
        if (volByte >= 0) {
            if (c.volume && c.volume != volByte) Clash(row, ch, "volume");
            c.volume = static_cast<uint8_t>(volByte);
        }
    }

    xmw::Pattern& pattern;
    int number;
    int& clashes;
};

// "C5", "F#4", "Bb3" -> note number (0 = C-0); -1 when not a note.
int parseNote(const std::string& name)
{
    static const int LETTERS[7] = {9, 11, 0, 2, 4, 5, 7};  // A..G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') return -1;
    int pc = LETTERS[name[0] - 'A'];
    size_t i = 1;
    if (name[i] == '#') { ++pc; ++i; }
    else if (name[i] == 'b') { --pc; ++i; }
    if (i >= name.size() || name[i] < '0' || name[i] > '7') return -1;
    return (name[i] - '0') * 12 + pc;
}

struct Chord {
    int pc = 0;  // pitch class of the root, 0 = C
    bool minor = false;
    int PadIns() const { return minor ? INS_PAD_MINOR : INS_PAD_MAJOR; }
    uint8_t Arp() const { return minor ? 0x37 : 0x47; }
    int Third() const { return minor ? 3 : 4; }
};

Chord chord(const std::string& name)
{
    Chord c;
    c.pc = parseNote(name.substr(0, name[1] == '#' || name[1] == 'b' ? 2 : 1) + "0");
    c.minor = name.back() == 'm';
    return c;
}

std::vector<Chord> chords(const std::string& names)
{
    std::vector<Chord> all;
    std::istringstream in(names);
    std::string token;
    while (in >> token) all.push_back(chord(token));
    return all;
}

// Writes a melody of space-separated tokens NOTE:ROWS[marks] from `row` on
// channel `ch`; NOTE "r" is a key-off, "-" a rest that lets the previous note
// ring. Marks: '~' vibrato (after the first rows), '/' tone portamento from
// the previous note, '.' staccato (note cut), '>' fade, '^' fall-off
// (portamento down while fading), '!' accent, '\'' late by three ticks,
// '@' vibrato from the volume column (speed, then depth).
// "|" tokens are bar lines and ignored. Returns the row after the melody.
int melody(Sheet& s, int ch, int row, const std::string& text, int ins, int vol = -1)
{
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        if (token == "|") continue;
        size_t colon = token.find(':');
        std::string name = token.substr(0, colon);
        size_t pos = colon + 1;
        int len = 0;
        while (pos < token.size() && token[pos] >= '0' && token[pos] <= '9') len = len * 10 + (token[pos++] - '0');
        std::string marks = token.substr(pos);
        auto has = [&](char m) { return marks.find(m) != std::string::npos; };
        if (name == "r") {
            s.Off(row, ch);
        } else if (name != "-") {
            int note = parseNote(name);
            if (note < 0 || len <= 0) {
                s.Fault(row, ch, "melody token does not parse");
                row += std::max(len, 1);
                continue;
            }
            int v = vol < 0 ? -1 : volSet(has('!') ? vol + 8 : vol);
            if (has('/')) {
                s.Play(row, ch, note, 0, v);
                s.Fx(row, ch, FX_TONE_PORTA, 0x0C);
                if (len > 1) s.Fx(row + 1, ch, FX_TONE_PORTA, 0x00);
            } else {
                s.Play(row, ch, note, ins, v);
            }
            if (has('.')) s.Fx(row, ch, FX_EXTENDED, E_CUT | 3);
            if (has('\'')) s.Fx(row, ch, FX_EXTENDED, E_DELAY | 3);
            // Per row of the note: fall-off beats vibrato and fade.
            for (int k = 0; k < len; ++k) {
                int r = row + k;
                bool fall = has('^') && k >= len - 3;
                bool fade = has('>') && k >= len / 2;
                int vibFrom = len >= 8 ? 4 : len / 2;
                bool vib = has('~') && k >= vibFrom;
                if (has('@') && k >= vibFrom && k > 0) s.Vol(r, ch, k == vibFrom ? volVibratoSpeed(5) : volVibrato(6));
                if (fall) {
                    s.Fx(r, ch, FX_PORTA_DOWN, 0x08);
                    s.Vol(r, ch, volSlideDown(4));
                } else if (vib && fade) {
                    s.Fx(r, ch, FX_VIBRATO_VOLSLIDE, 0x02);
                } else if (vib) {
                    s.Fx(r, ch, FX_VIBRATO, 0x56);
                } else if (fade) {
                    s.Fx(r, ch, FX_VOLSLIDE, 0x02);
                }
            }
        }
        row += len;
    }
    return row;
}

// Calls `hit(row, char)` for every character of a drum string other than
// '.', '|' and ' '; '|' does not take a row.
template <typename Hit>
void beat(int row, const std::string& text, Hit hit)
{
    for (char c : text) {
        if (c == '|' || c == ' ') continue;
        if (c != '.') hit(row, c);
        ++row;
    }
}

void kicks(Sheet& s, int row, const std::string& text)
{
    beat(row, text, [&](int r, char c) {
        int v = c == 'X' ? 64 : c == 'k' ? 36 : 56;
        s.Hit(r, CH_KICK, 48, INS_KICK, volSet(v));
    });
}

// x normal, X accent, g ghost (starts past the attack), f flam (late by two
// ticks), r roll (retriggered within the row).
void snares(Sheet& s, int row, const std::string& text)
{
    beat(row, text, [&](int r, char c) {
        switch (c) {
        case 'X': s.Hit(r, CH_SNARE, 48, INS_SNARE, volSet(64)); break;
        case 'g':
            s.Hit(r, CH_SNARE, 48, INS_SNARE, volSet(22));
            s.Fx(r, CH_SNARE, FX_SAMPLE_OFFSET, 0x02);
            break;
        case 'f':
            s.Hit(r, CH_SNARE, 48, INS_SNARE, volSet(36));
            s.Fx(r, CH_SNARE, FX_EXTENDED, E_DELAY | 2);
            break;
        case 'r':
            s.Hit(r, CH_SNARE, 48, INS_SNARE, volSet(40));
            s.Fx(r, CH_SNARE, FX_RETRIGGER, 0x03);
            break;
        default: s.Hit(r, CH_SNARE, 48, INS_SNARE, volSet(56)); break;
        }
    });
}

// s soft closed, h closed, H accented closed, o open, d closed late by three
// ticks, t closed struck twice in the row, c open choked after four ticks,
// C crash.
void hats(Sheet& s, int row, const std::string& text)
{
    beat(row, text, [&](int r, char c) {
        switch (c) {
        case 's': s.Hit(r, CH_HAT, HAT_CLOSED, INS_HIHAT, volSet(24)); break;
        case 'H': s.Hit(r, CH_HAT, HAT_CLOSED, INS_HIHAT, volSet(48)); break;
        case 'o': s.Hit(r, CH_HAT, HAT_OPEN, INS_HIHAT, volSet(33)); break;
        case 'C': s.Hit(r, CH_HAT, CRASH, INS_HIHAT, volSet(40)); break;
        case 'c':
            s.Hit(r, CH_HAT, HAT_OPEN, INS_HIHAT, volSet(36));
            s.Fx(r, CH_HAT, FX_EXTENDED, E_CUT | 4);
            break;
        case 'd':
            s.Hit(r, CH_HAT, HAT_CLOSED, INS_HIHAT, volSet(21));
            s.Fx(r, CH_HAT, FX_EXTENDED, E_DELAY | 3);
            break;
        case 't':
            s.Hit(r, CH_HAT, HAT_CLOSED, INS_HIHAT, volSet(27));
            s.Fx(r, CH_HAT, FX_EXTENDED, E_RETRIG | 3);
            break;
        default: s.Hit(r, CH_HAT, HAT_CLOSED, INS_HIHAT, volSet(36)); break;
        }
    });
}

int padNote(const Chord& c) { return 36 + c.pc; }   // root in octave 3
int bassNote(const Chord& c) { return 24 + c.pc; }  // root in octave 2
int chipNote(const Chord& c) { return 48 + c.pc; }  // root in octave 4

void pad(Sheet& s, int row, const Chord& c, int vol) { s.Play(row, CH_PAD, padNote(c), c.PadIns(), volSet(vol)); }

// Bass bouncing between the root and its octave in eighths over `rows` rows.
void bassBounce(Sheet& s, int row, const Chord& c, int rows, int vol)
{
    for (int r = 0; r < rows; r += 2) s.Play(row + r, CH_BASS, bassNote(c) + ((r / 2) % 2 ? 12 : 0), INS_BASS, volSet((r / 2) % 2 ? vol - 8 : vol));
}

// Chip arpeggio over a chord: a note every `every` rows, the arpeggio effect
// on every row.
void chipArp(Sheet& s, int row, const Chord& c, int rows, int every, int volByte, uint8_t arp = 0)
{
    for (int r = 0; r < rows; ++r) {
        if (r % every == 0) s.Play(row + r, CH_ARP, chipNote(c), INS_CHIP, volByte);
        s.Fx(row + r, CH_ARP, FX_ARPEGGIO, arp ? arp : c.Arp());
    }
}

// ---------------------------------------------------------------- sections

// Intro, part 1: everything fades in under the global volume; pads, chip
// arpeggios panned left and right, music box sparkles, soft hats.
void introOne(Sheet& s)
{
    s.Fx(0, CH_KICK, FX_SPEED, 6);
    s.Fx(0, CH_SNARE, FX_SPEED, 125);
    s.Fx(0, CH_BASS, FX_GLOBAL_VOLUME, 8);
    for (int r = 1; r <= 11; ++r) s.Fx(r, CH_BASS, FX_GLOBAL_VOLSLIDE, 0x10);
    s.Fx(12, CH_BASS, FX_GLOBAL_VOLUME, 64);
    std::vector<Chord> prog = chords("C G Am F");
    for (int bar = 0; bar < 4; ++bar) {
        int row = bar * 16;
        pad(s, row, prog[bar], 26);
        s.Vol(row + 1, CH_PAD, volSlideUp(1));
        s.Vol(row + 2, CH_PAD, volSlideUp(1));
        s.Fx(row, CH_FX, FX_PANNING, bar % 2 ? 0xA8 : 0x58);
        for (int r = 0; r < 16; ++r) {
            if (r % 4 == 0) s.Play(row + r, CH_ARP, chipNote(prog[bar]), INS_CHIP, volPan((r / 4) % 2 ? 12 : 4));
            s.Fx(row + r, CH_ARP, FX_ARPEGGIO, prog[bar].Arp());
        }
        if (bar > 0) hats(s, row, "..s...s...s...s.");
    }
    melody(s, CH_FX, 0, "E6:6 G6:4 C7:6 | D6:6 B5:4 G5:6 | C6:6 E6:4 A6:6 | C6:6 A5:4 F5:4 E5:2", INS_MUSICBOX, 30);
}

// Intro, part 2: kick and bass come in; a riser climbs with portamento up
// and a snare roll leads into the theme.
void introTwo(Sheet& s)
{
    std::vector<Chord> prog = chords("C G Am F");
    for (int bar = 0; bar < 4; ++bar) {
        int row = bar * 16;
        pad(s, row, prog[bar], 28);
        bassBounce(s, row, prog[bar], 16, 44);
        chipArp(s, row, prog[bar], 16, 2, volSet(22));
        kicks(s, row, bar < 3 ? "x...x...x...x..." : "x...x...x...x.x.");
        hats(s, row, bar < 3 ? "s.h.s.h.s.h.s.h." : "s.h.s.h.s.h.hhhh");
    }
    melody(s, CH_FX, 0, "E6:6 G6:4 C7:6 | D6:6 B5:4 G5:6", INS_MUSICBOX, 22);
    // The riser from bar 3 on, bending up for the last 24 rows.
    s.Hit(32, CH_FX, 48, INS_RISER, volSet(36));
    for (int r = 40; r < 63; ++r) {
        s.Fx(r, CH_FX, FX_PORTA_UP, 0x01);
        s.Vol(r, CH_FX, r < 50 ? volPanLeft(1) : volPanRight(1));
    }
    s.Off(63, CH_FX);
    // Snare roll, growing: eighths, then sixteenths, then retriggered.
    for (int i = 0; i < 4; ++i) s.Hit(48 + 2 * i, CH_SNARE, 48, INS_SNARE, volSet(20 + 4 * i));
    for (int i = 0; i < 8; ++i) {
        s.Hit(56 + i, CH_SNARE, 48, INS_SNARE, volSet(34 + 2 * i));
        if (i >= 4) s.Fx(56 + i, CH_SNARE, FX_RETRIGGER, 0x92);
    }
}

const char* const THEME_A[2] = {
    "G5:2 E5:2 G5:2 C6:4 B5:2 C6:2 D6:2 | B5:6 G5:2 D5:4 G5:4 | A5:2 C6:2 E6:4 D6:2 C6:2 B5:2 C6:2 | A5:8~ G5:4 F5:2 E5:2",
    "G5:2 E5:2 G5:2 C6:4 B5:2 C6:2 E6:2 | D6:6 B5:2 G5:4 B5:4 | A5:2 C6:2 F6:4 F6:2 E6:2 D6:4 | C6:12~> r:4",
};

// Theme A (two patterns): disco drums, octave bass, the lead's tune over
// chip arpeggios and soft pads. The finale adds a music box an octave up and
// busier hats.
void themeA(Sheet& s, int part, bool finale)
{
    std::vector<Chord> prog = chords(part == 0 ? "C G Am F" : "C G F G C");
    if (part == 0 && !finale) {
        // The song loops back here: make sure of the tempo and volume.
        s.Fx(0, CH_KICK, FX_SPEED, 6);
        s.Fx(0, CH_SNARE, FX_SPEED, 125);
        s.Fx(0, CH_BASS, FX_GLOBAL_VOLUME, 64);
    }
    if (!finale) s.Off(0, CH_FX);  // ends the intro's riser
    int bar = 0;
    for (size_t i = 0; i < prog.size(); ++i) {
        bool half = part == 1 && (i == 2 || i == 3);
        int row = bar * 16 + (part == 1 && i == 3 ? 8 : 0);
        int rows = half ? 8 : 16;
        pad(s, row, prog[i], finale ? 26 : 22);
        bassBounce(s, row, prog[i], rows, 43);
        chipArp(s, row, prog[i], rows, 4, volSet(finale ? 20 : 16));
        if (!(part == 1 && i == 2)) ++bar;
    }
    for (int b = 0; b < 4; ++b) {
        int row = b * 16;
        bool last = b == 3;
        kicks(s, row, last && part == 1 ? "x...x...x...x.x." : "x...x...x...x...");
        if (last && part == 1) snares(s, row, "....x.....x.xxrr");
        else snares(s, row, b % 2 ? "....x.....g.x..." : "....x.......x...");
        bool crash = b == 0 && part == 0;
        if (finale) hats(s, row, b == 3 ? "shohshohshohshot" : crash ? "C.......shohshoh" : "shohshohshohshoh");
        else hats(s, row, b == 3 ? "s.o.s.o.s.o.s.ot" : crash ? "C.......s.o.s.o." : "s.o.s.o.s.o.s.o.");
    }
    melody(s, CH_LEAD, 0, THEME_A[part], INS_LEAD);
    if (finale) {
        s.shift += 12;
        melody(s, CH_FX, 0, THEME_A[part], INS_MUSICBOX, 18);
        s.shift -= 12;
    }
}

const char* const THEME_B[2] = {
    "E6:4 D6:2 C6:2 B5:4 C6:4 | A5:4 C6:4 F6:6 E6:2 | E6:4 G5:4 C6:4 E6:4 | D6:12~ r:4",
    "C6:4 B5:2 A5:2 E6:4 C6:4 | F6:4 E6:2 D6:2 C6:4 A5:4 | D6:6 F6:2 B5:4 D6:4 | C6:8 G5:4 r:4",
};

// Theme B (two patterns): minor-side chords, syncopated bass with glides,
// sixteenth hats, chip arpeggios in sixteenths, fuller pads; a fill with
// retriggered hats ends it.
void themeB(Sheet& s, int part, bool finale)
{
    std::vector<Chord> prog = chords(part == 0 ? "Am F C G" : "Am F Dm G C");
    int bar = 0;
    for (size_t i = 0; i < prog.size(); ++i) {
        bool half = part == 1 && (i == 2 || i == 3);
        int row = bar * 16 + (part == 1 && i == 3 ? 8 : 0);
        int rows = half ? 8 : 16;
        pad(s, row, prog[i], finale ? 32 : 28);
        chipArp(s, row, prog[i], rows, 2, volSet(finale ? 16 : 14));
        // Syncopated bass: root, root, octave ... with a glide at the bar end.
        static const int HITS[6] = {0, 3, 6, 8, 11, 14};
        for (int h : HITS) {
            if (h >= rows) break;
            int n = bassNote(prog[i]) + (h == 6 || h == 14 ? 12 : 0);
            s.Play(row + h, CH_BASS, n, INS_BASS, volSet(h == 0 ? 48 : 40));
        }
        if (!(part == 1 && i == 2)) ++bar;
    }
    // Glides into the next bar's root on the last row of bars 1 and 3.
    if (part == 0) {
        s.Play(15, CH_BASS, bassNote(prog[1]), 0);
        s.Fx(15, CH_BASS, FX_TONE_PORTA, 0x20);
        s.Play(47, CH_BASS, bassNote(prog[3]), 0);
        s.Fx(47, CH_BASS, FX_TONE_PORTA, 0x20);
    }
    for (int b = 0; b < 4; ++b) {
        int row = b * 16;
        bool last = b == 3;
        kicks(s, row, "x...x...x...x...");
        if (last && part == 1) snares(s, row, "....x...f.x.xxXX");
        else snares(s, row, b % 2 ? "....x..g....x..g" : "....x.......x...");
        hats(s, row, last ? "shHhshHhshHhtttt" : b == 0 && part == 0 ? "C.......shHhshHh" : "shHhshHhshHhshHh");
    }
    melody(s, CH_LEAD, 0, THEME_B[part], INS_LEAD);
    // A blue-note scoop: the E of bar 1 starts a little flat and rises.
    s.Fx(0, CH_LEAD, FX_EXTENDED, E_FINE_DOWN | 8);
    s.Fx(1, CH_LEAD, FX_EXTENDED, E_FINE_UP | 8);
    if (finale) {
        s.shift += 12;
        melody(s, CH_FX, 0, THEME_B[part], INS_MUSICBOX, 16);
        s.shift -= 12;
    }
}

const char* const VARIATION[2] = {
    "C6:2 r:2 C6:2 E6:2/ G6:4 E6:2 C6:2 | D6:4 B5:2 G5:2 B5:4 D6:4/ | C6:2 r:2 C6:2 E6:2/ A6:4 G6:2 E6:2 | F6:8~ E6:2 D6:2 C6:4",
    "E6:2 G6:2 E6:2 C6:2 G5:4 C6:4 | B5:2 D6:2 G6:4 F6:2 E6:2 D6:4 | C6:4 A5:4 B5:4 D6:4 | C6:12~^ r:4",
};
const char* const COUNTER[2] = {
    "E5:2 G5:2 C6:2 G5:2 E5:2 G5:2 C6:2 G5:2 | D5:2 G5:2 B5:2 G5:2 D5:2 G5:2 B5:2 G5:2 | "
    "E5:2 A5:2 C6:2 A5:2 E5:2 A5:2 C6:2 A5:2 | F5:2 A5:2 C6:2 A5:2 F5:2 A5:2 C6:2 A5:2",
    "E5:2 G5:2 C6:2 G5:2 E5:2 G5:2 C6:2 G5:2 | D5:2 G5:2 B5:2 G5:2 D5:2 G5:2 B5:2 G5:2 | "
    "F5:2 A5:2 C6:2 A5:2 D5:2 G5:2 B5:2 G5:2 | E5:2 G5:2 C6:2 G5:2 E5:4 r:4",
};

// Variation (two patterns): the lead answers itself with slides and a
// fall-off; a music box counter-line jumps left and right; flams and late
// hats loosen the drums; the bass skips its attack on the off-beats.
void variation(Sheet& s, int part)
{
    std::vector<Chord> prog = chords(part == 0 ? "C G Am F" : "C G F G C");
    int bar = 0;
    for (size_t i = 0; i < prog.size(); ++i) {
        bool half = part == 1 && (i == 2 || i == 3);
        int row = bar * 16 + (part == 1 && i == 3 ? 8 : 0);
        int rows = half ? 8 : 16;
        pad(s, row, prog[i], 20);
        bassBounce(s, row, prog[i], rows, 43);
        for (int r = 2; r < rows; r += 4) s.Fx(row + r, CH_BASS, FX_SAMPLE_OFFSET, 0x06);
        chipArp(s, row, prog[i], rows, 4, volSet(14), 0xC7);
        if (!(part == 1 && i == 2)) ++bar;
    }
    for (int b = 0; b < 4; ++b) {
        int row = b * 16;
        kicks(s, row, b == 3 ? "x...x...x..x.xx." : "x...x...x..x....");
        snares(s, row, b == 3 && part == 1 ? "....x..f....xrrr" : "....x..f....x...");
        hats(s, row, b == 0 && part == 0 ? "C.......sco.s.od" : "s.o.s.odsco.s.od");
    }
    melody(s, CH_LEAD, 0, VARIATION[part], INS_LEAD);
    // The counter-line, every note panned to the other side.
    melody(s, CH_FX, 0, COUNTER[part], INS_MUSICBOX, 20);
    for (int r = 0; r < 64; r += 2) {
        if (part == 1 && r >= 56) break;
        s.Fx(r, CH_FX, FX_EXTENDED, E_PAN | ((r / 2) % 2 ? 0xC : 0x3));
    }
}

// Break, part 1: the drums step back; long bass notes glide up an octave and
// back; the pads throb with tremolo; chip stabs fall late and are cut short.
// The first two bars play twice through a pattern loop.
void breakOne(Sheet& s)
{
    s.Fx(0, CH_HAT, FX_EXTENDED, E_LOOP | 0);
    s.Fx(31, CH_HAT, FX_EXTENDED, E_LOOP | 1);
    std::vector<Chord> prog = chords("Am F Dm E");
    for (int bar = 0; bar < 4; ++bar) {
        int row = bar * 16;
        const Chord& c = prog[bar];
        pad(s, row, c, 30);
        for (int r = 0; r < 16; ++r) s.Fx(row + r, CH_PAD, FX_TREMOLO, 0x43);
        s.Play(row, CH_BASS, bassNote(c), INS_BASS, volSet(44));
        s.Play(row + 8, CH_BASS, bassNote(c) + 12, 0);
        s.Fx(row + 8, CH_BASS, FX_TONE_PORTA, 0x08);
        for (int r = 9; r < 12; ++r) s.Fx(row + r, CH_BASS, FX_TONE_PORTA, 0x00);
        s.Play(row + 12, CH_BASS, bassNote(c), 0);
        s.Fx(row + 12, CH_BASS, FX_TONE_VOLSLIDE, 0x01);
        s.Fx(row + 13, CH_BASS, FX_TONE_VOLSLIDE, 0x01);
        s.Fx(row + 14, CH_BASS, FX_TONE_PORTA, 0x00);
        s.Fx(row + 15, CH_BASS, FX_TONE_PORTA, 0x00);
        for (int r = 4; r < 16; r += 4) s.Vol(row + r, CH_PAD, volFineUp(2));
        kicks(s, row, "k.......k.......");
        // Stabs: third, fifth (late), octave; each cut short.
        s.Play(row + 3, CH_ARP, chipNote(c) + c.Third(), INS_CHIP, volPan(3));
        s.Fx(row + 3, CH_ARP, FX_EXTENDED, E_CUT | 4);
        s.Play(row + 6, CH_ARP, chipNote(c) + 7, INS_CHIP, volPan(12));
        s.Fx(row + 6, CH_ARP, FX_EXTENDED, E_DELAY | 3);
        s.Play(row + 11, CH_ARP, chipNote(c) + 12, INS_CHIP, volPan(8));
        s.Fx(row + 11, CH_ARP, FX_EXTENDED, E_CUT | 4);
        if (bar >= 2) hats(s, row, "..s...s...s...s.");
    }
    melody(s, CH_FX, 0, "E6:6 C6:4 A5:6 | F6:6 C6:4 A5:4 G5:2 | F6:6 D6:4 A5:6 | G#6:6 E6:4 B5:4 G#5:2", INS_MUSICBOX, 26);
    snares(s, 48, "............g.gg");
}

// Break, part 2: the build. Four-on-the-floor returns, the pads swell with a
// volume slide, the riser climbs, the lead runs up the chords and a snare
// roll with growing retriggers stops dead: a pattern break cuts the last
// half bar and every channel falls silent for the birthday pick-up.
void breakTwo(Sheet& s)
{
    std::vector<Chord> prog = chords("Am F C G");
    for (int bar = 0; bar < 4; ++bar) {
        int row = bar * 16;
        const Chord& c = prog[bar];
        pad(s, row, c, 16 + 6 * bar);
        for (int r = 1; r < 7; ++r) s.Fx(row + r, CH_PAD, FX_VOLSLIDE, 0x10);
        if (bar >= 2) bassBounce(s, row, c, bar == 3 ? 8 : 16, 44);
        else {
            s.Play(row, CH_BASS, bassNote(c), INS_BASS, volSet(42));
            s.Play(row + 8, CH_BASS, bassNote(c) + 12, INS_BASS, volSet(34));
            s.Fx(row + 8, CH_BASS, FX_EXTENDED, E_CUT | 4);
        }
        chipArp(s, row, c, bar == 3 ? 7 : 16, bar >= 2 ? 1 : 2, volSet(12 + 2 * bar));
        kicks(s, row, bar == 3 ? "x.x.x.x.x.x.x.x." : "x...x...x...x...");
        if (bar >= 1) hats(s, row, bar == 3 ? "hhhhhhhh" : "s.h.s.h.s.h.s.h.");
    }
    // Snare: quarters in bar 3 at a rising channel volume, then the roll.
    for (int i = 0; i < 4; ++i) {
        s.Hit(32 + 4 * i, CH_SNARE, 48, INS_SNARE);
        s.Fx(32 + 4 * i, CH_SNARE, FX_VOLUME, static_cast<uint8_t>(26 + 4 * i));
    }
    for (int i = 0; i < 8; ++i) {
        s.Hit(48 + i, CH_SNARE, 48, INS_SNARE, volSet(30 + 3 * i));
        if (i >= 4) s.Fx(48 + i, CH_SNARE, FX_RETRIGGER, 0x92);
    }
    s.Hit(32, CH_FX, 48, INS_RISER, volSet(30));
    for (int r = 36; r < 55; ++r) {
        s.Fx(r, CH_FX, FX_PORTA_UP, 0x01);
        s.Vol(r, CH_FX, volPanRight(1));
    }
    melody(s, CH_LEAD, 32, "C5:2 E5:2 G5:2 C6:2 E5:2 G5:2 C6:2 E6:2 | D5:2 G5:2 B5:2 D6:1 G6:1", INS_LEAD, 34);
    // Row 55: everything stops half-way through the row; the break follows.
    for (int ch = 0; ch < CHANNELS; ++ch) {
        if (ch == CH_SNARE || ch == CH_FX) continue;
        s.Fx(55, ch, FX_EXTENDED, E_CUT | 3);
    }
    s.Off(55, CH_FX);
    s.Fx(55, CH_FX, FX_BREAK, 0x00);
}

const char* const BIRTHDAY =
    "G5:3 G5:1 | A5:4 G5:4 C6:4 | B5:8 G5:3 G5:1 | A5:4 G5:4 D6:4 | C6:8 G5:3 G5:1 | "
    "G6:4 E6:4 C6:4 | B5:4 A5:4 F6:3 F6:1 | E6:4 C6:4 D6:4 | C6:12";

// The waltz's chords: one per bar (rows 4, 16, ...); bar 7 changes at its
// third beat.
void waltzChords(Sheet& s, int padVol, bool band)
{
    static const char* const NAMES[8] = {"C", "G", "G", "C", "C", "F", "C", "C"};
    for (int bar = 0; bar < 8; ++bar) {
        int row = 4 + bar * 12;
        Chord c = chord(NAMES[bar]);
        pad(s, row, c, padVol);
        if (bar == 6) pad(s, row + 8, chord("G"), padVol);
        // Oom: the bass on beat 1 (and the fifth on beat 3 with the band).
        s.Play(row, CH_BASS, bassNote(c), INS_BASS, volSet(band ? 46 : 38));
        if (band && bar < 7) s.Play(row + 8, CH_BASS, bassNote(c) + 7, INS_BASS, volSet(38));
        else s.Off(row + 6, CH_BASS);
        // Pah pah: chip chords on beats 2 and 3, each dying away through a
        // volume column slide.
        for (int beatNo = 1; beatNo < 3; ++beatNo) {
            if (bar == 7 && band) break;
            int r = row + beatNo * 4;
            Chord cc = bar == 6 && beatNo == 2 ? chord("G") : c;
            s.Play(r, CH_ARP, chipNote(cc), INS_CHIP, volSlideDown(band ? 3 : 4));
            for (int k = 0; k < 3; ++k) s.Fx(r + k, CH_ARP, FX_ARPEGGIO, cc.Arp());
            if (!band) {
                s.Hit(r, CH_HAT, HAT_CLOSED, INS_HIHAT, volPan(beatNo == 1 ? 4 : 11));
            }
        }
    }
}

// Birthday, first time: a music box alone on the pick-up, then pads, a
// soft oom-pah-pah and hats; slower, and slowing further at the end.
void birthdayOne(Sheet& s)
{
    s.Fx(0, CH_KICK, FX_SPEED, 100);
    melody(s, CH_FX, 0, BIRTHDAY, INS_MUSICBOX, 46);
    waltzChords(s, 26, false);
    // Ritardando over the last bar, and a longer last row.
    s.Fx(88, CH_KICK, FX_SPEED, 92);
    s.Fx(91, CH_KICK, FX_SPEED, 84);
    s.Fx(94, CH_KICK, FX_SPEED, 76);
    s.Fx(97, CH_KICK, FX_SPEED, 68);
    s.Fx(96, CH_SNARE, FX_SPEED, 8);
    s.Off(96, CH_PAD);
    s.Off(96, CH_BASS);
}

// Birthday, second time: the whole band in 3/4 at full tempo; the lead sings
// the tune, the music box shadows it an octave up and drifts across the
// stereo field; the last bar turns to A major to lift the finale into D.
void birthdayTwo(Sheet& s)
{
    s.Fx(0, CH_KICK, FX_SPEED, 125);
    s.Fx(0, CH_SNARE, FX_SPEED, 6);
    melody(s, CH_LEAD, 0,
           "G4:3 G4:1 | A4:4 G4:4 C5:4 | B4:8@ G4:3 G4:1 | A4:4 G4:4 D5:4 | C5:8@ G4:3 G4:1 | "
           "G5:4 E5:4 C5:4 | B4:4 A4:4 F5:3 F5:1 | E5:4 C5:4 D5:4 | C5:8~",
           INS_LEAD, 44);
    s.Fx(97, CH_LEAD, FX_KEY_OFF, 0);
    melody(s, CH_FX, 0, BIRTHDAY, INS_MUSICBOX, 18);
    for (int bar = 0; bar < 8; ++bar)
        for (int r = 0; r < 4; ++r) s.Fx(4 + bar * 12 + r, CH_FX, FX_PANSLIDE, bar % 2 ? 0x03 : 0x30);
    waltzChords(s, 24, true);
    for (int bar = 0; bar < 8; ++bar) {
        int row = 4 + bar * 12;
        kicks(s, row, "x.......x...");
        snares(s, row, bar == 7 ? "....x...xrrr" : "....x...g...");
        hats(s, row, bar == 0 ? "C.......s.o." : "s.h.s.h.s.o.");
    }
    kicks(s, 0, "x.x.");
    // Bar 8: C, then A major on beat 2 with the bass walking up to it.
    Chord a = chord("A");
    pad(s, 92, a, 30);
    s.Play(92, CH_BASS, bassNote(a), INS_BASS, volSet(46));
    s.Play(96, CH_BASS, bassNote(a) + 4, INS_BASS, volSet(42));
    s.Play(92, CH_ARP, chipNote(a), INS_CHIP, volSet(20));
    for (int r = 92; r < 100; ++r) s.Fx(r, CH_ARP, FX_ARPEGGIO, a.Arp());
}

// Outro: three bars in D (held notes, a fall-off), then the drums stop and
// a G chord with the birthday pick-up on the music box leads back into the
// theme in C through a position jump.
void outro(Sheet& s)
{
    s.shift = 2;
    std::vector<Chord> prog = chords("C F G");
    for (int bar = 0; bar < 3; ++bar) {
        int row = bar * 16;
        pad(s, row, prog[bar], 30);
        bassBounce(s, row, prog[bar], 16, 46);
        chipArp(s, row, prog[bar], 16, 2, volSet(16));
        kicks(s, row, bar == 2 ? "x...x...x...x.x." : "x...x...x...x...");
        snares(s, row, bar == 2 ? "....x.......xrXX" : "....x.......x...");
        hats(s, row, bar == 0 ? "C.......shohshoh" : "shohshohshohshoh");
    }
    melody(s, CH_LEAD, 0, "E6:8~ C6:4 G5:4 | F6:8~ E6:4 C6:4 | D6:12^ r:4", INS_LEAD);
    s.shift = 0;
    // Bar 4 in C: a G chord, the bass walking up, the pick-up on the box.
    Chord g = chord("G");
    pad(s, 48, g, 24);
    for (int r = 50; r < 63; r += 2) s.Vol(r, CH_PAD, volFineDown(1));
    s.Play(48, CH_BASS, bassNote(g), INS_BASS, volSet(40));
    s.Play(52, CH_BASS, bassNote(g) + 2, INS_BASS, volSet(38));
    s.Play(56, CH_BASS, bassNote(g) + 4, INS_BASS, volSet(38));
    s.Play(60, CH_BASS, bassNote(g) + 5, INS_BASS, volSet(40));
    s.Off(48, CH_ARP);
    kicks(s, 48, "X...............");
    hats(s, 48, "o...s...s...s.ss");
    melody(s, CH_FX, 48, "r:4 G5:3 G5:1 A5:4 G5:4", INS_MUSICBOX, 40);
    s.Off(63, CH_PAD);
    s.Fx(63, CH_PAD, FX_JUMP, 2);
}

}  // namespace

xmw::Module composeSong(int& clashes)
{
    clashes = 0;
    xmw::Module m;
    m.title = "vazurud revozoda";
    m.channels = CHANNELS;
    m.linearFrequencies = true;
    m.speed = 6;
    m.bpm = 125;
    m.restart = 2;
    m.instruments = makeInstruments();

    enum : int {
        P_INTRO1, P_INTRO2, P_A1, P_A2, P_B1, P_B2, P_V1, P_V2, P_BREAK1, P_BREAK2, P_BDAY1, P_BDAY2,
        P_FA1, P_FA2, P_FB1, P_FB2, P_OUTRO, PATTERN_COUNT
    };
    m.patterns.resize(PATTERN_COUNT);
    m.patterns[P_BDAY1].rows = 100;
    m.patterns[P_BDAY2].rows = 100;
    for (int p = 0; p < PATTERN_COUNT; ++p) {
        xmw::Pattern& pat = m.patterns[static_cast<size_t>(p)];
        pat.cell(pat.rows - 1, CHANNELS - 1, CHANNELS);  // sizes the cell array
        Sheet s(pat, p, clashes);
        switch (p) {
        case P_INTRO1: introOne(s); break;
        case P_INTRO2: introTwo(s); break;
        case P_A1: themeA(s, 0, false); break;
        case P_A2: themeA(s, 1, false); break;
        case P_B1: themeB(s, 0, false); break;
        case P_B2: themeB(s, 1, false); break;
        case P_V1: variation(s, 0); break;
        case P_V2: variation(s, 1); break;
        case P_BREAK1: breakOne(s); break;
        case P_BREAK2: breakTwo(s); break;
        case P_BDAY1: birthdayOne(s); break;
        case P_BDAY2: birthdayTwo(s); break;
        case P_FA1: s.shift = 2; themeA(s, 0, true); break;
        case P_FA2: s.shift = 2; themeA(s, 1, true); break;
        case P_FB1: s.shift = 2; themeB(s, 0, true); break;
        case P_FB2: s.shift = 2; themeB(s, 1, true); break;
        case P_OUTRO: outro(s); break;
        }
    }
    m.order = {P_INTRO1, P_INTRO2, P_A1, P_A2, P_B1, P_B2, P_V1, P_V2, P_BREAK1,
               P_BREAK2, P_BDAY1, P_BDAY2, P_FA1, P_FA2, P_FB1, P_FB2, P_OUTRO};
    return m;
}

}  // namespace musicgen
