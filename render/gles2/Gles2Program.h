// The shader programs of the ES 2.0 renderer: OpenGL 1.1's per-vertex
// lighting (up to eight lights, positional or directional, with ambient,
// diffuse, specular, shininess and emission; the colour as ambient and
// diffuse reflectance), the texture matrix, the texture unit's modulate and
// replace, and the alpha test. Each combination the renderer's state asks for is its own
// small program without branches, as a fixed-function driver generates
// them. Main thread, with an ES 2.0 context current.
#pragma once

#include <cstdint>

// Attribute locations every program is linked with.
constexpr uint32_t ATTRIB_POSITION = 0;
constexpr uint32_t ATTRIB_NORMAL = 1;
constexpr uint32_t ATTRIB_TEXCOORD = 2;
// The most lights a program sums.
constexpr int PROGRAM_LIGHTS = 8;

// What one program does.
struct ProgramVariant {
    int lights;       // -1: unlit (the colour as it is); 0..8: lit with that many lights
    int textureMode;  // 0: no texture; 1: the texel modulates the colour; 2: it replaces it
    bool alphaTest;   // fragments whose alpha is below uAlphaRef are dropped
};
// The number of different variants, and each one's place among them.
constexpr int PROGRAM_VARIANTS = (PROGRAM_LIGHTS + 2) * 3 * 2;
int programIndex(ProgramVariant variant);

// A linked program and its uniforms' locations (-1 where it has none).
struct ShaderProgram {
    uint32_t id = 0;  // 0: not built, or failed to build
    int32_t modelView = -1, projection = -1, normalMatrix = -1, colour = -1, constantColour = -1;
    int32_t lightPosition = -1, lightDiffuse = -1, lightSpecular = -1, shininess = -1;
    int32_t texture = -1, textureMatrix = -1, alphaRef = -1;
};

// Compiles and links the variant; id 0, with the compiler's message logged
// as "Error: ...", when that fails.
ShaderProgram gles2BuildProgram(ProgramVariant variant);
