// Installs a FakePlatform and a RecordingRenderer as the objects the next
// baseStartup creates.
#pragma once

class FakePlatform;
class RecordingRenderer;

// The next baseStartup takes these two (ownership passes to the Base, which
// destroys them in baseShutdown); either may be null to make that creation
// fail. A later baseStartup without a new call gets none.
void installFakes(FakePlatform* platform, RecordingRenderer* renderer);
