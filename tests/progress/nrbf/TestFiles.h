/*
 * Finds the test folder under BT_SOURCE_DIR and loads whole files from it in binary mode, so line
 * endings arrive unchanged; a file that cannot be opened gives an empty result, not an error.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace bt::nrbf::test {

inline std::filesystem::path NrbfTestDir() {
    return std::filesystem::path(BT_SOURCE_DIR) / "tests" / "progress" / "nrbf";
}

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace bt::nrbf::test
