#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "progress/nrbf/NrbfReader.h"
#include "progress/nrbf/PlayerData.h"

namespace bt::nrbf {

// PlayerData <-> JSON of the shape
//   {"worldStatesList": [{"scores": [10 ints], "worldNum": n}, ...], "Coins": n,
//    "activeWorldsCount": n, "activeCharacter": "...", "weapons": [...],
//    "characters": [...], "upgrades": {"name": level, ...}}
// Upgrades keep their order. The list and table bookkeeping is not part of
// the JSON: reading builds the collections by appending in order, as a fresh
// game would. Reading never throws; a bad document names the field.
class PlayerDataJson {
public:
    static nlohmann::ordered_json ToJson(const PlayerData& data);
    static ReadResult FromJson(const nlohmann::ordered_json& json);
    static ReadResult FromJsonText(std::string_view text);
};

}  // namespace bt::nrbf
