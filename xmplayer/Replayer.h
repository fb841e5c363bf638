// The replayer's state in one context record (loaded module, song state,
// channels, voices, mix buffer, position records, played time, flags) and the
// routines that advance it: renderSegment, the sequencer tick and the mixer.
// Everything here runs on the thread that renders (the output thread, or the
// caller's thread for pre-rendering and offline rendering) unless stated.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "xmplayer/Module.h"

namespace xm {

constexpr int OUTPUT_RATE = 48000;
constexpr int SEGMENT_FRAMES = 1024;
constexpr int SEGMENT_BYTES = SEGMENT_FRAMES * 4;  // 16-bit stereo
// The ring of segments the replayer renders ahead into: 16 (0.34 s) where a
// thread of its own keeps it full. In the browser the page's one thread
// draws the show and pumps the replayer, and a frame the page is held up in
// (a phone turned, a canvas made again on a busy machine) must not run the
// output dry: there the ring holds 64 (1.37 s).
#ifdef __EMSCRIPTEN__
constexpr int SEGMENT_COUNT = 64;
#else
constexpr int SEGMENT_COUNT = 16;
#endif
constexpr uint32_t UNITY_VOLUME = 32768;
constexpr int FP_SHIFT = 32;       // sample positions and steps are 32.32 fixed point
constexpr int ENV_SHIFT = 16;      // envelope values are 16.16 fixed point
constexpr int RAMP_FRAMES = 128;   // volume glide length
constexpr int VOLUME_SCALE = 128;  // current voice volumes are scaled by this
constexpr uint32_t SILENT_STEP_FRACTION = 3579136;  // the step of 40 Hz at 48 kHz

// Every place where the two playback profiles part, in one record: the show's
// own rules (all false) and the rules of the trackers people compose in. The
// one sequencer and effect table read these fields where the profiles differ;
// everything else plays alike under both.
struct PlaybackRules {
    // The channel and instrument counts are the 16-bit values they are, and a
    // module with more than MAX_CHANNELS channels or MAX_INSTRUMENTS
    // instruments is refused (the show's rules read the low bytes).
    bool wideCounts;
    // An instrument number above the count names an empty instrument: its
    // note is silent (the show's rules read it as no instrument).
    bool emptyInstrumentNumbers;
    // A volume envelope of one point stays on: the note holds its level and
    // fades out after key-off (the show's rules switch it off at load).
    bool onePointEnvelopes;
    // E90 retriggers the note on tick 0 (the show's rules: nothing).
    bool retriggerOnTick0;
    // EAx and EBx keep separate memories (the show's rules share one).
    bool separateFineVolumeMemories;
    // 9xx at or past the sample's end cuts the note (the show's rules: past
    // the loop end the sounding sample jumps back to its start).
    bool offsetPastEndCuts;
    // Tremor's off phase takes the channel's volume: a row that leaves tremor
    // there stays silent (the show's rules: the volume comes back).
    bool tremorSilences;
    // A note delay on a row without an instrument keeps the channel's volume
    // (the show's rules: the sample's volume).
    bool delayKeepsVolume;
    // After a pattern loop has jumped back in a pattern, the next pattern
    // starts at the loop's row when this one ends by itself (the show's
    // rules: at row 0).
    bool loopRowCarriesOver;
    // E5x sets the fine-tune (x - 8) x 16 for this row's note (the show's
    // rules: x is stored as the sample's fine-tune for later notes).
    bool rowFineTune;
    // Arpeggio counts from the end of the row: tick 0 is the base note, and
    // tick t > 0 picks by i = speed - t (16: base, above 16: y, else i mod 3
    // gives base, x, y). The show's rules pick by tick mod 3, and so does a
    // module that MilkyTracker wrote, as MilkyTracker plays it.
    bool countdownArpeggio;
};

constexpr PlaybackRules SHOW_RULES{};
constexpr PlaybackRules TRACKER_RULES{true, true, true, true, true, true,
                                      true, true, true, true, true};

constexpr const PlaybackRules& rulesOf(Profile profile) {
    return profile == Profile::Tracker ? TRACKER_RULES : SHOW_RULES;
}

// One mixer voice; each channel owns two (places 2k and 2k + 1).
struct XmVoice {
    uint32_t finalVolume;   // 0..127
    uint32_t finalPanning;  // 0..255
    uint32_t startOffset;   // position of the next trigger
    uint32_t rightTarget;   // 0..127
    uint32_t leftTarget;    // 0..127
    uint32_t stepFraction;  // units of 2^-32 sample per frame
    uint32_t stepInteger;
    uint32_t lastTargets;  // (leftTarget << 16) | rightTarget when the ramp began
    int32_t rightRampStep;
    int32_t leftRampStep;
    const XmSample* sample;  // null: silent and skipped
    int64_t position;        // 32.32 fixed point: integer part and fraction
    int32_t rightVolume;     // scaled by VOLUME_SCALE
    int32_t leftVolume;
    uint16_t rampFramesLeft;
    uint8_t direction;  // 0 forward, 1 backward (ping-pong)
};

enum UpdateFlags : uint8_t {
    UPDATE_PERIOD = 1,
    UPDATE_VOLUME = 2,
    UPDATE_PANNING = 4,
    UPDATE_TRIGGER = 8,
};

struct EnvelopeState {
    int32_t tick;
    int32_t nextPoint;
    int32_t slope;  // 16.16
    int32_t value;  // 16.16
    int32_t output;
    uint8_t ended;
};

struct XmChannel {
    uint8_t note;        // last note read, 0..95
    uint8_t flags;       // UpdateFlags
    uint8_t instrument;  // 0-based
    XmVoice* voice;      // the current one of the pair
    XmSample* sample;    // sample picked by the key map this tick (E5x retunes it)
    int32_t period;
    int32_t volume;
    int32_t volumeOffset;
    int32_t periodOffset;
    int32_t panning;
    EnvelopeState volumeEnvelope;   // output 0..64, 64 without envelope
    EnvelopeState panningEnvelope;  // output 0..64, 32 = no change
    int32_t autoVibratoSweep;
    int32_t autoVibratoPosition;  // 0..255
    uint8_t keyOff;
    int32_t fadeOutVolume;  // 65,536 = full
    int32_t notePeriod;
    uint32_t sampleOffset;
    int32_t portamentoTarget;
    uint8_t loopCounter;
    int32_t loopRow;
    uint8_t noteWithRelative;  // note plus relative note, for the Amiga arpeggio
    uint8_t previousEffect;
    uint8_t portamentoMemory;
    uint8_t extraFineDownMemory;
    uint8_t extraFineUpMemory;
    uint8_t volumeSlideMemory;
    uint8_t panningSlideMemory;
    uint8_t retriggerX;
    uint8_t retriggerY;
    uint8_t tonePortamentoSpeed;
    uint8_t vibratoPosition, vibratoSpeed, vibratoDepth;
    uint8_t tremoloPosition, tremoloSpeed, tremoloDepth;
    uint8_t tremorCounter, tremorOn, tremorOff;
    uint8_t waveformControl;       // low nibble vibrato, high nibble tremolo
    int8_t fineVolumeSlideMemory;  // EAx and EBx under the show's rules
    uint8_t fineVolumeUpMemory;    // EAx under the trackers' rules
    uint8_t fineVolumeDownMemory;  // EBx under the trackers' rules
    uint8_t tremorMuted;           // tremor's last tick was an off tick
    uint8_t finePortamentoUpMemory;
    uint8_t finePortamentoDownMemory;
    // Values remembered at tick 0 for the note delay.
    int32_t savedPeriod, savedVolume, savedPanning;
};

struct SongState {
    // From the file header.
    int32_t songLength;  // 1..256
    int32_t restart;
    int32_t channels;  // 1..64
    int32_t patternSlots;
    int32_t instrumentCount;
    uint16_t flags;  // bit 0: linear frequency table
    int32_t defaultTempo;
    int32_t defaultBpm;
    uint8_t orders[256];
    // Playback.
    int32_t framesLeft;  // frames still to mix in the current tick
    int32_t globalVolume;
    int32_t tick;
    int32_t speed;
    int32_t order, row;
    int32_t extraTicks;
    int32_t samplesPerTick;
    uint8_t globalSlideMemory;
    uint8_t jumped;  // a position jump happened in this row
    // The row the next pattern starts at when this one ends by itself: 0, or
    // under the trackers' rules the row of a pattern loop that jumped back
    // in this one.
    int32_t nextPatternRow;
    uint8_t endAfterRow;  // stop at end: the song ends when the last row has played
};

// Per segment: the levels word and the song position word.
struct PositionRecord {
    std::atomic<uint32_t> levels{0};    // (left mean << 16) | right mean
    std::atomic<uint32_t> position{0};  // (order << 16) | row
};

// The next order and row packed into one word: (order + 1) << 16 | (row + 1),
// plus JUMP_REQUESTED when the controlling thread asked for it. A half that is
// 0 is not set: no row means the sequencer moves on by itself, no order means
// the current one is kept.
constexpr uint32_t JUMP_REQUESTED = 1u << 31;
struct NextJump {
    int32_t order = -1;
    int32_t row = -1;

    static NextJump Unpack(uint32_t word) {
        return {static_cast<int32_t>((word & ~JUMP_REQUESTED) >> 16) - 1,
                static_cast<int32_t>(word & 0xFFFF) - 1};
    }
    uint32_t Pack() const {
        return static_cast<uint32_t>(order + 1) << 16 | static_cast<uint32_t>(row + 1);
    }
};

struct Context {
    // The loaded module; empty (no patterns) when nothing is loaded.
    Arena arena;
    // The rules it plays by, set when it is loaded.
    Profile profile = Profile::Show;
    PlaybackRules rules = SHOW_RULES;
    XmPattern* patterns = nullptr;
    XmInstrument* instruments = nullptr;
    XmVoice* voices = nullptr;      // 2 x channels
    XmChannel* channels = nullptr;  // channels
    char title[24] = {};
    bool loaded = false;
    // Bytes the module's own headers call for beyond the end of its file
    // (0 for a whole file); what is missing plays as silence or empty rows.
    uint64_t missingBytes = 0;
    // False when the file ends before headers that size later parts: the
    // count is then only what is known to be missing.
    bool missingExact = true;
    // Why the last load failed, in a person's words (which header, what value,
    // what the player accepts); empty after a load that succeeded.
    std::string loadError;

    SongState song{};
    // Where the next row comes from (see NextJump); xmSetOrder writes it too,
    // so order and row travel in one word and are never seen half set.
    std::atomic<uint32_t> nextJump{0};

    // Mixing. The accumulators are 64 bits wide: they never wrap, and the
    // 16-bit conversion clamps whatever they sum to.
    int64_t mixBuffer[SEGMENT_FRAMES * 2] = {};

    // Output bookkeeping (shared with the controlling thread through atomics).
    uint32_t writeIndex = 0;
    std::atomic<uint32_t> readIndex{0};
    std::atomic<uint32_t> playedTime{0};  // milliseconds
    // The device's count of bytes played as the output last read it (at
    // most a poll old): the position of the music being heard.
    std::atomic<uint32_t> playedBytes{0};
    PositionRecord records[SEGMENT_COUNT];
    std::atomic<uint8_t> paused{0};
    std::atomic<uint8_t> stopAtEnd{0};
    std::atomic<uint32_t> masterVolume{0};  // 0..32,768; 32,768 = unity
    std::atomic<uint8_t> ended{0};  // the song ended with stop at end (or at its loop point)

    // Ends the song, as stop at end does, when a row already played comes
    // round again other than through a pattern loop (offline rendering).
    bool stopAtLoop = false;
    uint8_t visited[256][256 / 8] = {};  // rows played, by order
};

// Releases the module and clears the song, records, time, title and flags
// except paused, stop at end and master volume. Not while a thread renders.
void unloadModule(Context& ctx);

// Renders one segment of SEGMENT_FRAMES frames into `slot` (SEGMENT_BYTES
// bytes, left then right), fills the position and levels records and advances
// the write index. Returns the frames of the song in the slot: SEGMENT_FRAMES,
// or fewer when the song ended in this segment (ctx.ended is then set, the
// rest of the slot is silent and the records and indices are left alone).
uint32_t renderSegment(Context& ctx, int16_t* slot);

// ---- Sequencer (Sequencer.cpp) ----
// The sample of length 0 that a key map without a sample gives.
extern XmSample emptySample;
// Adds two 32-bit values with wrap-around (slides have no bounds).
inline int32_t wrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
// Sets the next row and, when `order` is 0 or more, the next order; a pending
// order is kept otherwise. Sequencer thread; a requested jump (JUMP_REQUESTED)
// is left as it is, so the row never mixes with an order from outside.
void setNextJump(Context& ctx, int32_t order, int32_t row);
// Makes the next row row 0 of `order` (0..song length - 1), whatever the song
// has set; the controlling thread's way in (xmSetOrder).
void requestOrder(Context& ctx, int32_t order);
// Runs one tick: tick 0 reads the row, other ticks run the effects; sets the
// frames of the new tick. Sets ctx.ended at the end of the song with stop at end.
void runTick(Context& ctx);
// The period of note n (may lie outside 0..95) with fine-tune f.
int32_t notePeriod(const SongState& song, int32_t n, int32_t fineTune);
// The Amiga period of note n with fine-tune f.
int32_t amigaPeriod(int32_t n, int32_t fineTune);
// Frequency in Hz of a period plus offset under the song's table.
uint32_t periodToFrequency(const SongState& song, int32_t period, int32_t periodOffset);

// ---- Effects (Effects.cpp) ----
void volumeColumnTick0(Context& ctx, XmChannel& ch, const XmCell& cell);
void volumeColumnTick(Context& ctx, XmChannel& ch, const XmCell& cell);
void effectTick0(Context& ctx, XmChannel& ch, const XmCell& cell);
void effectTick(Context& ctx, XmChannel& ch, const XmCell& cell);
// Forgets that rows from..to of the current order were played (a pattern
// loop replays them; they do not mark the song's loop point).
void forgetRows(Context& ctx, int32_t from, int32_t to);
// Restarts the note held back by a note delay (EDy at tick y).
void startDelayedNote(Context& ctx, XmChannel& ch, const XmCell& cell);
// Resets the channel's envelopes, fade-out and auto-vibrato as a new instrument does.
void resetInstrumentState(XmChannel& ch);
// What every restart of an instrument's note resets: both envelopes to their
// first point, key-off, fade-out, auto-vibrato, and the vibrato and tremolo
// waves unless their waveform control keeps them. The envelopes' outputs are
// the caller's.
void restartNoteState(XmChannel& ch);
// The instrument record of the channel, or an empty one.
const XmInstrument& channelInstrument(const Context& ctx, const XmChannel& ch);

// ---- Mixer (Mixer.cpp) ----
// Mixes every voice for `frames` frames into the mix buffer from frame `first`.
void mixVoices(Context& ctx, uint32_t first, uint32_t frames);
// Lets the mixer and the conversion use their vector loops (AVX2 where the
// processor has it, 128-bit SIMD in the page; the default) or only the
// scalar loops; both give the same bits.
// Returns the previous setting. For tests and benchmarks; not while rendering.
bool useWideMixing(bool on);
// Converts the mix buffer into 16-bit samples with the master volume; returns
// the sums of the absolute left and right values.
void convertMix(const int64_t* mix, int16_t* out, uint32_t frames, uint32_t masterVolume,
                uint64_t& leftSum, uint64_t& rightSum);

}  // namespace xm
