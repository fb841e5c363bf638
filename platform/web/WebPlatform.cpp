// WebPlatform: canvas and WebGL context, the event queue fed by html5.h
// callbacks and handled into the input record, and the clock.
#include "platform/web/WebPlatform.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <deque>

#include "engine/Base.h"
#include "engine/Log.h"
#include "platform/Input.h"
#include "platform/Native.h"
#include "render/Renderer.h"

namespace {

// Events waiting for PumpMessages; beyond this the oldest pointer moves are
// dropped first, so a moving mouse never holds up a key.
constexpr size_t QUEUE_LIMIT = 256;

enum class EventKind { KEY_DOWN, KEY_UP, MOVE, BUTTON_DOWN, BUTTON_UP, WHEEL, RESIZE, FOCUS_LOST };

struct Event {
    EventKind kind;
    int32_t a = 0;  // key code, button, x (CSS pixels), wheel notches or width
    int32_t b = 0;  // y (CSS pixels) or height
};

// clang-format off
// The show's clock from the page, in ms: the music's position while music is
// heard, else the page's own clock.
EM_JS(double, pageClockMs, (), {
    return Module.pageClock ? Module.pageClock() : performance.now();
});
// The canvas' drawable size as the page chose it (its CSS size times the
// density, within the page's pixel budget); 0 x 0 before the page is set up.
EM_JS(void, pageDrawableSize, (int* width, int* height), {
    const size = Module.drawableSize ? Module.drawableSize() : [0, 0];
    HEAP32[width >> 2] = size[0];
    HEAP32[height >> 2] = size[1];
});
// clang-format on

class PagePlatform;
PagePlatform* current = nullptr;  // the platform made last, for divizevResize

class PagePlatform final : public WebPlatform {
public:
    PagePlatform() { current = this; }
    ~PagePlatform() override {
        releaseWindow();
        if (current == this) current = nullptr;
    }

    bool OpenWindow(int w, int h, bool fullscreen) override;
    bool CloseWindow(bool postQuit) override;
    void PumpMessages() override;
    // The browser shows the frame when the animation frame returns.
    void Present() override {}
    uint64_t GetTime() override { return static_cast<uint64_t>(pageClockMs()); }
    bool IsKeyDown(unsigned char key) override { return input.IsKeyDown(key); }
    bool GetMouse(Vec4* position, Vec4* buttons) override {
        input.Report(position, buttons);
        return true;
    }
    // The page has no PCM streamer: the replayer has a sound device of its
    // own, and the demo plays no sounds.
    bool StartAudio(int, int) override { return true; }
    int AddSound(Sound*, float) override { return -1; }
    void RemoveSound(int) override {}
    void SetSoundVolume(float, int) override {}

    void ForgetInput() override {
        input.LoseFocus();
        queue.clear();
    }
    void Push(const Event& event) {
        if (queue.size() >= QUEUE_LIMIT) {
            for (auto it = queue.begin(); it != queue.end(); ++it) {
                if (it->kind == EventKind::MOVE) {
                    queue.erase(it);
                    break;
                }
            }
            if (queue.size() >= QUEUE_LIMIT) queue.pop_front();
        }
        queue.push_back(event);
    }

private:
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    std::deque<Event> queue;
    InputRecord input;

    void handle(const Event& event);
    void releaseWindow();
};

// ---- html5.h callbacks: each queues one event ------------------------------

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* key, void* self) {
    // The browser's key codes are the Windows virtual-key numbers.
    const auto code = static_cast<int32_t>(key->keyCode);
    if (code <= 0 || code >= VIRTUAL_KEY_COUNT) return EM_FALSE;
    // Keys pressed with Alt held are system keys and change nothing.
    if (type == EMSCRIPTEN_EVENT_KEYDOWN && key->altKey) return EM_FALSE;
    const EventKind kind =
        type == EMSCRIPTEN_EVENT_KEYDOWN ? EventKind::KEY_DOWN : EventKind::KEY_UP;
    static_cast<PagePlatform*>(self)->Push({kind, code, 0});
    return EM_FALSE;  // the page still sees the key (F toggles fullscreen there)
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* event, void* self) {
    auto* platform = static_cast<PagePlatform*>(self);
    const auto x = static_cast<int32_t>(event->targetX);
    const auto y = static_cast<int32_t>(event->targetY);
    platform->Push({EventKind::MOVE, x, y});
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN)
        platform->Push({EventKind::BUTTON_DOWN, event->button, 0});
    if (type == EMSCRIPTEN_EVENT_MOUSEUP) platform->Push({EventKind::BUTTON_UP, event->button, 0});
    return EM_FALSE;
}

EM_BOOL onWheel(int, const EmscriptenWheelEvent* event, void* self) {
    // One notch per event, +1 away from the user (the page scrolls up);
    // sideways scrolls leave the value alone.
    if (event->deltaY == 0.0) return EM_FALSE;
    static_cast<PagePlatform*>(self)->Push({EventKind::WHEEL, event->deltaY < 0.0 ? 1 : -1, 0});
    return EM_FALSE;
}

// The window loses the keyboard (blur) or the tab is hidden: the releases of
// what is held will not come here.
EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void* self) {
    static_cast<PagePlatform*>(self)->Push({EventKind::FOCUS_LOST, 0, 0});
    return EM_FALSE;
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* event, void* self) {
    if (event->hidden) static_cast<PagePlatform*>(self)->Push({EventKind::FOCUS_LOST, 0, 0});
    return EM_FALSE;
}

// ---- The platform ------------------------------------------------------------

bool PagePlatform::OpenWindow(int w, int h, bool) {
    if (!windowSizeAllowed(w, h)) return false;
    releaseWindow();
    if (emscripten_set_canvas_element_size(WEB_CANVAS, w, h) != EMSCRIPTEN_RESULT_SUCCESS) {
        logMessage("Error: Can't find the canvas %s \n", WEB_CANVAS);
        return false;
    }
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.alpha = EM_FALSE;  // the page behind never shows through
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;  // the native window has no multisampling either
    attributes.premultipliedAlpha = EM_FALSE;
    attributes.majorVersion = 1;
    attributes.minorVersion = 0;
    context = emscripten_webgl_create_context(WEB_CANVAS, &attributes);
    if (context <= 0) {
        context = 0;
        logMessage("Error: Can't create a WebGL context on the canvas \n");
        return false;
    }
    if (emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS) {
        logMessage("Error: Can't make the WebGL context current \n");
        releaseWindow();
        return false;
    }
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, onKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, onKey);
    emscripten_set_mousemove_callback(WEB_CANVAS, this, EM_TRUE, onMouse);
    emscripten_set_mousedown_callback(WEB_CANVAS, this, EM_TRUE, onMouse);
    emscripten_set_mouseup_callback(WEB_CANVAS, this, EM_TRUE, onMouse);
    emscripten_set_wheel_callback(WEB_CANVAS, this, EM_TRUE, onWheel);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, onBlur);
    emscripten_set_visibilitychange_callback(this, EM_TRUE, onVisibility);
    return true;
}

bool PagePlatform::CloseWindow(bool) {
    releaseWindow();
    return true;
}

void PagePlatform::releaseWindow() {
    if (context == 0) return;
    emscripten_html5_remove_all_event_listeners();
    emscripten_webgl_make_context_current(0);
    emscripten_webgl_destroy_context(context);
    context = 0;
    queue.clear();
}

// Handles the events that came since the last frame, in order: all of them,
// except that a key or button pressed in this call is released in the next,
// so that every press is seen by at least one frame.
void PagePlatform::PumpMessages() {
    uint8_t keysPressed[VIRTUAL_KEY_COUNT] = {};
    uint8_t buttonsPressed[3] = {};
    while (!queue.empty()) {
        const Event event = queue.front();
        const bool button = event.a >= 0 && event.a < 3;
        if (event.kind == EventKind::KEY_UP && keysPressed[event.a]) return;
        if (event.kind == EventKind::BUTTON_UP && button && buttonsPressed[event.a]) return;
        if (event.kind == EventKind::KEY_DOWN) keysPressed[event.a] = 1;
        if (event.kind == EventKind::BUTTON_DOWN && button) buttonsPressed[event.a] = 1;
        queue.pop_front();
        handle(event);
    }
}

// Drawable pixels per CSS pixel of the canvas now.
double drawablePerCssPixel() {
    int drawableWidth = 0, drawableHeight = 0;
    double cssWidth = 0.0, cssHeight = 0.0;
    emscripten_get_canvas_element_size(WEB_CANVAS, &drawableWidth, &drawableHeight);
    emscripten_get_element_css_size(WEB_CANVAS, &cssWidth, &cssHeight);
    return cssWidth > 0.0 ? drawableWidth / cssWidth : 1.0;
}

void PagePlatform::handle(const Event& event) {
    switch (event.kind) {
        case EventKind::KEY_DOWN:
        case EventKind::KEY_UP:
            input.SetKey(static_cast<uint8_t>(event.a), event.kind == EventKind::KEY_DOWN);
            break;
        case EventKind::MOVE:
            // CSS pixels to the drawable's, at the density of now: the page
            // sizes the drawable to the screen's density (a window moved to
            // another screen changes it) within its pixel budget.
            input.SetPixelDensity(drawablePerCssPixel());
            input.MovePointer(event.a, event.b);
            break;
        case EventKind::BUTTON_DOWN:
        case EventKind::BUTTON_UP: {
            // The browser numbers the buttons left 0, middle 1, right 2.
            const bool down = event.kind == EventKind::BUTTON_DOWN;
            if (event.a == 0) input.SetButton(MouseButton::LEFT, down);
            if (event.a == 1) input.SetButton(MouseButton::MIDDLE, down);
            if (event.a == 2) input.SetButton(MouseButton::RIGHT, down);
            break;
        }
        case EventKind::WHEEL:
            input.TurnWheel(static_cast<float>(event.a));
            break;
        case EventKind::FOCUS_LOST:
            input.LoseFocus();
            break;
        case EventKind::RESIZE:
            if (Renderer* renderer = baseRenderer())
                renderer->SetViewport(0, 0, event.a, event.b, 0);
            break;
    }
}

}  // namespace

WebPlatform* createWebPlatform() {
    return new PagePlatform();
}

void webCanvasDrawableSize(int* width, int* height) {
    *width = *height = 0;
    pageDrawableSize(width, height);
    if (*width < 1 || *height < 1) {
        double cssWidth = 0.0, cssHeight = 0.0;
        emscripten_get_element_css_size(WEB_CANVAS, &cssWidth, &cssHeight);
        double ratio = emscripten_get_device_pixel_ratio();
        const double pixels = cssWidth * cssHeight * ratio * ratio;
        if (pixels > WEB_PIXEL_BUDGET) ratio *= std::sqrt(WEB_PIXEL_BUDGET / pixels);
        *width = static_cast<int>(std::lround(cssWidth * ratio));
        *height = static_cast<int>(std::lround(cssHeight * ratio));
    }
    if (*width < 1) *width = 1;
    if (*height < 1) *height = 1;
}

// The page has given the canvas a new drawable size (a new size or density):
// the viewport follows in the next frame.
extern "C" EMSCRIPTEN_KEEPALIVE void divizevResize(int width, int height) {
    if (current != nullptr && width > 0 && height > 0)
        current->Push({EventKind::RESIZE, width, height});
}
