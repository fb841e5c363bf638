// Renderer: the one drawing interface of the engine. The demo never calls the
// graphics library itself; GLRenderer is the implementation, and wrappers in
// front of it derive from ForwardingRenderer. Main thread only.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "engine/Scene.h"
#include "engine/Vec4.h"

class Image;
class Mesh;

class Renderer {
public:
    virtual ~Renderer() = default;

    // Sets up the fixed GL state, viewport, projection and built-in font.
    virtual void Init(int width, int height) = 0;
    virtual void Shutdown() = 0;
    // The GL context is gone with every object in it: forget their names
    // (nothing is deleted; the context that held them no longer exists).
    virtual void DeviceLost() = 0;
    // A new context is current: make programs, buffers and textures again,
    // upload every image that had a texture, and restore the drawing state,
    // so the next frame draws as before the loss. False when it cannot.
    virtual bool DeviceRestored() = 0;
    // Clear, then Begin2D and End2D through the interface.
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    // Draws an unindexed triangle list; an empty mesh draws nothing.
    virtual void DrawMesh(Mesh* mesh) = 0;
    // One textured quad: rect (x, y, w, h), texture origin and texture size.
    virtual void DrawQuad(Vec4 rect, Vec4 texOrigin, Vec4 texSize) = 0;
    // Enters / leaves the fixed 640 x 480 overlay space.
    virtual void Begin2D() = 0;
    virtual void End2D() = 0;
    // null applies the default material.
    virtual void SetMaterial(Material* material) = 0;
    // Binds (uploading on first use: the texels may follow, before the first
    // draw that can sample them), unbinds (null) or deletes (mode -1).
    virtual void BindTexture(Image* image, int mode) = 0;
    // Enables light `index` (0..7) with the record's values; null disables it.
    virtual void SetLight(int index, Light* light) = 0;
    // Loads a matrix (null: identity) into `mode` (0: the current mode).
    virtual void SetMatrix(Matrix4* matrix, int mode) = 0;
    // Clears colour, depth and stencil, then loads identity.
    virtual void Clear() = 0;
    // Identity matrix, lights 0..7 off, no texture, default material.
    virtual void ResetState() = 0;
    // The fifth argument has no effect; callers pass 0. The rectangle is the
    // window's drawable; with keep-aspect on, frames go into its largest
    // centred 4:3 area. Window resizes call this with the new size.
    virtual void SetViewport(int x, int y, int width, int height, int unused) = 0;
    virtual void SetPerspective(float fovDegrees, float aspect, float zNear, float zFar) = 0;
    virtual void SetCamera(Camera* camera) = 0;
    // Reads a region (0 width/height: the whole drawable) as packed RGB rows,
    // bottom row first, into the renderer's screen image and returns it.
    virtual Image* ReadPixels(int x, int y, int width, int height) = 0;
    // The whole drawable, when it is width x height, into `out`: 4 bytes a
    // pixel in blue, green, red, unused order, bottom row first. Software
    // OpenGL keeps its frames in that layout, so this read is a copy where
    // ReadPixels converts every pixel; the video capture reads each frame
    // so. False, with `out` untouched, where the renderer cannot.
    virtual bool ReadFrameBgrx(uint8_t* out, int width, int height) = 0;
    // printf-style text drawn with the built-in font; cut at 255 characters.
    virtual void DrawText(int x, int y, const char* format, ...) = 0;
    // Before Init: on composes every frame, 3D and 2D, in the largest centred
    // 4:3 area of the window with black bars beside or above it and a 4:3
    // projection; off stretches the frame over the whole window.
    virtual void SetKeepAspect(bool on) = 0;
};

// The matrix modes SetMatrix takes besides 0 (the current mode): OpenGL's
// own numbers for them, which callers pass.
constexpr int MATRIX_MODELVIEW = 0x1700;
constexpr int MATRIX_PROJECTION = 0x1701;
constexpr int MATRIX_TEXTURE = 0x1702;

// Formats printf-style text as DrawText takes it: cut at 255 characters, and
// empty when the format fails. For renderers that pass text on.
inline void formatDrawText(char (&text)[256], const char* format, va_list args) {
    if (std::vsnprintf(text, sizeof text, format, args) < 0) text[0] = '\0';
}
