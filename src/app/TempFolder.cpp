/*
 * Creates the folder with mkdtemp and deletes the whole tree on destruction; an empty path means
 * none was made, so nothing is removed.
 */
#include "app/TempFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace bt {

TempFolder::TempFolder(std::string_view prefix) {
    std::error_code ec;
    Path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp writes the chosen name over the X's, hence the mutable string.
    if (mkdtemp(pattern.data()) == nullptr) {
        m_error = "cannot make a temporary folder in " + base.string() + ": " + std::strerror(errno);
        return;
    }
    m_path = pattern;
}

TempFolder::~TempFolder() {
    if (m_path.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

}  // namespace bt
