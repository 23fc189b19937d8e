#pragma once
// The enemy benchmark: a level run headless with N live enemies chasing an
// invulnerable player, timing whole frames (logic, physics, navigation,
// animation; no rendering) and the navigation crowd, and counting heap
// allocations per frame after warm-up.
//
// Firing rows add the player of a level: the "Player" template with its HUD
// and controls from the base level, the shotgun loaded by the level's weapon
// manager from the progress store's loadout, firing by itself along the aim
// stick, which sweeps round the crowd. Its ammunition is refilled every frame
// and its zombies do not die, so the row keeps its N enemies and a steady
// stream of pellets in flight.

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <vector>

namespace bt {

struct EnemyBenchOptions {
    std::vector<int> counts{100, 500, 1000, 2000};
    // Enemy counts of the rows with the player firing (each 1 to 2000).
    std::vector<int> fireCounts{500};
    int frames = 300;        // measured frames per count
    int warmupFrames = 150;  // births, growth and the navmesh build
    uint64_t seed = 1;
    std::filesystem::path assetDir;  // the game's data folder

    // Firing rows: seconds between the shotgun's shots (its own pellets per
    // shot, spread and damage are kept). 0 fires every frame; at the bench's
    // 60 frames a second the default keeps about 100 pellets in flight.
    float fireInterval = 0.0f;
    // Pellets pooled at level start, so that no frame makes one.
    int projectilePool = 300;
    // Degrees per second the aim stick turns round the player.
    float aimSweepDegreesPerSecond = 45.0f;
};

// Prints {"results": [{"enemies", "firing", "frameMedianMs", "frameP99Ms",
// "crowdMedianMs", "allocationsPerFrame", "phaseMeanMs"} and, for firing
// rows, "liveProjectilesMean", "liveProjectilesMax", "shotsPerSecond",
// "hitsPerSecond", "projectilePoolGrowth"], "exponent"} (the exponent fits
// the rows without firing); 0, or 1 with a line on err when the level cannot
// be set up.
int RunEnemyBench(const EnemyBenchOptions& options, std::ostream& out, std::ostream& err);

}  // namespace bt
