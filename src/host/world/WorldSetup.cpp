#include "host/world/WorldSetup.h"

#include "host/mesh/MeshLibrary.h"
#include "host/physics/PhysicsLayers.h"
#include "host/world/NavigationSystem.h"
#include "host/world/PhysicsSystem.h"

namespace bt {

WorldSystems::WorldSystems() = default;
WorldSystems::~WorldSystems() = default;
WorldSystems::WorldSystems(WorldSystems&&) noexcept = default;
WorldSystems& WorldSystems::operator=(WorldSystems&&) noexcept = default;

std::string CreateWorldSystems(Engine& engine, WorldSystems& out) {
    RegisterPhysicsComponents();
    RegisterNavigationComponents();
    const Path& assets = engine.Options().assetDir;
    std::string err;
    auto layers = physics::PhysicsLayers::LoadFile(assets / "physics" / "layers.json", &err);
    if (!layers) return err;
    physics::PhysicsLayers::SetActive(*layers);
    auto meshes = mesh::MeshLibrary::LoadFile(assets / "meshes" / "recipes.json", &err);
    if (!meshes) return err;
    engine.GetResources().Add<const mesh::MeshLibrary>("Meshes", std::make_shared<mesh::MeshLibrary>(std::move(*meshes)));
    auto nav = navigation::NavSettings::LoadFile(assets / "navigation" / "agents.json", &err);
    if (!nav) return err;
    out.physics = std::make_unique<PhysicsSystem>(engine);
    out.navigation = std::make_unique<NavigationSystem>(engine, *out.physics, std::move(*nav));
    engine.AddSystem(out.physics.get());
    return {};
}

}  // namespace bt
