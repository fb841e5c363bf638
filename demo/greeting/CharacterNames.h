// Characters people often type that the glyph sheet lacks (accented
// letters, typographic quotes and dashes, signs): their names in words and
// what to write in their place, for the greeting reader's messages.
#pragma once

struct CharacterName {
    char32_t code;
    const char* name;   // in words, as a message names it
    const char* plain;  // what to write instead; empty: nothing close
};

// The name of `code`, or null when it has none here.
const CharacterName* findCharacterName(char32_t code);
