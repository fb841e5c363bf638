// divizev: wires the SDL platform and the OpenGL renderer into the Base and
// runs the demo.
#include "demo/Demo.h"
#include "demo/SkipInvisible.h"
#include "engine/Base.h"
#include "platform/sdl/SdlPlatform.h"
#include "render/FrameCache.h"
#include "render/GLRenderer.h"

namespace {
Renderer* createRenderer() {
    return createSkipInvisibleRenderer(createFrameCacheRenderer(createGlRenderer()));
}
}  // namespace

int main() {
    baseSetFactories(createSdlPlatform, createRenderer);
    return demoMain();
}
