// PictureWords: reading the words patch and the glyphs, and putting words
// into the final picture's pixels.
#include "demo/lettering/PictureWords.h"

#include <cstring>

#include "engine/Log.h"
#include "engine/resources/FileBytes.h"
#include "engine/resources/Image.h"

// Empty rows stand for the built-in words. The reference returned is either the static built-in
// vector or the caller's own `rows`, so it is valid only as long as those rows are.
const std::vector<std::string>& pictureWords(const std::vector<std::string>& rows) {
    return rows.empty() ? lettering::builtInWords() : rows;
}

// Checks the picture's size and channel count, reads the words patch, and decodes the glyphs. Only
// then does it copy the picture's pixels inside patchBox() into `original_`. Any failure logs one
// message and returns false before `patch_` or `original_` is touched.
bool PictureWords::Load(const Image& picture) {
    using lettering::PICTURE_SIDE;
    if (picture.pixels == nullptr || picture.width != PICTURE_SIDE ||
        picture.height != PICTURE_SIDE ||
        (picture.bytesPerPixel != 3 && picture.bytesPerPixel != 4)) {
        logMessage(
            "Error: the final picture is not the %d x %d picture its words are painted "
            "on; it keeps its own words \n",
            PICTURE_SIDE, PICTURE_SIDE);
        return false;
    }
    const lettering::PixelBox box = lettering::patchBox();
    Image patch;
    if (!patch.Load(WORDS_PATCH_FILE) || patch.width != box.Width() ||
        patch.height != box.Height() || patch.bytesPerPixel != 3) {
        logMessage(
            "Error: %s is missing or not the words patch of the final picture (%d x %d, "
            "24-bit); the picture keeps its own words \n",
            WORDS_PATCH_FILE, box.Width(), box.Height());
        return false;
    }
    std::vector<uint8_t> bytes;
    std::string problem;
    // An empty `problem` afterwards means the file was read and decodeGlyphs accepted it.
    // decodeGlyphs assigns `glyphs_` only on success.
    if (!resources::readFileBytes(LETTERING_GLYPHS_FILE, bytes)) {
        problem = "cannot be read";
    } else if (lettering::decodeGlyphs(bytes.data(), bytes.size(), glyphs_, problem)) {
        problem.clear();
    }
    if (!problem.empty()) {
        logMessage("Error: %s: %s; the picture keeps its own words \n", LETTERING_GLYPHS_FILE,
                   problem.c_str());
        return false;
    }
    patch_.assign(patch.pixels, patch.pixels + size_t(box.Width()) * box.Height() * 3);
    original_.clear();
    original_.reserve(size_t(box.Width()) * box.Height() * 3);
    // Only the first 3 bytes of each pixel are kept, so `original_` has the same row-major,
    // 3-bytes-a-pixel layout as `patch_`.
    for (int y = box.y0; y < box.y1; ++y) {
        const uint8_t* p = picture.pixels + (size_t(y) * PICTURE_SIDE + size_t(box.x0)) *
                                                size_t(picture.bytesPerPixel);
        for (int x = box.x0; x < box.x1; ++x, p += picture.bytesPerPixel)
            original_.insert(original_.end(), p, p + 3);
    }
    return true;
}

bool PictureWords::Put(Image& picture, const std::vector<std::string>& rows) {
    const std::vector<std::string>& words = pictureWords(rows);
    // `shown_` starts as the built-in words, so a Put asking for them before any other words
    // returns at once and never loads. `failed_` makes a failed load final, so its message is
    // logged once.
    if (words == shown_ || failed_) return false;
    // Loading waits until other words are first asked for. At that point `shown_` is still the
    // built-in words, so `original_` is taken from pixels that say them.
    if (!loaded_) {
        loaded_ = true;
        failed_ = !Load(picture);
        if (failed_) return false;
    }
    // The loaded picture first, then the words over its own.
    const lettering::PixelBox box = lettering::patchBox();
    // The restore has to come first because composeWords subtracts `patch_` from these pixels.
    // Subtracting it from pixels that already hold other words would not give back the picture
    // without words.
    const uint8_t* from = original_.data();
    for (int y = box.y0; y < box.y1; ++y) {
        uint8_t* p = picture.pixels + (size_t(y) * lettering::PICTURE_SIDE + size_t(box.x0)) *
                                          size_t(picture.bytesPerPixel);
        for (int x = box.x0; x < box.x1; ++x, p += picture.bytesPerPixel, from += 3)
            std::memcpy(p, from, 3);
    }
    // The built-in words need nothing beyond the restore.
    if (words != lettering::builtInWords()) {
        lettering::composeWords(picture.pixels, picture.bytesPerPixel, patch_.data(), glyphs_,
                                words);
    }
    shown_ = words;
    return true;
}
