#pragma once

#include <ostream>

#include "progress/nrbf/PlayerData.h"
#include "progress/nrbf/PlayerDataJson.h"

namespace bt::nrbf {

// Readable failure output: the JSON form plus the bookkeeping.
inline void PrintTo(const PlayerData& data, std::ostream* out) {
    *out << PlayerDataJson::ToJson(data).dump() << " lists(capacity/version): worlds "
         << data.WorldStatesListState.Capacity << "/" << data.WorldStatesListState.Version << " weapons "
         << data.WeaponsState.Capacity << "/" << data.WeaponsState.Version << " characters "
         << data.CharactersState.Capacity << "/" << data.CharactersState.Version << " upgrades(version/hash) "
         << data.UpgradesState.Version << "/" << data.UpgradesState.HashSize;
}

}  // namespace bt::nrbf
