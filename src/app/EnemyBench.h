#pragma once
// The enemy benchmark: a level run headless with N live enemies chasing an
// invulnerable player, timing whole frames (logic, physics, navigation,
// animation; no rendering) and the navigation crowd, and counting heap
// allocations per frame after warm-up.

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <vector>

namespace bt {

struct EnemyBenchOptions {
    std::vector<int> counts{100, 500, 1000, 2000};
    int frames = 300;        // measured frames per count
    int warmupFrames = 150;  // births, growth and the navmesh build
    uint64_t seed = 1;
    std::filesystem::path assetDir;  // the game's data folder
};

// Prints {"results": [{"enemies", "frameMedianMs", "frameP99Ms",
// "crowdMedianMs", "allocationsPerFrame", "phaseMeanMs"}], "exponent"}; 0, or 1 with a line
// on err when the level cannot be set up.
int RunEnemyBench(const EnemyBenchOptions& options, std::ostream& out, std::ostream& err);

}  // namespace bt
