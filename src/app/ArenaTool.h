#pragma once
// `blocktide arena`: lays out a block with the shipped templates and prints
// it as JSON, with the navigation mesh built from it.

#include <cstdint>
#include <iosfwd>

#include "host/FileSystem.h"

namespace bt {

struct ArenaToolOptions {
    static constexpr int32_t MAX_RADIUS = 50;
    static constexpr double MAX_CROSSING = 1000.0;
    static constexpr int32_t MAX_WALL_PIECE = 1000;

    int32_t radius = 2;      // 0 to MAX_RADIUS
    float crossing = 20.0f;  // above 0, up to MAX_CROSSING
    int32_t wallPiece = 10;  // 1 to MAX_WALL_PIECE
    uint64_t seed = 0;
    // The navigation mesh's build time is wall clock: it is printed
    // ("navmesh"."buildMs") only when asked for, so that two runs of one
    // seed print the same bytes.
    bool profile = false;
    Path assetDir;  // the game's data folder
};

int RunArenaTool(const ArenaToolOptions& o, std::ostream& out, std::ostream& err);

}  // namespace bt
