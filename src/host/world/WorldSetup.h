#pragma once
// Creates the world systems of an engine from the data folder, in frame
// order (physics; then in the systems phase animators, the navigation crowd,
// particles and tweens), and registers their components.

#include <memory>
#include <string>

#include "host/Engine.h"

namespace bt {

class PhysicsSystem;
class NavigationSystem;
class AnimationSystem;
class ParticleSimulation;
class TweenSystem;
class PhysicsParticleCollisions;

struct WorldSystems {
    std::unique_ptr<PhysicsSystem> physics;
    std::unique_ptr<AnimationSystem> animation;
    std::unique_ptr<NavigationSystem> navigation;
    std::unique_ptr<PhysicsParticleCollisions> particleCollisions;
    std::unique_ptr<ParticleSimulation> particles;
    std::unique_ptr<TweenSystem> tweens;
    WorldSystems();
    ~WorldSystems();
    WorldSystems(WorldSystems&&) noexcept;
    WorldSystems& operator=(WorldSystems&&) noexcept;
};

// Loads data/physics/layers.json, data/navigation/agents.json, the mesh
// recipes (resource "Meshes") and data/animation/; "" or one error line.
std::string CreateWorldSystems(Engine& engine, WorldSystems& out);

}  // namespace bt
