// The demo's entry: start-up (configuration, Base, assets, scene records),
// the frame loop with the clock and its cues, and shutdown.
#include "demo/Demo.h"

#include <cstdlib>

#include "engine/Base.h"
#include "engine/Config.h"
#include "engine/Log.h"
#include "engine/resources/Image.h"
#include "engine/resources/Manager.h"
#include "engine/resources/Mesh.h"
#include "platform/Platform.h"
#include "render/Renderer.h"
#include "xmplayer/XmPlayer.h"

const DemoAsset DEMO_ASSETS[DEMO_ASSET_COUNT] = {
    {RES_MESH, "data/meshes/divizev.bmesh"},
    {RES_MESH, "data/meshes/ball.bmesh"},
    {RES_MESH, "data/meshes/plane.bmesh"},
    {RES_IMAGE, "data/images/font2.tga"},
    {RES_IMAGE, "data/images/uv_letters.tga"},
    {RES_IMAGE, "data/images/uv_boing.tga"},
    {RES_IMAGE, "data/images/uv_plane.tga"},
    {RES_IMAGE, "data/images/border.tga"},
    {RES_IMAGE, "data/images/arrow.tga"},
    {RES_IMAGE, "data/images/arrow2.tga"},
    {RES_IMAGE, "data/images/vuz_logo_final_1024.tga"},
};

namespace {
Mesh* loadMesh(const char* path) {
    return static_cast<Mesh*>(resourceManager.Load(RES_MESH, path));
}

Image* loadImage(const char* path) {
    return static_cast<Image*>(resourceManager.Load(RES_IMAGE, path));
}

Material makeMaterial(Vec4 color, Vec4 ambient, Vec4 specular, Vec4 emission) {
    Material material;
    material.color = color;
    material.ambient = ambient;
    material.specular = specular;
    material.shininess = 12.8f;
    material.emission = emission;
    return material;
}
}  // namespace

bool demoSetup(Demo& demo, MusicPlayer music) {
    demo.playMusic = music != nullptr ? music : MusicPlayer(xmPlay);
    demo.text.renderer = baseRenderer();
    demo.platform = basePlatform();
    if (demo.text.renderer == nullptr || demo.platform == nullptr) return false;

    // The assets, in this order; a failed load leaves an empty resource
    // (the manager logs it) that draws nothing or untextured.
    demo.logoMesh = loadMesh(DEMO_ASSETS[0].path);
    demo.ballMesh = loadMesh(DEMO_ASSETS[1].path);
    demo.planeMesh = loadMesh(DEMO_ASSETS[2].path);
    demo.text.font = loadImage(DEMO_ASSETS[3].path);
    demo.lettersTexture = loadImage(DEMO_ASSETS[4].path);
    demo.ballTexture = loadImage(DEMO_ASSETS[5].path);
    demo.planeTexture = loadImage(DEMO_ASSETS[6].path);
    demo.border = loadImage(DEMO_ASSETS[7].path);
    demo.arrow = loadImage(DEMO_ASSETS[8].path);
    demo.smallArrow = loadImage(DEMO_ASSETS[9].path);
    demo.finalLogo = loadImage(DEMO_ASSETS[10].path);

    demo.light.position = Vec4(0.0f, 2.0f, -20.0f, 1.0f);
    demo.light.diffuse = Vec4(1.0f, 1.0f, 1.0f, 1.0f);
    demo.light.ambient = Vec4(0.0f, 0.0f, 0.0f, 1.0f);
    demo.light.specular = Vec4(1.0f, 1.0f, 1.0f, 1.0f);
    demo.text.renderer->SetLight(1, &demo.light);

    demoResetScene(demo);
    demo.clockLogAtMs = std::getenv("DIVIZEV_LOG_CLOCK") != nullptr ? 0 : -1;
    return true;
}

void demoResetScene(Demo& demo) {
    demo.camera = Camera();  // the first scene update sets all three vectors

    const Vec4 white(1.0f, 1.0f, 1.0f, 1.0f);
    const Vec4 clear(1.0f, 1.0f, 1.0f, 0.0f);
    const Vec4 grey(0.2f, 0.2f, 0.2f, 1.0f);
    const Vec4 glow(0.6f, 0.6f, 0.6f, 1.0f);
    const Vec4 meshSpecular(0.8f, 1.0f, 0.5f, 1.0f);
    demo.logoMeshMaterial = makeMaterial(white, grey, meshSpecular, glow);
    demo.ballMaterial = makeMaterial(white, grey, meshSpecular, glow);
    demo.finalLogoMaterial = makeMaterial(clear, grey, white, glow);
    demo.borderMaterial = makeMaterial(white, grey, white, glow);
    demo.text.headerMaterial = makeMaterial(clear, grey, white, glow);
    demo.text.arrowMaterial = makeMaterial(clear, grey, white, glow);
    demo.text.pageTextMaterial = makeMaterial(clear, white, white, glow);
    demo.text.fadeIn = false;
    demo.text.fadeOut = false;
    demo.text.fadeStep = TEXT_FADE_STEP;

    demo.timer.Reset(*demo.platform);
    demo.state = SCENE_OVERHEAD;
    demo.sceneStart = 0.0f;
    demo.pagesStart = 0;
}

void demoFrame(Demo& demo) {
    demoAdvance(demo);
    composeFrame(demo);

    if (demo.platform->IsKeyDown(KEY_ESCAPE)) {
        logMessage("Exit\n.\n.\n");
        baseRequestQuit();
    }
}

void demoAdvance(Demo& demo) {
    Platform& clock = *demo.platform;
    demo.t = demo.timer.Elapsed(clock);
    demo.sceneCos = halfCycleCos(static_cast<float>(demo.t) - demo.sceneStart);
    demo.clockCos = halfCycleCos(static_cast<float>(demo.t));

    // The player stays silent about its failures; the demo names them once.
    if (demo.timer.Cue(clock, MUSIC_CUE_MS) && demo.playMusic(MUSIC_FILE, 0, XM_FILE) == 0) {
        logMessage("Error: Can't start the music from %s \n", MUSIC_FILE);
    }
    // In the frame of this cue the flyby still runs with the cosine taken
    // against the previous sceneStart.
    if (demo.timer.Cue(clock, FLYBY_CUE_MS)) enterFlyby(demo);
    if (demo.timer.Cue(clock, RISE_CUE_MS)) {
        enterRise(demo);
        demo.sceneCos = 1.0f;
    }

    updateScene(demo);

    if (demo.clockLogAtMs >= 0 && demo.t >= demo.clockLogAtMs) {
        logMessage("Clock: show %d ms, music heard %u frames at 48 kHz\n", demo.t,
                   xmGetPlayedFrames());
        demo.clockLogAtMs = demo.t - demo.t % 1000 + 1000;
    }
}

void demoLoop(Demo& demo) {
    while (!baseQuitRequested()) demoFrame(demo);
}

int demoMain(MusicPlayer music, int32_t width, int32_t height, const Greeting& greeting) {
    readConfig(CONFIG_FILE);
    baseStartup(width, height, false);
    // Start-up raises the quit flag only when it could not open the window.
    const bool windowOpen = !baseQuitRequested();
    Demo demo;
    demo.greeting = greeting;
    // Without a window the quit flag is already up: the loop draws nothing.
    if (demoSetup(demo, music)) demoLoop(demo);
    baseShutdown(false);
    (music != nullptr ? music : MusicPlayer(xmPlay))(nullptr, 0, 0);
    return windowOpen ? 0 : DEMO_EXIT_NO_WINDOW;
}
