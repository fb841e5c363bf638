// RecordingRenderer: records calls; composite operations go through the interface.
#include "tests/support/RecordingRenderer.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/resources/Image.h"
#include "engine/resources/Mesh.h"

// A null log makes the renderer record into ownLog_.
RecordingRenderer::RecordingRenderer(CallLog* log) : log_(log != nullptr ? log : &ownLog_) {}

RecordingRenderer::~RecordingRenderer() {
    // Recorded at destruction, so a shared log shows when the renderer went among the other calls.
    log_->Add({"~Renderer", {}, {}, {}, {}, {}});
}

void RecordingRenderer::Init(int width, int height) {
    log_->Add({"Init", {width, height}, {}, {}, {}, {}});
    // The Init size is kept for ReadPixels and ReadFrameBgrx.
    width_ = width;
    height_ = height;
}

void RecordingRenderer::Shutdown() {
    log_->Add({"Shutdown", {}, {}, {}, {}, {}});
}

void RecordingRenderer::DeviceLost() {
    log_->Add({"DeviceLost", {}, {}, {}, {}, {}});
}

bool RecordingRenderer::DeviceRestored() {
    log_->Add({"DeviceRestored", {}, {}, {}, {}, {}});
    return true;
}

void RecordingRenderer::BeginFrame() {
    log_->Add({"BeginFrame", {}, {}, {}, {}, {}});
    // These three are recorded after BeginFrame itself, so each BeginFrame adds four entries:
    // BeginFrame, Clear, Begin2D, End2D.
    Clear();
    Begin2D();
    End2D();
}

void RecordingRenderer::EndFrame() {
    log_->Add({"EndFrame", {}, {}, {}, {}, {}});
}

void RecordingRenderer::DrawMesh(Mesh* mesh) {
    // The vertex count goes into ints so that logs compared without addresses still tell meshes
    // apart; a null mesh records 0.
    log_->Add({"DrawMesh", {mesh != nullptr ? mesh->vertCount : 0}, {}, {}, {mesh}, {}});
}

void RecordingRenderer::DrawQuad(Vec4 rect, Vec4 texOrigin, Vec4 texSize) {
    log_->Add({"DrawQuad", {}, {}, {rect, texOrigin, texSize}, {}, {}});
}

void RecordingRenderer::Begin2D() {
    log_->Add({"Begin2D", {}, {}, {}, {}, {}});
}

void RecordingRenderer::End2D() {
    log_->Add({"End2D", {}, {}, {}, {}, {}});
}

void RecordingRenderer::SetMaterial(Material* material) {
    Call call{"SetMaterial", {}, {}, {}, {material}, {}};
    if (material != nullptr) {
        // The values are copied at the call, so later changes to the material do not alter the
        // record; a null material records only the pointer.
        call.vecs = {material->color, material->ambient, material->specular, material->emission};
        call.floats = {material->shininess};
    }
    log_->Add(std::move(call));
}

void RecordingRenderer::BindTexture(Image* image, int mode) {
    log_->Add({"BindTexture", {mode}, {}, {}, {image}, {}});
}

void RecordingRenderer::SetLight(int index, Light* light) {
    Call call{"SetLight", {index}, {}, {}, {light}, {}};
    if (light != nullptr) {
        call.vecs = {light->position, light->diffuse, light->ambient, light->specular};
    }
    log_->Add(std::move(call));
}

void RecordingRenderer::SetMatrix(Matrix4* matrix, int mode) {
    Call call{"SetMatrix", {mode}, {}, {}, {matrix}, {}};
    // All 16 elements are copied, so a matrix changed after the call still shows the values
    // passed.
    if (matrix != nullptr) call.floats.assign(matrix->m, matrix->m + 16);
    log_->Add(std::move(call));
}

void RecordingRenderer::Clear() {
    log_->Add({"Clear", {}, {}, {}, {}, {}});
}

void RecordingRenderer::ResetState() {
    // ResetState is logged first, then eleven inner calls with null arguments: one SetMatrix,
    // eight SetLight for indexes 0 to 7, one BindTexture and one SetMaterial.
    log_->Add({"ResetState", {}, {}, {}, {}, {}});
    SetMatrix(nullptr, 0);
    for (int i = 0; i < 8; ++i) SetLight(i, nullptr);
    BindTexture(nullptr, 0);
    SetMaterial(nullptr);
}

void RecordingRenderer::SetViewport(int x, int y, int width, int height, int unused) {
    log_->Add({"SetViewport", {x, y, width, height, unused}, {}, {}, {}, {}});
}

void RecordingRenderer::SetPerspective(float fovDegrees, float aspect, float zNear, float zFar) {
    log_->Add({"SetPerspective", {}, {fovDegrees, aspect, zNear, zFar}, {}, {}, {}});
}

void RecordingRenderer::SetCamera(Camera* camera) {
    Call call{"SetCamera", {}, {}, {}, {camera}, {}};
    if (camera != nullptr) call.vecs = {camera->eye, camera->target, camera->up};
    log_->Add(std::move(call));
}

Image* RecordingRenderer::ReadPixels(int x, int y, int width, int height) {
    log_->Add({"ReadPixels", {x, y, width, height}, {}, {}, {}, {}});
    // The image is made on the first call and kept, so every call returns the same pointer; it has
    // the Init size, or 1 by 1 before Init, and the requested rectangle only goes into the record.
    if (!screen_) {
        screen_ = std::make_unique<Image>(width_ > 0 ? width_ : 1, height_ > 0 ? height_ : 1, 24);
        screen_->AllocatePixels();
    }
    return screen_.get();
}

bool RecordingRenderer::ReadFrameBgrx(uint8_t* out, int width, int height) {
    log_->Add({"ReadFrameBgrx", {width, height}, {}, {}, {}, {}});
    // Only the Init size is accepted: after Init(64, 48), a 64 by 48 request zeroes 12288 bytes
    // and returns true, while any other size leaves out untouched and returns false.
    if (width != width_ || height != height_ || width <= 0 || height <= 0) return false;
    // The product is taken in size_t, so width times height times 4 is not computed in int.
    std::memset(out, 0, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    return true;
}

void RecordingRenderer::DrawText(int x, int y, const char* format, ...) {
    // The zeroed buffer makes a null format record empty text, and vsnprintf cuts longer output to
    // 255 characters plus the terminator.
    char text[256] = {};
    if (format != nullptr) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
    }
    log_->Add({"DrawText", {x, y}, {}, {}, {}, text});
}

void RecordingRenderer::SetKeepAspect(bool on) {
    log_->Add({"SetKeepAspect", {on ? 1 : 0}, {}, {}, {}, {}});
}
