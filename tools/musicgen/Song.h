// The demo tune "vazurud revozoda": an eight-channel XM module composed in
// code (intro, theme, variation, break, a birthday waltz, finale).
#pragma once

#include "tools/writers/XmWriter.h"

namespace musicgen {

// The whole module: header, order table, patterns and instruments. Sets
// `clashes` to the number of faults in the score: cells written twice with
// different contents, or melody tokens that do not parse (0 for a clean
// score). Deterministic.
xmw::Module composeSong(int& clashes);

}  // namespace musicgen
