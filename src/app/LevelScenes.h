#pragma once
// The level scenes: one base level (data/scenes/levels/Level.json) and, for
// every level of every world (data/levels/<World>.json), the tuning that
// makes it that level. Each level registers as "<World> <n>".

#include <string>

#include "host/Engine.h"

namespace bt {

// "" or one error line naming the file.
std::string RegisterLevelScenes(Engine& engine);

}  // namespace bt
