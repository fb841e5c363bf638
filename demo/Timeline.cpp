// The timeline of scenes: cue entry actions, the per-frame camera moves and
// cross-fade of the six scene states, and the fixed composition of a frame.
#include <algorithm>
#include <cmath>

#include "demo/Demo.h"
#include "engine/Base.h"
#include "engine/resources/Image.h"
#include "render/Renderer.h"

namespace {
constexpr double PI = 3.14159265;
constexpr float HALF_CYCLE_MS = 9000.0f;
constexpr float ALPHA_STEP = 0.01f;   // cross-fade step per frame
constexpr float RISE_END_Y = -0.26f;  // the rise ends when the target gets this high
constexpr float EYE_BACK = 0.82f;     // how far the eye sits back along EYE_OFFSET
const Vec4 EYE_OFFSET(0.0f, 4.0f, 10.5f, 1.0f);
constexpr float MODEL_TILT = 0.14279966f;  // pi/22 about x
const Vec4 FULL_SCREEN(0.0f, 0.0f, 650.0f, 487.5f);
const Vec4 WHOLE_TEXTURE_ORIGIN(1.0f, 1.0f, 0.0f);
const Vec4 WHOLE_TEXTURE_SIZE(1.0f, 1.0f, 0.0f);

void setWhite(Material& material, float alpha) {
    material.color = Vec4(1.0f, 1.0f, 1.0f, alpha);
}
}  // namespace

float halfCycleCos(float ms) {
    const float q = ms / HALF_CYCLE_MS;
    return static_cast<float>(std::cos(PI * static_cast<double>(q)));
}

void enterFlyby(Demo& demo) {
    demo.sceneStart = static_cast<float>(demo.t);
    demo.camera.target.z = -15.0f;
    demo.camera.up = Vec4(0.0f, 1.0f, 0.0f, 1.0f);
    demo.state = SCENE_FLYBY;
}

void enterRise(Demo& demo) {
    demo.sceneStart = static_cast<float>(demo.t);
    demo.state = SCENE_RISE;
}

void updateScene(Demo& demo) {
    const float c = demo.sceneCos;
    Camera& camera = demo.camera;
    switch (demo.state) {
        case SCENE_OVERHEAD:
            camera.up = Vec4(1.0f, 0.0f, 0.0f, 1.0f);
            camera.eye = Vec4(9.0f * c, 3.0f, -15.9f, 1.0f);
            camera.target = Vec4(9.0f * c, 0.4f, -15.9f, 1.0f);
            break;
        case SCENE_FLYBY:
            camera.eye = Vec4(10.0f * c, 0.0f, -25.0f, 1.0f);
            camera.target.x = 10.0f * c;
            camera.target.y = -0.6f;
            break;
        case SCENE_RISE: {
            const float y = -12.5f - 12.25f * c;
            if (y < RISE_END_Y) {
                camera.target = Vec4(0.0f, y, -15.0f, 1.0f);
                camera.eye = subtract(Vec4(0.0f, -24.5f - 12.25f * c, -22.0f, 1.0f),
                                      scale(EYE_OFFSET, EYE_BACK));
                camera.up = Vec4(0.0f, 1.0f, 0.0f, 1.0f);
            } else {
                demo.sceneStart = static_cast<float>(demo.t);
                demo.state = SCENE_SETTLE;
            }
            break;
        }
        case SCENE_SETTLE:
            camera.target = Vec4(0.0f, -0.25f, -15.0f, 1.0f);
            camera.eye = subtract(Vec4(0.0f, -12.25f, -22.0f, 1.0f), scale(EYE_OFFSET, EYE_BACK));
            camera.up = Vec4(0.0f, 1.0f, 0.0f, 1.0f);
            demo.state = SCENE_CROSSFADE;
            demo.sceneStart = static_cast<float>(demo.t);
            break;
        case SCENE_CROSSFADE: {
            const float a = demo.logoMeshMaterial.color.w;
            if (a > 0.0f) {
                setWhite(demo.logoMeshMaterial, a - ALPHA_STEP);
                demo.ballMaterial.color = demo.logoMeshMaterial.color;
                setWhite(demo.finalLogoMaterial, demo.finalLogoMaterial.color.w + ALPHA_STEP);
            } else {
                demo.pagesStart = demo.t;
                demo.sceneStart = static_cast<float>(demo.t);
                demo.state = SCENE_GREETINGS;
            }
            break;
        }
        default:  // SCENE_GREETINGS: the pages run inside the frame
            break;
    }
}

void composeFrame(Demo& demo) {
    Renderer& r = *demo.text.renderer;
    baseBeginFrame();

    // The 3D set: one fixed model transform for the logo, ball and plane.
    r.SetCamera(&demo.camera);
    demo.model = Matrix4();
    r.SetLight(1, &demo.light);  // after the view, so the light stays fixed in the world
    demo.model.Translate(4.25f, 1.5f, -15.0f);
    r.SetMaterial(&demo.logoMeshMaterial);
    r.BindTexture(demo.lettersTexture, 0);
    demo.model.SetRotation(MODEL_TILT, 0.0f, 0.0f);
    r.SetMatrix(&demo.model, 0);
    r.DrawMesh(demo.logoMesh);
    if (demo.state >= SCENE_RISE) {
        r.SetMaterial(&demo.ballMaterial);
        r.BindTexture(demo.ballTexture, 0);
        r.DrawMesh(demo.ballMesh);
        r.BindTexture(nullptr, 0);
        r.BindTexture(demo.planeTexture, 0);
        r.DrawMesh(demo.planeMesh);
        r.BindTexture(nullptr, 0);
    }
    r.SetMaterial(nullptr);

    // The overlay; what is not yet visible is drawn transparent.
    r.Begin2D();
    r.SetMaterial(&demo.finalLogoMaterial);
    // The final picture says the greeting's words; when they change, its
    // texture is made again from the new pixels.
    if (demo.finalLogo != nullptr && demo.pictureWords != nullptr &&
        demo.pictureWords->Put(*demo.finalLogo, demo.greeting.picture) &&
        demo.finalLogo->textureId != 0) {
        r.BindTexture(demo.finalLogo, -1);
    }
    r.BindTexture(demo.finalLogo, 0);
    r.DrawQuad(FULL_SCREEN, WHOLE_TEXTURE_ORIGIN, WHOLE_TEXTURE_SIZE);
    r.BindTexture(nullptr, 0);
    r.SetMatrix(nullptr, 0);
    r.SetMaterial(nullptr);

    r.SetMaterial(&demo.borderMaterial);
    r.BindTexture(demo.border, 0);
    r.DrawQuad(FULL_SCREEN, WHOLE_TEXTURE_ORIGIN, WHOLE_TEXTURE_SIZE);
    r.BindTexture(nullptr, 0);
    r.SetMatrix(nullptr, 0);

    // The big arrow points at the end of the first header row.
    r.SetMaterial(&demo.text.arrowMaterial);
    r.BindTexture(demo.arrow, 0);
    const int firstRow =
        demo.greeting.header.empty() ? 0 : static_cast<int>(demo.greeting.header.front().size());
    r.DrawQuad(Vec4(bigArrowX(firstRow), BIG_ARROW_Y, BIG_ARROW_SIZE, BIG_ARROW_SIZE),
               WHOLE_TEXTURE_ORIGIN, WHOLE_TEXTURE_SIZE);
    r.BindTexture(nullptr, 0);
    r.SetMatrix(nullptr, 0);

    // The small arrow swings between x = 55 and 125 with the clock.
    r.SetMaterial(&demo.text.headerMaterial);
    r.BindTexture(demo.smallArrow, 0);
    r.DrawQuad(Vec4(90.0f + 35.0f * demo.clockCos, 152.5f, 27.0f, 10.0f), WHOLE_TEXTURE_ORIGIN,
               WHOLE_TEXTURE_SIZE);
    r.SetMatrix(nullptr, 0);

    if (demo.state == SCENE_GREETINGS)
        drawGreetings(demo.text, demo.greeting, demo.t, demo.pagesStart);
    r.End2D();
    baseEndFrame();
}

void composeGreetingStill(const Demo& demo, int page, float fps) {
    Demo still = demo;
    const int pages = static_cast<int>(demo.greeting.pages.size());
    page = std::max(0, std::min(page, pages - 1));
    still.state = SCENE_GREETINGS;
    // The scene as the cross-fade leaves it: the 3D set gone, the final logo in.
    setWhite(still.logoMeshMaterial, 0.0f);
    setWhite(still.ballMaterial, 0.0f);
    setWhite(still.finalLogoMaterial, 1.0f);
    // Mid-page, past its fade-in, as bright as the show has it there, and
    // no fade stepping.
    const GreetingAlphas alphas = greetingPageAlphas(demo.greeting, page, fps);
    setWhite(still.text.headerMaterial, alphas.header);
    setWhite(still.text.arrowMaterial, alphas.arrow);
    setWhite(still.text.pageTextMaterial, alphas.text);
    still.text.fadeIn = false;
    still.text.fadeOut = false;
    still.pagesStart = 0;
    still.t = PAGE_MS * page + PAGE_MS / 2;
    still.clockCos = halfCycleCos(static_cast<float>(still.t));
    composeFrame(still);
}
