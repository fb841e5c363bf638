// The frame cache's replay: what happens to a held-back opening when the
// frame stops repeating the last one. Its calls are played, or the cached
// picture is put back in place of its quads; a picture worth keeping is saved.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/framecache/FrameCacheRenderer.h"

namespace framecache {

// The held calls opening_[0, matched) repeat the previous frame's but
// for the floating quads: puts their picture back when it is cached and
// draws the floating quads over it; otherwise draws them, and caches
// their picture without the floating quads when that is worth it.
void FrameCacheRenderer::settle(size_t matched) {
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
            if (picture_->Save()) {
                cachedCalls_ = matched;
            } else {  // the picture is gone with the failed save
                cachedCalls_ = 0;
                cachedFloating_.clear();
            }
        } else if (rebuildable(matched)) {
            unwind(matched);  // and draw the frame again, the picture first
            rebuild(matched);
        }
    }
}

// Whether rebuild can draw opening_[0, matched): its floating quads, if
// any, commute with the quads after them and the calls can be played
// twice.
bool FrameCacheRenderer::rebuildable(size_t matched) const {
    return floating_.empty() || (replayable(matched) && commute(floating_, matched));
}

// Draws opening_[0, matched) without its floating quads, caches that
// picture, then puts the floating quads over it; from the start of the
// frame (a drawn frame is unwound first).
void FrameCacheRenderer::rebuild(size_t matched) {
    for (size_t i = 0; i < matched; ++i) {
        if (opening_[i].op != Op::DRAW_QUAD || !contains(floating_, i)) play(opening_[i]);
    }
    if (!picture_->Save()) {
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
void FrameCacheRenderer::drawWithPicture(size_t count, const std::vector<size_t>& live) {
    bool pictureDrawn = false;
    for (size_t i = 0; i < count; ++i) {
        if (opening_[i].op != Op::DRAW_QUAD) {
            play(opening_[i]);
            continue;
        }
        if (!pictureDrawn) picture_->PutBack();
        pictureDrawn = true;
        if (contains(live, i)) play(opening_[i]);
    }
}

// Takes the state back to the start of the frame after opening_[0,
// count) was played: leaves the overlay levels it opened and reloads the
// identity the clear loads.
void FrameCacheRenderer::unwind(size_t count) {
    int32_t depth = 0;
    for (size_t i = 0; i < count; ++i) {
        if (opening_[i].op == Op::BEGIN_2D) ++depth;
        if (opening_[i].op == Op::END_2D) --depth;
    }
    for (; depth > 0; --depth) Inner().End2D();
    Inner().SetMatrix(nullptr, 0);
}

// Whether opening_[0, count) draws the same when played a second time:
// no projection it changes (it would start from the changed one) and no
// quad drawn with a colour or texture an earlier frame left.
bool FrameCacheRenderer::replayable(size_t count) const {
    for (size_t i = 0; i < count; ++i) {
        const Call& call = opening_[i];
        if (call.op == Op::SET_PERSPECTIVE || call.op == Op::ENTRY_MATERIAL ||
            call.op == Op::ENTRY_TEXTURE ||
            (call.op == Op::SET_MATRIX && call.number == MATRIX_PROJECTION)) {
            return false;
        }
    }
    return true;
}

// Whether each `live` quad of opening_[0, count) can be drawn after the
// quads that follow it: those are plain and cover none of its area, so
// blending them in either order gives the same pixels.
bool FrameCacheRenderer::commute(const std::vector<size_t>& live, size_t count) const {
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
bool FrameCacheRenderer::overlaps(Vec4 a, Vec4 b) {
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

bool FrameCacheRenderer::floats(const Call& before, const Call& now) {
    return before.op == Op::DRAW_QUAD && now.op == Op::DRAW_QUAD && before.number == 1 &&
           now.number == 1;
}

bool FrameCacheRenderer::contains(const std::vector<size_t>& list, size_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The area the quads of opening_[from, to) cover, in overlay units.
double FrameCacheRenderer::quadArea(size_t from, size_t to) const {
    double area = 0.0;
    for (size_t i = from; i < to; ++i) {
        if (opening_[i].op != Op::DRAW_QUAD) continue;
        const Vec4 rect = opening_[i].get<Vec4>();
        area += std::fabs(static_cast<double>(rect.z) * static_cast<double>(rect.w));
    }
    return area;
}

void FrameCacheRenderer::play(const Call& call) {
    switch (call.op) {
        case Op::BEGIN_FRAME:
            Inner().BeginFrame();
            break;
        case Op::DRAW_QUAD: {
            Vec4 quad[3];
            std::memcpy(static_cast<void*>(quad), call.record, sizeof quad);
            Inner().DrawQuad(quad[0], quad[1], quad[2]);
            break;
        }
        case Op::BEGIN_2D:
            Inner().Begin2D();
            break;
        case Op::END_2D:
            Inner().End2D();
            break;
        case Op::SET_MATERIAL: {
            Material material = call.get<Material>();
            Inner().SetMaterial(call.present ? &material : nullptr);
            break;
        }
        case Op::BIND_TEXTURE:
            Inner().BindTexture(call.image, call.number);
            break;
        case Op::SET_LIGHT: {
            Light light = call.get<Light>();
            Inner().SetLight(call.number, call.present ? &light : nullptr);
            break;
        }
        case Op::SET_MATRIX: {
            Matrix4 matrix = call.get<Matrix4>();
            Inner().SetMatrix(call.present ? &matrix : nullptr, call.number);
            break;
        }
        case Op::SET_PERSPECTIVE: {
            float v[4];
            std::memcpy(v, call.record, sizeof v);
            Inner().SetPerspective(v[0], v[1], v[2], v[3]);
            break;
        }
        case Op::SET_CAMERA: {
            Camera camera = call.get<Camera>();
            Inner().SetCamera(&camera);
            break;
        }
        case Op::RESET_STATE:
            Inner().ResetState();
            break;
        case Op::ENTRY_MATERIAL:
        case Op::ENTRY_TEXTURE:
            break;
    }
}

}  // namespace framecache
