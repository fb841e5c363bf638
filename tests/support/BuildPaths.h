// Paths of this build and checkout that tests use: the programs, the
// generated data, the real XM modules and the source tree. Only
// BuildPaths.cpp is compiled with them, so that the tests' own objects hold
// no checkout's path and the compiler cache shares them between clones.
#pragma once

namespace buildpaths {

const char* program();    // the divizev program of this build
const char* xmrender();   // the xmrender program of this build
const char* dataDir();    // the generated data/ folder
const char* musicFile();  // the show's module in it
const char* xmCorpus();   // the real XM modules scripts/corpus.sh fetches
const char* sourceDir();  // the checkout

}  // namespace buildpaths
