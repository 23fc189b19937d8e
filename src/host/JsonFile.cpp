/*
 * Parses JSON text, or a file fetched through a FileSystem, and reports a syntax error as a
 * one-line string instead of an exception. Both ParseJsonText overloads share the Parse template,
 * which takes the position from JsonTextPosition and the wording from Reason. ReadJsonFile loads
 * the bytes, hands them to ParseJsonText with comments allowed, and puts the file's path in front
 * of either kind of failure.
 */
#include "host/JsonFile.h"

#include <algorithm>
#include <vector>

namespace bt {

namespace {

// nlohmann's message is "[json.exception.parse_error.101] parse error at line
// 3, column 7: syntax error while parsing ..."; keep only what follows the
// position, which is computed here from the byte offset instead.
std::string Reason(const nlohmann::json::parse_error& e) {
    const std::string what = e.what();
    const size_t column = what.find("column ");
    // The search for ": " starts at "column ", because an earlier colon could belong to another
    // part of the message. Without a position, only the bracketed tag is cut off.
    if (column != std::string::npos) {
        const size_t colon = what.find(": ", column);
        if (colon != std::string::npos) return what.substr(colon + 2);
    }
    const size_t bracket = what.find("] ");
    return bracket == std::string::npos ? what : what.substr(bracket + 2);
}

template <typename Json>
bool Parse(std::string_view text, bool allowComments, Json& out, std::string& err) {
    try {
        out = Json::parse(text.begin(), text.end(), nullptr, true, allowComments);
        return true;
    } catch (const nlohmann::json::parse_error& e) {
        // The reported byte is one past the offending character (1-based).
        const size_t offset = e.byte > 0 ? static_cast<size_t>(e.byte - 1) : 0;
        err = JsonTextPosition(text, offset) + ": " + Reason(e);
        // Parse threw before the assignment, so out still holds the caller's old value; null keeps
        // that from passing for the parsed result.
        out = Json();
        return false;
    }
}

}  // namespace

std::string JsonTextPosition(std::string_view text, size_t offset) {
    offset = std::min(offset, text.size());
    size_t line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    // Columns count characters: UTF-8 continuation bytes do not start one.
    size_t column = 1;
    for (size_t i = lineStart; i < offset; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

bool ParseJsonText(std::string_view text, bool allowComments, nlohmann::json& out, std::string& err) {
    return Parse(text, allowComments, out, err);
}

bool ParseJsonText(std::string_view text, bool allowComments, nlohmann::ordered_json& out, std::string& err) {
    return Parse(text, allowComments, out, err);
}

bool ReadJsonFile(FileSystem& fs, const Path& file, nlohmann::json& out, std::string& err, size_t maxBytes) {
    std::vector<uint8_t> bytes;
    std::string why;
    if (!fs.ReadAll(file, maxBytes, bytes, why)) {
        err = file.string() + ": " + why;
        return false;
    }
    // The view borrows from bytes, which has to stay unchanged until parsing is done.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!ParseJsonText(text, true, out, why)) {
        err = file.string() + ": " + why;
        return false;
    }
    return true;
}

bool ReadJsonFile(const Path& file, nlohmann::json& out, std::string& err) {
    return ReadJsonFile(FileSystem::Disk(), file, out, err);
}

}  // namespace bt
