// Meshes: the demo's three triangle lists (the bevelled "divizev" letters,
// the checkered ball and the backdrop plane), built in world space and
// returned in the model space of the demo's fixed model transform.
#pragma once

#include <string>
#include <vector>

#include "engine/Vec4.h"

namespace art {

class Font;

// The model transform every mesh is drawn with: translate, then rotate
// about x (the rotation applies first).
constexpr float MODEL_TX = 4.25f, MODEL_TY = 1.5f, MODEL_TZ = -15.0f;
constexpr float MODEL_RX = 0.14279966f;

// The texture bands of uv_letters.tga the letter faces map into (v, top = 0).
constexpr float FRONT_V0 = 0.03f, FRONT_V1 = 0.47f;  // front and back faces
constexpr float FRONT_HORIZON = 0.6f;                // gradient split, fraction of the band
constexpr float BEVEL_V0 = 0.53f, BEVEL_V1 = 0.72f;  // bevels, inner edge to outer edge
constexpr float SIDE_V0 = 0.77f, SIDE_V1 = 0.98f;    // side walls, front to back

// uv_plane.tga holds this many tiles stacked, one per row of wall tiles
// from the top of the wall's lit part down.
constexpr int PLANE_BANDS = 16;

// The word "divizev" in bevelled 3D letters cut from `font`, with a star
// beyond either end; chrome fronts, golden bevels, violet sides.
std::vector<MeshVert> logoMesh(const Font& font);
// A tilted UV sphere below and in front of the word; u once around, v pole to pole.
std::vector<MeshVert> ballMesh();
// A wall behind everything, facing the cameras; texture coordinates repeat.
std::vector<MeshVert> planeMesh();

}  // namespace art
