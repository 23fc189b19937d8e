/*
 * Writes an RGBA8 buffer as a PNG after checking its size, flipping the rows into a temporary copy
 * when asked and creating the parent folder.
 */
#include "host/render/Screenshot.h"

#include <cstring>

#include <stb_image_write.h>

namespace bt::render {

std::string WritePng(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& rgba,
                     bool bottomUp) {
    if (width <= 0 || height <= 0) return "nothing to write";
    const size_t row = static_cast<size_t>(width) * 4;
    // Extra bytes are accepted; only a short buffer is refused, as the copy and the encoder would
    // read past its end.
    if (rgba.size() < row * static_cast<size_t>(height)) return "too few pixels for the size";
    const uint8_t* data = rgba.data();
    // Declared outside the branch because data may point into it until the write is done.
    std::vector<uint8_t> flipped;
    if (bottomUp) {
        flipped.resize(row * static_cast<size_t>(height));
        for (int y = 0; y < height; ++y) {
            // With height 3, output rows 0, 1, 2 come from input rows 2, 1, 0.
            std::memcpy(&flipped[static_cast<size_t>(y) * row], &rgba[static_cast<size_t>(height - 1 - y) * row], row);
        }
        data = flipped.data();
    }
    // The folder error is not reported itself; if the folder is missing, the write below fails and
    // returns the message.
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (stbi_write_png(file.string().c_str(), width, height, 4, data, static_cast<int>(row)) == 0) {
        return file.string() + ": cannot be written";
    }
    return {};
}

}  // namespace bt::render
