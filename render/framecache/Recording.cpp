// The frame cache's recording: every Renderer call is taken here; a frame's
// opening is recorded and held back while it repeats the previous frame's,
// and any call the cache cannot hold settles it and passes on at once.
#include <cstring>

#include "engine/resources/Image.h"
#include "render/FrameCache.h"
#include "render/framecache/FrameCacheRenderer.h"

namespace framecache {

void FrameCacheRenderer::Init(int width, int height) {
    stopHolding();
    invalidate();
    deviceLost_ = false;
    Inner().Init(width, height);
    state_ = QuadState();  // Init leaves a white colour and the font texture bound
    state_.material = Call::with<Material>(Op::SET_MATERIAL, nullptr);
    state_.texture = Call(Op::BIND_TEXTURE);
    state_.texture.number = INIT_TEXTURE_STATE;
}

void FrameCacheRenderer::Shutdown() {
    stopHolding();
    invalidate();
    picture_->Release();
    Inner().Shutdown();
}

void FrameCacheRenderer::DeviceLost() {
    stopHolding();
    invalidate();
    picture_->Forget();
    deviceLost_ = true;
    Inner().DeviceLost();
}

bool FrameCacheRenderer::DeviceRestored() {
    stopHolding();
    invalidate();
    if (!deviceLost_) picture_->Forget();  // restored without a word of the loss
    deviceLost_ = false;
    return Inner().DeviceRestored();
}

void FrameCacheRenderer::BeginFrame() {
    stopHolding();
    finishFrame();
    frameOverlayDepth_ = 0;
    plainOverlay_ = false;
    floating_.clear();
    materialSet_ = false;
    textureSet_ = false;
    recording_ = !deviceLost_;
    holding_ = recording_ && !reference_.empty();
    // A picture stands only for an opening that this frame repeats.
    if (!holding_) cachedCalls_ = 0;
    take(Call(Op::BEGIN_FRAME));
}

void FrameCacheRenderer::EndFrame() {
    stopHolding();
    finishFrame();
    Inner().EndFrame();
}

void FrameCacheRenderer::DrawMesh(Mesh* mesh) {
    stopHolding();
    Inner().DrawMesh(mesh);
}

void FrameCacheRenderer::DrawQuad(Vec4 rect, Vec4 texOrigin, Vec4 texSize) {
    if (frameOverlayDepth_ <= 0) {  // a quad in 3D writes depth: not cached
        stopHolding();
        Inner().DrawQuad(rect, texOrigin, texSize);
        return;
    }
    // A quad drawn in the plain overlay space with a colour and texture
    // of this frame may be drawn over the picture (see settle).
    const bool plain = plainOverlay_ && materialSet_ && textureSet_;
    // A quad drawn with what an earlier frame left depends on it.
    if (!materialSet_) {
        Call entry = state_.material;
        entry.op = Op::ENTRY_MATERIAL;
        take(entry);
    }
    if (!textureSet_) {
        Call entry = state_.texture;
        entry.op = Op::ENTRY_TEXTURE;
        take(entry);
    }
    materialSet_ = textureSet_ = true;
    const Vec4 quad[3] = {rect, texOrigin, texSize};
    Call call(Op::DRAW_QUAD);
    call.present = true;
    call.number = plain ? 1 : 0;
    std::memcpy(call.record, quad, sizeof quad);
    take(call);
}

void FrameCacheRenderer::Begin2D() {
    ++frameOverlayDepth_;
    plainOverlay_ = true;  // identity model-view, the overlay's projection
    take(Call(Op::BEGIN_2D));
}

void FrameCacheRenderer::End2D() {
    --frameOverlayDepth_;
    plainOverlay_ = false;
    take(Call(Op::END_2D));
}

void FrameCacheRenderer::SetMaterial(Material* material) {
    state_.material = Call::with(Op::SET_MATERIAL, material);
    materialSet_ = true;
    take(state_.material);
}

void FrameCacheRenderer::BindTexture(Image* image, int mode) {
    if (mode == -1) {  // a deleted texture's name may come back for other pixels
        stopHolding();
        invalidate();
        Inner().BindTexture(image, mode);
        state_.texture = Call(Op::BIND_TEXTURE);
        return;
    }
    Call call(Op::BIND_TEXTURE);
    call.present = image != nullptr;
    call.image = image;
    call.textureId = image != nullptr ? image->textureId : 0;
    call.number = mode;
    state_.texture = call;
    textureSet_ = true;
    take(call);
}

void FrameCacheRenderer::SetLight(int index, Light* light) {
    Call call = Call::with(Op::SET_LIGHT, light);
    call.number = index;
    take(call);
}

void FrameCacheRenderer::SetMatrix(Matrix4* matrix, int mode) {
    if (mode != 0 && mode != MATRIX_MODELVIEW && mode != MATRIX_PROJECTION) {
        // The texture matrix outlives the frame and moves every quad.
        stopHolding();
        invalidate();
        Inner().SetMatrix(matrix, mode);
        return;
    }
    if (mode == MATRIX_PROJECTION) {
        plainOverlay_ = false;
    } else if (matrix != nullptr) {
        plainOverlay_ = false;  // whatever the matrix holds
    }
    Call call = Call::with(Op::SET_MATRIX, matrix);
    call.number = mode;
    take(call);
}

void FrameCacheRenderer::Clear() {
    stopHolding();
    Inner().Clear();
}

void FrameCacheRenderer::ResetState() {
    state_.material = Call::with<Material>(Op::SET_MATERIAL, nullptr);
    state_.texture = Call(Op::BIND_TEXTURE);
    materialSet_ = textureSet_ = true;
    take(Call(Op::RESET_STATE));
}

void FrameCacheRenderer::SetViewport(int x, int y, int width, int height, int unused) {
    stopHolding();
    invalidate();
    Inner().SetViewport(x, y, width, height, unused);
}

void FrameCacheRenderer::SetPerspective(float fovDegrees, float aspect, float zNear, float zFar) {
    plainOverlay_ = false;
    const float values[4] = {fovDegrees, aspect, zNear, zFar};
    Call call(Op::SET_PERSPECTIVE);
    call.present = true;
    std::memcpy(call.record, values, sizeof values);
    take(call);
}

void FrameCacheRenderer::SetCamera(Camera* camera) {
    plainOverlay_ = false;
    take(Call::with(Op::SET_CAMERA, camera));
}

Image* FrameCacheRenderer::ReadPixels(int x, int y, int width, int height) {
    stopHolding();
    return Inner().ReadPixels(x, y, width, height);
}

bool FrameCacheRenderer::ReadFrameBgrx(uint8_t* out, int width, int height) {
    stopHolding();
    return Inner().ReadFrameBgrx(out, width, height);
}

void FrameCacheRenderer::DrawTextLine(int x, int y, const char* text) {
    stopHolding();
    Inner().DrawText(x, y, "%s", text);
    state_.texture = Call(Op::BIND_TEXTURE);  // the text ends with texturing off
}

void FrameCacheRenderer::SetKeepAspect(bool on) {
    stopHolding();
    invalidate();
    Inner().SetKeepAspect(on);
}

// ---- Holding the opening ---------------------------------------------------

void FrameCacheRenderer::take(const Call& call) {
    if (recording_ && opening_.size() < MAX_OPENING_CALLS) {
        opening_.push_back(call);
        if (holding_) {
            const size_t i = opening_.size() - 1;
            if (i < reference_.size() && reference_[i] == call) return;
            // A plain quad that moved or changed in the place of another
            // floats: the picture may stand for the calls around it.
            if (i < reference_.size() && floats(reference_[i], call)) {
                floating_.push_back(i);
                return;
            }
            holding_ = false;
            settle(i);
        }
    } else {
        stopHolding();
    }
    play(call);
}

void FrameCacheRenderer::stopHolding() {
    if (holding_) {
        holding_ = false;
        settle(opening_.size());
    }
    recording_ = false;
}

void FrameCacheRenderer::finishFrame() {
    if (opening_.empty()) return;
    reference_.swap(opening_);
    opening_.clear();
}

void FrameCacheRenderer::invalidate() {
    cachedCalls_ = 0;
    cachedFloating_.clear();
    floating_.clear();
    reference_.clear();
    opening_.clear();
    recording_ = false;
}

}  // namespace framecache

Renderer* createFrameCacheRenderer(Renderer* inner, FramePicture* picture) {
    if (inner == nullptr || picture == nullptr) {
        delete inner;
        delete picture;
        return nullptr;
    }
    return new framecache::FrameCacheRenderer(inner, picture);
}
