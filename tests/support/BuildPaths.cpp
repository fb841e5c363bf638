// The paths BuildPaths.h names, as the build gives them (tests/support's
// CMakeLists.txt).
#include "tests/support/BuildPaths.h"

namespace buildpaths {

const char* program() {
    return DIVIZEV_PROGRAM;
}
const char* xmrender() {
    return DIVIZEV_XMRENDER;
}
const char* dataDir() {
    return DIVIZEV_DATA_DIR;
}
const char* musicFile() {
    return DIVIZEV_DATA_DIR "/sound/vazurud_revozoda.xm";
}
const char* xmCorpus() {
    return DIVIZEV_XM_CORPUS;
}
const char* sourceDir() {
    return DIVIZEV_SOURCE_DIR;
}

}  // namespace buildpaths
