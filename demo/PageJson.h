// What the page's script reads from the show, written as JSON: the problems
// of a greeting text and where its pages and comments are, for the greeting
// editor.
#pragma once

#include <string>
#include <vector>

#include "demo/greeting/GreetingText.h"

// The problems as JSON: [{"line":3,"column":12,"message":"..."}, ...].
std::string greetingProblemsJson(const std::vector<GreetingProblem>& problems);

// A text as a JSON string, quotes included.
std::string jsonString(const std::string& text);

// What the editor learns of a text in one read: {"problems":[...],
// "pages":[page lines],"comments":[comment lines],"title":"..."}, the title
// being the one the page takes while it shows the text's greeting.
std::string greetingReadJson(const std::vector<GreetingProblem>& problems,
                             const GreetingOutline& outline, const std::string& title);
