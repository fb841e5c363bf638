// The show's renderer: the invisible-draw filter over the frame cache over
// the renderer that draws, with that renderer's frame picture. Every program
// that shows the demo makes it here. Main thread.
#pragma once

class Renderer;

// The drawing renderers a build can have: OpenGL 1.1 in the native programs,
// the OpenGL ES 2.0 shaders on Linux and in the page.
enum class DrawingApi { OPENGL_1_1, GLES2_SHADERS };

// A new show renderer over `api`'s renderer, for the Base's renderer
// factory; logs which ("Renderer: OpenGL 1.1", "Renderer: OpenGL ES 2.0
// shaders", the page's with " on WebGL"). Null for an api this build lacks.
Renderer* createShowRenderer(DrawingApi api);
