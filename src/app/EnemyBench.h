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
    static constexpr int MAX_ENEMIES = 8000;
    std::vector<int> counts{100, 500, 1000, 2000};
    // Enemy counts of the rows with the player firing (each 1 to MAX_ENEMIES).
    std::vector<int> fireCounts{500};
    int frames = 300;  // measured frames per count
    // Frames before measuring; 0: until the horde has closed in (see
    // CLOSED_IN_DISTANCE), at most MAX_CLOSING_FRAMES.
    int warmupFrames = 0;
    // Frames the reference crowds run before their timed frames.
    int referenceWarmupFrames = 60;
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

// The horde has closed in once the enemies' mean distance to the player is
// under CLOSED_IN_DISTANCE, or, for a horde too large to come that close (a
// thousand zombies packed round one player reach out further), once the mean
// has fallen less than CLOSED_IN_SETTLE over the last CLOSED_IN_WINDOW frames.
constexpr double CLOSED_IN_DISTANCE = 8.0;  // m
constexpr double CLOSED_IN_SETTLE = 0.25;   // m
constexpr int CLOSED_IN_WINDOW = 120;
constexpr int MAX_CLOSING_FRAMES = 6000;

// Prints {"results": [{"enemies", "firing", "warmupFrames", "closedIn",
// "meanDistanceM", "frameMedianMs", "frameP99Ms", "frameP99LocalRatio",
// "crowdMedianMs", "navigationAgentsMedianMs" (the agents taking over the
// crowd's results), "allocationsPerFrame", "phaseMeanMs", "systemMeanMs",
// "enemiesAtEnd"}, for rows without firing also the reference crowds on the
// same mesh with the same agents where the horde stood: "bareCrowdMedianMs"
// (NavCrowd alone) and "detourCrowdMedianMs" (Detour's dtCrowd), and for
// firing rows "liveProjectilesMean", "liveProjectilesMax", "shotsPerSecond",
// "hitsPerSecond", "projectilePoolGrowth"], "exponent"} (the exponent fits
// the rows without firing). "closedIn" says how the warm-up ended: "near",
// "settled", "fixed" (an explicit count) or "limit". "frameP99LocalRatio" is
// the 99th percentile of each frame over the median of the 31 frames round
// it. Returns 0, or 1 with a line on err when the level cannot be set up.
int RunEnemyBench(const EnemyBenchOptions& options, std::ostream& out, std::ostream& err);

}  // namespace bt
