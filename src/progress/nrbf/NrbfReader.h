#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "progress/nrbf/NrbfGraph.h"
#include "progress/nrbf/PlayerData.h"

namespace bt::nrbf {

// Bounds on what one stream may make the reader allocate or recurse into.
struct ReadLimits {
    int32_t MaxDepth = 64;             // nested inline records
    int32_t MaxRecords = 1 << 20;      // records of all kinds
    int32_t MaxStringBytes = 1 << 20;  // one string's UTF-8 length
    int32_t MaxElements = 1 << 20;     // member slots plus array slots, whole stream
    int32_t MaxMembers = 4096;         // members of one class
};

struct GraphResult {
    std::optional<NrbfGraph> Graph;
    std::string Error;
};

struct ReadResult {
    std::optional<PlayerData> Data;
    std::string Error;
};

// Bounded reader of binary object-graph streams. ReadGraph accepts any
// well-formed stream; ReadPlayerData then finds the save file's values by
// member name, whatever library and type names the stream uses. Neither
// throws: a rejected stream comes back with a human-readable reason.
class NrbfReader {
public:
    static GraphResult ReadGraph(std::span<const uint8_t> bytes, const ReadLimits& limits = {});
    static ReadResult ReadPlayerData(std::span<const uint8_t> bytes, const ReadLimits& limits = {});
    // Extraction step alone, for a graph read earlier.
    static ReadResult ExtractPlayerData(const NrbfGraph& graph);
};

}  // namespace bt::nrbf
