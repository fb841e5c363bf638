// Sprite: a six-vertex rectangle textured with one cell of a grid over an image.
#include "engine/resources/Sprite.h"

#include "engine/resources/Image.h"

namespace {
// Sprite is a six-vertex Mesh. Setup converts the grid's cell size and origin from pixels to
// texture units using the image's size, and leaves the vertices alone. SelectCell then rebuilds
// the vertex positions through BuildQuad and writes that cell's texture rectangle into u and v.
// Setup must therefore come before SelectCell.
constexpr int32_t SPRITE_VERTS = 6;
}

Sprite::Sprite() {
    kind = RES_SPRITE;
    grid = Vec4(1.0f, 1.0f, 1.0f, 1.0f);
    origin = Vec4(0.0f, 0.0f, 0.0f, 1.0f);
    image = nullptr;
    // Allocate can fail and leave verts null; BuildQuad and SelectCell check for that.
    Allocate(SPRITE_VERTS);
    BuildQuad();
}

Sprite::Sprite(Vec4 gridArg, Vec4 originArg, Image* imageArg) : Sprite() {
    if (imageArg != nullptr) Setup(gridArg, originArg, imageArg);
}

Sprite::Sprite(const Sprite& other)
    : Mesh(other), grid(other.grid), origin(other.origin), image(other.image) {
    kind = RES_SPRITE;
}

void Sprite::Setup(Vec4 gridArg, Vec4 originArg, Image* imageArg) {
    grid = gridArg;
    origin = originArg;
    image = imageArg;
    if (image == nullptr) return;
    const float w = static_cast<float>(image->width);
    const float h = static_cast<float>(image->height);
    // For a 256 by 128 image, a 32-pixel cell gives grid.z 0.125 and grid.w 0.25, and origin.x 64
    // becomes 0.25.
    origin.x /= w;
    origin.z /= w;
    origin.y /= h;
    origin.w /= h;
    grid.z /= w;
    grid.w /= h;
}

void Sprite::BuildQuad() {
    if (verts == nullptr || vertCount < SPRITE_VERTS) return;
    const float w = grid.z;
    const float h = grid.w;
    // Two triangles: (0,0), (w,0), (w,h), then (w,h), (0,h), (0,0).
    const float corners[SPRITE_VERTS][4] = {
        {0, 0, 0, 0}, {w, 0, 1, 0}, {w, h, 1, 1}, {w, h, 1, 1}, {0, h, 0, 1}, {0, 0, 0, 0},
    };
    for (int i = 0; i < SPRITE_VERTS; ++i) {
        verts[i].position = Vec4(corners[i][0], corners[i][1], 0.0f, 1.0f);
        verts[i].u = corners[i][2];
        verts[i].v = corners[i][3];
    }
}

void Sprite::SelectCell(int32_t cell) {
    // At least one column, and a column count that an int can hold.
    if (!(grid.x >= 1.0f && grid.x < 2147483648.0f) || cell < 0) return;
    const int32_t columns = static_cast<int32_t>(grid.x);
    // With four columns, cell 6 is column 2, row 1. If grid.y is 2, cell 8 lands on row 2 and is
    // refused.
    const int32_t column = cell % columns;
    const int32_t row = cell / columns;
    if (!(static_cast<float>(row) < grid.y)) return;

    BuildQuad();
    if (verts == nullptr || vertCount < SPRITE_VERTS) return;
    // With origin.x 0.25 and grid.z 0.125, column 2 spans u from 0.5 to 0.625.
    const float left = static_cast<float>(column) * grid.z + origin.x;
    const float right = static_cast<float>(column + 1) * grid.z + origin.x;
    const float low = static_cast<float>(row) * grid.w + origin.y;
    const float high = static_cast<float>(row + 1) * grid.w + origin.y;
    const float uv[SPRITE_VERTS][2] = {
        {left, low}, {right, low}, {right, high}, {right, high}, {left, high}, {left, low},
    };
    for (int i = 0; i < SPRITE_VERTS; ++i) {
        verts[i].u = uv[i][0];
        verts[i].v = uv[i][1];
    }
}

bool Sprite::Load(const char*) {
    return true;
}
