// The frame cache's record of calls: what a frame's opening holds, kept by
// value so that a held-back call can be played or compared later.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/Scene.h"

class Image;

namespace framecache {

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

}  // namespace framecache
