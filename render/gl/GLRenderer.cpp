// GLRenderer: fixed GL state, meshes, quads, the 2D overlay, materials,
// lights, matrices, camera, text and pixel read-back. How it stores texels
// lives in Texture.cpp.
#include "render/gl/GLRenderer.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstdarg>

#include "engine/resources/Image.h"
#include "engine/resources/Mesh.h"
#include "render/FontLayout.h"

namespace {

// The default material's ambient and diffuse colour, and the current colour that
// SetMaterial(nullptr) loads.
constexpr float WHITE[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float OPAQUE_BLACK[4] = {0.0f, 0.0f, 0.0f, 1.0f};

}  // namespace

// Returns a heap object that this function does not keep, so the caller owns it.
Renderer* createGlRenderer() {
    return new GLRenderer();
}

GLRenderer::GLRenderer() = default;

void GLRenderer::Init(int w, int h) {
    applyFixedState();
    texturing_ = true;
    // Only the kept records are reset here; restoreDeviceObjects enables again just the lights
    // whose record is on.
    for (LightRecord& light : lights_) light.on = false;
    defaultMaterial_ = true;
    overlayDepth_ = 0;
    // Loads identity into the texture matrix and reads it back into textureMatrix_, then leaves
    // the mode at model-view, which SetMatrix with mode 0 and Clear's glLoadIdentity act on.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    keepMatrix(MATRIX_TEXTURE);
    initViewAndImages(w, h);
}

// Called by Init and again by restoreDeviceObjects, so anything added here is also rebuilt for a
// new context.
void GLRenderer::applyFixedState() {
    glEnable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_ALPHA_TEST);
    glEnable(GL_NORMALIZE);
    glEnable(GL_TEXTURE_2D);

    glClearDepth(1.0);
    glDepthFunc(GL_LEQUAL);
    glShadeModel(GL_SMOOTH);

    glClearColor(CLEAR_COLOUR[0], CLEAR_COLOUR[1], CLEAR_COLOUR[2], CLEAR_COLOUR[3]);

    glEnable(GL_ALPHA_TEST);
    // Fragments with alpha below 0.1 are discarded; the rest blend by their alpha, so alpha 0.25
    // keeps three quarters of what was there.
    glAlphaFunc(GL_GEQUAL, 0.1f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
    glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);

    glPolygonMode(GL_FRONT, GL_FILL);
    glShadeModel(GL_SMOOTH);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void GLRenderer::keepMatrix(int mode) {
    if (mode == MATRIX_TEXTURE) {
        glGetFloatv(GL_TEXTURE_MATRIX, textureMatrix_.m);
    } else if (overlayDepth_ == 0) {  // the overlay's own is gone at its End2D
        glGetFloatv(GL_PROJECTION_MATRIX, projection_.m);
    }
}

// Mirrors SetMatrix on a live context: null loads identity, and anything else is multiplied onto
// the kept matrix. Other modes act on the top of modelView_, which forgetDeviceObjects starts at
// one entry and End2D never pops below one. Projection changes inside the overlay are dropped,
// since End2D would pop them anyway.
void GLRenderer::multiplyKept(const Matrix4* matrix, int mode) {
    if (mode == MATRIX_PROJECTION && overlayDepth_ > 0) return;
    Mat4& top = mode == MATRIX_PROJECTION ? projection_
                : mode == MATRIX_TEXTURE  ? textureMatrix_
                                          : modelView_.back();
    if (matrix == nullptr) {
        top = mat4Identity();
        return;
    }
    Mat4 m;
    std::copy(matrix->m, matrix->m + 16, m.m);
    top = mat4Multiply(top, m);
}

// Seeds the lost-context model-view stack with the identity that each frame's Clear leaves, so
// every lost-path read of modelView_.back() has an entry.
void GLRenderer::forgetDeviceObjects() {
    modelView_.assign(1, mat4Identity());
}

// Rebuilds a new context from the kept copies; modelView_ is emptied because the live context
// holds the model-view again.
bool GLRenderer::restoreDeviceObjects() {
    overlayDepth_ = 0;  // between frames
    modelView_.clear();
    applyFixedState();
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection_.m);
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(textureMatrix_.m);
    glMatrixMode(GL_MODELVIEW);
    // Model-view is identity while the light positions are given, because OpenGL transforms a
    // light position by the current model-view and the kept positions are already in eye space.
    glLoadIdentity();
    // Lights whose record is off are left alone, since a new context starts with every light
    // disabled.
    for (int i = 0; i < 8; ++i) {
        LightRecord& record = lights_[i];
        if (!record.on) continue;
        const GLenum id = static_cast<GLenum>(GL_LIGHT0 + i);
        glEnable(id);
        glLightfv(id, GL_POSITION, record.eyePosition);  // under identity: as it was
        glLightfv(id, GL_DIFFUSE, &record.light.diffuse.x);
        glLightfv(id, GL_AMBIENT, &record.light.ambient.x);
        glLightfv(id, GL_SPECULAR, &record.light.specular.x);
    }
    // These public setters write the GL state and store the same kept values back.
    SetMaterial(defaultMaterial_ ? nullptr : &material_);
    setTexturing(texturing_);
    return true;
}

// The textures go with the context.
void GLRenderer::Shutdown() {
    forgetTextures();
}

// Clear resets model-view, and the empty Begin2D/End2D pair leaves depth test and lighting on
// whatever the previous frame ended with.
void GLRenderer::BeginFrame() {
    Clear();
    Begin2D();
    End2D();
}

void GLRenderer::EndFrame() {}

// Draws a plain triangle list, so vertCount 7 draws two triangles and ignores the last vertex.
void GLRenderer::DrawMesh(Mesh* mesh) {
    if (mesh == nullptr || mesh->vertCount <= 0 || mesh->verts == nullptr) return;
    if (deviceLost()) return;
    supplyTexels(boundImage_);
    const GLsizei stride = sizeof(MeshVert);
    // Each array points at a field of the first MeshVert with the whole struct as stride, reading
    // interleaved vertices; the client state is pushed and popped so arrays set elsewhere survive.
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, stride, &mesh->verts[0].normal);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, stride, &mesh->verts[0].u);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, &mesh->verts[0].position);
    glDrawArrays(GL_TRIANGLES, 0, mesh->vertCount);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glPopClientAttrib();
}

void GLRenderer::DrawQuad(Vec4 rect, Vec4 texOrigin, Vec4 texSize) {
    if (deviceLost()) return;
    supplyTexels(boundImage_);
    // quadCells fills at most eight cells, the array's size; when it returns none, the whole
    // rectangle becomes one cell, so a quad is never dropped.
    QuadCell cells[8];
    int count = quadCells(rect, texOrigin, texSize, cells);
    if (count == 0) {
        cells[0] = wholeQuad(rect, texOrigin, texSize);
        count = 1;
    }
    // Corners go x0y0, x0y1, x1y1, x1y0, each with its own corner's texture coordinate, so s
    // follows x and t follows y.
    glBegin(GL_QUADS);
    for (int i = 0; i < count; ++i) {
        const QuadCell& c = cells[i];
        glTexCoord2f(c.s0, c.t0);
        glVertex2f(c.x0, c.y0);
        glTexCoord2f(c.s0, c.t1);
        glVertex2f(c.x0, c.y1);
        glTexCoord2f(c.s1, c.t1);
        glVertex2f(c.x1, c.y1);
        glTexCoord2f(c.s1, c.t0);
        glVertex2f(c.x1, c.y0);
    }
    glEnd();
}

// The overlay's projection is pushed over the kept one (projection_), and
// popped again at End2D.
void GLRenderer::Begin2D() {
    noteOverlay(true);
    // Counted before the lost check, so on both paths overlayDepth_ matches the open levels that
    // keepMatrix, multiplyKept and SetPerspective read.
    ++overlayDepth_;
    if (deviceLost()) {
        // Mirrors the live model-view push; the projection needs no copy, because kept projection
        // changes are skipped while overlayDepth_ is above zero.
        modelView_.push_back(mat4Identity());
        return;
    }
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Overlay units start at the top-left corner, and y grows downward because bottom and top are
    // swapped.
    glOrtho(0.0, OVERLAY_WIDTH, OVERLAY_HEIGHT, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void GLRenderer::End2D() {
    noteOverlay(false);
    // Never goes below zero, so an unmatched End2D leaves the count valid.
    if (overlayDepth_ > 0) --overlayDepth_;
    if (deviceLost()) {
        if (modelView_.size() > 1) modelView_.pop_back();
        return;
    }
    // Model-view is popped first because Begin2D left the mode there. Depth test and lighting come
    // back on at every End2D, even when an outer level is still open.
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
}

void GLRenderer::SetMaterial(Material* material) {
    // The kept copy is updated before the lost check, so restoreDeviceObjects can apply the
    // material again.
    defaultMaterial_ = material == nullptr;
    if (material != nullptr) material_ = *material;
    if (deviceLost()) return;
    if (material == nullptr) {
        // glColor is set along with the material because GL_COLOR_MATERIAL lets the current colour
        // drive ambient and diffuse.
        glColor4fv(WHITE);
        glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, WHITE);
        glMaterialfv(GL_FRONT, GL_SPECULAR, OPAQUE_BLACK);
        glMaterialf(GL_FRONT, GL_SHININESS, 0.0f);
        glMaterialfv(GL_FRONT, GL_EMISSION, OPAQUE_BLACK);
        return;
    }
    glColor4fv(&material->color.x);
    glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, &material->color.x);
    glMaterialfv(GL_FRONT, GL_SPECULAR, &material->specular.x);
    glMaterialf(GL_FRONT, GL_SHININESS, material->shininess);
    glMaterialfv(GL_FRONT, GL_EMISSION, &material->emission.x);
}

void GLRenderer::SetLight(int index, Light* light) {
    const GLenum id = static_cast<GLenum>(GL_LIGHT0 + index);
    // Only indices 0 to 7 are recorded; any other index still reaches OpenGL on a live context but
    // is not brought back after a lost one.
    const bool kept = index >= 0 && index < 8;
    if (light == nullptr) {
        if (!deviceLost()) glDisable(id);
        if (kept) lights_[index].on = false;
        return;
    }
    if (deviceLost()) {
        if (!kept) return;
        LightRecord& record = lights_[index];
        record.on = true;
        record.light = *light;
        // The eye-space position OpenGL would store: the position times the model-view now on top
        // of the kept stack.
        const Vec4 eye = mat4Transform(modelView_.back(), light->position);
        record.eyePosition[0] = eye.x;
        record.eyePosition[1] = eye.y;
        record.eyePosition[2] = eye.z;
        record.eyePosition[3] = eye.w;
        return;
    }
    glEnable(id);
    glLightfv(id, GL_POSITION, &light->position.x);
    glLightfv(id, GL_DIFFUSE, &light->diffuse.x);
    glLightfv(id, GL_AMBIENT, &light->ambient.x);
    glLightfv(id, GL_SPECULAR, &light->specular.x);
    if (kept) {
        LightRecord& record = lights_[index];
        record.on = true;
        record.light = *light;
        // Reads back the eye-space position OpenGL stored, so a restore under identity puts the
        // light where it is now.
        glGetLightfv(id, GL_POSITION, record.eyePosition);
    }
}

// Matrices multiply onto the current one, so calls compose, and only null resets to identity. Mode
// 0 acts on the current mode, which this renderer keeps at model-view. The projection or texture
// matrix is then read back so the kept copy follows OpenGL.
void GLRenderer::SetMatrix(Matrix4* matrix, int mode) {
    noteMatrix(matrix, mode);
    if (deviceLost()) {
        multiplyKept(matrix, mode);
        return;
    }
    if (mode != 0) glMatrixMode(static_cast<GLenum>(mode));
    if (matrix != nullptr) {
        glMultMatrixf(matrix->m);
    } else {
        glLoadIdentity();
    }
    if (mode == MATRIX_PROJECTION || mode == MATRIX_TEXTURE) keepMatrix(mode);
    if (mode != 0) glMatrixMode(GL_MODELVIEW);
}

void GLRenderer::Clear() {
    if (deviceLost()) {
        modelView_.back() = mat4Identity();
        return;
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    clearBars();
    glLoadIdentity();
}

// Loads a fresh perspective rather than multiplying. Inside Begin2D the live path replaces the
// overlay's projection, and End2D's pop brings back the one pushed before it, so a perspective set
// there is lost on both paths.
void GLRenderer::SetPerspective(float fovDegrees, float aspect, float zNear, float zFar) {
    notePlacementMoved();
    if (deviceLost()) {
        if (overlayDepth_ == 0) projection_ = mat4Perspective(fovDegrees, aspect, zNear, zFar);
        return;
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fovDegrees, aspect, zNear, zFar);
    glMatrixMode(GL_MODELVIEW);
    keepMatrix(MATRIX_PROJECTION);
}

// Multiplies the look-at view onto the current model-view, as gluLookAt does; camera must not be
// null.
void GLRenderer::SetCamera(Camera* camera) {
    notePlacementMoved();
    if (deviceLost()) {
        modelView_.back() =
            mat4Multiply(modelView_.back(), mat4LookAt(camera->eye, camera->target, camera->up));
        return;
    }
    gluLookAt(camera->eye.x, camera->eye.y, camera->eye.z, camera->target.x, camera->target.y,
              camera->target.z, camera->up.x, camera->up.y, camera->up.z);
}

Image* GLRenderer::ReadPixels(int x, int y, int w, int h) {
    if (!prepareRead(x, y, w, h)) return screenImage;
    // Alignment 1 packs RGB rows without padding: a width of 5 gives 15 bytes per row, where the
    // default alignment of 4 would make 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGB, GL_UNSIGNED_BYTE, screenImage->pixels);
    return screenImage;
}

bool GLRenderer::ReadFrameBgrx(uint8_t* out, int w, int h) {
#ifndef GL_BGRA_EXT
    constexpr GLenum GL_BGRA_EXT = 0x80E1;
#endif
    // Only the whole frame is read, and out must hold w*h*4 bytes; at four bytes per pixel,
    // alignment 4 adds no row padding.
    if (out == nullptr || w != width || h != height || w <= 0 || h <= 0) return false;
    if (deviceLost()) return false;
    // Earlier errors are cleared so that glGetError reports only this read.
    clearGlErrors();
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, w, h, GL_BGRA_EXT, GL_UNSIGNED_BYTE, out);
    // An OpenGL without the BGRA layout refuses the format and writes nothing.
    return glGetError() == GL_NO_ERROR;
}

void GLRenderer::DrawText(int x, int y, const char* format, ...) {
    if (format == nullptr) return;

    char text[256];
    va_list args;
    va_start(args, format);
    formatDrawText(text, format, args);
    va_end(args);

    // Bound before the lost check so the bound image is tracked either way, and set back to none
    // afterwards.
    BindTexture(fontImage, 0);
    if (!deviceLost()) {
        supplyTexels(fontImage);
        glBegin(GL_QUADS);
        // All glyphs go into one GL_QUADS batch, and the non-capturing callback gets four corners
        // per glyph.
        fontLayoutText(
            x, y, text,
            [](void*, const GlyphCorner* quad) {
                for (int i = 0; i < 4; ++i) {
                    glTexCoord2f(quad[i].s, quad[i].t);
                    glVertex2f(quad[i].x, quad[i].y);
                }
            },
            nullptr);
        glEnd();
    }
    BindTexture(nullptr, 0);
}
