// Win32Platform: the window, its WGL context and the display-mode switch, the
// message pump and window procedure filling the input record, and
// the millisecond clock over the performance counter.
#include "platform/win32/Win32Platform.h"

// windows.h first: the GL header builds on its types.
// clang-format off
#include <windows.h>
#include <GL/gl.h>
// clang-format on

#include <cstring>

#include "engine/Base.h"
#include "engine/Log.h"
#include "platform/SoundMixer.h"
#include "render/Renderer.h"

namespace {

constexpr BYTE COLOUR_BITS = 24;
constexpr BYTE DEPTH_BITS = 16;
constexpr DWORD FULLSCREEN_BITS = 32;
constexpr float WHEEL_NOTCH = 120.0f;  // WHEEL_DELTA: one notch of the wheel
constexpr WORD PROGRAM_ICON = 1;       // the icon resource of the program's .rc

// ---- Message box ---------------------------------------------------------

void showWin32MessageBox(const char* text, const char* caption) {
    MessageBoxA(nullptr, text, caption, MB_OK);
}

Win32MessageBox messageBoxHook = showWin32MessageBox;

// Every message box is also logged, so a run without anyone at the screen
// still says why it ended.
void messageBox(const char* text) {
    logMessage("Error: %s \n", text);
    messageBoxHook(text, ERROR_CAPTION);
}

// ---- The platform ----------------------------------------------------------

class Win32Platform final : public NativePlatform {
public:
    Win32Platform() { std::memset(&lastMessage, 0, sizeof lastMessage); }

    ~Win32Platform() override {
        soundShutdown();
        releaseWindow();
    }

    bool OpenWindow(int w, int h, bool fullscreen) override;
    bool CloseWindow(bool postQuit) override;
    void PumpMessages() override;
    void Present() override {
        if (deviceContext != nullptr) SwapBuffers(deviceContext);
    }
    uint64_t GetTime() override {
        if (timerFrequency == 0) return 0;
        LARGE_INTEGER counter;
        QueryPerformanceCounter(&counter);
        return countsToMilliseconds(static_cast<uint64_t>(counter.QuadPart), timerFrequency);
    }
    // Updates the platform from one message of its window (window procedure).
    void HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    int32_t width = 0;  // client size asked for in OpenWindow
    int32_t height = 0;
    uint64_t timerFrequency = 0;  // 0 until OpenWindow reads it

    HWND window = nullptr;
    HDC deviceContext = nullptr;
    HGLRC glContext = nullptr;
    bool classRegistered = false;
    bool cursorHidden = false;     // by a fullscreen window, until it is closed
    bool displaySwitched = false;  // the fullscreen mode is in force
    int32_t frameWidth = 0;        // client origin inside the window rectangle
    int32_t captionHeight = 0;
    MSG lastMessage;

    bool registerClass();
    bool createContext();
    void switchDisplayMode();
    void releaseContext();
    void releaseWindow();
};

// ---- Window procedure --------------------------------------------------------

// The window procedure reaches its platform through the window's user data,
// set from the creation parameters; messages before that get the default
// handling.
LRESULT CALLBACK windowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* platform = reinterpret_cast<Win32Platform*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (platform != nullptr) platform->HandleMessage(hwnd, message, wParam, lParam);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void Win32Platform::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE: {
            // Size messages of the window's creation come before the context;
            // they have nothing to set.
            Renderer* renderer = baseRenderer();
            if (renderer != nullptr && glContext != nullptr) {
                renderer->SetViewport(0, 0, LOWORD(lParam), HIWORD(lParam), 0);
            }
            break;
        }
        case WM_CLOSE:
            PostQuitMessage(0);
            baseRequestQuit();
            break;
        case WM_DESTROY:
            // The default handling of a close request destroys the window:
            // its context goes with it, so the rest of the frame draws and
            // swaps nothing.
            if (hwnd == window) {
                releaseContext();
                window = nullptr;
            }
            break;
        case WM_KEYDOWN:
            input.SetKey(static_cast<uint8_t>(wParam & 0xFF), true);
            break;
        case WM_KEYUP:
            input.SetKey(static_cast<uint8_t>(wParam & 0xFF), false);
            break;
        case WM_MOUSEMOVE: {
            RECT rect;
            POINT cursor;
            if (GetWindowRect(hwnd, &rect) && GetCursorPos(&cursor)) {
                input.MovePointer(cursor.x - (rect.left + frameWidth),
                                  cursor.y - (rect.top + captionHeight));
            }
            break;
        }
        case WM_LBUTTONDOWN:
            input.SetButton(MouseButton::LEFT, true);
            break;
        case WM_LBUTTONUP:
            input.SetButton(MouseButton::LEFT, false);
            break;
        case WM_RBUTTONDOWN:
            input.SetButton(MouseButton::RIGHT, true);
            break;
        case WM_RBUTTONUP:
            input.SetButton(MouseButton::RIGHT, false);
            break;
        case WM_MBUTTONDOWN:
            input.SetButton(MouseButton::MIDDLE, true);
            break;
        case WM_MBUTTONUP:
            input.SetButton(MouseButton::MIDDLE, false);
            break;
        case WM_MOUSEWHEEL:
            // Vertical wheel only (a horizontal scroll is WM_MOUSEHWHEEL):
            // +1 per notch away from the user, replacing the last value.
            input.TurnWheel(static_cast<float>(GET_WHEEL_DELTA_WPARAM(wParam)) / WHEEL_NOTCH);
            break;
        case WM_KILLFOCUS:
            // The releases of what is held now go to another window.
            input.LoseFocus();
            break;
        default:
            break;
    }
}

bool Win32Platform::registerClass() {
    if (classRegistered) return true;
    WNDCLASSEXA windowClass;
    std::memset(&windowClass, 0, sizeof windowClass);
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    // The program's own icon (resource 1) in the caption and the taskbar; the
    // system's generic one for a program built without it.
    const HINSTANCE program = GetModuleHandleA(nullptr);
    windowClass.hIcon = static_cast<HICON>(
        LoadImageA(program, MAKEINTRESOURCEA(PROGRAM_ICON), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
    windowClass.hIconSm = static_cast<HICON>(LoadImageA(program, MAKEINTRESOURCEA(PROGRAM_ICON),
                                                        IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), 0));
    if (windowClass.hIcon == nullptr) {
        windowClass.hIcon = LoadIconA(nullptr, MAKEINTRESOURCEA(32512));  // IDI_APPLICATION
        windowClass.hIconSm = windowClass.hIcon;
    }
    windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = WINDOW_CLASS;
    // A class another platform of this process left registered has this
    // same procedure.
    if (RegisterClassExA(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        logMessage("Error: Can't register the window class (error %lu) \n", GetLastError());
        return false;
    }
    classRegistered = true;
    return true;
}

bool Win32Platform::OpenWindow(int w, int h, bool fullscreen) {
    width = w;
    height = h;
    if (!windowSizeAllowed(w, h)) return false;
    releaseWindow();  // a second OpenWindow replaces the first window
    if (!registerClass()) return false;

    // The frame and caption around a client area of exactly w x h, as the
    // system draws them for this style.
    const DWORD style = fullscreen ? WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN
                                   : WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU;
    RECT outer = {0, 0, w, h};
    AdjustWindowRectEx(&outer, style, FALSE, 0);
    frameWidth = -outer.left;
    captionHeight = -outer.top;
    const int outerWidth = outer.right - outer.left;
    const int outerHeight = outer.bottom - outer.top;

    window = CreateWindowExA(0, WINDOW_CLASS, windowTitle(), style, 0, 0, outerWidth, outerHeight,
                             nullptr, nullptr, GetModuleHandleA(nullptr), this);
    if (window == nullptr) {
        logMessage("Error: Can't create a window of %d x %d pixels (error %lu) \n", w, h,
                   GetLastError());
        return false;
    }

    // The desktop mode centres the window; without it the window still opens.
    DEVMODEA desktop;
    std::memset(&desktop, 0, sizeof desktop);
    desktop.dmSize = sizeof desktop;
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &desktop)) {
        messageBox("Could Not Enum Display Settings");
        std::memset(&desktop, 0, sizeof desktop);
    }
    if (!fullscreen) {
        // The window's corner goes where a centred client area of w x h would
        // start; the size stays.
        const int x = static_cast<int>(desktop.dmPelsWidth) / 2 - w / 2;
        const int y = static_cast<int>(desktop.dmPelsHeight) / 2 - h / 2;
        SetWindowPos(window, HWND_TOP, x, y, outerWidth, outerHeight, 0);
    }

    if (!createContext()) {
        releaseWindow();
        return false;
    }
    ShowWindow(window, SW_SHOWDEFAULT);
    UpdateWindow(window);
    SetFocus(window);
    if (fullscreen) {
        ShowCursor(FALSE);
        cursorHidden = true;
        switchDisplayMode();
    }
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    timerFrequency = static_cast<uint64_t>(frequency.QuadPart);
    return true;
}

// A double-buffered RGBA pixel format with 24 colour and 16 depth bits and a
// WGL context current on this thread, whose drawable can be as large as the
// window.
bool Win32Platform::createContext() {
    deviceContext = GetDC(window);
    PIXELFORMATDESCRIPTOR format;
    std::memset(&format, 0, sizeof format);
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = COLOUR_BITS;
    format.cDepthBits = DEPTH_BITS;
    format.iLayerType = PFD_MAIN_PLANE;
    const int chosen = ChoosePixelFormat(deviceContext, &format);
    if (chosen == 0 || !SetPixelFormat(deviceContext, chosen, &format)) {
        logMessage("Error: Can't set a pixel format for OpenGL (error %lu) \n", GetLastError());
        return false;
    }
    glContext = wglCreateContext(deviceContext);
    if (glContext == nullptr || !wglMakeCurrent(deviceContext, glContext)) {
        logMessage("Error: Can't create the OpenGL context (error %lu) \n", GetLastError());
        return false;
    }
    // Vertical sync where the driver offers it, as on the other platform.
    using SwapInterval = BOOL(WINAPI*)(int);
    auto swapInterval = reinterpret_cast<SwapInterval>(win32GlProcAddress("wglSwapIntervalEXT"));
    if (swapInterval != nullptr) swapInterval(1);
    GLint maxViewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
    if (maxViewport[0] > 0 && (width > maxViewport[0] || height > maxViewport[1])) {
        logMessage("Error: Can't draw into a window of %d x %d pixels (at most %d x %d) \n", width,
                   height, static_cast<int>(maxViewport[0]), static_cast<int>(maxViewport[1]));
        return false;
    }
    return true;
}

// Switches the display to width x height at 32 bits per pixel for as long as
// the program runs. A mode the display does not have shows "Display Mode Not
// Compatible" and posts a quit message; OpenWindow still succeeds.
void Win32Platform::switchDisplayMode() {
    DEVMODEA mode;
    std::memset(&mode, 0, sizeof mode);
    mode.dmSize = sizeof mode;
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode)) {
        messageBox("Could Not Enum Display Settings");
        return;
    }
    mode.dmPelsWidth = static_cast<DWORD>(width);
    mode.dmPelsHeight = static_cast<DWORD>(height);
    mode.dmBitsPerPel = FULLSCREEN_BITS;
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    if (ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) != DISP_CHANGE_SUCCESSFUL) {
        messageBox("Display Mode Not Compatible");
        PostQuitMessage(0);
        return;
    }
    displaySwitched = true;
}

bool Win32Platform::CloseWindow(bool postQuit) {
    soundShutdown();
    releaseWindow();
    if (postQuit) PostQuitMessage(0);
    if (classRegistered) {
        UnregisterClassA(WINDOW_CLASS, GetModuleHandleA(nullptr));
        classRegistered = false;
    }
    return true;
}

// The GL context and the window's device context, while the window exists.
void Win32Platform::releaseContext() {
    if (glContext != nullptr) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(glContext);
        glContext = nullptr;
    }
    if (deviceContext != nullptr) {
        if (window != nullptr) ReleaseDC(window, deviceContext);
        deviceContext = nullptr;
    }
}

// Releases only what exists: after a failed OpenWindow some of it never did.
void Win32Platform::releaseWindow() {
    releaseContext();
    if (window != nullptr) {
        HWND closing = window;
        window = nullptr;
        DestroyWindow(closing);
    }
    if (displaySwitched) {
        ChangeDisplaySettingsA(nullptr, 0);  // back to the desktop's own mode
        displaySwitched = false;
    }
    if (cursorHidden) {
        ShowCursor(TRUE);
        cursorHidden = false;
    }
}

// ---- Messages and input ------------------------------------------------------

void Win32Platform::PumpMessages() {
    std::memset(&lastMessage, 0, sizeof lastMessage);
    // The thread's queue, not only the window's: the quit message belongs to
    // no window, and it must be seen also once the window is gone.
    if (PeekMessageA(&lastMessage, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&lastMessage);
        DispatchMessageA(&lastMessage);
    }
    if (lastMessage.message == WM_QUIT) baseRequestQuit();
}

}  // namespace

Platform* createWin32Platform() {
    return new Win32Platform();
}

bool win32ProcAddressUsable(const void* address) {
    const auto value = reinterpret_cast<intptr_t>(address);
    return value < -1 || value > 3;
}

void* win32GlProcAddress(const char* name) {
    void* address = reinterpret_cast<void*>(wglGetProcAddress(name));
    return win32ProcAddressUsable(address) ? address : nullptr;
}

void win32SetMessageBoxHook(Win32MessageBox hook) {
    messageBoxHook = hook != nullptr ? hook : showWin32MessageBox;
}
