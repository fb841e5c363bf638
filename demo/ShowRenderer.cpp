// The show's renderer chain, the same in every program.
#include "demo/ShowRenderer.h"

#include "engine/Log.h"
#include "render/FrameCache.h"
#include "render/Renderer.h"
#include "render/SkipInvisible.h"
#ifndef __EMSCRIPTEN__
#include "render/gl/GLRenderer.h"
#endif
#ifndef _WIN32
#include "render/gles2/Gles2Renderer.h"
#endif

Renderer* createShowRenderer(DrawingApi api) {
    switch (api) {
        case DrawingApi::OPENGL_1_1:
#ifndef __EMSCRIPTEN__
            logMessage("Renderer: OpenGL 1.1\n");
            // The frame cache wraps the drawing renderer, and the invisible-draw filter sits
            // outermost, so draws at alpha 0 or below never reach the cache.
            return createSkipInvisibleRenderer(
                createFrameCacheRenderer(createGlRenderer(), createGlFramePicture()));
#else
            // In a build without this API, the break falls through to the null return.
            break;
#endif
        case DrawingApi::GLES2_SHADERS: {
#ifndef _WIN32
#ifdef __EMSCRIPTEN__
            logMessage("Renderer: OpenGL ES 2.0 shaders on WebGL\n");
#else
            logMessage("Renderer: OpenGL ES 2.0 shaders\n");
#endif
            // The shader renderer is held in a local because the cache takes it and its frame
            // picture is made from the same object.
            auto* shaders = new Gles2Renderer();
            return createSkipInvisibleRenderer(
                createFrameCacheRenderer(shaders, createGles2FramePicture(shaders)));
#else
            break;
#endif
        }
    }
    // Also reached for any enum value the switch does not handle.
    return nullptr;  // the Base says it cannot create the renderer
}
