// What the page's script reads from the show, written as JSON.
#include "demo/PageJson.h"

#include <cstdio>

// Only the quote, the backslash and bytes below 0x20 are escaped. Every other byte passes through
// as it is, so multi-byte UTF-8 sequences reach the JSON unchanged.
std::string jsonString(const std::string& text) {
    std::string json = "\"";
    for (const char ch : text) {
        // Casting to unsigned keeps bytes of 0x80 and above from comparing as negative, which
        // would take them for control characters.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += ch;
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            json += escaped;
        } else {
            json += ch;
        }
    }
    return json + "\"";
}

std::string greetingProblemsJson(const std::vector<GreetingProblem>& problems) {
    std::string json = "[";
    for (const GreetingProblem& p : problems) {
        // A size above 1 means an element already follows the bracket, so every element but the
        // first gets a comma. An empty list gives [].
        if (json.size() > 1) json += ',';
        json += "{\"line\":" + std::to_string(p.line) + ",\"column\":" + std::to_string(p.column) +
                ",\"message\":" + jsonString(p.message) + "}";
    }
    return json + "]";
}

namespace {
std::string numbers(const std::vector<int>& values) {
    std::string json = "[";
    for (const int value : values) {
        if (json.size() > 1) json += ',';
        json += std::to_string(value);
    }
    return json + "]";
}
}  // namespace

std::string greetingReadJson(const std::vector<GreetingProblem>& problems,
                             const GreetingOutline& outline, const std::string& title) {
    // With no problems and no comments, this gives
    // {"problems":[],"pages":[...],"comments":[],"title":"..."}.
    return "{\"problems\":" + greetingProblemsJson(problems) +
           ",\"pages\":" + numbers(outline.pageLines) +
           ",\"comments\":" + numbers(outline.commentLines) + ",\"title\":" + jsonString(title) +
           "}";
}
