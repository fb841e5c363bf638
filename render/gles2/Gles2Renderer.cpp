// Gles2Renderer: the fixed-function state kept on the CPU, the draws through
// the shader program, matrices, lights, materials, the 2D overlay, clears
// and pixel read-back. Textures and DrawText live in Gles2Texture.cpp.
#include "render/gles2/Gles2Renderer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstddef>

#include "engine/resources/Image.h"
#include "engine/resources/Mesh.h"

namespace {

// Begin2D pushes a copy of the top of the model-view and projection stacks only while a stack
// holds fewer than this many matrices; at this depth it overwrites the top in place instead.
constexpr size_t STACK_DEPTH = 32;  // as deep as Mesa's stacks

// Every lit draw adds this times the current colour to the constant term, before emission and each
// light's ambient are added.
constexpr float SCENE_AMBIENT = 0.2f;  // OpenGL's default light-model ambient, grey
constexpr int QUAD_FLOATS = 5;         // x, y, z, s, t
// The vertex buffer's first storage: a frame's quads and glyphs; the
// meshes grow it.
constexpr size_t FIRST_BUFFER_BYTES = 64 * 1024;
// Where vertices may start in the buffer: on a float.
constexpr size_t VERTEX_ALIGN = sizeof(float);

}  // namespace

// The caller owns the returned renderer, and it touches no GL state until Init runs.
Renderer* createGles2Renderer() {
    return new Gles2Renderer();
}

Gles2Renderer::Gles2Renderer() = default;

// Init may run more than once on the same context; the objects of the earlier run are deleted
// before new ones are made.
void Gles2Renderer::Init(int w, int h) {
    deleteDeviceObjects();  // those of an earlier Init
    makeDeviceObjects();
    // Drops any matrices pushed on the texture stack, leaving one identity; the model-view and
    // projection stacks are not reset here.
    textureMatrix_.assign(1, mat4Identity());
    lighting_ = depthTest_ = texturing_ = true;
    // With 0.1, fragments whose alpha is below 0.1 are dropped; a negative value selects programs
    // without the alpha test.
    alphaRef_ = 0.1f;
    textureMode_ = 1;
    colour_ = Vec4(1, 1, 1, 1);

    initViewAndImages(w, h);
}

void Gles2Renderer::makeDeviceObjects() {
    // One slot per variant, each marked untried, so that program() builds each variant at most
    // once per set of device objects.
    programs_.assign(PROGRAM_VARIANTS, ShaderProgram{});
    programTried_.assign(PROGRAM_VARIANTS, false);
    // The overlay's program now, so that a system that cannot build it says
    // so at start-up; the others follow as the state first asks for them.
    ready_ = program({-1, 1, true}) != nullptr;
    glGenBuffers(1, &buffer_);

    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    // LEQUAL lets a fragment at exactly the stored depth pass, so geometry drawn again at the same
    // depth is not rejected.
    glClearDepthf(1.0f);
    glDepthFunc(GL_LEQUAL);
    glClearColor(CLEAR_COLOUR[0], CLEAR_COLOUR[1], CLEAR_COLOUR[2], CLEAR_COLOUR[3]);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void Gles2Renderer::deleteDeviceObjects() {
    for (ShaderProgram& p : programs_) {
        if (p.id != 0) glDeleteProgram(p.id);
    }
    programs_.clear();
    programTried_.clear();
    if (buffer_ != 0) glDeleteBuffers(1, &buffer_);
    buffer_ = 0;
    bufferBytes_ = bufferUsed_ = 0;
    ready_ = false;
}

// The textures go with the context.
void Gles2Renderer::Shutdown() {
    deleteDeviceObjects();
    forgetTextures();
}

// Drops the names without any GL calls, for when the context and its objects are already gone.
// Calling glDelete on them then would act on the wrong context.
void Gles2Renderer::forgetDeviceObjects() {
    programs_.clear();
    programTried_.clear();
    buffer_ = 0;
    bufferBytes_ = bufferUsed_ = 0;
    ready_ = false;
}

// Every other state lives here, not in the context.
bool Gles2Renderer::restoreDeviceObjects() {
    // Makes fresh programs and a fresh buffer. The matrices, lights, material and switches kept on
    // the CPU are untouched, so drawing resumes with the same state.
    makeDeviceObjects();
    return ready_;
}

const ShaderProgram* Gles2Renderer::program(ProgramVariant variant) {
    // A negative index becomes a huge size_t here and fails the bound check, as every index does
    // while programs_ is empty after forgetDeviceObjects.
    const size_t index = static_cast<size_t>(programIndex(variant));
    if (index >= programs_.size()) return nullptr;
    // A build that failed is remembered as tried, so it is not compiled again on every draw; the
    // variant keeps returning null.
    if (!programTried_[index]) {
        programTried_[index] = true;
        programs_[index] = gles2BuildProgram(variant);
    }
    return programs_[index].id != 0 ? &programs_[index] : nullptr;
}

void Gles2Renderer::BeginFrame() {
    // The empty Begin2D and End2D pair leaves lighting and depth test on, the matrix mode at
    // model-view, and the stacks at their earlier depth.
    Clear();
    Begin2D();
    End2D();
}

void Gles2Renderer::EndFrame() {}

// ---- Drawing ------------------------------------------------------------------

// Hands the kept state to the program: matrices, the colour or the lighting
// terms that stay the same over the draw, the texture unit and alpha test.
bool Gles2Renderer::applyState(bool withNormals) {
    int count = 0;
    for (const LightState& light : lights_) count += light.on ? 1 : 0;
    const bool sampling = texturing_ && (boundImage_ != nullptr || samplePicture_);
    const ShaderProgram* p =
        program({lighting_ ? count : -1, sampling ? textureMode_ : 0, alphaRef_ >= 0.0f});
    if (p == nullptr) return false;
    glUseProgram(p->id);
    const Mat4& mv = ModelView();
    glUniformMatrix4fv(p->modelView, 1, GL_FALSE, mv.m);
    glUniformMatrix4fv(p->projection, 1, GL_FALSE, Projection().m);
    glUniform1f(p->alphaRef, alphaRef_);
    if (p->textureMatrix >= 0) {
        glUniformMatrix4fv(p->textureMatrix, 1, GL_FALSE, textureMatrix_.back().m);
    }
    if (!lighting_) {
        glUniform4f(p->colour, colour_.x, colour_.y, colour_.z, colour_.w);
    } else {
        float normal[9];
        mat4NormalMatrix(mv, normal);
        glUniformMatrix3fv(p->normalMatrix, 1, GL_FALSE, normal);
        // Colour material: the colour is the ambient and diffuse reflectance.
        float constant[3] = {emission_.x + SCENE_AMBIENT * colour_.x,
                             emission_.y + SCENE_AMBIENT * colour_.y,
                             emission_.z + SCENE_AMBIENT * colour_.z};
        float position[PROGRAM_LIGHTS][4], diffuse[PROGRAM_LIGHTS][3], specular[PROGRAM_LIGHTS][3];
        int n = 0;
        // Lights are packed in slot order with the off ones skipped. Lights in slots 0 and 3
        // therefore become uniform entries 0 and 1, and n equals the count that chose the program.
        for (const LightState& light : lights_) {
            if (!light.on) continue;
            constant[0] += light.ambient.x * colour_.x;
            constant[1] += light.ambient.y * colour_.y;
            constant[2] += light.ambient.z * colour_.z;
            // Already in eye space, taken when SetLight ran. A w of 0 passes through unchanged,
            // the usual OpenGL sign of a directional light.
            const Vec4& at = light.eyePosition;
            position[n][0] = at.x;
            position[n][1] = at.y;
            position[n][2] = at.z;
            position[n][3] = at.w;
            diffuse[n][0] = light.diffuse.x * colour_.x;
            diffuse[n][1] = light.diffuse.y * colour_.y;
            diffuse[n][2] = light.diffuse.z * colour_.z;
            specular[n][0] = light.specular.x * specular_.x;
            specular[n][1] = light.specular.y * specular_.y;
            specular[n][2] = light.specular.z * specular_.z;
            ++n;
        }
        glUniform4f(p->constantColour, constant[0], constant[1], constant[2], colour_.w);
        if (n > 0) {
            glUniform4fv(p->lightPosition, n, &position[0][0]);
            glUniform3fv(p->lightDiffuse, n, &diffuse[0][0]);
            glUniform3fv(p->lightSpecular, n, &specular[0][0]);
            glUniform1f(p->shininess, shininess_);
        }
    }
    if (depthTest_) {
        glEnable(GL_DEPTH_TEST);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    if (!withNormals) {
        // Draws through DrawTriangles carry no normals, so every vertex gets the constant normal
        // (0, 0, 1) instead of reading a stale array.
        glDisableVertexAttribArray(ATTRIB_NORMAL);
        glVertexAttrib3f(ATTRIB_NORMAL, 0.0f, 0.0f, 1.0f);
    }
    return true;
}

size_t Gles2Renderer::streamVertices(const void* vertices, size_t bytes) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    // Rounds up to the next multiple of four bytes; 10 bytes used gives a start at 12.
    size_t at = (bufferUsed_ + VERTEX_ALIGN - 1) / VERTEX_ALIGN * VERTEX_ALIGN;
    // Also taken on the first draw, when bufferBytes_ is 0. Fresh storage means the earlier
    // contents are abandoned, so writing restarts at offset 0.
    if (at + bytes > bufferBytes_) {
        // Example: 40000 bytes into an empty buffer starts at 65536, which is below 80000, so it
        // doubles to 131072. A draw that fits an empty buffer but not the space left gets new
        // storage of the same size.
        size_t grown = std::max(bufferBytes_, FIRST_BUFFER_BYTES);
        while (grown < 2 * bytes) grown *= 2;
        bufferBytes_ = grown;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bufferBytes_), nullptr,
                     GL_DYNAMIC_DRAW);
        at = 0;
    }
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(at), static_cast<GLsizeiptr>(bytes),
                    vertices);
    bufferUsed_ = at + bytes;
    return at;
}

void Gles2Renderer::DrawMesh(Mesh* mesh) {
    if (mesh == nullptr || mesh->vertCount <= 0 || mesh->verts == nullptr) return;
    if (!ready_) return;
    supplyTexels(boundImage_);
    if (!applyState(true)) return;
    const GLsizei stride = sizeof(MeshVert);
    const size_t at = streamVertices(mesh->verts, static_cast<size_t>(mesh->vertCount) * stride);
    // With a buffer bound to GL_ARRAY_BUFFER, attribute pointers are byte offsets into it and not
    // addresses.
    const auto field = [at](size_t offset) { return reinterpret_cast<const void*>(at + offset); };
    glEnableVertexAttribArray(ATTRIB_POSITION);
    glEnableVertexAttribArray(ATTRIB_NORMAL);
    glEnableVertexAttribArray(ATTRIB_TEXCOORD);
    glVertexAttribPointer(ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride,
                          field(offsetof(MeshVert, position)));
    glVertexAttribPointer(ATTRIB_NORMAL, 3, GL_FLOAT, GL_FALSE, stride,
                          field(offsetof(MeshVert, normal)));
    glVertexAttribPointer(ATTRIB_TEXCOORD, 2, GL_FLOAT, GL_FALSE, stride,
                          field(offsetof(MeshVert, u)));
    glDrawArrays(GL_TRIANGLES, 0, mesh->vertCount);
    // Leaves the normal array off for later draws that carry no normals; applyState(false) also
    // turns it off.
    glDisableVertexAttribArray(ATTRIB_NORMAL);
}

void Gles2Renderer::DrawTriangles(const float* vertices, int count) {
    if (!ready_ || count <= 0) return;
    supplyTexels(boundImage_);
    if (!applyState(false)) return;
    const GLsizei stride = QUAD_FLOATS * sizeof(float);
    const size_t at = streamVertices(vertices, static_cast<size_t>(count) * stride);
    glEnableVertexAttribArray(ATTRIB_POSITION);
    glEnableVertexAttribArray(ATTRIB_TEXCOORD);
    glVertexAttribPointer(ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(at));
    glVertexAttribPointer(ATTRIB_TEXCOORD, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(at + 3 * sizeof(float)));
    glDrawArrays(GL_TRIANGLES, 0, count);
}

void Gles2Renderer::DrawQuad(Vec4 rect, Vec4 texOrigin, Vec4 texSize) {
    QuadCell cells[8];
    // Up to eight cells. When none come back, the whole rectangle is drawn as one cell.
    int count = quadCells(rect, texOrigin, texSize, cells);
    if (count == 0) {
        cells[0] = wholeQuad(rect, texOrigin, texSize);
        count = 1;
    }
    // Each cell's corners (s0, t0) at (x0, y0), (s0, t1) at (x0, y1), then
    // on around, as two triangles.
    float vertices[8 * 6 * QUAD_FLOATS];
    float* to = vertices;
    for (int i = 0; i < count; ++i) {
        const QuadCell& c = cells[i];
        const float corners[4][QUAD_FLOATS] = {{c.x0, c.y0, 0, c.s0, c.t0},
                                               {c.x0, c.y1, 0, c.s0, c.t1},
                                               {c.x1, c.y1, 0, c.s1, c.t1},
                                               {c.x1, c.y0, 0, c.s1, c.t0}};
        // Corners 0, 1, 2 and 0, 2, 3 split the cell along its diagonal from (x0, y0) to (x1, y1).
        for (const int corner : {0, 1, 2, 0, 2, 3}) {
            to = std::copy(corners[corner], corners[corner] + QUAD_FLOATS, to);
        }
    }
    DrawTriangles(vertices, count * 6);
}

void Gles2Renderer::Begin2D() {
    noteOverlay(true);
    lighting_ = false;
    depthTest_ = false;
    // At the full stack depth nothing is pushed, and the caller's top matrix is overwritten.
    if (projection_.size() < STACK_DEPTH) projection_.push_back(projection_.back());
    // Bottom at OVERLAY_HEIGHT and top at 0, so overlay y grows downward from the top-left corner.
    projection_.back() = mat4Ortho(0.0, OVERLAY_WIDTH, OVERLAY_HEIGHT, 0.0, -1.0, 1.0);
    if (modelView_.size() < STACK_DEPTH) modelView_.push_back(modelView_.back());
    modelView_.back() = mat4Identity();
    matrixMode_ = MATRIX_MODELVIEW;
}

void Gles2Renderer::End2D() {
    noteOverlay(false);
    // Never pops the last matrix. Lighting and depth test come back on regardless of their values
    // before Begin2D.
    if (modelView_.size() > 1) modelView_.pop_back();
    if (projection_.size() > 1) projection_.pop_back();
    matrixMode_ = MATRIX_MODELVIEW;
    depthTest_ = true;
    lighting_ = true;
}

void Gles2Renderer::DrawPicture(uint32_t picture, float s, float t) {
    if (!ready_) return;
    // Copies, not references, because the stack tops are overwritten below and restored from
    // these.
    const Mat4 modelView = ModelView(), projection = Projection(), texture = textureMatrix_.back();
    const bool lighting = lighting_, depthTest = depthTest_, texturing = texturing_;
    const int textureMode = textureMode_;
    const float alphaRef = alphaRef_;
    GLint bound = 0;
    // The caller's texture binding, read from GL, so it can be rebound after the draw.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);

    // Identity matrices make the vertices below clip coordinates, so x and y from -1 to 1 cover
    // the whole viewport.
    modelView_.back() = projection_.back() = textureMatrix_.back() = mat4Identity();
    lighting_ = depthTest_ = false;
    texturing_ = samplePicture_ = true;
    textureMode_ = 2;
    // A negative reference selects a variant without the alpha test.
    alphaRef_ = -1.0f;
    glDisable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, picture);
    // Two triangles, (-1,-1) (1,-1) (1,1) and (-1,-1) (1,1) (-1,1), with texture coordinates
    // running from (0, 0) to (s, t).
    const float vertices[6 * QUAD_FLOATS] = {-1, -1, 0, 0, 0, 1, -1, 0, s, 0, 1,  1, 0, s, t,
                                             -1, -1, 0, 0, 0, 1, 1,  0, s, t, -1, 1, 0, 0, t};
    Image* image = boundImage_;
    // samplePicture_ still makes applyState choose a textured program, while supplyTexels is
    // handed no image.
    boundImage_ = nullptr;  // no texels to hand over for this draw
    DrawTriangles(vertices, 6);
    boundImage_ = image;

    glEnable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    modelView_.back() = modelView;
    projection_.back() = projection;
    textureMatrix_.back() = texture;
    lighting_ = lighting;
    depthTest_ = depthTest;
    texturing_ = texturing;
    samplePicture_ = false;
    textureMode_ = textureMode;
    alphaRef_ = alphaRef;
}

// ---- State --------------------------------------------------------------------

void Gles2Renderer::SetColour(float r, float g, float b, float a) {
    colour_ = Vec4(r, g, b, a);
}

void Gles2Renderer::SetMaterial(Material* material) {
    // Null resets to a white colour with no specular and no emission, and shininess 0.
    if (material == nullptr) {
        colour_ = Vec4(1, 1, 1, 1);
        specular_ = Vec4(0, 0, 0, 1);
        shininess_ = 0.0f;
        emission_ = Vec4(0, 0, 0, 1);
        return;
    }
    colour_ = material->color;
    specular_ = material->specular;
    // OpenGL keeps the exponent in [0, 128].
    shininess_ = std::clamp(material->shininess, 0.0f, 128.0f);
    emission_ = material->emission;
}

void Gles2Renderer::SetLight(int index, Light* light) {
    // Indices outside 0..7 are ignored.
    if (index < 0 || index >= PROGRAM_LIGHTS) return;
    LightState& state = lights_[index];
    if (light == nullptr) {
        state.on = false;
        return;
    }
    state.on = true;
    // The model-view current at this call fixes the light in eye space, so later camera or model
    // changes do not move it.
    state.eyePosition = mat4Transform(ModelView(), light->position);
    state.diffuse = light->diffuse;
    state.ambient = light->ambient;
    state.specular = light->specular;
}

std::vector<Mat4>& Gles2Renderer::currentStack() {
    if (matrixMode_ == MATRIX_PROJECTION) return projection_;
    if (matrixMode_ == MATRIX_TEXTURE) return textureMatrix_;
    return modelView_;
}

void Gles2Renderer::SetMatrix(Matrix4* matrix, int mode) {
    noteMatrix(matrix, mode);
    // As glMatrixMode, a mode that is none of the three changes nothing.
    if (mode == MATRIX_MODELVIEW || mode == MATRIX_PROJECTION || mode == MATRIX_TEXTURE) {
        matrixMode_ = mode;
    }
    Mat4& top = currentStack().back();
    if (matrix != nullptr) {
        Mat4 m;
        std::copy(matrix->m, matrix->m + 16, m.m);
        // Any other non-null matrix multiplies the top of the selected stack; a null one resets
        // that top to identity.
        top = mat4Multiply(top, m);
    } else {
        top = mat4Identity();
    }
    // After any nonzero mode, including one of none of the three, later calls with mode 0 go back
    // to the model-view stack.
    if (mode != 0) matrixMode_ = MATRIX_MODELVIEW;
}

void Gles2Renderer::Clear() {
    // While the device is lost, no GL calls are made, yet the top of the current stack is still
    // reset.
    if (!deviceLost()) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        clearBars();
    }
    currentStack().back() = mat4Identity();
}

void Gles2Renderer::SetPerspective(float fovDegrees, float aspect, float zNear, float zFar) {
    notePlacementMoved();
    // Replaces the projection top whatever the matrix mode is, then leaves the mode at model-view.
    projection_.back() = mat4Perspective(fovDegrees, aspect, zNear, zFar);
    matrixMode_ = MATRIX_MODELVIEW;
}

void Gles2Renderer::SetCamera(Camera* camera) {
    notePlacementMoved();
    Mat4& top = currentStack().back();
    // camera must not be null. The look-at multiplies whichever stack is current, normally the
    // model-view after SetPerspective.
    top = mat4Multiply(top, mat4LookAt(camera->eye, camera->target, camera->up));
}

// ---- Read-back ----------------------------------------------------------------

Image* Gles2Renderer::ReadPixels(int x, int y, int w, int h) {
    if (!prepareRead(x, y, w, h)) return screenImage;
    // ES guarantees RGBA bytes only: read those and pack them to RGB.
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    readBack_.resize(count * 4);
    // RGBA rows are a multiple of four bytes, so alignment 4 adds no padding between rows.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, readBack_.data());
    const uint8_t* from = readBack_.data();
    uint8_t* to = screenImage->pixels;
    for (size_t i = 0; i < count; ++i, from += 4, to += 3) {
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
    }
    return screenImage;
}

bool Gles2Renderer::ReadFrameBgrx(uint8_t* out, int w, int h) {
    // Reads only the whole framebuffer; out must hold w * h * 4 bytes.
    if (out == nullptr || w != width || h != height || w <= 0 || h <= 0) return false;
    if (deviceLost()) return false;
    // Clears older errors so that the check after the read reflects only glReadPixels.
    clearGlErrors();
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out);
    // A read that failed (an incomplete framebuffer, a context lost
    // unnoticed) wrote nothing.
    if (glGetError() != GL_NO_ERROR) return false;
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    // Swaps red and blue in place to give BGRA; the fourth byte keeps the alpha read. Rows come
    // bottom-up, as glReadPixels returns them.
    for (size_t i = 0; i < count; ++i, out += 4) std::swap(out[0], out[2]);
    return true;
}
