#pragma once
// PNG writing of rendered frames (stb_image_write).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bt::render {

// Writes width x height RGBA8 pixels. OpenGL's rows run bottom to top; with
// bottomUp they are flipped so the file reads top to bottom. "" or the reason.
std::string WritePng(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& rgba,
                     bool bottomUp);

}  // namespace bt::render
