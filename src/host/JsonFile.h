#pragma once
// Reads a data file as JSON (comments allowed), bounded in size.

#include <string>

#include <nlohmann/json.hpp>

#include "host/FileSystem.h"

namespace bt {

inline constexpr size_t MAX_DATA_FILE_BYTES = 16u << 20;

// False with err = "<file>: <reason>" when the file cannot be read, is too
// large or is not valid JSON.
bool ReadJsonFile(const Path& file, nlohmann::json& out, std::string& err);

}  // namespace bt
