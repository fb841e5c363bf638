// divizev: wires the native platform (Win32 or SDL) and the OpenGL renderer
// into the Base and runs the demo.
#include "demo/Demo.h"
#include "demo/SkipInvisible.h"
#include "demo/StandardStreams.h"
#include "engine/Base.h"
#include "platform/Native.h"
#include "render/GLRenderer.h"

namespace {
Renderer* createRenderer() {
    return createSkipInvisibleRenderer(createGlRenderer());
}
}  // namespace

int main() {
    openStandardStreams();
    enterProgramFolder();
    baseSetFactories(createNativePlatform, createRenderer);
    return demoMain();
}
