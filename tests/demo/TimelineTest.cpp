// The timeline of scenes with the recording renderer: camera paths of the
// first three states (cue frames included), the switch through states 3 and
// 4, the cross-fade, and the whole call sequence of a frame.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/Scene.h"
#include "tests/demo/Harness.h"
#include "xmplayer/XmPlayer.h"

namespace {

// Only x, y and z are compared; w is left to callers that need it, as the light check does.
void expectVec(const Vec4& got, float x, float y, float z, const char* what,
               float tolerance = 2e-5f) {
    EXPECT_NEAR(got.x, x, tolerance) << what;
    EXPECT_NEAR(got.y, y, tolerance) << what;
    EXPECT_NEAR(got.z, z, tolerance) << what;
}

// The camera the frame handed to SetCamera: eye, target, up.
struct Pose {
    Vec4 eye, target, up;
};

// Frame reads the log, which FrameAt clears first, so this is the last frame's camera only; with
// no SetCamera call the count check fails and a default Pose comes back, so the vector checks fail
// instead of indexing an empty list.
Pose posed(const DemoHarness& h) {
    const auto cams = h.Frame("SetCamera");
    EXPECT_EQ(cams.size(), 1u);
    if (cams.empty()) return {};
    return {cams[0]->vecs[0], cams[0]->vecs[1], cams[0]->vecs[2]};
}

// Each case replays its frames on a fresh harness because the state at the last frame depends on
// the cue frames before it; in the overhead scene eye x is 9 times the cosine: 9 at 0 ms, 0 at
// 4500, -9 at 9000.
struct CameraCase {
    const char* name;
    std::vector<int64_t> frames;  // frame times in order; the last is checked
    int32_t state;
    float eye[3], target[3], up[3];
};

class CameraPath : public ::testing::TestWithParam<CameraCase> {};

// Expected values from the camera formulas at chosen cosines: c = 1, c = 0
// (a quarter period), c = -1, and the cue frames (stale cosine at 9000, c = 1
// at 18100).
INSTANTIATE_TEST_SUITE_P(
    Timeline, CameraPath,
    ::testing::Values(
        CameraCase{"overhead_start", {0}, 0, {9, 3, -15.9f}, {9, 0.4f, -15.9f}, {1, 0, 0}},
        CameraCase{"overhead_quarter", {0, 4500}, 0, {0, 3, -15.9f}, {0, 0.4f, -15.9f}, {1, 0, 0}},
        CameraCase{
            "overhead_end_on_mark", {0, 9000}, 0, {-9, 3, -15.9f}, {-9, 0.4f, -15.9f}, {1, 0, 0}},
        // The cue frame runs with the cosine against sceneStart 0: about -1.
        CameraCase{
            "flyby_cue_frame", {0, 1001, 9001}, 1, {-10, 0, -25}, {-10, -0.6f, -15}, {0, 1, 0}},
        // From the next frame the cosine restarts near 1.
        CameraCase{
            "flyby_after_cue", {0, 1001, 9001, 9002}, 1, {10, 0, -25}, {10, -0.6f, -15}, {0, 1, 0}},
        CameraCase{
            "flyby_quarter", {0, 1001, 9001, 13501}, 1, {0, 0, -25}, {0, -0.6f, -15}, {0, 1, 0}},
        // The cue frame runs with c = 1.
        CameraCase{"rise_cue_frame",
                   {0, 1001, 9001, 18101},
                   2,
                   {0, -40.03f, -30.61f},
                   {0, -24.75f, -15},
                   {0, 1, 0}},
        CameraCase{"rise_quarter",
                   {0, 1001, 9001, 18101, 22601},
                   2,
                   {0, -27.78f, -30.61f},
                   {0, -12.5f, -15},
                   {0, 1, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(CameraPath, FrameSetsTheCamera) {
    const CameraCase& c = GetParam();
    DemoHarness h;
    for (int64_t t : c.frames) h.FrameAt(t);
    EXPECT_EQ(h.demo.state, c.state);
    const Pose p = posed(h);
    expectVec(p.eye, c.eye[0], c.eye[1], c.eye[2], "eye");
    expectVec(p.target, c.target[0], c.target[1], c.target[2], "target");
    expectVec(p.up, c.up[0], c.up[1], c.up[2], "up");
}

TEST(Timeline, SceneCosineUsesTheGivenPi) {
    // pi is 3.14159265, a little below the true value, so a quarter period is
    // not exactly 0 and a half period not exactly -1.
    EXPECT_FLOAT_EQ(halfCycleCos(0.0f), 1.0f);
    // 4500 ms is a quarter period, so the half period the cosine is built on is 9000 ms.
    EXPECT_FLOAT_EQ(halfCycleCos(4500.0f), static_cast<float>(std::cos(3.14159265 * 0.5)));
    EXPECT_GT(halfCycleCos(4500.0f), 0.0f);
    // The quotient is rounded to float before the double-precision cosine.
    const float q = 1.0f / 9000.0f;
    EXPECT_EQ(halfCycleCos(1.0f),
              static_cast<float>(std::cos(3.14159265 * static_cast<double>(q))));
}

// Runs the rise until it settles; returns the time of the frame that
// switched to state 3.
int64_t runRiseToSettle(DemoHarness& h) {
    // The cue frames in order: 1001 starts the music, 9001 enters the flyby and 18101 the rise;
    // the 2 ms steps then scan the last 200 ms of the rise's 9000 ms half period, where the settle
    // must fall.
    for (int64_t t : {0, 1001, 9001, 18101}) h.FrameAt(t);
    for (int64_t t = 18101 + 8800; t < 18101 + 9000; t += 2) {
        // Taken before FrameAt clears the log, so this is the previous frame's camera.
        const Pose before = posed(h);
        h.FrameAt(t);
        if (h.demo.state != 2) {
            EXPECT_EQ(h.demo.state, 3);
            const Pose after = posed(h);
            // The switching frame must hand on the previous frame's camera exactly, with zero
            // tolerance.
            expectVec(after.eye, before.eye.x, before.eye.y, before.eye.z, "camera unchanged",
                      0.0f);
            expectVec(after.target, before.target.x, before.target.y, before.target.z,
                      "camera unchanged", 0.0f);
            // The rise target's y is -12.5 - 12.25c (c = 1 gives -24.75, c = 0 gives -12.5);
            // reaching -0.26 means c <= -0.99918, the settle condition.
            EXPECT_GE(-12.5f - 12.25f * h.demo.sceneCos, -0.26f);
            // The switch restarts the scene cosine from this frame's time.
            EXPECT_EQ(h.demo.sceneStart, static_cast<float>(h.demo.t));
            return t;
        }
        // Every frame still in the rise keeps the target below the settle threshold.
        EXPECT_LT(h.demo.camera.target.y, -0.26f);
    }
    // A rise that never switches inside the scanned window fails the test; 0 is returned only so
    // the caller has a value.
    ADD_FAILURE() << "the rise never settled";
    return 0;
}

TEST(Timeline, RiseSettlesThenCrossfadeStarts) {
    DemoHarness h;
    const int64_t settle = runRiseToSettle(h);
    // The settle time follows from c <= -0.99918: about 8884 ms into the rise.
    EXPECT_NEAR(static_cast<double>(settle - 18101), 8884.0, 4.0);

    // The first state-4 frame shows the settled camera, the c = -1 values: target y -12.5 + 12.25
    // = -0.25, eye y -27.78 + 12.25 = -15.53.
    h.FrameAt(settle + 16);
    EXPECT_EQ(h.demo.state, 4);
    const Pose p = posed(h);
    expectVec(p.target, 0, -0.25f, -15, "settled target");
    expectVec(p.eye, 0, -15.53f, -30.61f, "settled eye");
    expectVec(p.up, 0, 1, 0, "settled up");
    EXPECT_EQ(h.demo.logoMeshMaterial.color.w, 1.0f) << "the fade starts in the next frame";
}

TEST(Timeline, CrossfadeTakes101StepsAndTheNextFrameStartsThePages) {
    DemoHarness h;
    int64_t t = runRiseToSettle(h) + 16;
    h.FrameAt(t);
    ASSERT_EQ(h.demo.state, 4);

    int frames = 0;
    float previous = h.demo.logoMeshMaterial.color.w;
    // The cap of 200 ends the loop if the state never leaves 4; the count includes the frame that
    // switches.
    while (h.demo.state == 4 && frames < 200) {
        t += 16;
        h.FrameAt(t);
        ++frames;
        if (h.demo.state != 4) break;
        const float a = h.demo.logoMeshMaterial.color.w;
        // Exact equality with a float subtraction: each step must take 0.01f off the float alpha,
        // and the rounding that builds up is why step 100 leaves a tiny positive alpha rather than
        // zero.
        EXPECT_EQ(a, previous - 0.01f);
        EXPECT_EQ(h.demo.ballMaterial.color.w, a);
        previous = a;
        if (frames == 100) {
            EXPECT_GT(a, 0.0f) << "the 100th step leaves a tiny positive alpha";
            EXPECT_LT(a, 1e-5f);
        }
    }
    // frames counts the 101 fading frames plus the one switching frame.
    EXPECT_EQ(frames, 102) << "101 fade steps, then the switch";
    EXPECT_EQ(h.demo.state, 5);
    EXPECT_EQ(h.demo.pagesStart, h.demo.t);
    EXPECT_EQ(h.demo.sceneStart, static_cast<float>(h.demo.t));
    EXPECT_NEAR(h.demo.finalLogoMaterial.color.w, 1.01f, 1e-5f);

    // The switching frame already draws the greetings (header only: t is
    // pagesStart), with the final logo at 1.01.
    const auto materials = h.Frame("SetMaterial");
    ASSERT_FALSE(materials.empty());
    bool sawFinalLogo = false;
    for (const Call* c : materials)
        if (c->ptrs[0] == &h.demo.finalLogoMaterial) {
            sawFinalLogo = true;
            EXPECT_NEAR(c->vecs[0].w, 1.01f, 1e-5f);
        }
    EXPECT_TRUE(sawFinalLogo);
    // t equals pagesStart, so no page text is drawn: 4 overlay quads and 37 header glyphs, 41 in
    // all.
    EXPECT_EQ(h.log.Count("DrawQuad"), 4 + 37) << "four overlay quads and the header's 37 glyphs";

    const float finalAlpha = h.demo.finalLogoMaterial.color.w;
    h.FrameAt(t + 5000);
    EXPECT_EQ(h.demo.finalLogoMaterial.color.w, finalAlpha) << "state 5 leaves the alphas alone";
    EXPECT_EQ(h.demo.state, 5);
}

// ---------------------------------------------------------------------------
// Whole frames
// ---------------------------------------------------------------------------

const std::vector<std::string> FRAME_HEAD = {
    "GetTime",      "GetTime",     "GetTime",     "GetTime",  // Elapsed and the three cues
    "PumpMessages", "BeginFrame",  "Clear",       "Begin2D",   "End2D",   "SetCamera",
    "SetLight",     "SetMaterial", "BindTexture", "SetMatrix", "DrawMesh"};
// Ball, then plane: the ball sets its material first, and each binds its texture, draws its mesh
// and unbinds (null), as the greetings test checks call by call.
const std::vector<std::string> BALL_AND_PLANE = {"SetMaterial", "BindTexture", "DrawMesh",
                                                 "BindTexture", "BindTexture", "DrawMesh",
                                                 "BindTexture"};
// The first SetMaterial, null, clears the logo mesh's material before Begin2D; each image then
// sets its material, binds its image and draws one quad, all but the small arrow unbind the
// texture before the matrix reset, and only the final logo resets its material after.
const std::vector<std::string> OVERLAY = {
    "SetMaterial", "Begin2D",     "SetMaterial", "BindTexture", "DrawQuad",
    "BindTexture", "SetMatrix",   "SetMaterial",                              // final logo
    "SetMaterial", "BindTexture", "DrawQuad",    "BindTexture", "SetMatrix",  // border
    "SetMaterial", "BindTexture", "DrawQuad",    "BindTexture", "SetMatrix",  // big arrow
    "SetMaterial", "BindTexture", "DrawQuad",    "SetMatrix"};                // small arrow
const std::vector<std::string> FRAME_TAIL = {"End2D", "EndFrame", "Present", "IsKeyDown"};

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Rect x, y and width are held to 1e-6 and the height to float ulps; for origin and size only x
// and y are compared.
void expectQuad(const Call* c, Vec4 rect, Vec4 origin, Vec4 size) {
    ASSERT_NE(c, nullptr);
    expectVec(c->vecs[0], rect.x, rect.y, rect.z, "rect xyw", 1e-6f);
    EXPECT_FLOAT_EQ(c->vecs[0].w, rect.w) << "rect height";
    EXPECT_FLOAT_EQ(c->vecs[1].x, origin.x);
    EXPECT_FLOAT_EQ(c->vecs[1].y, origin.y);
    EXPECT_FLOAT_EQ(c->vecs[2].x, size.x);
    EXPECT_FLOAT_EQ(c->vecs[2].y, size.y);
}

TEST(Frame, OverheadFrameMakesTheSpecifiedCalls) {
    DemoHarness h;
    h.FrameAt(2250);  // clockCos = cos(pi/4)
    ASSERT_EQ(h.log.Ops(), concat({FRAME_HEAD, OVERLAY, FRAME_TAIL}));
    Demo& d = h.demo;

    const Call* light = h.log.Find("SetLight");
    EXPECT_EQ(light->ints[0], 1);
    expectVec(light->vecs[0], 0, 2, -20, "light position", 0);
    EXPECT_EQ(light->vecs[0].w, 1.0f);

    // The logo: its material, texture and the fixed model transform.
    EXPECT_EQ(h.log.Find("SetMaterial", 0)->ptrs[0], &d.logoMeshMaterial);
    EXPECT_EQ(h.log.Find("BindTexture", 0)->ptrs[0], d.lettersTexture);
    EXPECT_EQ(h.log.Find("BindTexture", 0)->ints[0], 0);
    const Call* matrix = h.log.Find("SetMatrix", 0);
    EXPECT_EQ(matrix->ptrs[0], &d.model);
    EXPECT_EQ(matrix->ints[0], 0);
    // The model matrix: a rotation about x by 0.14279966 rad in the upper 3x3 and the translation
    // (4.25, 1.5, -15) in elements 12 to 14, so the floats run column by column.
    const float ca = static_cast<float>(std::cos(0.14279966)),
                sa = static_cast<float>(std::sin(0.14279966));
    const float expected[16] = {1, 0, 0, 0, 0, ca, sa, 0, 0, -sa, ca, 0, 4.25f, 1.5f, -15, 1};
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(matrix->floats[i], expected[i]) << "element " << i;
    EXPECT_EQ(h.log.Find("DrawMesh", 0)->ptrs[0], d.logoMesh);
    EXPECT_EQ(h.log.Find("SetMaterial", 1)->ptrs[0], nullptr);

    // The overlay, with its materials, images and rectangles.
    const Vec4 whole(1, 1, 0), full(0, 0, 650, 487.5f);
    EXPECT_EQ(h.log.Find("SetMaterial", 2)->ptrs[0], &d.finalLogoMaterial);
    // The final logo's alpha is 0 in the overhead scene, yet its quad is still drawn.
    EXPECT_EQ(h.log.Find("SetMaterial", 2)->vecs[0].w, 0.0f);
    EXPECT_EQ(h.log.Find("BindTexture", 1)->ptrs[0], d.finalLogo);
    expectQuad(h.log.Find("DrawQuad", 0), full, whole, whole);
    EXPECT_EQ(h.log.Find("BindTexture", 2)->ptrs[0], nullptr);
    EXPECT_EQ(h.log.Find("SetMatrix", 1)->ptrs[0], nullptr);
    EXPECT_EQ(h.log.Find("SetMaterial", 3)->ptrs[0], nullptr);
    EXPECT_EQ(h.log.Find("SetMaterial", 4)->ptrs[0], &d.borderMaterial);
    EXPECT_EQ(h.log.Find("BindTexture", 3)->ptrs[0], d.border);
    expectQuad(h.log.Find("DrawQuad", 1), full, whole, whole);
    EXPECT_EQ(h.log.Find("SetMaterial", 5)->ptrs[0], &d.text.arrowMaterial);
    EXPECT_EQ(h.log.Find("BindTexture", 5)->ptrs[0], d.arrow);
    expectQuad(h.log.Find("DrawQuad", 2), Vec4(200, 50, 100, 100), whole, whole);
    EXPECT_EQ(h.log.Find("SetMaterial", 6)->ptrs[0], &d.text.headerMaterial);
    EXPECT_EQ(h.log.Find("BindTexture", 7)->ptrs[0], d.smallArrow);
    // The small arrow's x swings as 90 + 35 cos(pi t / 9000): at 2250 ms that is 90 + 35 * 0.7071,
    // about 114.75.
    const float swing = 90.0f + 35.0f * static_cast<float>(std::cos(3.14159265 * 0.25));
    expectQuad(h.log.Find("DrawQuad", 3), Vec4(swing, 152.5f, 27, 10), whole, whole);
    EXPECT_EQ(h.log.Find("IsKeyDown")->ints[0], 27);
}

TEST(Frame, GreetingsFrameAddsBallPlaneAndTheGreetingBlock) {
    DemoHarness h;
    Demo& d = h.demo;
    h.FrameAt(0);
    // Setting the state and pagesStart by hand skips the long timeline run before the greetings.
    d.state = SCENE_GREETINGS;  // as after the cross-fade
    d.pagesStart = 100000;
    h.FrameAt(100000 + 181000);  // in the pause after the ninth page

    std::vector<std::string> greeting = {"SetMaterial"};
    // One texture bind per header row, then one quad per character of that row.
    for (int row = 0; row < 3; ++row) {
        greeting.push_back("BindTexture");
        const size_t n = builtInGreeting().header[static_cast<size_t>(row)].size();
        for (size_t i = 0; i < n; ++i) greeting.push_back("DrawQuad");
    }
    greeting.push_back("SetMaterial");
    greeting.push_back("SetMaterial");
    EXPECT_EQ(h.log.Ops(), concat({FRAME_HEAD, BALL_AND_PLANE, OVERLAY, greeting, FRAME_TAIL}));

    // The ball block starts right after FRAME_HEAD, at index 15.
    const size_t ball = FRAME_HEAD.size();
    EXPECT_EQ(h.log.calls[ball].ptrs[0], &d.ballMaterial);
    EXPECT_EQ(h.log.calls[ball + 1].ptrs[0], d.ballTexture);
    EXPECT_EQ(h.log.calls[ball + 2].ptrs[0], d.ballMesh);
    EXPECT_EQ(h.log.calls[ball + 3].ptrs[0], nullptr);
    EXPECT_EQ(h.log.calls[ball + 4].ptrs[0], d.planeTexture);
    EXPECT_EQ(h.log.calls[ball + 5].ptrs[0], d.planeMesh);
    EXPECT_EQ(h.log.calls[ball + 6].ptrs[0], nullptr);

    const int firstGreeting =
        static_cast<int>(FRAME_HEAD.size() + BALL_AND_PLANE.size() + OVERLAY.size());
    EXPECT_EQ(h.log.calls[firstGreeting].ptrs[0], &d.text.headerMaterial);
    EXPECT_EQ(h.log.calls[firstGreeting + 1].ptrs[0], d.text.font);
    const int n = static_cast<int>(h.log.calls.size());
    // Counted back from the four tail calls: n - 6 resets the material and n - 5 sets the
    // page-text material, with no quad after it in this pause.
    EXPECT_EQ(h.log.calls[n - 6].ptrs[0], nullptr);
    EXPECT_EQ(h.log.calls[n - 5].ptrs[0], &d.text.pageTextMaterial);
}

TEST(Frame, MusicStartsInTheFirstFramePastOneSecond) {
    DemoHarness h;
    // 1000 itself does not fire the music cue; only a frame past it does.
    for (int64_t t : {0, 500, 999, 1000}) {
        h.FrameAt(t);
        EXPECT_TRUE(musicCalls().empty()) << "at " << t;
    }
    h.FrameAt(1001);
    ASSERT_EQ(musicCalls().size(), 1u);
    EXPECT_EQ(musicCalls()[0].path, "data/sound/vazurud_revozoda.xm");
    EXPECT_EQ(musicCalls()[0].param, 0);
    EXPECT_EQ(musicCalls()[0].flags, static_cast<uint32_t>(XM_FILE));
    // Later frames, even past the flyby cue, do not start it again.
    h.FrameAt(1500);
    h.FrameAt(9001);
    EXPECT_EQ(musicCalls().size(), 1u);
}

TEST(Frame, StallPastTwoCuesSkipsTheFlyby) {
    DemoHarness h;
    h.FrameAt(500);
    h.FrameAt(9500);  // one frame carries the clock past 1000 and 9000
    EXPECT_EQ(musicCalls().size(), 1u) << "the music cue fires";
    EXPECT_EQ(h.demo.state, 0);
    for (int64_t t = 9600; t <= 18100; t += 500) {
        h.FrameAt(t);
        EXPECT_EQ(h.demo.state, 0) << "state 1 is never entered, at " << t;
    }
    // State 0 held through 18100 although the flyby cue was crossed; this frame goes straight to
    // the rise, its cosine at 1.
    h.FrameAt(18101);
    EXPECT_EQ(h.demo.state, 2);
    expectVec(posed(h).target, 0, -24.75f, -15, "rise starts at c = 1");
}

}  // namespace
