// The frame cache as a Renderer: Recording.cpp takes the calls and holds
// back a frame's opening while it repeats the last one; Replay.cpp plays the
// held calls or puts their cached picture back. The pixels themselves are
// kept by a FramePicture of the renderer behind it.
#pragma once

#include <memory>
#include <vector>

#include "render/ForwardingRenderer.h"
#include "render/FramePicture.h"
#include "render/framecache/Calls.h"

namespace framecache {

class FrameCacheRenderer final : public ForwardingRenderer {
public:
    // Takes both (owned); the picture belongs to the context of `inner`.
    FrameCacheRenderer(Renderer* inner, FramePicture* picture)
        : ForwardingRenderer(inner), picture_(picture) {}

    void Init(int width, int height) override;
    void Shutdown() override;
    // Forgets the kept picture and its texture with the lost context; until
    // DeviceRestored (or Init) every call passes straight on: nothing is
    // drawn, so there is nothing to keep.
    void DeviceLost() override;
    // Starts afresh on the new context: the frames drawn without one were
    // recorded with textures that had no names.
    bool DeviceRestored() override;
    void BeginFrame() override;
    void EndFrame() override;
    void DrawMesh(Mesh* mesh) override;
    void DrawQuad(Vec4 rect, Vec4 texOrigin, Vec4 texSize) override;
    void Begin2D() override;
    void End2D() override;
    void SetMaterial(Material* material) override;
    void BindTexture(Image* image, int mode) override;
    void SetLight(int index, Light* light) override;
    void SetMatrix(Matrix4* matrix, int mode) override;
    void Clear() override;
    void ResetState() override;
    void SetViewport(int x, int y, int width, int height, int unused) override;
    void SetPerspective(float fovDegrees, float aspect, float zNear, float zFar) override;
    void SetCamera(Camera* camera) override;
    Image* ReadPixels(int x, int y, int width, int height) override;
    bool ReadFrameBgrx(uint8_t* out, int width, int height) override;
    void SetKeepAspect(bool on) override;

protected:
    void DrawTextLine(int x, int y, const char* text) override;

private:
    // Marks the texture state Init leaves (font texture bound, texturing
    // on), which no BindTexture call gives.
    static constexpr int32_t INIT_TEXTURE_STATE = 1;

    // ---- Recording (Recording.cpp) ----
    // A call the opening may hold: recorded, held back while the frame still
    // repeats the previous one, otherwise played at once.
    void take(const Call& call);
    // Leaves the opening: the next call cannot be cached.
    void stopHolding();
    // At the end of a frame its opening becomes the one the next frame is
    // compared with; the cached picture stays valid for its first calls.
    void finishFrame();
    // Forgets the openings and the picture: the next frames start afresh.
    void invalidate();

    // ---- Replay (Replay.cpp) ----
    void settle(size_t matched);
    bool rebuildable(size_t matched) const;
    void rebuild(size_t matched);
    void drawWithPicture(size_t count, const std::vector<size_t>& live);
    void unwind(size_t count);
    bool replayable(size_t count) const;
    bool commute(const std::vector<size_t>& live, size_t count) const;
    static bool overlaps(Vec4 a, Vec4 b);
    static bool floats(const Call& before, const Call& now);
    static bool contains(const std::vector<size_t>& list, size_t value);
    double quadArea(size_t from, size_t to) const;
    // Passes one recorded call on to the renderer behind.
    void play(const Call& call);

    std::unique_ptr<FramePicture> picture_;
    QuadState state_;          // as the calls so far leave it
    bool deviceLost_ = false;  // between DeviceLost and DeviceRestored or Init

    // The frame in progress.
    std::vector<Call> opening_;      // its calls since BeginFrame while they may be cached
    bool recording_ = false;         // still in the opening
    bool holding_ = false;           // opening_ not played yet: it repeats reference_ so far
    int32_t frameOverlayDepth_ = 0;  // Begin2D opened in this frame, not yet closed
    bool plainOverlay_ = false;      // in the overlay with its own matrices
    std::vector<size_t> floating_;   // quads of opening_ that differ from reference_
    bool materialSet_ = false;       // the frame has set its colour
    bool textureSet_ = false;        // the frame has set its texture

    // The previous frame's opening, and how many of its calls the cached
    // picture stands for (0: no picture).
    std::vector<Call> reference_;
    size_t cachedCalls_ = 0;
    std::vector<size_t> cachedFloating_;  // quads of those calls left out of the picture
};

}  // namespace framecache
