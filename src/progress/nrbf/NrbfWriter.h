#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "progress/nrbf/PlayerData.h"

namespace bt::nrbf {

// Writes a PlayerData as one complete binary object-graph stream with full
// member type information, laid out the way the runtime's own formatter lays
// out the same objects: objects in breadth-first order, ids handed out on
// first encounter, strings written inline where first met, table pairs as
// inline value records with negative ids, class metadata written once per
// type and reused by id, runs of nulls compressed, and the shared empty array
// for lists that never held an entry.
class NrbfWriter {
public:
    // Full name of the game's code library as recorded in the stream.
    static constexpr const char* GAME_LIBRARY =
        "Blocktide.Game, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

    static std::vector<uint8_t> Write(const PlayerData& data);
};

}  // namespace bt::nrbf
