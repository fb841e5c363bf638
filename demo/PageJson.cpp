// What the page's script reads from the show, written as JSON.
#include "demo/PageJson.h"

#include <cstdio>

std::string greetingProblemsJson(const std::vector<GreetingProblem>& problems) {
    std::string json = "[";
    for (const GreetingProblem& p : problems) {
        if (json.size() > 1) json += ',';
        json += "{\"line\":" + std::to_string(p.line) + ",\"column\":" + std::to_string(p.column) +
                ",\"message\":\"";
        for (const char ch : p.message) {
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
        json += "\"}";
    }
    return json + "]";
}
