/*
 * Builds the world's systems and takes them down again. Component types are registered first, then
 * the data files are loaded, then the systems are made so that each finds the ones it depends on:
 * navigation and the particle adapter both need physics, and the particles need the adapter. The
 * adapter turns a particle's path segment into a physics raycast.
 */
#include "host/world/WorldSetup.h"

#include "host/animation/AnimationSystem.h"
#include "host/mesh/MeshLibrary.h"
#include "host/particles/ParticleCollisionWorld.h"
#include "host/particles/ParticleSimulation.h"
#include "host/physics/PhysicsLayers.h"
#include "host/tween/TweenSystem.h"
#include "host/world/NavigationSystem.h"
#include "host/world/PhysicsSystem.h"

namespace bt {

// Particle segments tested against the physics world.
class PhysicsParticleCollisions final : public ParticleCollisionWorld {
public:
    explicit PhysicsParticleCollisions(PhysicsSystem& physics) : m_physics(physics) {}
    bool Raycast(const glm::vec3& from, const glm::vec3& to, uint32_t layerMask, ParticleRayHit& hit) const override {
        const glm::vec3 d = to - from;
        const float len = glm::length(d);
        // A segment without length has no direction, and the division below would yield NaN; it
        // counts as no hit.
        if (len <= 1e-6f) return false;
        // From (0,0,0) to (0,0,4) this casts along (0,0,1) with reach 4, ignoring triggers.
        auto h = m_physics.Raycast(from, d / len, len, layerMask, false);
        if (!h) return false;
        hit.point = h->point;
        hit.normal = h->normal;
        hit.object = h->object;
        return true;
    }

private:
    PhysicsSystem& m_physics;
};

// Defined here because the header only forward declares the systems, and unique_ptr needs complete
// types to delete them.
WorldSystems::WorldSystems() = default;
WorldSystems::~WorldSystems() {
    // Reverse order of creation; each system leaves the engine as it goes.
    tweens.reset();
    // The particles hold a raw pointer to the collision adapter, so they go first.
    particles.reset();
    particleCollisions.reset();
    navigation.reset();
    animation.reset();
    physics.reset();
}
WorldSystems::WorldSystems(WorldSystems&&) noexcept = default;
WorldSystems& WorldSystems::operator=(WorldSystems&&) noexcept = default;

std::string CreateWorldSystems(Engine& engine, WorldSystems& out) {
    RegisterPhysicsComponents();
    RegisterNavigationComponents();
    RegisterAnimationComponents();
    RegisterParticleComponents();
    const Path& assets = engine.Options().assetDir;
    std::string err;
    auto layers = physics::PhysicsLayers::LoadFile(assets / "physics" / "layers.json", &err);
    if (!layers) return err;
    physics::PhysicsLayers::SetActive(*layers);
    auto meshes = mesh::MeshLibrary::LoadFile(assets / "meshes" / "recipes.json", &err);
    if (!meshes) return err;
    engine.GetResources().Add<const mesh::MeshLibrary>("Meshes", std::make_shared<mesh::MeshLibrary>(std::move(*meshes)));
    auto nav = navigation::NavSettings::LoadFile(assets / "navigation" / "agents.json", &err);
    // Up to here no system exists, so a bad layer, recipe or agent file leaves out untouched; a
    // failed animation load below returns with physics and animation already in it.
    if (!nav) return err;
    out.physics = std::make_unique<PhysicsSystem>(engine);
    engine.AddSystem(out.physics.get(), SystemSlot::PHYSICS);
    out.animation = std::make_unique<AnimationSystem>(engine);
    err = out.animation->LoadDirectory(assets / "animation");
    if (!err.empty()) return err;
    out.navigation = std::make_unique<NavigationSystem>(engine, *out.physics, std::move(*nav));
    engine.AddSystem(out.navigation.get(), SystemSlot::NAVIGATION);
    out.particleCollisions = std::make_unique<PhysicsParticleCollisions>(*out.physics);
    out.particles = std::make_unique<ParticleSimulation>(engine);
    out.particles->SetCollisionWorld(out.particleCollisions.get());
    out.tweens = std::make_unique<TweenSystem>(engine);
    return {};
}

}  // namespace bt
