// Instruments of the demo tune: samples synthesized in code (drums from noise
// and pitched sine sweeps, band-limited tones, chord pads, a music box) with
// their envelopes, fade-outs and auto-vibrato.
#pragma once

#include <vector>

#include "tools/writers/XmWriter.h"

namespace musicgen {

// Instrument numbers as pattern cells name them (1-based).
enum InstrumentNumber : int {
    INS_KICK = 1,
    INS_SNARE = 2,
    INS_HIHAT = 3,  // closed hat below C-5, open hat from C-5, crash from C-6
    INS_BASS = 4,
    INS_LEAD = 5,
    INS_CHIP = 6,
    INS_PAD_MAJOR = 7,
    INS_PAD_MINOR = 8,
    INS_MUSICBOX = 9,
    INS_RISER = 10,
    INSTRUMENT_COUNT = 10,
};

// Sets relative note and fine-tune so that playing note `naturalNote`
// (0 = C-0) steps through the sample's data at `rate` frames per second.
void tuneSample(xmw::Sample& sample, double rate, int naturalNote);

// All instruments of the tune, in the order of InstrumentNumber. Deterministic.
std::vector<xmw::Instrument> makeInstruments();

}  // namespace musicgen
