#pragma once
// `blocktide arena`: lays out a block with the shipped templates and prints
// it as JSON, with the navigation mesh built from it.

#include <cstdint>
#include <iosfwd>

namespace bt {

struct ArenaToolOptions {
    int32_t radius = 2;
    float crossing = 20.0f;
    int32_t wallPiece = 10;
    uint64_t seed = 0;
};

int RunArenaTool(const ArenaToolOptions& o, std::ostream& out, std::ostream& err);

}  // namespace bt
