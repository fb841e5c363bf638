// Sprite: a six-vertex textured rectangle showing one cell of a grid laid
// over an image.
#pragma once

#include "engine/Vec4.h"
#include "engine/resources/Mesh.h"

class Image;

class Sprite : public Mesh {
public:
    Vec4 grid;               // columns, rows, cell width, cell height (texture units after Setup)
    Vec4 origin;             // texture coordinates of the first cell's corner
    Image* image = nullptr;  // not owned

    // The unit rectangle: grid (1, 1, 1, 1), origin (0, 0, 0, 1), no image.
    Sprite();
    // The default sprite, then Setup when an image is given (without one the
    // grid and origin are dropped).
    Sprite(Vec4 grid, Vec4 origin, Image* image);
    Sprite(const Sprite& other);

    // Stores the three and normalises the cell size and origin by the
    // image's size; the vertices are rebuilt by SelectCell.
    void Setup(Vec4 grid, Vec4 origin, Image* image);
    // Rewrites the six vertices as a grid.z x grid.w rectangle with texture
    // coordinates 0 to 1.
    void BuildQuad();
    // Shows cell `cell` (numbered row by row). A cell past the last row, a
    // negative index or a grid without a column changes nothing.
    void SelectCell(int32_t cell);
    // Reads nothing; always true.
    bool Load(const char* path) override;
};
