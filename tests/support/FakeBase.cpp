// Factories for the Base that hand over pre-made fakes once.
#include "tests/support/FakeBase.h"

#include "engine/Base.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/RecordingRenderer.h"

namespace {
// Fakes waiting for the next baseStartup, owned here until a factory hands one out.
FakePlatform* nextPlatform = nullptr;
RecordingRenderer* nextRenderer = nullptr;

Platform* takePlatform() {
    Platform* p = nextPlatform;
    // Clearing the slot on hand-over makes a second creation without a new installFakes get null.
    nextPlatform = nullptr;
    return p;
}

Renderer* takeRenderer() {
    Renderer* r = nextRenderer;
    nextRenderer = nullptr;
    return r;
}
}  // namespace

void installFakes(FakePlatform* platform, RecordingRenderer* renderer) {
    // Fakes never taken are deleted here, so installing twice does not leak the first pair.
    delete nextPlatform;
    delete nextRenderer;
    nextPlatform = platform;
    nextRenderer = renderer;
    baseSetFactories(takePlatform, takeRenderer);
}
