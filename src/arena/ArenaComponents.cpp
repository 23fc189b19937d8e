/*
 * Adds LevelManager to the global ComponentRegistry under its class name.
 */
#include "arena/ArenaComponents.h"

#include "arena/LevelManager.h"

namespace bt {

void RegisterArenaComponents() { ComponentRegistry::Global().Register<LevelManager>("LevelManager"); }

}  // namespace bt
