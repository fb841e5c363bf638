// The greeting editor's way into the show on the page: checking a greeting
// text, making it the show's greeting, drawing a still of one of its pages
// and handing out the built-in text. Called from the page's script.
#include <emscripten/emscripten.h>

#include <string>
#include <vector>

#include "demo/Demo.h"
#include "demo/GreetingText.h"
#include "engine/Base.h"

// The page's demo (WebMain.cpp).
Demo& webDemo();

// The problems of a greeting text as JSON ([] when it is good). The string
// lives until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* divizevGreetingCheck(const char* utf8Text) {
    static std::string json;
    Greeting greeting;
    std::vector<GreetingProblem> problems;
    readGreeting(utf8Text != nullptr ? utf8Text : "", greeting, problems);
    json = greetingProblemsJson(problems);
    return json.c_str();
}

// Makes the text the show's greeting from the next frame on; an empty text
// brings back the built-in one. 0, and the greeting shown unchanged, when the
// text has problems.
extern "C" EMSCRIPTEN_KEEPALIVE int divizevGreetingUse(const char* utf8Text) {
    if (utf8Text == nullptr || utf8Text[0] == '\0') {
        useBuiltInGreeting();
        return 1;
    }
    Greeting greeting;
    std::vector<GreetingProblem> problems;
    if (!readGreeting(utf8Text, greeting, problems)) return 0;
    setShowGreeting(greeting);
    return 1;
}

// Draws page `page` (from 0, clamped) of the show's greeting as a still
// frame, fully faded in over the final logo, for the editor's preview while
// no run plays. Nothing when the page has no WebGL.
extern "C" EMSCRIPTEN_KEEPALIVE void divizevGreetingPreview(int page) {
    if (baseRenderer() == nullptr || basePlatform() == nullptr) return;
    composeGreetingStill(webDemo(), page);
}

// The built-in greeting as written in the greeting text format.
extern "C" EMSCRIPTEN_KEEPALIVE const char* divizevGreetingDefault() {
    return greetingDefaultText().c_str();
}
