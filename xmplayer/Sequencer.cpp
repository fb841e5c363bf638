// Replay sequencer: song position, rows and ticks, notes and instruments,
// envelopes, fade-out, auto-vibrato and the voice settings of every channel.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "xmplayer/Replayer.h"

namespace xm {

namespace {

// Fade-out volume at the start of a note; after key-off each tick subtracts the instrument's
// fade-out, stopping at 0, so a fade-out of 4096 reaches silence in 16 ticks.
constexpr int32_t FULL_FADE = 65536;
// Upper bound of (volume + offset) × 255 × global volume; with volume 64 and global volume 64 this
// is 1,044,480.
constexpr int32_t MAX_VOLUME_PRODUCT = 255 * 64 * 64;
// Period 1712 divides this into 8,363 Hz.
constexpr uint32_t AMIGA_CLOCK = 14317456;  // 8,363 x 1,712
constexpr uint32_t SILENT_FREQUENCY = 40;
// In linear mode each 768 period units are one octave, and period 4608 plays at 8,363 Hz;
// notePeriod gives 4608 for note 48 with fine tune 0.
constexpr int32_t LINEAR_MIDDLE_C = 4608;
constexpr uint8_t VOLUME_TONE_PORTAMENTO = 0xF0;  // volume column Fy
constexpr uint8_t EFFECT_EXTENDED = 14;
constexpr uint8_t EFFECT_TREMOR = 29;
constexpr uint8_t EXTENDED_FINE_TUNE = 5;  // E5x

// The empty sample's data pointer is set one element in, so the element before it and those after
// it are all zero.
const int16_t kEmptyData[8] = {};

// One quarter of a 256-step sine cycle scaled to ±64: v[0] is 0 and v[64] is 64; autoVibratoWave
// mirrors and negates it for the other quarters.
struct QuarterSine {
    int8_t v[65];
    QuarterSine() {
        for (int i = 0; i <= 64; ++i)
            v[i] = static_cast<int8_t>(std::lround(64 * std::sin(M_PI * i / 128)));
    }
};
const QuarterSine kQuarterSine;

const XmInstrument kEmptyInstrument{};

// Maps the channel's note through the instrument's key map. A note at or past KEY_COUNT uses key
// 0, and an out-of-range instrument, slot or empty slot gives emptySample, so the result is never
// null.
XmSample* keySample(const Context& ctx, const XmChannel& ch) {
    if (ch.instrument >= ctx.song.instrumentCount) return &emptySample;
    const XmInstrument& inst = ctx.instruments[ch.instrument];
    const uint8_t slot = inst.keyMap[ch.note < KEY_COUNT ? ch.note : 0];
    if (slot >= MAX_SAMPLES_PER_INSTRUMENT || !inst.samples[slot]) return &emptySample;
    return inst.samples[slot];
}

// Test-and-set on a bit per row, 256 orders by 256 rows, 32 bytes per order: row 13 is bit 5 of
// byte 1. Returns true only when the row was already marked; positions outside 0..255 are never
// marked and report false.
bool rowVisited(Context& ctx, int32_t order, int32_t row) {
    if (order < 0 || order > 255 || row < 0 || row > 255) return false;
    uint8_t& bits = ctx.visited[order][row >> 3];
    const uint8_t bit = static_cast<uint8_t>(1u << (row & 7));
    const bool was = bits & bit;
    bits |= bit;
    return was;
}

// One tick of an envelope; points come from the instrument, state from the channel.
void stepEnvelope(XmChannel& ch, const XmEnvelope& env, EnvelopeState& st, uint8_t flag) {
    // The update flag is raised even for an ended envelope, so the voice is refreshed every tick
    // while the envelope is on.
    ch.flags |= flag;
    if (st.ended) return;
    const int32_t n = env.count;
    // Past the last point, for example with no points at all: the tick keeps counting and the held
    // value stays the output.
    if (st.nextPoint >= n) {
        ++st.tick;
        st.output = st.value >> ENV_SHIFT;
        return;
    }
    // Between points the value moves by the fixed-point slope set when the previous point was
    // reached.
    if (st.tick != env.points[st.nextPoint].x) {
        st.value += st.slope;
        ++st.tick;
        st.output = st.value >> ENV_SHIFT;
        return;
    }
    // Reaching the loop end jumps back to the loop start, and the tick takes that point's x so the
    // next comparison matches it.
    if ((env.type & ENV_LOOP) && st.nextPoint == env.loopEnd) {
        st.nextPoint = env.loopStart;
        st.tick = env.points[env.loopStart].x;
    }
    st.output = env.points[st.nextPoint].y;
    // The last point is final: the output keeps its y and no later tick changes it.
    if (st.nextPoint == n - 1) {
        st.ended = 1;
        return;
    }
    // A sustain point holds the envelope until key-off.
    if ((env.type & ENV_SUSTAIN) && st.nextPoint == env.sustain && !ch.keyOff) return;
    const XmEnvelopePoint& a = env.points[st.nextPoint];
    const XmEnvelopePoint& b = env.points[st.nextPoint + 1];
    st.value = a.y * 65536;
    // Points (0, 64) and (10, 0) give a slope of -64 × 65536 / 10 = -419,430 per tick. Points with
    // equal x get slope 0 so there is no division by zero.
    st.slope = b.x != a.x ? (b.y - a.y) * 65536 / (b.x - a.x) : 0;
    ++st.nextPoint;
    ++st.tick;
    st.output = st.value >> ENV_SHIFT;
}

void fadeAfterKeyOff(XmChannel& ch, const XmInstrument& inst) {
    ch.fadeOutVolume = std::max(ch.fadeOutVolume - inst.fadeOut, 0);
}

// p runs over 0..255. Type 0 is the sine: p = 200 gives q = 72, mirrored to v[56] and negated.
// Type 1 is a square of ±64. Type 2 falls from 0 to -64 over the first half, jumps to +64 at p =
// 128, then falls back toward 0. Other types rise from 0 at p = 0 to 64 at p = 128, then from -64
// back toward 0.
int32_t autoVibratoWave(int type, int32_t p) {
    switch (type) {
        case 0: {
            const int32_t q = p % 128;
            const int32_t w = kQuarterSine.v[q <= 64 ? q : 128 - q];
            return p >= 128 ? -w : w;
        }
        case 1:
            return p < 128 ? 64 : -64;
        case 2:
            return (128 - ((p + 128) & 255)) >> 1;
        default:
            return (128 - ((128 - p) & 255)) >> 1;
    }
}

// Moves the channel to the other voice of its pair, leaving the old voice to
// fade out over one ramp while the new note starts.
void triggerVoice(Context& ctx, XmChannel& ch, size_t channelIndex) {
    XmVoice* voice = ch.voice;
    // A voice without a sample is simply reused; only a sounding voice hands over to the other
    // voice of its pair.
    if (voice->sample) {
        // The two voices of channel k sit at 2k and 2k + 1.
        XmVoice* pair = &ctx.voices[2 * channelIndex];
        XmVoice* other = voice == pair ? pair + 1 : pair;
        other->finalVolume = voice->finalVolume;
        other->finalPanning = voice->finalPanning;
        other->startOffset = voice->startOffset;
        other->rightTarget = voice->rightTarget;
        other->leftTarget = voice->leftTarget;
        other->position = voice->position;
        other->stepFraction = voice->stepFraction;
        other->stepInteger = voice->stepInteger;
        other->lastTargets = voice->lastTargets;
        other->rightRampStep = voice->rightRampStep;
        other->leftRampStep = voice->leftRampStep;
        // Zero targets are what the old voice fades toward while it keeps playing its sample.
        voice->finalVolume = 0;
        voice->rightTarget = 0;
        voice->leftTarget = 0;
        voice = other;
        ch.voice = other;
    }
    voice->sample = ch.sample;
    // Start offset in sample frames shifted to the fixed-point position; it is cleared afterwards
    // so a later trigger starts at 0.
    voice->position = int64_t{voice->startOffset} << FP_SHIFT;
    // The new note starts from silence with no ramp pending, then rises toward the targets set by
    // this update.
    voice->rightVolume = 0;
    voice->leftVolume = 0;
    voice->rampFramesLeft = 0;
    voice->direction = 0;
    voice->startOffset = 0;
}

void updateVoice(Context& ctx, XmChannel& ch, size_t channelIndex) {
    const XmInstrument& inst = channelInstrument(ctx, ch);

    // Auto-vibrato runs on every tick, so the frequency is always recomputed.
    int32_t d = inst.vibratoDepth * autoVibratoWave(inst.vibratoType, ch.autoVibratoPosition);
    // The sweep counter scales the depth in: with a sweep of 4 the depth is 0, 1/4, 2/4, 3/4 and
    // then the full depth on later ticks.
    if (inst.vibratoSweep) d = d * ch.autoVibratoSweep / inst.vibratoSweep;
    // The waveform spans ±64, so shifting by 6 leaves the depth in period units.
    ch.periodOffset = wrapAdd(ch.periodOffset, d >> 6);
    ch.autoVibratoSweep = std::min<int32_t>(ch.autoVibratoSweep + 1, inst.vibratoSweep);
    ch.autoVibratoPosition = (ch.autoVibratoPosition + inst.vibratoRate) & 255;
    ch.flags |= UPDATE_PERIOD;

    // The trigger comes first so the volume, panning and step below are written to the voice that
    // plays the new note.
    if (ch.flags & UPDATE_TRIGGER) triggerVoice(ctx, ch, channelIndex);
    XmVoice& v = *ch.voice;

    if (ch.flags & UPDATE_VOLUME) {
        // With every factor at its maximum, 1,044,480 × 64 × 65536 shifted right by 35 gives a
        // final volume of 127.
        int64_t a = (int64_t{ch.volume} + ch.volumeOffset) * 255 * ctx.song.globalVolume;
        a = std::clamp<int64_t>(a, 0, MAX_VOLUME_PRODUCT);
        const int64_t env = std::clamp(ch.volumeEnvelope.output, 0, 64);
        v.finalVolume = static_cast<uint32_t>((a * env * ch.fadeOutVolume) >> 35);
        v.rightTarget = v.finalVolume * v.finalPanning / 255;
        v.leftTarget = v.finalVolume * (255 - v.finalPanning) / 255;
    }
    if (ch.flags & UPDATE_PANNING) {
        // The panning envelope's reach shrinks toward the edges: panning 128 gives a spread of 4,
        // and panning 0 or 255 gives 0. At panning 128 an envelope output of 64 gives 128 + 32 × 4
        // = 256, which becomes hard right.
        const int64_t spread = (128 - std::abs(int64_t{ch.panning} - 128)) >> 5;
        int64_t p = ch.panning + (int64_t{ch.panningEnvelope.output} - 32) * spread;
        if (p < 0) p = 0;
        if (p >= 255) {
            v.finalPanning = 255;
            v.rightTarget = v.finalVolume;
            v.leftTarget = 0;
        } else {
            v.finalPanning = static_cast<uint32_t>(p);
            v.rightTarget = v.finalVolume * v.finalPanning / 255;
            v.leftTarget = v.finalVolume * (255 - v.finalPanning) / 255;
        }
    }
    if (ch.flags & UPDATE_PERIOD) {
        // The step per output frame is split into an integer part and a 32-bit fraction: a
        // frequency of 1.5 × OUTPUT_RATE gives stepInteger 1 and a fraction of 2^31.
        const uint32_t f = periodToFrequency(ctx.song, ch.period, ch.periodOffset);
        v.stepInteger = f / OUTPUT_RATE;
        v.stepFraction = static_cast<uint32_t>((uint64_t{f % OUTPUT_RATE} << 32) / OUTPUT_RATE);
    }
}

void processRow(Context& ctx) {
    SongState& s = ctx.song;
    const XmPattern& pattern = ctx.patterns[s.orders[s.order]];
    if (!pattern.cells) return;  // a pattern without cells leaves every channel alone
    s.jumped = 0;
    const PlaybackRules& rules = ctx.rules;
    // Cells are stored row by row, with one cell per channel in each row.
    const XmCell* row = pattern.cells + size_t(s.row) * s.channels;
    for (int k = 0; k < s.channels; ++k) {
        XmChannel& ch = ctx.channels[k];
        const XmCell& cell = row[k];
        // A tone portamento (3xx, 5xy, or Fy in the volume column) slides to
        // the row's note: the channel keeps its note, instrument and period.
        const bool tonePortamento =
            cell.effect == 3 || cell.effect == 5 || cell.volume >= VOLUME_TONE_PORTAMENTO;
        const bool hasNote = cell.note >= 1 && cell.note <= 96;
        if (!tonePortamento) {
            if (cell.instrument) ch.instrument = cell.instrument - 1;
            if (hasNote) ch.note = cell.note - 1;
        }
        ch.sample = keySample(ctx, ch);
        const XmSample& smp = *ch.sample;
        ch.savedPeriod = ch.period;
        ch.savedVolume = ch.volume;
        ch.savedPanning = ch.panning;
        // Leaving a tremolo keeps its last offset in the volume.
        if (cell.effect != 7 && ch.previousEffect == 7)
            ch.volume = wrapAdd(ch.volume, ch.volumeOffset);
        // Recorded so the next row can tell that a tremolo has just ended.
        ch.previousEffect = cell.effect;
        // The trackers' tremor leaves the volume where its last off tick put it.
        if (cell.effect != EFFECT_TREMOR) {
            // With this rule on, a tremor that ended on a muted tick leaves the channel at volume
            // 0.
            if (rules.tremorSilences && ch.tremorMuted) ch.volume = 0;
            ch.tremorMuted = 0;
        }
        // Offsets from effects last one row; period and volume are recomputed on every row.
        ch.volumeOffset = 0;
        ch.periodOffset = 0;
        ch.flags = UPDATE_PERIOD | UPDATE_VOLUME;
        if (hasNote) {
            const int32_t n = cell.note - 1 + smp.relativeNote;
            ch.noteWithRelative = static_cast<uint8_t>(n);
            // The trackers' E5x tunes this row's note: (x - 8) x 16.
            const bool rowFineTune = rules.rowFineTune && cell.effect == EFFECT_EXTENDED &&
                                     cell.param >> 4 == EXTENDED_FINE_TUNE;
            // E5x with x = 0 gives -128, x = 8 gives 0 and x = 15 gives 112.
            const int32_t fineTune = rowFineTune ? ((cell.param & 15) - 8) * 16 : smp.fineTune;
            ch.notePeriod = notePeriod(s, n, fineTune);
            // Under tone portamento the note's period is still stored in notePeriod while period
            // itself stays unchanged.
            if (!tonePortamento) ch.period = ch.notePeriod;
            ch.flags |= UPDATE_TRIGGER;
        }
        // An instrument number restores the sample's default volume and panning and restarts the
        // envelopes and auto-vibrato.
        if (cell.instrument) {
            ch.volume = smp.volume;
            ch.panning = smp.panning;
            resetInstrumentState(ch);
            ch.flags |= UPDATE_VOLUME | UPDATE_PANNING;
        }
        // This runs after the instrument defaults, so a volume-column value overrides them.
        volumeColumnTick0(ctx, ch, cell);
        if (cell.note >= 97 || cell.effect == 20) ch.keyOff = 1;
        const XmInstrument& inst = channelInstrument(ctx, ch);
        // The envelopes take their first step on the row's own tick.
        if (inst.volume.type & ENV_ON) {
            stepEnvelope(ch, inst.volume, ch.volumeEnvelope, UPDATE_VOLUME);
        } else if (ch.keyOff) {
            ch.volumeEnvelope.output = 0;  // key-off without envelope silences at once
        }
        if (inst.panning.type & ENV_ON)
            stepEnvelope(ch, inst.panning, ch.panningEnvelope, UPDATE_PANNING);
        if (ch.keyOff) fadeAfterKeyOff(ch, inst);
        // Effect 0 is skipped; effects 1..33 get their row-tick handling here.
        if (cell.effect >= 1 && cell.effect <= 33) effectTick0(ctx, ch, cell);
        // The voice is updated last, after every change this row makes.
        updateVoice(ctx, ch, k);
    }
}

void processTick(Context& ctx) {
    SongState& s = ctx.song;
    const XmPattern& pattern = ctx.patterns[s.orders[s.order]];
    if (!pattern.cells) return;
    const XmCell* row = pattern.cells + size_t(s.row) * s.channels;
    for (int k = 0; k < s.channels; ++k) {
        XmChannel& ch = ctx.channels[k];
        const XmCell& cell = row[k];
        ch.sample = keySample(ctx, ch);
        ch.volumeOffset = 0;
        ch.periodOffset = 0;
        // Later ticks update only what envelopes, fade-out and effects flag, and the period, which
        // updateVoice always flags.
        ch.flags = 0;
        const XmInstrument& inst = channelInstrument(ctx, ch);
        if (inst.volume.type & ENV_ON)
            stepEnvelope(ch, inst.volume, ch.volumeEnvelope, UPDATE_VOLUME);
        if (inst.panning.type & ENV_ON)
            stepEnvelope(ch, inst.panning, ch.panningEnvelope, UPDATE_PANNING);
        if (ch.keyOff) {
            fadeAfterKeyOff(ch, inst);
            ch.flags |= UPDATE_VOLUME;
        }
        volumeColumnTick(ctx, ch, cell);
        // Effects above 29 act only on the row's first tick.
        if (cell.effect <= 29) effectTick(ctx, ch, cell);
        updateVoice(ctx, ch, k);
    }
}

// Where the next row comes from when no effect has said.
void nextPosition(Context& ctx) {
    SongState& s = ctx.song;
    // A row already set by an effect or a request takes precedence over normal advance.
    if (NextJump::Unpack(ctx.nextJump.load(std::memory_order_relaxed)).row >= 0) return;
    const XmPattern& pattern = ctx.patterns[s.orders[s.order]];
    if (s.row + 1 < pattern.rows) {
        setNextJump(ctx, -1, s.row + 1);
        return;
    }
    int32_t order = s.order + 1;
    // At the end of the order list the song restarts at the restart position, or at order 0 when
    // that is outside the song. With stop at end, endAfterRow makes runTick end before the next
    // row.
    if (order >= s.songLength) {
        if (ctx.stopAtEnd.load(std::memory_order_relaxed)) s.endAfterRow = 1;
        order = s.restart < s.songLength ? s.restart : 0;
    }
    // The row that the next pattern starts at is used once and then cleared.
    setNextJump(ctx, order, s.nextPatternRow);
    s.nextPatternRow = 0;
}

}  // namespace

XmSample emptySample{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, const_cast<int16_t*>(kEmptyData) + 1};

// Stored instrument numbers are the cell value minus 1; any number at or past instrumentCount
// gives the empty instrument.
const XmInstrument& channelInstrument(const Context& ctx, const XmChannel& ch) {
    return ch.instrument < ctx.song.instrumentCount ? ctx.instruments[ch.instrument]
                                                    : kEmptyInstrument;
}

void resetInstrumentState(XmChannel& ch) {
    // Full envelope volume and centred envelope panning until the envelopes step.
    ch.volumeEnvelope.output = 64;
    ch.panningEnvelope.output = 32;
    restartNoteState(ch);
}

void restartNoteState(XmChannel& ch) {
    ch.fadeOutVolume = FULL_FADE;
    for (EnvelopeState* e : {&ch.volumeEnvelope, &ch.panningEnvelope}) {
        e->tick = 0;
        e->nextPoint = 0;
        e->slope = 0;
        e->ended = 0;
    }
    ch.keyOff = 0;
    ch.autoVibratoSweep = 0;
    ch.autoVibratoPosition = 0;
    const int8_t control = static_cast<int8_t>(ch.waveformControl);
    if (control < 0x4F) ch.tremoloPosition = 0;  // kept for signed values 0x4F..0x7F
    if (!(ch.waveformControl & 0x0C)) ch.vibratoPosition = 0;
}

// Clears the visited bits for rows from..to of the current order, limited to 0..255, so rowVisited
// treats those rows as new again.
void forgetRows(Context& ctx, int32_t from, int32_t to) {
    const int32_t order = ctx.song.order;
    if (order < 0 || order > 255) return;
    for (int32_t r = std::max(from, 0); r <= to && r <= 255; ++r) {
        ctx.visited[order][r >> 3] &= static_cast<uint8_t>(~(1u << (r & 7)));
    }
}

// Note 48 gives 13.375 × 2^7 = 1712. Fine tune moves toward the neighbouring note by
// |fineTune|/128: note 48 with fine tune 64 gives 1712 + 64 × (1616 - 1712) / 128 = 1664.
int32_t amigaPeriod(int32_t n, int32_t fineTune) {
    auto table = [](int32_t x) {
        return static_cast<int32_t>(std::lround(13.375 * std::exp2((132 - x) / 12.0)));
    };
    const int32_t p = table(n);
    const int32_t q = table(fineTune >= 0 ? n + 1 : n - 1);
    return p + std::abs(fineTune) * (q - p) / 128;
}

int32_t notePeriod(const SongState& song, int32_t n, int32_t fineTune) {
    // Flag bit 0 selects linear periods: 64 units per note, and fine tune halved to -64..63 so it
    // stays within one note.
    if (song.flags & 1) return 7680 - 64 * n - fineTune / 2;
    return amigaPeriod(n, fineTune);
}

uint32_t periodToFrequency(const SongState& song, int32_t period, int32_t periodOffset) {
    const int64_t e = int64_t{period} + periodOffset;
    // A period driven to zero or below plays at a fixed low frequency instead of dividing by zero.
    if (e <= 0) return SILENT_FREQUENCY;
    if (song.flags & 1) {
        const double exponent = (LINEAR_MIDDLE_C - int64_t{period} + periodOffset) / 768.0;
        const double f = std::nearbyint(8363.0 * std::exp2(exponent));
        return f >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(f);
    }
    return static_cast<uint32_t>(AMIGA_CLOCK / static_cast<uint64_t>(e));
}

// A compare-and-swap loop: on failure word is reloaded and the jump is rebuilt. A pending
// requestOrder blocks every effect jump, and a negative order keeps the order already packed.
void setNextJump(Context& ctx, int32_t order, int32_t row) {
    uint32_t word = ctx.nextJump.load(std::memory_order_relaxed);
    NextJump next;
    do {
        if (word & JUMP_REQUESTED) return;
        next = NextJump::Unpack(word);
        if (order >= 0) next.order = order;
        next.row = row;
    } while (!ctx.nextJump.compare_exchange_weak(word, next.Pack()));
}

void requestOrder(Context& ctx, int32_t order) {
    // Order, row 0 and the requested bit go in one store, so runTick takes them together.
    ctx.nextJump.store(NextJump{order, 0}.Pack() | JUMP_REQUESTED);
}

void runTick(Context& ctx) {
    SongState& s = ctx.song;
    if (s.tick == 0) {
        // Checked on the next row's first tick, so the last row plays all its ticks before the
        // song ends.
        if (s.endAfterRow) {
            ctx.ended = 1;
            return;
        }
        // Exchanging with 0 takes the pending jump and clears it in one atomic step.
        const NextJump next = NextJump::Unpack(ctx.nextJump.exchange(0));
        const int32_t order = next.order, row = next.row;
        if (order >= 0) {
            s.order = order < s.songLength ? order : 0;
            s.nextPatternRow = 0;  // a pattern loop's row stays with its pattern
        }
        if (row >= 0) s.row = row;
        // A break, jump or loop to a row the pattern does not have starts it at row 0.
        if (s.row >= ctx.patterns[s.orders[s.order]].rows) s.row = 0;
        // With stopAtLoop, arriving at a row a second time ends the song.
        if (ctx.stopAtLoop && rowVisited(ctx, s.order, s.row)) {
            ctx.ended = 1;
            return;
        }
        processRow(ctx);
        nextPosition(ctx);
    } else {
        processTick(ctx);
    }
    // A row lasts speed plus extraTicks ticks; extraTicks applies to a single row only.
    if (++s.tick >= s.speed + s.extraTicks) {
        s.tick = 0;
        s.extraTicks = 0;
    }
    s.framesLeft = s.samplesPerTick;
}

}  // namespace xm
