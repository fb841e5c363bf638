// PictureWords: the final picture as the show loads it says the built-in
// words; a greeting's own words are painted into its pixels in their place
// (the same painting the art generator does), from the words patch and the
// lettering's glyphs beside it in data/.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "demo/lettering/Lettering.h"

class Image;

constexpr const char* WORDS_PATCH_FILE = "data/images/vuz_logo_final_words.tga";
constexpr const char* LETTERING_GLYPHS_FILE = "data/images/lettering_glyphs.bin";

// The words a greeting's picture says: its own rows, or the built-in ones
// when it names none.
const std::vector<std::string>& pictureWords(const std::vector<std::string>& rows);

// Keeps one final picture saying the words asked for. Main thread.
class PictureWords {
public:
    // Makes `picture` (the final picture as loaded, which says the built-in
    // words, or the words a previous Put gave it) say `rows` (empty: the
    // built-in words). True when its pixels changed: a texture made from
    // them must be made again. When the patch or the glyphs cannot be read,
    // or the picture is not the final picture, it logs why once and the
    // picture keeps the built-in words.
    bool Put(Image& picture, const std::vector<std::string>& rows);

    // The words the picture says now.
    const std::vector<std::string>& Shown() const { return shown_; }

private:
    bool Load(const Image& picture);

    std::vector<std::string> shown_ = lettering::builtInWords();
    std::vector<uint8_t> original_;  // the loaded picture's pixels in the patch's box
    std::vector<uint8_t> patch_;     // the built-in words' difference, 3 bytes a pixel
    lettering::Glyphs glyphs_;
    bool loaded_ = false;
    bool failed_ = false;
};
