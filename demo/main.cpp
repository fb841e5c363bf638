// divizev: wires the SDL platform and the OpenGL renderer into the Base and
// runs the demo, or records it into a video file (--capture).
#include <cstdlib>

#include "demo/Capture.h"
#include "demo/Demo.h"
#include "demo/SkipInvisible.h"
#include "engine/Base.h"
#include "platform/sdl/SdlPlatform.h"
#include "render/GLRenderer.h"

namespace {
Renderer* createRenderer() {
    return createSkipInvisibleRenderer(createGlRenderer());
}

// A capture draws off-screen: SDL's offscreen video driver renders through
// Mesa's EGL, needs no display and shows no window.
Platform* createOffscreenPlatform() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    return createSdlPlatform();
}
}  // namespace

int main(int argc, char** argv) {
    if (argc > 1)
        return captureMain({argv + 1, argv + argc}, createOffscreenPlatform, createRenderer);
    baseSetFactories(createSdlPlatform, createRenderer);
    return demoMain();
}
