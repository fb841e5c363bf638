// Synthesis of the tune's samples and the instrument records around them.
// Everything is computed from fixed formulas and a fixed-seed noise source,
// so every build writes the same bytes.
#include "tools/musicgen/Instruments.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace musicgen {
namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double C4_HZ = 261.6255653005986;  // note 48 (C-4) is middle C

double noteHz(int note) { return C4_HZ * std::pow(2.0, (note - 48) / 12.0); }

// Fixed-seed xorshift noise: the same sequence on every machine.
class Noise {
public:
    explicit Noise(uint32_t seed) : state(seed) {}
    // A value in [-1, 1).
    double Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state / 2147483648.0 - 1.0;
    }

private:
    uint32_t state;
};

// One-pole low-pass filter.
class LowPass {
public:
    LowPass(double cutoffHz, double rate) { SetCutoff(cutoffHz, rate); }
    void SetCutoff(double cutoffHz, double rate) { a = 1.0 - std::exp(-2.0 * PI * cutoffHz / rate); }
    double Run(double x)
    {
        y += a * (x - y);
        return y;
    }

private:
    double a = 0.0;
    double y = 0.0;
};

// Band-pass biquad whose centre may move from sample to sample.
class BandPass {
public:
    double Run(double x, double centreHz, double q, double rate)
    {
        double w = 2.0 * PI * centreHz / rate;
        double alpha = std::sin(w) / (2.0 * q);
        double a0 = 1.0 + alpha;
        double b0 = alpha / a0, b2 = -alpha / a0;
        double a1 = -2.0 * std::cos(w) / a0, a2 = (1.0 - alpha) / a0;
        double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

private:
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

// Scales `wave` so that its largest magnitude is `peak` of full scale and
// stores it as 16-bit or 8-bit sample data.
void storeWave(xmw::Sample& sample, const std::vector<double>& wave, double peak, bool is16Bit)
{
    double biggest = 1e-9;
    for (double v : wave) biggest = std::max(biggest, std::fabs(v));
    double full = is16Bit ? 32767.0 : 127.0;
    double scale = peak * full / biggest;
    sample.is16Bit = is16Bit;
    sample.data.resize(wave.size());
    for (size_t i = 0; i < wave.size(); ++i) {
        long v = std::lround(wave[i] * scale);
        sample.data[i] = static_cast<int16_t>(std::clamp<long>(v, is16Bit ? -32768 : -128, is16Bit ? 32767 : 127));
    }
}

// Fades the last `frames` values of `wave` linearly to zero, so a one-shot
// sample ends without a click.
void fadeTail(std::vector<double>& wave, size_t frames)
{
    frames = std::min(frames, wave.size());
    for (size_t i = 0; i < frames; ++i) wave[wave.size() - 1 - i] *= static_cast<double>(i) / frames;
}

// Kick: a sine whose pitch sweeps from about 170 Hz down to 46 Hz, softly
// saturated, with a short filtered noise click on top.
xmw::Sample makeKick()
{
    const double rate = 22050.0;
    const size_t frames = static_cast<size_t>(0.40 * rate);
    std::vector<double> wave(frames);
    Noise noise(0x1234567u);
    LowPass clickFilter(2500.0, rate);
    double phase = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        double t = i / rate;
        double hz = 46.0 + 125.0 * std::exp(-t / 0.032);
        phase += 2.0 * PI * hz / rate;
        double amp = std::min(1.0, t / 0.0015) * std::exp(-t / 0.20);
        double body = std::tanh(1.8 * std::sin(phase) * amp) / std::tanh(1.8);
        double click = clickFilter.Run(noise.Next()) * std::exp(-t / 0.004);
        wave[i] = body + 0.5 * click;
    }
    fadeTail(wave, static_cast<size_t>(0.05 * rate));
    xmw::Sample s;
    s.name = "kick sine sweep";
    storeWave(s, wave, 0.95, true);
    tuneSample(s, rate, 48);
    return s;
}

// Snare: two damped sine modes for the drum body and band-limited noise for
// the wires.
xmw::Sample makeSnare()
{
    const double rate = 22050.0;
    const size_t frames = static_cast<size_t>(0.30 * rate);
    std::vector<double> wave(frames);
    Noise noise(0x2468ACEu);
    LowPass high(1400.0, rate), low(7500.0, rate);
    double phaseA = 0.0, phaseB = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        double t = i / rate;
        phaseA += 2.0 * PI * (180.0 + 70.0 * std::exp(-t / 0.015)) / rate;
        phaseB += 2.0 * PI * 330.0 / rate;
        double body = 0.65 * std::sin(phaseA) * std::exp(-t / 0.045) + 0.25 * std::sin(phaseB) * std::exp(-t / 0.03);
        double n = noise.Next();
        double wires = low.Run(n - high.Run(n));
        double wireAmp = std::min(1.0, t / 0.001) * (0.75 * std::exp(-t / 0.075) + 0.25 * std::exp(-t / 0.012));
        wave[i] = std::tanh(1.4 * (body + 1.3 * wires * wireAmp));
    }
    fadeTail(wave, static_cast<size_t>(0.04 * rate));
    xmw::Sample s;
    s.name = "snare noise+body";
    storeWave(s, wave, 0.92, true);
    tuneSample(s, rate, 48);
    return s;
}

// Hi-hat: six detuned square waves (a metallic cluster) and noise, high-passed
// twice; `decay` sets closed or open.
xmw::Sample makeHat(double seconds, double decay, int naturalNote, const char* name, uint32_t seed)
{
    const double rate = 44100.0;
    const size_t frames = static_cast<size_t>(seconds * rate);
    static const double RATIOS[6] = {1.0, 1.4827, 1.8003, 2.5461, 2.6303, 3.8969};
    std::vector<double> wave(frames);
    Noise noise(seed);
    LowPass hp1(6000.0, rate), hp2(6000.0, rate), smooth(15000.0, rate);
    for (size_t i = 0; i < frames; ++i) {
        double t = i / rate;
        double metal = 0.0;
        for (double r : RATIOS) metal += std::sin(2.0 * PI * 349.0 * r * t) >= 0.0 ? 1.0 : -1.0;
        double x = 0.12 * metal + noise.Next();
        double y = x - hp1.Run(x);
        y = y - hp2.Run(y);
        y = smooth.Run(y);
        wave[i] = y * std::min(1.0, t / 0.0007) * std::exp(-t / decay);
    }
    fadeTail(wave, frames / 5);
    xmw::Sample s;
    s.name = name;
    storeWave(s, wave, 0.9, false);
    tuneSample(s, rate, naturalNote);
    return s;
}

// Crash cymbal: a dense cluster of detuned square partials and noise,
// band-limited to the bright range, with a long decay.
xmw::Sample makeCrash()
{
    const double rate = 32000.0;
    const size_t frames = static_cast<size_t>(1.1 * rate);
    std::vector<double> wave(frames);
    Noise noise(0xC4A5u);
    LowPass hp1(3000.0, rate), hp2(3000.0, rate), top(11000.0, rate);
    double phases[12] = {};
    double hz[12];
    for (int k = 0; k < 12; ++k) hz[k] = 420.0 * std::pow(1.31, k) * (1.0 + 0.07 * noise.Next());
    for (size_t i = 0; i < frames; ++i) {
        double t = i / rate;
        double metal = 0.0;
        for (int k = 0; k < 12; ++k) {
            phases[k] += hz[k] / rate;
            metal += phases[k] - std::floor(phases[k]) < 0.5 ? 1.0 : -1.0;
        }
        double x = 0.08 * metal + noise.Next();
        double y = x - hp1.Run(x);
        y = top.Run(y - hp2.Run(y));
        wave[i] = y * std::min(1.0, t / 0.002) * (0.6 * std::exp(-t / 0.5) + 0.4 * std::exp(-t / 0.08));
    }
    fadeTail(wave, frames / 4);
    xmw::Sample s;
    s.name = "crash";
    storeWave(s, wave, 0.9, false);
    tuneSample(s, rate, 72);
    return s;
}

// Additive tone over a cycle of `period` frames: harmonic k has amplitude
// harmonics(k, t), with t the time in seconds. The first `attackCycles` cycles
// let the spectrum move; the last cycle is the loop, computed at the attack's
// end so that the sound continues without a seam.
template <typename Harmonics>
std::vector<double> additiveTone(int period, int attackCycles, double rate, int maxHarmonic, Harmonics harmonics)
{
    const int loopStart = period * attackCycles;
    std::vector<double> wave(static_cast<size_t>(loopStart + period));
    const double attackEnd = loopStart / rate;
    for (int i = 0; i < loopStart + period; ++i) {
        double t = std::min(i / rate, attackEnd);
        double v = 0.0;
        for (int k = 1; k <= maxHarmonic; ++k) v += harmonics(k, t) * std::sin(2.0 * PI * k * (i % period) / period);
        wave[static_cast<size_t>(i)] = v;
    }
    return wave;
}

// Bass: a saw-like tone whose brightness falls over the first 120 ms, with a
// strong fundamental; loops one cycle.
xmw::Sample makeBass()
{
    const int period = 256, attack = 8;
    const double rate = period * noteHz(24);  // one cycle is C-2
    const double tau = 0.04, attackEnd = period * attack / rate;
    auto cutoff = [&](double t) {
        double fall = (std::exp(-t / tau) - std::exp(-attackEnd / tau)) / (1.0 - std::exp(-attackEnd / tau));
        return 3.5 + 16.0 * fall;
    };
    std::vector<double> wave = additiveTone(period, attack, rate, 60, [&](int k, double t) {
        double c = cutoff(t);
        double a = 1.0 / k / std::sqrt(1.0 + std::pow(k / c, 4.0));
        return k == 1 ? a * 1.6 : a;
    });
    xmw::Sample s;
    s.name = "bass saw, falling filter";
    storeWave(s, wave, 0.9, true);
    s.loop = xmw::LOOP_FORWARD;
    s.loopStart = period * attack;
    s.loopLength = period;
    tuneSample(s, rate, 24);
    return s;
}

// Lead: a mellow square with some even harmonics, bright for its first 60 ms.
xmw::Sample makeLead()
{
    const int period = 64, attack = 32;
    const double rate = period * noteHz(60);  // one cycle is C-5
    std::vector<double> wave = additiveTone(period, attack, rate, 15, [&](int k, double t) {
        double c = 6.0 + 9.0 * std::max(0.0, 1.0 - t / 0.06);
        double a = (k % 2 ? 1.0 : 0.45) / k;
        return a / std::sqrt(1.0 + std::pow(k / c, 4.0));
    });
    xmw::Sample s;
    s.name = "lead square";
    storeWave(s, wave, 0.9, true);
    s.loop = xmw::LOOP_FORWARD;
    s.loopStart = period * attack;
    s.loopLength = period;
    tuneSample(s, rate, 60);
    return s;
}

// Chip: one cycle of a band-limited 25% pulse, 8-bit, for arpeggios.
xmw::Sample makeChip()
{
    const int period = 64;
    const double rate = period * noteHz(60);
    const int maxK = 14;
    std::vector<double> wave(period);
    for (int i = 0; i < period; ++i) {
        double v = 0.0;
        for (int k = 1; k <= maxK; ++k) {
            double sigma = std::sin(PI * k / (maxK + 1)) / (PI * k / (maxK + 1));  // softens the ringing
            v += sigma * std::sin(PI * k * 0.25) / k * std::cos(2.0 * PI * k * i / period);
        }
        wave[static_cast<size_t>(i)] = v;
    }
    xmw::Sample s;
    s.name = "chip pulse 25%";
    storeWave(s, wave, 0.85, false);
    s.loop = xmw::LOOP_FORWARD;
    s.loopStart = 0;
    s.loopLength = period;
    tuneSample(s, rate, 60);
    return s;
}

// Pad: a chord (root, fifth, octave, third above, fifth above) of slightly
// detuned soft saws; 8-bit with a ping-pong loop over its body.
xmw::Sample makePad(bool minor)
{
    const double rate = 22050.0;
    const int root = 36;  // C-3
    const size_t frames = 15000;
    const int third = minor ? 3 : 4;
    const int notes[5] = {root, root + 7, root + 12, root + 12 + third, root + 19};
    const double levels[5] = {0.9, 0.7, 0.75, 0.6, 0.45};
    const double detune[3] = {-0.0045, 0.0, 0.0052};
    Noise noise(minor ? 0x51u : 0x57u);
    std::vector<double> wave(frames, 0.0);
    for (int n = 0; n < 5; ++n) {
        for (double d : detune) {
            double hz = noteHz(notes[n]) * (1.0 + d);
            for (int k = 1; k * hz < 4500.0; ++k) {
                double amp = levels[n] / std::pow(k, 1.3) / (1.0 + (k * hz / 1800.0) * (k * hz / 1800.0));
                double phase = PI * (noise.Next() + 1.0);
                double w = 2.0 * PI * k * hz / rate;
                for (size_t i = 0; i < frames; ++i) wave[i] += amp * std::sin(w * i + phase);
            }
        }
    }
    xmw::Sample s;
    s.name = minor ? "pad minor chord" : "pad major chord";
    storeWave(s, wave, 0.9, false);
    s.loop = xmw::LOOP_PINGPONG;
    s.loopStart = 3000;
    s.loopLength = static_cast<uint32_t>(frames - 3000);
    tuneSample(s, rate, root);
    return s;
}

// Music box: a sine with decaying second and third harmonics and a short
// inharmonic strike that has died away at the loop start.
xmw::Sample makeMusicBox()
{
    const int period = 64, attack = 48;
    const double rate = period * noteHz(72);  // one cycle is C-6
    const int loopStart = period * attack;
    std::vector<double> wave(static_cast<size_t>(loopStart + period));
    const double attackEnd = loopStart / rate;
    for (int i = 0; i < loopStart + period; ++i) {
        double t = std::min(i / rate, attackEnd);
        double x = 2.0 * PI * (i % period) / period;
        double fade = 1.0 - t / attackEnd;
        double v = std::sin(x) + (0.05 + 0.35 * fade * fade) * std::sin(2 * x) + 0.25 * fade * fade * fade * std::sin(3 * x);
        if (i < loopStart) {
            double tt = i / rate;
            v += 0.35 * fade * fade * std::exp(-tt / 0.012) * std::sin(2.0 * PI * 5.43 * tt * rate / period);
        }
        wave[static_cast<size_t>(i)] = v * std::min(1.0, i / rate / 0.0008);
    }
    xmw::Sample s;
    s.name = "music box";
    storeWave(s, wave, 0.9, true);
    s.loop = xmw::LOOP_FORWARD;
    s.loopStart = static_cast<uint32_t>(loopStart);
    s.loopLength = period;
    tuneSample(s, rate, 72);
    return s;
}

// Riser: noise through a band-pass whose centre climbs from 300 Hz to 3.5 kHz,
// then holds; the held part loops forward.
xmw::Sample makeRiser()
{
    const double rate = 22050.0;
    const size_t frames = static_cast<size_t>(1.0 * rate), sweep = static_cast<size_t>(0.75 * rate);
    std::vector<double> wave(frames);
    Noise noise(0xBEEFu);
    BandPass band;
    for (size_t i = 0; i < frames; ++i) {
        double u = std::min(1.0, static_cast<double>(i) / sweep);
        double centre = 300.0 * std::pow(3500.0 / 300.0, u);
        wave[i] = band.Run(noise.Next(), centre, 2.5, rate) * (0.35 + 0.65 * u);
    }
    xmw::Sample s;
    s.name = "noise riser";
    storeWave(s, wave, 0.85, false);
    s.loop = xmw::LOOP_FORWARD;
    s.loopStart = static_cast<uint32_t>(sweep);
    s.loopLength = static_cast<uint32_t>(frames - sweep);
    tuneSample(s, rate, 48);
    return s;
}

xmw::Envelope envelope(std::vector<xmw::EnvelopePoint> points)
{
    xmw::Envelope e;
    e.enabled = true;
    e.points = std::move(points);
    return e;
}

xmw::Instrument single(const char* name, xmw::Sample sample)
{
    xmw::Instrument ins;
    ins.name = name;
    ins.samples.push_back(std::move(sample));
    return ins;
}

}  // namespace

void tuneSample(xmw::Sample& sample, double rate, int naturalNote)
{
    double semis = 12.0 * std::log2(rate / 8363.0) - (naturalNote - 48);
    long whole = std::lround(semis);
    long fine = std::lround((semis - whole) * 128.0);
    sample.relativeNote = static_cast<int8_t>(whole);
    sample.finetune = static_cast<int8_t>(std::clamp<long>(fine, -128, 127));
}

std::vector<xmw::Instrument> makeInstruments()
{
    std::vector<xmw::Instrument> all;

    xmw::Instrument kick = single("Kick", makeKick());
    kick.volume = envelope({{0, 64}, {12, 58}, {24, 0}});
    kick.fadeout = 0x1000;
    all.push_back(std::move(kick));

    xmw::Instrument snare = single("Snare", makeSnare());
    snare.volume = envelope({{0, 64}, {8, 50}, {18, 0}});
    snare.fadeout = 0x1000;
    all.push_back(std::move(snare));

    // Cymbals through the key map: closed hat below C-5, open hat from C-5,
    // crash from C-6, each sounding its own recording pitch on C-4, C-5 and
    // C-6 respectively.
    xmw::Instrument hat;
    hat.name = "Cymbals hat/open/crash";
    hat.samples.push_back(makeHat(0.09, 0.02, 48, "hat closed", 0x3579u));
    hat.samples.push_back(makeHat(0.45, 0.13, 60, "hat open", 0x9753u));
    hat.samples.push_back(makeCrash());
    for (int n = 60; n < 96; ++n) hat.sampleMap[static_cast<size_t>(n)] = n < 72 ? 1 : 2;
    hat.volume = envelope({{0, 64}, {8, 56}, {60, 0}});
    hat.panning = envelope({{0, 28}, {12, 36}});
    hat.fadeout = 0x1000;
    all.push_back(std::move(hat));

    // Bass holds at its sustain point until key-off, then drops quickly.
    xmw::Instrument bass = single("Bass", makeBass());
    bass.volume = envelope({{0, 64}, {5, 54}, {14, 46}, {22, 0}});
    bass.volume.sustain = true;
    bass.volume.sustainPoint = 2;
    bass.fadeout = 0x0C00;
    all.push_back(std::move(bass));

    // Lead: holds at its sustain point while the key is down; after key-off
    // its envelope swells in a loop while the fade-out takes it away. The
    // auto-vibrato comes in gradually.
    xmw::Instrument lead = single("Lead", makeLead());
    lead.volume = envelope({{0, 0}, {2, 64}, {10, 50}, {40, 44}, {70, 50}});
    lead.volume.sustain = true;
    lead.volume.sustainPoint = 2;
    lead.volume.loop = true;
    lead.volume.loopStart = 2;
    lead.volume.loopEnd = 4;
    lead.panning = envelope({{0, 32}, {30, 36}, {60, 28}, {90, 32}});
    lead.panning.loop = true;
    lead.panning.loopStart = 0;
    lead.panning.loopEnd = 3;
    lead.vibratoType = 0;
    lead.vibratoSweep = 40;
    lead.vibratoDepth = 5;
    lead.vibratoRate = 26;
    lead.fadeout = 0x0600;
    all.push_back(std::move(lead));

    xmw::Instrument chip = single("Chip arp", makeChip());
    chip.volume = envelope({{0, 64}, {3, 50}, {12, 34}, {40, 16}, {100, 0}});
    chip.panning = envelope({{0, 26}, {24, 38}});
    chip.fadeout = 0x0800;
    all.push_back(std::move(chip));

    // Pads swell in, then breathe in a loop until their release fades them.
    for (bool minor : {false, true}) {
        xmw::Instrument pad = single(minor ? "Pad minor" : "Pad major", makePad(minor));
        pad.volume = envelope({{0, 0}, {10, 52}, {50, 42}, {90, 52}});
        pad.volume.loop = true;
        pad.volume.loopStart = 1;
        pad.volume.loopEnd = 3;
        pad.panning = envelope({{0, 32}, {80, 42}, {160, 22}, {240, 32}});
        pad.panning.loop = true;
        pad.panning.loopStart = 0;
        pad.panning.loopEnd = 3;
        pad.vibratoType = 0;
        pad.vibratoSweep = 0;
        pad.vibratoDepth = 2;
        pad.vibratoRate = 10;
        pad.fadeout = 0x0300;
        all.push_back(std::move(pad));
    }

    xmw::Instrument box = single("Music box", makeMusicBox());
    box.volume = envelope({{0, 64}, {5, 46}, {25, 26}, {80, 10}, {180, 0}});
    box.panning = envelope({{0, 32}, {40, 40}});
    box.fadeout = 0x0500;
    all.push_back(std::move(box));

    // Riser: swells while held, pans left to right.
    xmw::Instrument riser = single("Riser", makeRiser());
    riser.volume = envelope({{0, 10}, {40, 64}, {50, 0}});
    riser.volume.sustain = true;
    riser.volume.sustainPoint = 1;
    riser.panning = envelope({{0, 8}, {60, 56}});
    riser.fadeout = 0x0400;
    all.push_back(std::move(riser));

    // Default volumes, used where a cell names an instrument without a volume.
    static const uint8_t VOLUMES[INSTRUMENT_COUNT] = {64, 56, 30, 48, 52, 28, 32, 32, 40, 36};
    for (size_t i = 0; i < all.size(); ++i)
        for (xmw::Sample& s : all[i].samples) s.volume = VOLUMES[i];
    all[INS_HIHAT - 1].samples[1].volume = 36;
    all[INS_HIHAT - 1].samples[2].volume = 40;
    return all;
}

}  // namespace musicgen
