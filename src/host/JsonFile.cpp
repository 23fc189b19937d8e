#include "host/JsonFile.h"

#include <vector>

namespace bt {

bool ReadJsonFile(const Path& file, nlohmann::json& out, std::string& err) {
    std::vector<uint8_t> bytes;
    std::string why;
    if (!FileSystem::Disk().ReadAll(file, MAX_DATA_FILE_BYTES, bytes, why)) {
        err = file.string() + ": " + why;
        return false;
    }
    out = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false, true);
    if (out.is_discarded()) {
        err = file.string() + ": not valid JSON";
        return false;
    }
    return true;
}

}  // namespace bt
