// GLRenderer: fixed GL state, meshes, quads, the 2D overlay, materials,
// lights, matrices, camera and pixel read-back. Texture upload lives in
// Texture.cpp, the built-in font and DrawText in Font.cpp.
#include "render/GLRenderer.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "engine/resources/Image.h"
#include "engine/resources/Mesh.h"

namespace {

// The overlay space of Begin2D, whatever the window size.
constexpr double OVERLAY_WIDTH = 640.0;
constexpr double OVERLAY_HEIGHT = 480.0;

// Init's projection: gluPerspective takes the vertical field of view in degrees and keeps depth
// between the near and far planes.
constexpr float FOV_DEGREES = 30.0f;
constexpr float NEAR_PLANE = 0.1f;
constexpr float FAR_PLANE = 400.0f;

// Keep-aspect frames are 4:3, the shape of the overlay space.
constexpr float FRAME_ASPECT = 4.0f / 3.0f;

// The colour of every whole-buffer clear. clearBars swaps it for BAR_COLOUR while painting the
// bars and restores it afterwards, so later Clear calls use this one again.
constexpr float CLEAR_COLOUR[4] = {0.365f, 0.49f, 0.7009375f, 1.0f};
constexpr float BAR_COLOUR[4] = {0.0f, 0.0f, 0.0f, 1.0f};

// Material defaults for SetMaterial(nullptr): white ambient and diffuse, with no specular
// highlight and no emission.
constexpr float WHITE[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float OPAQUE_BLACK[4] = {0.0f, 0.0f, 0.0f, 1.0f};

}  // namespace

// The two products are taken in 64 bits so that the w/h > 4/3 test cannot overflow for large
// sides. An exact 4:3 rectangle such as 800x600 gives 2400 > 2400, which is false, so it takes the
// second branch and comes back unchanged.
FrameArea keepAspectArea(int32_t x, int32_t y, int32_t w, int32_t h) {
    // Wider than 4:3: full height, bars left and right; otherwise full width.
    if (static_cast<int64_t>(w) * 3 > static_cast<int64_t>(h) * 4) {
        // Example: a 1920x1080 window gives fw = round(1440) = 1440 and an x offset of
        // (1920-1440)/2 = 240, so the frame is {x+240, y, 1440, 1080}.
        const auto fw = static_cast<int32_t>(std::lround(static_cast<double>(h) * 4.0 / 3.0));
        return {x + (w - fw) / 2, y, fw, h};
    }
    // Example: a 600x800 window gives fh = 450 and a y offset of (800-450)/2 = 175.
    const auto fh = static_cast<int32_t>(std::lround(static_cast<double>(w) * 3.0 / 4.0));
    return {x, y + (h - fh) / 2, w, fh};
}

// Fills the window strips left of, right of, below and above the frame, in GL's bottom-up window
// coordinates. A side the frame touches gets zero width or height, and clearBars skips it. For the
// 1920x1080 example, bars 0 and 1 are 240 wide and bars 2 and 3 are empty.
void frameBars(const FrameArea& window, const FrameArea& frame, FrameArea (&bars)[4]) {
    const int32_t frameRight = frame.x + frame.width, frameTop = frame.y + frame.height;
    const int32_t windowRight = window.x + window.width, windowTop = window.y + window.height;
    bars[0] = {window.x, window.y, frame.x - window.x, window.height};
    bars[1] = {frameRight, window.y, windowRight - frameRight, window.height};
    bars[2] = {window.x, window.y, window.width, frame.y - window.y};
    bars[3] = {window.x, frameTop, window.width, windowTop - frameTop};
}

// Clamps the span [start, start+extent) to [0, limit], writes the kept length back into extent and
// returns the new start. The sum is taken in long long so it cannot overflow. Example: start -10,
// extent 50, limit 30 gives first 0 and last 30, so extent becomes 30 and 0 is returned. A span
// wholly outside the limit gives extent 0.
int clipSpan(int start, int& extent, int limit) {
    const long long first = std::clamp<long long>(start, 0, limit);
    const long long last = std::clamp<long long>(static_cast<long long>(start) + extent, 0, limit);
    extent = last > first ? static_cast<int>(last - first) : 0;
    return static_cast<int>(first);
}

Renderer* createGlRenderer() {
    return new GLRenderer();
}

GLRenderer::GLRenderer()
    : width(0),
      height(0),
      fontImage(nullptr),
      screenImage(nullptr),
      keepAspect(false),
      windowX(0),
      windowY(0),
      windowWidth(0),
      windowHeight(0),
      frameX(0),
      frameY(0),
      frameWidth(0),
      frameHeight(0) {}

GLRenderer::~GLRenderer() {
    delete fontImage;
    delete screenImage;
}

// Needs the GL context current. The aspect depends on keepAspect as it stands when Init runs, so
// SetKeepAspect must come first to shape the initial projection.
void GLRenderer::Init(int w, int h) {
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
    // Fragments with alpha below 0.1 are discarded, and blending weights each source by its alpha.
    glAlphaFunc(GL_GEQUAL, 0.1f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
    glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);

    glPolygonMode(GL_FRONT, GL_FILL);
    glShadeModel(GL_SMOOTH);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);

    SetViewport(0, 0, w, h, 0);
    // A 4:3 window gives the same aspect either way (both round 4/3).
    const float aspect = keepAspect ? FRAME_ASPECT : static_cast<float>(w) / static_cast<float>(h);
    SetPerspective(FOV_DEGREES, aspect, NEAR_PLANE, FAR_PLANE);

    // A second Init replaces the images of the first (and the font's upload
    // below changes the binding anyway).
    boundImage_ = nullptr;
    delete fontImage;
    fontImage = new Image();
    fontImage->SetSize(128, 64, 8);
    // The font's pixels are written only when allocation succeeded. The font is uploaded at once
    // and clamped, without waiting for a first draw.
    if (fontImage->AllocatePixels() != nullptr) fontWriteImage(fontImage);
    UploadTexture(fontImage, false);

    // These are the sizes that ReadPixels clips to and ReadFrameBgrx compares against.
    width = w;
    height = h;

    delete screenImage;
    // ReadPixels reuses this one buffer for every read, changing only the size it describes.
    screenImage = new Image();
    screenImage->SetSize(w, h, 24);
    screenImage->AllocatePixels();
}

void GLRenderer::Shutdown() {}

// The empty Begin2D/End2D pair leaves both matrix stacks as they were, with lighting and depth
// test enabled.
void GLRenderer::BeginFrame() {
    Clear();
    Begin2D();
    End2D();
}

void GLRenderer::EndFrame() {}

void GLRenderer::DrawMesh(Mesh* mesh) {
    if (mesh == nullptr || mesh->vertCount <= 0 || mesh->verts == nullptr) return;
    // Hands any pending texels of the bound image to GL before it is drawn.
    supplyTexels(boundImage_);
    const GLsizei stride = sizeof(MeshVert);
    // Client state is pushed and popped so the arrays enabled here do not affect later draws. All
    // three pointers read the interleaved MeshVert array, with its size as the stride.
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

// rect is (x, y, width, height) in overlay space, where y grows downward. The corners go top-left,
// bottom-left, bottom-right, top-right, with v growing along with y.
void GLRenderer::DrawQuad(Vec4 rect, Vec4 texOrigin, Vec4 texSize) {
    const float u = texOrigin.x, v = texOrigin.y;
    const float du = texSize.x, dv = texSize.y;
    const float x = rect.x, y = rect.y;
    supplyTexels(boundImage_);
    glBegin(GL_QUADS);
    glTexCoord2f(u, v);
    glVertex2f(x, y);
    glTexCoord2f(u, v + dv);
    glVertex2f(x, y + rect.w);
    glTexCoord2f(u + du, v + dv);
    glVertex2f(x + rect.z, y + rect.w);
    glTexCoord2f(u + du, v);
    glVertex2f(x + rect.z, y);
    glEnd();
}

void GLRenderer::Begin2D() {
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Maps 640x480 onto the current viewport with y pointing down. The matrices pushed here are
    // popped only by End2D, so every Begin2D needs its End2D.
    glOrtho(0.0, OVERLAY_WIDTH, OVERLAY_HEIGHT, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void GLRenderer::End2D() {
    // Pops modelview first, since Begin2D left it current, then projection, and makes modelview
    // current again. Lighting and depth test are enabled regardless of their state before Begin2D.
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
}

void GLRenderer::SetMaterial(Material* material) {
    if (material == nullptr) {
        glColor4fv(WHITE);
        glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, WHITE);
        glMaterialfv(GL_FRONT, GL_SPECULAR, OPAQUE_BLACK);
        glMaterialf(GL_FRONT, GL_SHININESS, 0.0f);
        glMaterialfv(GL_FRONT, GL_EMISSION, OPAQUE_BLACK);
        return;
    }
    // color, specular and emission are each read as four floats starting at their x member.
    glColor4fv(&material->color.x);
    glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, &material->color.x);
    glMaterialfv(GL_FRONT, GL_SPECULAR, &material->specular.x);
    glMaterialf(GL_FRONT, GL_SHININESS, material->shininess);
    glMaterialfv(GL_FRONT, GL_EMISSION, &material->emission.x);
}

void GLRenderer::BindTexture(Image* image, int mode) {
    // boundImage_ is cleared first so that every early return leaves no image for supplyTexels. A
    // new image (textureId 0) either gets only a name, queued in awaitingTexels_, or a repeating
    // upload at once. If textureId is still 0 after that, texturing is turned off.
    boundImage_ = nullptr;
    if (image == nullptr) {
        glDisable(GL_TEXTURE_2D);
        return;
    }
    if (image->textureId == 0) {
        if (texelsOnFirstDraw) {
            if (nameTexture(image)) awaitingTexels_.push_back(image->textureId);
        } else {
            UploadTexture(image, true);
        }
    }
    if (image->textureId == 0) {
        glDisable(GL_TEXTURE_2D);
        return;
    }
    // Mode -1 deletes the texture and resets textureId, so the next bind makes a new texture.
    // Texturing is left off.
    if (mode == -1) {
        DeleteTexture(image);
        image->textureId = 0;
        glDisable(GL_TEXTURE_2D);
        return;
    }
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, image->textureId);
    boundImage_ = image;
}

void GLRenderer::SetLight(int index, Light* light) {
    // index counts up from GL_LIGHT0. GL takes the position through the modelview matrix current
    // at this call.
    const GLenum id = static_cast<GLenum>(GL_LIGHT0 + index);
    if (light == nullptr) {
        glDisable(id);
        return;
    }
    glEnable(id);
    glLightfv(id, GL_POSITION, &light->position.x);
    glLightfv(id, GL_DIFFUSE, &light->diffuse.x);
    glLightfv(id, GL_AMBIENT, &light->ambient.x);
    glLightfv(id, GL_SPECULAR, &light->specular.x);
}

// Mode 0 acts on whichever matrix is current. Any other mode value is used as a GL matrix mode,
// and modelview is made current again afterwards. A matrix is multiplied onto the current one, not
// loaded, while null loads identity.
void GLRenderer::SetMatrix(Matrix4* matrix, int mode) {
    if (mode != 0) glMatrixMode(static_cast<GLenum>(mode));
    if (matrix != nullptr) {
        glMultMatrixf(matrix->m);
    } else {
        glLoadIdentity();
    }
    if (mode != 0) glMatrixMode(GL_MODELVIEW);
}

void GLRenderer::Clear() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // The frame differs from the window only when keepAspect shrank it. The identity load then
    // resets whichever matrix is current.
    if (frameWidth != windowWidth || frameHeight != windowHeight) clearBars();
    glLoadIdentity();
}

// Paints the parts of the window outside the frame black: two bars, beside
// or above and below the frame. Only the bars are scissored; the frame keeps
// the whole-buffer clear above, the cheapest one on software OpenGL.
void GLRenderer::clearBars() {
    FrameArea bars[4];
    frameBars({windowX, windowY, windowWidth, windowHeight},
              {frameX, frameY, frameWidth, frameHeight}, bars);
    glClearColor(BAR_COLOUR[0], BAR_COLOUR[1], BAR_COLOUR[2], BAR_COLOUR[3]);
    glEnable(GL_SCISSOR_TEST);
    for (const FrameArea& bar : bars) {
        if (bar.width <= 0 || bar.height <= 0) continue;
        glScissor(bar.x, bar.y, bar.width, bar.height);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    glClearColor(CLEAR_COLOUR[0], CLEAR_COLOUR[1], CLEAR_COLOUR[2], CLEAR_COLOUR[3]);
}

// Leaves identity on the current matrix, lights 0 to 7 off, texturing off and the default
// material.
void GLRenderer::ResetState() {
    SetMatrix(nullptr, 0);
    for (int i = 0; i < 8; ++i) SetLight(i, nullptr);
    BindTexture(nullptr, 0);
    SetMaterial(nullptr);
}

// The last argument is ignored. The window rectangle is kept for clearBars. SetKeepAspect only
// stores its flag, so it takes effect at the next SetViewport.
void GLRenderer::SetViewport(int x, int y, int w, int h, int) {
    windowX = x;
    windowY = y;
    windowWidth = w;
    windowHeight = h;
    const FrameArea frame = keepAspect ? keepAspectArea(x, y, w, h) : FrameArea{x, y, w, h};
    frameX = frame.x;
    frameY = frame.y;
    frameWidth = frame.width;
    frameHeight = frame.height;
    glViewport(frame.x, frame.y, frame.width, frame.height);
}

void GLRenderer::SetKeepAspect(bool on) {
    keepAspect = on;
}

void GLRenderer::SetPerspective(float fovDegrees, float aspect, float zNear, float zFar) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fovDegrees, aspect, zNear, zFar);
    glMatrixMode(GL_MODELVIEW);
}

// Multiplies the look-at transform onto the current matrix. camera must not be null.
void GLRenderer::SetCamera(Camera* camera) {
    gluLookAt(camera->eye.x, camera->eye.y, camera->eye.z, camera->target.x, camera->target.y,
              camera->target.z, camera->up.x, camera->up.y, camera->up.z);
}

Image* GLRenderer::ReadPixels(int x, int y, int w, int h) {
    if (screenImage == nullptr) return nullptr;
    supplyTexels(screenImage);  // a texture of the screen image keeps the pixels it was bound with
    // A zero width or height means the whole drawable in that direction.
    if (w == 0) w = width;
    if (h == 0) h = height;
    // The region is cut to the drawable, so the packed rows never outgrow the
    // width x height bytes the screen image holds. The image then describes
    // the region actually read.
    x = clipSpan(x, w, width);
    y = clipSpan(y, h, height);
    screenImage->SetSize(w, h, 24);
    // The image is returned even when nothing is read, and its size then describes the empty
    // region.
    if (screenImage->pixels == nullptr || w == 0 || h == 0) return screenImage;
    // Alignment 1 packs rows at exactly 3 bytes per pixel. The default alignment of 4 would pad
    // any row whose byte width is not a multiple of 4.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGB, GL_UNSIGNED_BYTE, screenImage->pixels);
    return screenImage;
}

bool GLRenderer::ReadFrameBgrx(uint8_t* out, int w, int h) {
#ifndef GL_BGRA_EXT
    constexpr GLenum GL_BGRA_EXT = 0x80E1;
#endif
    // Only a read of the whole drawable is accepted, and out must hold w*h*4 bytes.
    if (out == nullptr || w != width || h != height || w <= 0 || h <= 0) return false;
    // Drains earlier errors so the check after the read reports only this one.
    while (glGetError() != GL_NO_ERROR) {
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, w, h, GL_BGRA_EXT, GL_UNSIGNED_BYTE, out);
    // An OpenGL without the BGRA layout refuses the format and writes nothing.
    return glGetError() == GL_NO_ERROR;
}
