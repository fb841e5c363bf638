// The shader pair of the ES 2.0 renderer: OpenGL 1.1's per-vertex lighting
// (eight lights, positional or directional, with ambient, diffuse, specular,
// shininess and emission; the colour as ambient and diffuse reflectance),
// the texture unit's modulate and replace, and the alpha test. Main thread,
// with an ES 2.0 context current.
#pragma once

#include <cstdint>

// Attribute locations the program is linked with.
constexpr uint32_t ATTRIB_POSITION = 0;
constexpr uint32_t ATTRIB_NORMAL = 1;
constexpr uint32_t ATTRIB_TEXCOORD = 2;
// The most lights the program sums.
constexpr int PROGRAM_LIGHTS = 8;

// Compiles and links the program; 0, with the compiler's message logged as
// "Error: ...", when that fails.
uint32_t gles2BuildProgram();
