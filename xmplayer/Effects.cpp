// Effect commands: the volume column and the effect column at tick 0 and on
// the other ticks of a row, with their memories and waveforms.
#include <algorithm>
#include <cmath>

#include "xmplayer/Replayer.h"

namespace xm {

namespace {

// Builds a table of 32 rounded values of the first half of a sine period, scaled to 127. For
// example, i = 8 gives 127·sin(π/4) ≈ 89.8, stored as 90, and i = 16 gives 127.
struct Sine32 {
    int16_t v[32];
    Sine32() {
        for (int i = 0; i < 32; ++i)
            v[i] = static_cast<int16_t>(std::lround(127 * std::sin(M_PI * i / 32)));
    }
};
// The one table every sine lookup reads; it is filled during this file's static initialisation.
const Sine32 kSine32;

// Vibrato and tremolo waveforms over a 6-bit position.
int32_t waveform(int control, int32_t p) {
    // Only the low two bits choose the wave: 0 is the sine, 1 is the ramp, and 2 and 3 are both
    // the square. The sine's second half is the first half negated, so p = 40 gives -v[8] = -90.
    switch (control & 3) {
        case 0:
            return p < 32 ? kSine32.v[p & 31] : -kSine32.v[p & 31];
        // A falling ramp in the sine's range, starting at 0 with the sine:
        // 0 down to -123 over the first half, then from 127 down to 3.
        case 1:
            return (32 - ((p + 32) & 63)) * 127 / 32;
        default:
            // Square wave: +127 for positions 0..31 and -127 for 32..63.
            return p < 32 ? 127 : -127;
    }
}

// Any volume byte at or above this is a tone portamento (Fy), which effectTick0 checks so that 3xx
// does not overwrite Fy's rate.
constexpr uint8_t VOLUME_TONE_PORTAMENTO = 0xF0;  // volume column Fy

// Split an effect or volume byte into its nibbles; 0x37 gives 3 and 7.
uint8_t hi(uint8_t v) {
    return v >> 4;
}
uint8_t lo(uint8_t v) {
    return v & 15;
}

// The semitones the arpeggio adds on this tick (never tick 0).
int arpeggioSemitones(const Context& ctx, uint8_t p) {
    const SongState& s = ctx.song;
    int phase = s.tick % 3;  // the show's rules: 0 base, 1 x, 2 y
    if (ctx.rules.countdownArpeggio) {
        // The trackers count from the row's end; a pattern delay's repeats
        // count as the row again.
        const int32_t speed = std::max(s.speed, 1);
        // At speed 6 the ticks give i = 6, 5, 4, 3, 2, 1, so the semitones added are 0, y, x, 0,
        // y, x. That is the mod-3 pattern run backwards from the row's end.
        const int32_t i = speed - s.tick % speed;
        if (i == speed) return 0;
        // These two tests only matter above speed 16: the tick whose countdown is exactly 16 plays
        // the base note, and earlier ticks play y.
        if (i == 16) return 0;
        if (i > 16) return lo(p);
        phase = i % 3;
    }
    // Phase 1 adds the high nibble, phase 2 the low nibble and phase 0 nothing; 0x47 on a phase-1
    // tick adds 4 semitones.
    return phase == 1 ? hi(p) : phase == 2 ? lo(p) : 0;
}

// Stops the channel's note: the sounding voice fades out over one ramp and
// the channel goes on with a silent voice until its next note.
void cutNote(Context& ctx, XmChannel& ch) {
    XmVoice* voice = ch.voice;
    // A voice with no sample is already silent, so the channel keeps it and nothing changes.
    if (!voice->sample) return;
    // Voices come in pairs, two per channel, and the channel points at one of them. The pair's
    // index is therefore the voice's offset divided by 2, and `other` is the voice of the pair not
    // sounding.
    const size_t index = static_cast<size_t>(ch.voice - ctx.voices) / 2;
    XmVoice* pair = &ctx.voices[2 * index];
    XmVoice* other = voice == pair ? pair + 1 : pair;
    // Zero volume and pan targets let the old voice ramp down instead of stopping with a click.
    voice->finalVolume = 0;
    voice->rightTarget = 0;
    voice->leftTarget = 0;
    // The spare voice is emptied and becomes the channel's voice, so a later note starts on it
    // while the old one fades.
    other->sample = nullptr;
    other->startOffset = 0;
    ch.voice = other;
}

void vibratoStep(XmChannel& ch) {
    // The low nibble of waveformControl picks the vibrato wave. The swing is halved once more than
    // tremolo's: a sine peak of 127 at depth 8 gives (1016 >> 5) >> 1 = 15 period units.
    ch.periodOffset =
        ((waveform(ch.waveformControl & 15, ch.vibratoPosition) * ch.vibratoDepth) >> 5) >> 1;
    // The position moves on after it is used, so each step reads the position the previous step
    // left. It wraps at 64, one full wave.
    ch.vibratoPosition = (ch.vibratoPosition + ch.vibratoSpeed) & 63;
    ch.flags |= UPDATE_PERIOD;
}

void tremoloStep(XmChannel& ch) {
    // The high nibble picks the tremolo wave. A sine peak of 127 at depth 4 gives 508 >> 5 = 15
    // volume units.
    ch.volumeOffset =
        (waveform(ch.waveformControl >> 4, ch.tremoloPosition) * ch.tremoloDepth) >> 5;
    ch.tremoloPosition = (ch.tremoloPosition + ch.tremoloSpeed) & 63;
    ch.flags |= UPDATE_VOLUME;
}

// The note sounds for on + 1 ticks and is silent for off + 1 ticks.
void tremorStep(XmChannel& ch) {
    ch.flags |= UPDATE_VOLUME;
    ch.tremorMuted = ch.tremorCounter > ch.tremorOn;
    if (ch.tremorMuted)
        ch.volumeOffset = static_cast<int32_t>(0u - static_cast<uint32_t>(ch.volume));
    // With on = 2 and off = 1, the counter runs 0, 1, 2 (sounding), then 3, 4 (muted), and at 4 it
    // exceeds on + off = 3 and resets. That gives 3 ticks of sound and 2 of silence.
    if (ch.tremorCounter > static_cast<uint8_t>(ch.tremorOn + ch.tremorOff)) {
        ch.tremorCounter = 0;
    } else {
        ++ch.tremorCounter;
    }
}

void tonePortamentoStep(XmChannel& ch) {
    ch.flags |= UPDATE_PERIOD;
    // In 64 bits: other slides may have taken the period anywhere.
    const int64_t s = 4 * ch.tonePortamentoSpeed;
    const int64_t period = ch.period, target = ch.portamentoTarget;
    // The step is clamped at the target, so the period never overshoots. From period 1000 to
    // target 900 at a step of 64, it goes 936, then 900, then stays.
    if (period > target) {
        ch.period = static_cast<int32_t>(std::max(period - s, target));
    } else if (period < target) {
        ch.period = static_cast<int32_t>(std::min(period + s, target));
    }
}

void volumeSlideStep(XmChannel& ch) {
    const uint8_t m = ch.volumeSlideMemory;
    // A nonzero high nibble slides up by it and the low nibble is then ignored; otherwise the
    // slide goes down by the low nibble. 0x50 adds 5 per tick and 0x0A subtracts 10.
    ch.volume = wrapAdd(ch.volume, hi(m) ? hi(m) : -lo(m));
    ch.flags |= UPDATE_VOLUME;
}

// The volume after a multi-retrigger with volume change x. Like the other
// slides it wraps at 32 bits, wherever earlier effects have taken the volume.
int32_t retriggerVolume(int x, int32_t v) {
    // x is Rxy's high nibble. Values 0 and 8 leave the volume unchanged, 1–5 and 9–13 add fixed
    // steps, and 6, 7, 14 and 15 scale it.
    switch (x) {
        case 1:
            return wrapAdd(v, -1);
        case 2:
            return wrapAdd(v, -2);
        case 3:
            return wrapAdd(v, -4);
        case 4:
            return wrapAdd(v, -8);
        case 5:
            return wrapAdd(v, -16);
        case 6:
            // Two thirds, computed in 64 bits so that large volumes cannot overflow; 48 becomes
            // 32.
            return static_cast<int32_t>(2 * int64_t{v} / 3);
        case 7:
            return v >> 1;
        case 9:
            return wrapAdd(v, 1);
        case 10:
            return wrapAdd(v, 2);
        case 11:
            return wrapAdd(v, 4);
        case 12:
            return wrapAdd(v, 8);
        case 13:
            return wrapAdd(v, 16);
        case 14:
            // Times 1.5, also in 64 bits; 40 becomes 60.
            return static_cast<int32_t>((3 * int64_t{v}) >> 1);
        case 15:
            return static_cast<int32_t>(2 * int64_t{v});
        default:
            return v;
    }
}

// Envelope position (Lxx) on the volume envelope.
void setEnvelopePosition(const Context& ctx, XmChannel& ch, int32_t t) {
    const XmEnvelope& env = channelInstrument(ctx, ch).volume;
    // With the volume envelope switched off, Lxx does nothing.
    if (!(env.type & ENV_ON)) return;
    const int32_t n = env.count;
    int32_t e = n;
    // This finds the first segment whose end point lies at or after tick t. If t is past every
    // point, e stays n.
    for (int32_t i = 0; i < n && i + 1 < ENVELOPE_POINTS; ++i) {
        if (t <= env.points[i + 1].x) {
            e = i;
            break;
        }
    }
    EnvelopeState& st = ch.volumeEnvelope;
    st.nextPoint = e;
    // At or past the last point the envelope is finished and holds the last point's level.
    if (e >= n - 1) {
        st.ended = 1;
        st.output = env.points[n - 1].y;
        return;
    }
    const XmEnvelopePoint& a = env.points[e];
    const XmEnvelopePoint& b = env.points[e + 1];
    st.ended = 0;
    st.tick = t;
    // The slope is in 16.16 fixed point. From (0,64) to (10,32) it is -2097152/10 = -209715 per
    // tick, and at t = 5 the value is 4194304 − 1048575 = 3145729, about 48.0.
    st.slope = b.x != a.x ? (b.y - a.y) * 65536 / (b.x - a.x) : 0;
    st.value = static_cast<int32_t>((t - a.x) * int64_t{st.slope} + a.y * 65536);
    // The level is taken from the fixed-point value through an unsigned shift.
    st.output = static_cast<int32_t>(static_cast<uint32_t>(st.value) >> ENV_SHIFT);
    // The next point to reach is the end of the segment t lies in.
    st.nextPoint = e + 1;
}

void extendedTick0(Context& ctx, XmChannel& ch, uint8_t param) {
    const uint8_t y = lo(param);
    const PlaybackRules& rules = ctx.rules;
    switch (hi(param)) {
        case 1:
            // E1y and E2y keep their own memories (y = 0 reuses the last one) and move the period
            // once, on tick 0 only, by 4 per unit.
            if (y) ch.finePortamentoUpMemory = y;
            ch.period = wrapAdd(ch.period, -4 * ch.finePortamentoUpMemory);
            break;
        case 2:
            if (y) ch.finePortamentoDownMemory = y;
            ch.period = wrapAdd(ch.period, 4 * ch.finePortamentoDownMemory);
            break;
        case 4:
            // E4x sets the vibrato wave in the low nibble; E7x, further down, sets the tremolo
            // wave in the high nibble.
            ch.waveformControl = (ch.waveformControl & 0xF0) | y;
            break;
        case 5:
            // The trackers tune this row's note only (processRow does it);
            // the show's rules retune the sample record itself, for every
            // later note that uses it.
            if (!rules.rowFineTune && ch.sample != &emptySample)
                ch.sample->fineTune = static_cast<int8_t>(y);
            break;
        case 6: {
            SongState& s = ctx.song;
            // E60 marks this row as the loop's start for this channel.
            if (y == 0) {
                ch.loopRow = s.row;
                break;
            }
            bool back = false;
            // For E62: the first arrival sets the counter to 2 and jumps back; the next arrival
            // lowers it to 1 and jumps again; the third reaches 0 and goes on. The loop therefore
            // plays y + 1 times.
            if (ch.loopCounter == 0) {
                ch.loopCounter = y;
                back = true;
            } else if (--ch.loopCounter != 0) {
                back = true;
            }
            if (back) {
                setNextJump(ctx, -1, ch.loopRow);
                forgetRows(ctx, ch.loopRow, s.row);
                // The trackers remember the loop's row: the pattern after
                // this one starts there when this one ends by itself.
                if (rules.loopRowCarriesOver) s.nextPatternRow = ch.loopRow;
            }
            break;
        }
        case 7:
            ch.waveformControl = static_cast<uint8_t>((ch.waveformControl & 0x0F) | y << 4);
            break;
        case 8:
            // E8x spreads the 16 steps over the pan range: E8F gives 240.
            ch.panning = 16 * y;
            ch.flags |= UPDATE_PANNING;
            break;
        case 9:
            // Without this rule E90 does nothing, because extendedTick skips a y of 0.
            if (rules.retriggerOnTick0 && y == 0)
                ch.flags |= UPDATE_TRIGGER | UPDATE_PERIOD | UPDATE_VOLUME;
            break;
        case 10:
            // Unless the memories are separate, EAx and EBx share one signed memory that holds the
            // slide's direction. For example, after EA3 the memory is -3, and a following EB0 then
            // slides up by 3.
            if (rules.separateFineVolumeMemories) {
                if (y) ch.fineVolumeUpMemory = y;
                ch.volume = wrapAdd(ch.volume, ch.fineVolumeUpMemory);
                break;
            }
            if (y) ch.fineVolumeSlideMemory = static_cast<int8_t>(-y);
            ch.volume = wrapAdd(ch.volume, -ch.fineVolumeSlideMemory);
            break;
        case 11:
            if (rules.separateFineVolumeMemories) {
                if (y) ch.fineVolumeDownMemory = y;
                ch.volume = wrapAdd(ch.volume, -ch.fineVolumeDownMemory);
                break;
            }
            if (y) ch.fineVolumeSlideMemory = static_cast<int8_t>(y);
            ch.volume = wrapAdd(ch.volume, -ch.fineVolumeSlideMemory);
            break;
        case 13:
            // Note delay: the row's note waits; the channel keeps what it had.
            ch.period = ch.savedPeriod;
            ch.panning = ch.savedPanning;
            ch.volume = ch.savedVolume;
            ch.flags = 0;
            break;
        case 14:
            // EEx holds the row for y more rows' worth of ticks: EE2 at speed 6 adds 12 ticks.
            ctx.song.extraTicks = y * ctx.song.speed;
            break;
        default:
            break;
    }
}

void extendedTick(Context& ctx, XmChannel& ch, const XmCell& cell) {
    const uint8_t y = lo(cell.param);
    const int32_t tick = ctx.song.tick;
    switch (hi(cell.param)) {
        case 9:
            // E9y retriggers on every tick that is a multiple of y; y = 0 is skipped so the modulo
            // never divides by zero.
            if (y && tick % y == 0) ch.flags |= UPDATE_TRIGGER | UPDATE_PERIOD | UPDATE_VOLUME;
            break;
        case 12:
            // ECy silences the note at tick y. If y is never reached within the row, nothing
            // happens.
            if (tick == y) {
                ch.volume = 0;
                ch.flags |= UPDATE_VOLUME;
            }
            break;
        case 13:
            // EDy starts the note at tick y. Clearing the flags on the other ticks stops any
            // updates before it and any effects in the same cell after it.
            if (tick == y) {
                startDelayedNote(ctx, ch, cell);
            } else {
                ch.flags = 0;
            }
            break;
        default:
            break;
    }
}

}  // namespace

void startDelayedNote(Context& ctx, XmChannel& ch, const XmCell& cell) {
    // The trackers take the sample's volume only with an instrument.
    if (!ctx.rules.delayKeepsVolume || cell.instrument) ch.volume = ch.sample->volume;
    // The volume envelope's level is forced to 64 if it was above 9, and to 0 otherwise.
    ch.volumeEnvelope.output = ch.volumeEnvelope.output > 9 ? 64 : 0;
    restartNoteState(ch);
    ch.period = ch.notePeriod;
    ch.flags |= UPDATE_TRIGGER | UPDATE_PERIOD | UPDATE_VOLUME;
    // The volume column comes after the sample's volume, so a set volume in it wins over the one
    // just taken.
    volumeColumnTick0(ctx, ch, cell);
}

void volumeColumnTick0(Context&, XmChannel& ch, const XmCell& cell) {
    const uint8_t v = cell.volume;
    const uint8_t y = lo(v);
    // 0x10..0x50 sets volume 0..64 directly; 0x30 gives 32.
    if (v >= 0x10 && v <= 0x50) {
        ch.volume = v - 0x10;
        return;
    }
    // On tick 0 the normal slides 6x/7x move just as the fine ones 8x/9x do. On later ticks only
    // 6x/7x move, in volumeColumnTick.
    switch (hi(v)) {
        case 6:
        case 8:
            ch.volume = wrapAdd(ch.volume, -y);
            break;
        case 7:
        case 9:
            ch.volume = wrapAdd(ch.volume, y);
            break;
        case 10:
            // Ax only stores the speed; Bx stores the depth, and on later ticks it also vibrates.
            ch.vibratoSpeed = y;
            break;
        case 11:
            ch.vibratoDepth = y;
            break;
        case 12:
            ch.panning = 16 * y;
            ch.flags |= UPDATE_PANNING;
            break;
        case 13:
            ch.panning = wrapAdd(ch.panning, -y);
            ch.flags |= UPDATE_PANNING;
            break;
        case 14:
            ch.panning = wrapAdd(ch.panning, y);
            ch.flags |= UPDATE_PANNING;
            break;
        case 15:
            // Fy stores 16·y as the rate; F0 keeps the previous rate. The row's note becomes the
            // target, and the trigger is dropped so that the sounding note glides instead of
            // restarting.
            if (y) ch.tonePortamentoSpeed = 16 * y;
            ch.portamentoTarget = ch.notePeriod;
            ch.flags &= ~UPDATE_TRIGGER;
            break;
        default:
            break;
    }
}

void volumeColumnTick(Context&, XmChannel& ch, const XmCell& cell) {
    const uint8_t y = lo(cell.volume);
    // Only these volume-column commands act after tick 0; the others did their work on tick 0.
    switch (hi(cell.volume)) {
        case 6:
            ch.volume = wrapAdd(ch.volume, -y);
            ch.flags |= UPDATE_VOLUME;
            break;
        case 7:
            ch.volume = wrapAdd(ch.volume, y);
            ch.flags |= UPDATE_VOLUME;
            break;
        case 11:
            ch.vibratoDepth = y;
            vibratoStep(ch);
            break;
        case 13:
            ch.panning = wrapAdd(ch.panning, -y);
            ch.flags |= UPDATE_PANNING;
            break;
        case 14:
            ch.panning = wrapAdd(ch.panning, y);
            ch.flags |= UPDATE_PANNING;
            break;
        case 15:
            tonePortamentoStep(ch);
            break;
        default:
            break;
    }
}

void effectTick0(Context& ctx, XmChannel& ch, const XmCell& cell) {
    SongState& s = ctx.song;
    const uint8_t p = cell.param;
    const uint8_t x = hi(p), y = lo(p);
    switch (cell.effect) {
        case 1:
        case 2:
            // 1xx and 2xx share one memory; 100 or 200 reuses it.
            if (p) ch.portamentoMemory = p;
            break;
        case 3:
        case 5:
            // With Fy in the volume column the rate is Fy's: 3xx's parameter
            // is not taken, and the two slide on every tick together.
            if (cell.effect == 3 && p && cell.volume < VOLUME_TONE_PORTAMENTO)
                ch.tonePortamentoSpeed = p;
            // 5xy's slide rate lands in the memory that Axy and 6xy also use.
            if (cell.effect == 5 && p) ch.volumeSlideMemory = p;
            ch.portamentoTarget = ch.notePeriod;
            // The sounding note keeps its pitch and is not restarted; the row's note becomes only
            // the target.
            ch.flags &= ~(UPDATE_TRIGGER | UPDATE_PERIOD);
            break;
        case 4:
            // A zero nibble keeps the previous speed or depth, so 400 continues the last vibrato.
            if (x) ch.vibratoSpeed = x;
            if (y) ch.vibratoDepth = y;
            vibratoStep(ch);
            break;
        case 6:
            if (p) ch.volumeSlideMemory = p;
            vibratoStep(ch);
            break;
        case 7:
            if (x) ch.tremoloSpeed = x;
            if (y) ch.tremoloDepth = y;
            break;
        case 8:
            ch.panning = p;
            ch.flags |= UPDATE_PANNING;
            break;
        case 9: {
            // 9xx counts in units of 256 samples: 910 gives 4096. 900 reuses the last offset.
            if (p) ch.sampleOffset = uint32_t{p} * 256;
            const XmSample& smp = *ch.sample;
            if (ctx.rules.offsetPastEndCuts) {
                // The trackers start the row's note there, or cut it when the
                // sample ends before; a row without a note is left alone.
                if (!(ch.flags & UPDATE_TRIGGER)) break;
                if (ch.sampleOffset < smp.length) {
                    ch.voice->startOffset = ch.sampleOffset;
                } else {
                    ch.flags &= ~UPDATE_TRIGGER;
                    cutNote(ctx, ch);
                }
                break;
            }
            // Without that rule the limit is the loop end. The loader gives an unlooped sample
            // loopStart 0 and loopLength equal to its length, so there the limit is the sample's
            // end.
            if (ch.sampleOffset < uint64_t{smp.loopStart} + smp.loopLength) {
                ch.voice->startOffset = ch.sampleOffset;
            } else {
                // An offset beyond the loop end plays no new note; the
                // sounding sample jumps back to its start.
                ch.flags &= ~UPDATE_TRIGGER;
                ch.voice->position = 0;
                ch.voice->startOffset = 0;
                ch.voice->direction = 0;
            }
            break;
        }
        case 10:
            if (p) ch.volumeSlideMemory = p;
            break;
        case 11:
            // An order beyond the song goes to order 0, row 0. `jumped` tells a Dxx on the same
            // row to keep the order chosen here.
            setNextJump(ctx, p < s.songLength ? p : 0, 0);
            s.jumped = 1;
            break;
        case 12:
            ch.volume = p;
            break;
        case 13:
            // The row is read as two decimal digits, so D12 goes to row 12. The order is the next
            // one, wrapping to 0 after the last.
            setNextJump(ctx, s.jumped ? -1 : (s.order + 1 < s.songLength ? s.order + 1 : 0),
                        10 * x + y);
            break;
        case 14:
            extendedTick0(ctx, ch, p);
            break;
        case 15:
            // Values below 32 set ticks per row; larger values are BPM. F7D (125 BPM) gives
            // 120000/125 = 960 samples per tick.
            if (p < 32) {
                s.speed = p;
            } else {
                s.samplesPerTick = 120000 / p;
            }
            break;
        case 16:
            s.globalVolume = p;
            break;
        case 17:
            if (p) s.globalSlideMemory = p;
            break;
        case 21:
            setEnvelopePosition(ctx, ch, p);
            break;
        case 25:
            // P00 keeps the old rate and does not flag the panning.
            if (p) {
                ch.panningSlideMemory = p;
                ch.flags |= UPDATE_PANNING;
            }
            break;
        case 27:
            // R00 keeps both nibbles from the last nonzero Rxy.
            if (p) {
                ch.retriggerX = x;
                ch.retriggerY = y;
            }
            break;
        case 29:
            if (p) {
                ch.tremorOn = x;
                ch.tremorOff = y;
            }
            // Tremor also steps on tick 0, so the count starts with the row.
            tremorStep(ch);
            break;
        case 33:
            // X1y and X2y move the period by y, a quarter of what E1y and E2y move.
            if (x == 1) {
                if (y) ch.extraFineUpMemory = y;
                ch.period = wrapAdd(ch.period, -ch.extraFineUpMemory);
            } else if (x == 2) {
                if (y) ch.extraFineDownMemory = y;
                ch.period = wrapAdd(ch.period, ch.extraFineDownMemory);
            }
            break;
        default:
            break;
    }
}

void effectTick(Context& ctx, XmChannel& ch, const XmCell& cell) {
    SongState& s = ctx.song;
    const uint8_t p = cell.param;
    switch (cell.effect) {
        case 0: {
            if (!p) break;
            const int semitones = arpeggioSemitones(ctx, p);
            // With song flag bit 0 set, each semitone is 64 period units, so 2 semitones give 128.
            // Otherwise the offset is the difference between the two notes' amigaPeriod values at
            // the sample's finetune.
            if (s.flags & 1) {
                ch.periodOffset = 64 * semitones;
            } else {
                const int32_t ft = ch.sample->fineTune;
                ch.periodOffset = amigaPeriod(ch.noteWithRelative + semitones, ft) -
                                  amigaPeriod(ch.noteWithRelative, ft);
            }
            ch.flags |= UPDATE_PERIOD;
            break;
        }
        case 1:
            // The period falls by 4 per memory unit and stops at 1. Resetting periodOffset drops
            // any vibrato or arpeggio offset.
            ch.period = std::max<int32_t>(wrapAdd(ch.period, -4 * ch.portamentoMemory), 1);
            ch.periodOffset = 0;
            ch.flags |= UPDATE_PERIOD;
            break;
        case 2:
            // Sliding down has no ceiling; the period may grow without bound.
            ch.period = wrapAdd(ch.period, 4 * ch.portamentoMemory);
            ch.periodOffset = 0;
            ch.flags |= UPDATE_PERIOD;
            break;
        case 3:
            tonePortamentoStep(ch);
            break;
        case 4:
            vibratoStep(ch);
            break;
        case 5:
            tonePortamentoStep(ch);
            // 5xy glides towards the target and slides the volume on each tick after the first.
            volumeSlideStep(ch);
            break;
        case 6:
            vibratoStep(ch);
            volumeSlideStep(ch);
            break;
        case 7:
            tremoloStep(ch);
            break;
        case 10:
            volumeSlideStep(ch);
            break;
        case 14:
            extendedTick(ctx, ch, cell);
            break;
        case 17: {
            const uint8_t m = s.globalSlideMemory;
            // The global slide follows the same nibble rule as volumeSlideStep.
            s.globalVolume = wrapAdd(s.globalVolume, hi(m) ? hi(m) : -lo(m));
            break;
        }
        case 25: {
            const uint8_t m = ch.panningSlideMemory;
            // The sum is taken in 64 bits and clamped to 0..255: panning 250 with memory 0x80
            // becomes 255.
            ch.panning =
                static_cast<int32_t>(hi(m) ? std::min<int64_t>(int64_t{ch.panning} + hi(m), 255)
                                           : std::max<int64_t>(int64_t{ch.panning} - lo(m), 0));
            ch.flags |= UPDATE_PANNING;
            break;
        }
        case 27:
            // Rxy fires on every tick that is a multiple of y, changing the volume by
            // retriggerVolume when x is nonzero. R24 at speed 6 fires on tick 4 and subtracts 2.
            if (ch.retriggerY && s.tick % ch.retriggerY == 0) {
                ch.flags |= UPDATE_TRIGGER;
                if (ch.retriggerX) {
                    ch.volume = retriggerVolume(ch.retriggerX, ch.volume);
                    ch.flags |= UPDATE_VOLUME;
                }
            }
            break;
        case 29:
            tremorStep(ch);
            break;
        default:
            break;
    }
}

}  // namespace xm
