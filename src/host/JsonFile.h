#pragma once
// Reads a data file as JSON (comments allowed), bounded in size, through the
// file layer. Every data file of the game is read here, so each one has the
// same size cap and its faults name the line and column.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "host/FileSystem.h"

namespace bt {

inline constexpr size_t MAX_DATA_FILE_BYTES = 16u << 20;

// False with err = "<file>: <reason>" when the file cannot be read, is too
// large or is not valid JSON; a syntax fault reads
// "<file>: line L, column C: <what was wrong>".
bool ReadJsonFile(FileSystem& fs, const Path& file, nlohmann::json& out, std::string& err,
                  size_t maxBytes = MAX_DATA_FILE_BYTES);
// The same on the real disk.
bool ReadJsonFile(const Path& file, nlohmann::json& out, std::string& err);

// Parses text; false with err = "line L, column C: <what was wrong>".
// Comments ("//" and "/* */") are allowed when allowComments is set.
bool ParseJsonText(std::string_view text, bool allowComments, nlohmann::json& out, std::string& err);
bool ParseJsonText(std::string_view text, bool allowComments, nlohmann::ordered_json& out, std::string& err);

// "line L, column C" (both from 1) of the byte at offset in text.
std::string JsonTextPosition(std::string_view text, size_t offset);

}  // namespace bt
