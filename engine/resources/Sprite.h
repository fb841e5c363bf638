// Sprite: a six-vertex textured rectangle showing one cell of a grid laid
// over an image.
#pragma once

#include "engine/Vec4.h"
#include "engine/resources/Mesh.h"

class Image;

class Sprite : public Mesh {
public:
    Vec4 grid;    // columns, rows, cell width, cell height (texture units after Setup)
    Vec4 origin;  // texture coordinates of the first cell's corner
    Image* image = nullptr;  // not owned

    Sprite();
    Sprite(Vec4 grid, Vec4 origin, Image* image);
    Sprite(const Sprite& other);

    void Setup(Vec4 grid, Vec4 origin, Image* image);
    // Rewrites the six vertices.
    void BuildQuad();
    void SelectCell(int32_t cell);
    // Reads nothing; always true.
    bool Load(const char* path) override;
};
