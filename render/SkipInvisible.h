// A Renderer in front of another that leaves out the draws nobody can see:
// meshes and quads drawn while the material's alpha is 0 or below. Such
// fragments all fail the renderer's alpha test (alpha >= 0.1), so the picture
// is the same pixel for pixel; on software OpenGL it saves the full-screen
// quads and meshes the timeline keeps drawing transparent. Main thread only.
#pragma once

class Renderer;

// Wraps `inner` (owned; null gives null). Every other call is passed on as is.
Renderer* createSkipInvisibleRenderer(Renderer* inner);
