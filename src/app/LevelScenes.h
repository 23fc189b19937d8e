#pragma once
// The level scenes: one base level (data/scenes/levels/Level.json) and, for
// every level of every world (data/levels/<World>.json), the tuning that
// makes it that level. A world file's "worldObjects" (the block generator's
// template lists, the ground, the light) apply to each of its levels before
// the level's own values. Each level registers as "<World> <n>".

#include <string>
#include <vector>

#include "host/Engine.h"

namespace bt {

// "" or one error line naming the file.
std::string RegisterLevelScenes(Engine& engine);

// A world of the data folder and how many levels it has (numbered 1 to levels).
struct WorldLevels {
    std::string world;
    int levels = 0;
};

// The worlds of data/levels/worlds.json in their order, each with the number
// of levels its file lists; "" or one error line naming the file.
std::string ReadWorldLevels(const Path& assetDir, std::vector<WorldLevels>& out);

// True when the name is "<World> <n>" for a world of the list and one of its levels.
bool IsLevelSceneName(const std::vector<WorldLevels>& worlds, const std::string& name);

}  // namespace bt
