// The demo: start-up, the frame loop with its clock and cues, the timeline of
// scenes and the frame composition, and shutdown. The loop runs over the
// Base's Platform and Renderer, so tests drive it with fakes. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "demo/MusicPlayer.h"
#include "demo/Timer.h"
#include "demo/greeting/Greetings.h"
#include "demo/lettering/PictureWords.h"
#include "engine/Scene.h"

class Image;
class Mesh;
class Platform;
class Renderer;

// Cues, in milliseconds of demo time.
constexpr int32_t MUSIC_CUE_MS = 1000;
constexpr int32_t FLYBY_CUE_MS = 9000;
constexpr int32_t RISE_CUE_MS = 18100;

constexpr int32_t KEY_ESCAPE = 27;
// Exit status of a run that could not open its window.
constexpr int DEMO_EXIT_NO_WINDOW = 1;
constexpr const char* CONFIG_FILE = "divizev.ini";
constexpr const char* MUSIC_FILE = "data/sound/vazurud_revozoda.xm";

// The eleven assets demoSetup loads, in its order (kind is RES_MESH or
// RES_IMAGE).
struct DemoAsset {
    int32_t kind;
    const char* path;
};
constexpr int DEMO_ASSET_COUNT = 11;
extern const DemoAsset DEMO_ASSETS[DEMO_ASSET_COUNT];

enum SceneState : int32_t {
    SCENE_OVERHEAD = 0,   // above the logo looking down, sweeping along x
    SCENE_FLYBY = 1,      // in front of the logo, sweeping along x
    SCENE_RISE = 2,       // rising from below, ball and plane join
    SCENE_SETTLE = 3,     // end pose of the rise, one frame
    SCENE_CROSSFADE = 4,  // 3D scene fades out, final logo fades in
    SCENE_GREETINGS = 5,  // greeting pages, without end
};

// Everything the demo holds for a run.
struct Demo {
    Platform* platform = nullptr;
    MusicPlayer playMusic = nullptr;  // set by demoSetup
    Timer timer;

    Mesh* logoMesh = nullptr;
    Mesh* ballMesh = nullptr;
    Mesh* planeMesh = nullptr;
    Image* lettersTexture = nullptr;
    Image* ballTexture = nullptr;
    Image* planeTexture = nullptr;
    Image* border = nullptr;
    Image* arrow = nullptr;
    Image* smallArrow = nullptr;
    Image* finalLogo = nullptr;

    Light light;
    Camera camera;
    Matrix4 model;
    Material logoMeshMaterial;
    Material ballMaterial;
    Material finalLogoMaterial;
    Material borderMaterial;
    GreetingState text;  // renderer, glyph sheet, header/arrow/page materials, fade flags
    // The greeting the show draws, from the next frame on after a change.
    Greeting greeting = builtInGreeting();
    // Keeps finalLogo saying the greeting's picture words (shared by the
    // copies a still frame makes).
    std::shared_ptr<PictureWords> pictureWords = std::make_shared<PictureWords>();

    int32_t state = SCENE_OVERHEAD;
    float sceneStart = 0.0f;  // ms
    int32_t pagesStart = 0;   // ms
    int32_t t = 0;            // elapsed ms of the current frame
    // With DIVIZEV_LOG_CLOCK set in the environment, a log line each second
    // of show time gives the show clock and the music's position heard (for
    // measuring how the two drift apart); the next such moment, -1 when off.
    int32_t clockLogAtMs = -1;
    float sceneCos = 0.0f;
    float clockCos = 0.0f;
};

// Start-up steps after baseStartup: takes the Base's platform and renderer,
// loads the eleven assets, sets light 1, builds the camera and the seven
// materials, resets the clock and enters the first scene. `music` null means
// xmPlay. False (nothing loaded) when the Base has no platform or renderer.
bool demoSetup(Demo& demo, MusicPlayer music = nullptr);

// The scene records' start values: camera, the seven materials, fade flags,
// the clock reset on demo.platform and the first scene state. Draws nothing.
void demoResetScene(Demo& demo);

// One pass of the loop: clock, cues, scene update, frame, Escape check.
void demoFrame(Demo& demo);

// The part of a frame before drawing: reads the clock, fires the cues and
// advances the scene state. Needs only demo.platform's clock.
void demoAdvance(Demo& demo);

// Runs frames until the Base's quit flag is raised.
void demoLoop(Demo& demo);

// The whole run over the Base's factories: reads divizev.ini, starts the
// Base, sets up, loops, shuts the Base down and stops the music, showing
// `greeting`. Returns 0, or DEMO_EXIT_NO_WINDOW when no window could be
// opened (the assets are loaded and the Base shut down all the same). A
// non-zero width and height replace the configured window size.
int demoMain(MusicPlayer music = nullptr, int32_t width = 0, int32_t height = 0,
             const Greeting& greeting = builtInGreeting());

// ---------------------------------------------------------------------------
// Timeline (also used by tests and the benchmark)
// ---------------------------------------------------------------------------

// Entry action of the 9000 ms cue.
void enterFlyby(Demo& demo);
// Entry action of the 18100 ms cue (the caller sets sceneCos to 1).
void enterRise(Demo& demo);
// The per-frame action of the current scene state, with demo.sceneCos.
void updateScene(Demo& demo);
// The frame: baseBeginFrame, the 3D set, the overlay (and the greetings in
// the last state), baseEndFrame.
void composeFrame(Demo& demo);
// A still frame of the greeting scene, drawn as composeFrame draws it: page
// `page` (from 0, clamped to demo.greeting's pages) with the header and the
// arrows over the final logo, as bright as a show at `fps` frames per second
// has them in the middle of that page. Leaves `demo` as it was.
void composeGreetingStill(const Demo& demo, int page, float fps = 60.0f);
// The two cosines of elapsed time: cos(pi q) with q = ms / 9000 rounded to
// float, pi as 3.14159265, evaluated in double and stored as float.
float halfCycleCos(float ms);
