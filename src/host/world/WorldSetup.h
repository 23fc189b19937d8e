#pragma once
// Creates the world systems of an engine (physics, navigation) from the
// data folder and registers their components.

#include <memory>
#include <string>

#include "host/Engine.h"

namespace bt {

class PhysicsSystem;
class NavigationSystem;

struct WorldSystems {
    std::unique_ptr<PhysicsSystem> physics;
    std::unique_ptr<NavigationSystem> navigation;
    WorldSystems();
    ~WorldSystems();
    WorldSystems(WorldSystems&&) noexcept;
    WorldSystems& operator=(WorldSystems&&) noexcept;
};

// Loads data/physics/layers.json, data/navigation/agents.json and the mesh
// recipes (resource "Meshes"); "" or one error line.
std::string CreateWorldSystems(Engine& engine, WorldSystems& out);

}  // namespace bt
