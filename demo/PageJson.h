// What the page's script reads from the show, written as JSON: the problems
// of a greeting text for the greeting editor.
#pragma once

#include <string>
#include <vector>

#include "demo/greeting/GreetingText.h"

// The problems as JSON: [{"line":3,"column":12,"message":"..."}, ...].
std::string greetingProblemsJson(const std::vector<GreetingProblem>& problems);
