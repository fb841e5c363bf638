// The frame cache: holds back the opening calls of a frame while they repeat
// the previous frame's, then either plays them or, when their picture is
// cached, puts the picture back and plays only their state changes.
#include "render/FrameCache.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/Scene.h"
#include "engine/resources/Image.h"
#include "render/Renderer.h"

namespace {

// Calls a cached opening may hold: state changes, the frame's clear and
// quads drawn in the overlay (they leave depth and stencil alone).
enum class Op : uint8_t {
    BEGIN_FRAME,
    DRAW_QUAD,
    BEGIN_2D,
    END_2D,
    SET_MATERIAL,
    BIND_TEXTURE,
    SET_LIGHT,
    SET_MATRIX,
    SET_PERSPECTIVE,
    SET_CAMERA,
    RESET_STATE,
    // The colour or texture an earlier frame left, when a quad draws with
    // it before the frame sets its own: compared, never played.
    ENTRY_MATERIAL,
    ENTRY_TEXTURE,
};

// The largest record a call carries.
constexpr size_t RECORD_BYTES = sizeof(Material);
static_assert(sizeof(Light) <= RECORD_BYTES && sizeof(Matrix4) <= RECORD_BYTES &&
              sizeof(Camera) <= RECORD_BYTES && 3 * sizeof(Vec4) <= RECORD_BYTES);

// One call with a copy of what it points to, taken at the call: the caller
// may change its records before a held-back call is played. Two calls are
// the same when their bytes are (so -0.0 and NaN compare as stored).
struct Call {
    Op op;
    bool present;        // the record pointer was not null
    int32_t number;      // light index, matrix mode or texture mode
    uint32_t textureId;  // the image's texture at the call
    Image* image;
    unsigned char record[RECORD_BYTES];

    explicit Call(Op o) {
        std::memset(static_cast<void*>(this), 0, sizeof *this);
        op = o;
    }
    template <typename T>
    static Call with(Op o, const T* value) {
        static_assert(sizeof(T) <= RECORD_BYTES);
        Call call(o);
        call.present = value != nullptr;
        if (value != nullptr) std::memcpy(call.record, value, sizeof(T));
        return call;
    }
    template <typename T>
    T get() const {
        T value;
        std::memcpy(static_cast<void*>(&value), record, sizeof(T));
        return value;
    }
    bool operator==(const Call& other) const {
        return std::memcmp(this, &other, sizeof *this) == 0;
    }
};

// What the calls so far leave for the quads of the next opening: the colour
// (last material) and the texture. The overlay sets matrices, lighting and
// depth test itself.
struct QuadState {
    Call material{Op::SET_MATERIAL};
    Call texture{Op::BIND_TEXTURE};
};

// An opening longer than this is not cached (a bound on memory).
constexpr size_t MAX_OPENING_CALLS = 1024;
// The quads of a new picture cover more than this much of the overlay (in
// overlay units): less is cheaper drawn than copied.
constexpr double WORTH_CACHING_AREA = 640.0 * 480.0 / 2.0;
// Each rectangle grows by this much (in overlay units) before two are
// compared: quads half a unit apart never share a pixel, whatever the
// rounding of their edges.
constexpr float OVERLAP_MARGIN = 0.25f;

class FrameCacheRenderer final : public Renderer {
public:
    explicit FrameCacheRenderer(Renderer* inner) : inner_(inner) {}

    void Init(int width, int height) override {
        stopHolding();
        invalidate();
        inner_->Init(width, height);
        state_ = QuadState();  // Init leaves a white colour and the font texture bound
        state_.material = Call::with<Material>(Op::SET_MATERIAL, nullptr);
        state_.texture = Call(Op::BIND_TEXTURE);
        state_.texture.number = INIT_TEXTURE_STATE;
    }
    void Shutdown() override {
        stopHolding();
        invalidate();
        if (texture_ != 0) glDeleteTextures(1, &texture_);
        texture_ = 0;
        inner_->Shutdown();
    }
    void BeginFrame() override {
        stopHolding();
        finishFrame();
        frameOverlayDepth_ = 0;
        plainOverlay_ = false;
        floating_.clear();
        materialSet_ = false;
        textureSet_ = false;
        recording_ = true;
        holding_ = !reference_.empty();
        // A picture stands only for an opening that this frame repeats.
        if (!holding_) cachedCalls_ = 0;
        take(Call(Op::BEGIN_FRAME));
    }
    void EndFrame() override {
        stopHolding();
        finishFrame();
        inner_->EndFrame();
    }
    void DrawMesh(Mesh* mesh) override {
        stopHolding();
        inner_->DrawMesh(mesh);
    }
    void DrawQuad(Vec4 rect, Vec4 texOrigin, Vec4 texSize) override {
        if (frameOverlayDepth_ <= 0) {  // a quad in 3D writes depth: not cached
            stopHolding();
            inner_->DrawQuad(rect, texOrigin, texSize);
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
    void Begin2D() override {
        ++frameOverlayDepth_;
        plainOverlay_ = true;  // identity model-view, the overlay's projection
        take(Call(Op::BEGIN_2D));
    }
    void End2D() override {
        --frameOverlayDepth_;
        plainOverlay_ = false;
        take(Call(Op::END_2D));
    }
    void SetMaterial(Material* material) override {
        state_.material = Call::with(Op::SET_MATERIAL, material);
        materialSet_ = true;
        take(state_.material);
    }
    void BindTexture(Image* image, int mode) override {
        if (mode == -1) {  // a deleted texture's name may come back for other pixels
            stopHolding();
            invalidate();
            inner_->BindTexture(image, mode);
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
    void SetLight(int index, Light* light) override {
        Call call = Call::with(Op::SET_LIGHT, light);
        call.number = index;
        take(call);
    }
    void SetMatrix(Matrix4* matrix, int mode) override {
        if (mode != 0 && mode != GL_MODELVIEW && mode != GL_PROJECTION) {
            // The texture matrix outlives the frame and moves every quad.
            stopHolding();
            invalidate();
            inner_->SetMatrix(matrix, mode);
            return;
        }
        if (mode == GL_PROJECTION) {
            plainOverlay_ = false;
        } else if (matrix != nullptr) {
            plainOverlay_ = false;  // whatever the matrix holds
        }
        Call call = Call::with(Op::SET_MATRIX, matrix);
        call.number = mode;
        take(call);
    }
    void Clear() override {
        stopHolding();
        inner_->Clear();
    }
    void ResetState() override {
        state_.material = Call::with<Material>(Op::SET_MATERIAL, nullptr);
        state_.texture = Call(Op::BIND_TEXTURE);
        materialSet_ = textureSet_ = true;
        take(Call(Op::RESET_STATE));
    }
    void SetViewport(int x, int y, int width, int height, int unused) override {
        stopHolding();
        invalidate();
        inner_->SetViewport(x, y, width, height, unused);
    }
    void SetPerspective(float fovDegrees, float aspect, float zNear, float zFar) override {
        plainOverlay_ = false;
        const float values[4] = {fovDegrees, aspect, zNear, zFar};
        Call call(Op::SET_PERSPECTIVE);
        call.present = true;
        std::memcpy(call.record, values, sizeof values);
        take(call);
    }
    void SetCamera(Camera* camera) override {
        plainOverlay_ = false;
        take(Call::with(Op::SET_CAMERA, camera));
    }
    Image* ReadPixels(int x, int y, int width, int height) override {
        stopHolding();
        return inner_->ReadPixels(x, y, width, height);
    }
    bool ReadFrameBgrx(uint8_t* out, int width, int height) override {
        stopHolding();
        return inner_->ReadFrameBgrx(out, width, height);
    }
    void DrawText(int x, int y, const char* format, ...) override {
        char text[256];
        va_list args;
        va_start(args, format);
        formatDrawText(text, format, args);
        va_end(args);
        stopHolding();
        inner_->DrawText(x, y, "%s", text);
        state_.texture = Call(Op::BIND_TEXTURE);  // the text ends with texturing off
    }
    void SetKeepAspect(bool on) override {
        stopHolding();
        invalidate();
        inner_->SetKeepAspect(on);
    }

private:
    // Marks the texture state Init leaves (font texture bound, texturing
    // on), which no BindTexture call gives.
    static constexpr int32_t INIT_TEXTURE_STATE = 1;

    // A call the opening may hold: recorded, held back while the frame still
    // repeats the previous one, otherwise played at once.
    void take(const Call& call) {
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

    // Leaves the opening: the next call cannot be cached.
    void stopHolding() {
        if (holding_) {
            holding_ = false;
            settle(opening_.size());
        }
        recording_ = false;
    }

    // The held calls opening_[0, matched) repeat the previous frame's but
    // for the floating quads: puts their picture back when it is cached and
    // draws the floating quads over it; otherwise draws them, and caches
    // their picture without the floating quads when that is worth it.
    void settle(size_t matched) {
        std::vector<size_t> live = floating_;  // quads drawn, not taken from the picture
        for (size_t f : cachedFloating_) {
            if (!contains(live, f)) live.push_back(f);
        }
        bool hit = cachedCalls_ > 0 && matched >= cachedCalls_ && commute(live, cachedCalls_);
        // A quad the picture holds may not float now.
        for (size_t f : floating_) hit = hit && (f >= cachedCalls_ || contains(cachedFloating_, f));
        if (!hit) {
            cachedCalls_ = 0;
            cachedFloating_.clear();
            if (quadArea(0, matched) > WORTH_CACHING_AREA && rebuildable(matched)) {
                rebuild(matched);
            } else {
                for (size_t i = 0; i < matched; ++i) play(opening_[i]);
            }
            return;
        }
        drawWithPicture(cachedCalls_, live);
        for (size_t i = cachedCalls_; i < matched; ++i) play(opening_[i]);
        // A picture put back already paid for the copy: any further quad
        // repeated is worth adding to it.
        if (matched > cachedCalls_ && quadArea(cachedCalls_, matched) > 0.0) {
            if (live.empty()) {
                if (capture()) cachedCalls_ = matched;
            } else if (rebuildable(matched)) {
                unwind(matched);  // and draw the frame again, the picture first
                rebuild(matched);
            }
        }
    }

    // Whether rebuild can draw opening_[0, matched): its floating quads, if
    // any, commute with the quads after them and the calls can be played
    // twice.
    bool rebuildable(size_t matched) const {
        return floating_.empty() || (replayable(matched) && commute(floating_, matched));
    }

    // Draws opening_[0, matched) without its floating quads, caches that
    // picture, then puts the floating quads over it; from the start of the
    // frame (a drawn frame is unwound first).
    void rebuild(size_t matched) {
        for (size_t i = 0; i < matched; ++i) {
            if (opening_[i].op != Op::DRAW_QUAD || !contains(floating_, i)) play(opening_[i]);
        }
        if (!capture()) {
            cachedCalls_ = 0;
            cachedFloating_.clear();
            if (floating_.empty()) return;
            unwind(matched);  // draw the frame as it is
            for (size_t i = 0; i < matched; ++i) play(opening_[i]);
            return;
        }
        cachedCalls_ = matched;
        cachedFloating_ = floating_;
        if (!floating_.empty()) {
            unwind(matched);
            drawWithPicture(matched, floating_);
        }
    }

    // Plays opening_[0, count): state changes and the clear as they come,
    // the picture in place of the first quad, and only the `live` quads.
    void drawWithPicture(size_t count, const std::vector<size_t>& live) {
        bool pictureDrawn = false;
        for (size_t i = 0; i < count; ++i) {
            if (opening_[i].op != Op::DRAW_QUAD) {
                play(opening_[i]);
                continue;
            }
            if (!pictureDrawn) putBack();
            pictureDrawn = true;
            if (contains(live, i)) play(opening_[i]);
        }
    }

    // Takes the state back to the start of the frame after opening_[0,
    // count) was played: leaves the overlay levels it opened and reloads the
    // identity the clear loads.
    void unwind(size_t count) {
        int32_t depth = 0;
        for (size_t i = 0; i < count; ++i) {
            if (opening_[i].op == Op::BEGIN_2D) ++depth;
            if (opening_[i].op == Op::END_2D) --depth;
        }
        for (; depth > 0; --depth) inner_->End2D();
        inner_->SetMatrix(nullptr, 0);
    }

    // Whether opening_[0, count) draws the same when played a second time:
    // no projection it changes (it would start from the changed one) and no
    // quad drawn with a colour or texture an earlier frame left.
    bool replayable(size_t count) const {
        for (size_t i = 0; i < count; ++i) {
            const Call& call = opening_[i];
            if (call.op == Op::SET_PERSPECTIVE || call.op == Op::ENTRY_MATERIAL ||
                call.op == Op::ENTRY_TEXTURE ||
                (call.op == Op::SET_MATRIX && call.number == GL_PROJECTION)) {
                return false;
            }
        }
        return true;
    }

    // Whether each `live` quad of opening_[0, count) can be drawn after the
    // quads that follow it: those are plain and cover none of its area, so
    // blending them in either order gives the same pixels.
    bool commute(const std::vector<size_t>& live, size_t count) const {
        for (size_t f : live) {
            if (f >= count) continue;
            const Vec4 a = opening_[f].get<Vec4>();
            for (size_t k = f + 1; k < count; ++k) {
                if (opening_[k].op != Op::DRAW_QUAD || contains(live, k)) continue;
                if (opening_[k].number != 1 || overlaps(a, opening_[k].get<Vec4>())) return false;
            }
        }
        return true;
    }

    // Two overlay rectangles (x, y, width, height; sides may be negative)
    // come within half a unit of each other.
    static bool overlaps(Vec4 a, Vec4 b) {
        const auto span = [](float start, float extent, float& lo, float& hi) {
            lo = std::fmin(start, start + extent) - OVERLAP_MARGIN;
            hi = std::fmax(start, start + extent) + OVERLAP_MARGIN;
        };
        float ax0, ax1, ay0, ay1, bx0, bx1, by0, by1;
        span(a.x, a.z, ax0, ax1);
        span(a.y, a.w, ay0, ay1);
        span(b.x, b.z, bx0, bx1);
        span(b.y, b.w, by0, by1);
        // NaN compares false and so counts as overlapping.
        return !(ax1 <= bx0 || bx1 <= ax0 || ay1 <= by0 || by1 <= ay0);
    }

    static bool floats(const Call& before, const Call& now) {
        return before.op == Op::DRAW_QUAD && now.op == Op::DRAW_QUAD && before.number == 1 &&
               now.number == 1;
    }

    static bool contains(const std::vector<size_t>& list, size_t value) {
        return std::find(list.begin(), list.end(), value) != list.end();
    }

    // At the end of a frame its opening becomes the one the next frame is
    // compared with; the cached picture stays valid for its first calls.
    void finishFrame() {
        if (opening_.empty()) return;
        reference_.swap(opening_);
        opening_.clear();
    }

    void invalidate() {
        cachedCalls_ = 0;
        cachedFloating_.clear();
        floating_.clear();
        reference_.clear();
        opening_.clear();
        recording_ = false;
    }

    // The area the quads of opening_[from, to) cover, in overlay units.
    double quadArea(size_t from, size_t to) const {
        double area = 0.0;
        for (size_t i = from; i < to; ++i) {
            if (opening_[i].op != Op::DRAW_QUAD) continue;
            const Vec4 rect = opening_[i].get<Vec4>();
            area += std::fabs(static_cast<double>(rect.z) * static_cast<double>(rect.w));
        }
        return area;
    }

    void play(const Call& call) {
        switch (call.op) {
            case Op::BEGIN_FRAME:
                inner_->BeginFrame();
                break;
            case Op::DRAW_QUAD: {
                Vec4 quad[3];
                std::memcpy(static_cast<void*>(quad), call.record, sizeof quad);
                inner_->DrawQuad(quad[0], quad[1], quad[2]);
                break;
            }
            case Op::BEGIN_2D:
                inner_->Begin2D();
                break;
            case Op::END_2D:
                inner_->End2D();
                break;
            case Op::SET_MATERIAL: {
                Material material = call.get<Material>();
                inner_->SetMaterial(call.present ? &material : nullptr);
                break;
            }
            case Op::BIND_TEXTURE:
                inner_->BindTexture(call.image, call.number);
                break;
            case Op::SET_LIGHT: {
                Light light = call.get<Light>();
                inner_->SetLight(call.number, call.present ? &light : nullptr);
                break;
            }
            case Op::SET_MATRIX: {
                Matrix4 matrix = call.get<Matrix4>();
                inner_->SetMatrix(call.present ? &matrix : nullptr, call.number);
                break;
            }
            case Op::SET_PERSPECTIVE: {
                float v[4];
                std::memcpy(v, call.record, sizeof v);
                inner_->SetPerspective(v[0], v[1], v[2], v[3]);
                break;
            }
            case Op::SET_CAMERA: {
                Camera camera = call.get<Camera>();
                inner_->SetCamera(&camera);
                break;
            }
            case Op::RESET_STATE:
                inner_->ResetState();
                break;
            case Op::ENTRY_MATERIAL:
            case Op::ENTRY_TEXTURE:
                break;
        }
    }

    // Copies the viewport's pixels into the cache texture; false when the
    // viewport is larger than a texture can be.
    bool capture() {
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        GLint maxSize = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
        const int w = viewport[2], h = viewport[3];
        if (w <= 0 || h <= 0 || w > maxSize || h > maxSize) return false;
        int tw = 1, th = 1;  // powers of two, as OpenGL 1.1 textures are
        while (tw < w) tw *= 2;
        while (th < h) th *= 2;

        glPushAttrib(GL_TEXTURE_BIT);
        if (texture_ == 0) glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        if (tw != textureWidth_ || th != textureHeight_) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tw, th, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
            textureWidth_ = tw;
            textureHeight_ = th;
        }
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, viewport[0], viewport[1], w, h);
        glPopAttrib();
        cachedWidth_ = w;
        cachedHeight_ = h;
        return true;
    }

    // Draws the cached picture over the viewport texel for pixel: nearest
    // texels, no blending or tests, then restores every state it touched.
    void putBack() {
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        for (GLenum mode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
            glMatrixMode(mode);
            glPushMatrix();
            glLoadIdentity();
        }
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_FOG);
        glDisable(GL_CULL_FACE);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_COLOR_LOGIC_OP);
        glDisable(GL_DITHER);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        const float s = static_cast<float>(cachedWidth_) / static_cast<float>(textureWidth_);
        const float t = static_cast<float>(cachedHeight_) / static_cast<float>(textureHeight_);
        glBegin(GL_QUADS);
        glTexCoord2f(0.0f, 0.0f);
        glVertex2f(-1.0f, -1.0f);
        glTexCoord2f(s, 0.0f);
        glVertex2f(1.0f, -1.0f);
        glTexCoord2f(s, t);
        glVertex2f(1.0f, 1.0f);
        glTexCoord2f(0.0f, t);
        glVertex2f(-1.0f, 1.0f);
        glEnd();
        for (GLenum mode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
            glMatrixMode(mode);
            glPopMatrix();
        }
        glPopAttrib();  // also the matrix mode, which the callers keep at model-view
    }

    std::unique_ptr<Renderer> inner_;
    QuadState state_;  // as the calls so far leave it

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

    GLuint texture_ = 0;
    int textureWidth_ = 0, textureHeight_ = 0;
    int cachedWidth_ = 0, cachedHeight_ = 0;
};

}  // namespace

Renderer* createFrameCacheRenderer(Renderer* inner) {
    return inner != nullptr ? new FrameCacheRenderer(inner) : nullptr;
}
