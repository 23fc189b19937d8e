#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include <glm/vec3.hpp>

#include "host/navigation/NavMesh.h"
#include "host/navigation/NavSettings.h"

namespace bt::navigation {

struct NavMeshBuildResult {
    std::unique_ptr<NavMesh> Mesh;  // empty on failure
    std::string Error;              // one-line reason on failure
};

// Builds a single-tile navmesh from a triangle soup (the level's static
// colliders in world space, Y up). Walkable surfaces are those whose slope is
// within the agent's limit; everything is eroded by the agent's radius.
// Only connected walkable areas that hold a seed point (or, with no seeds,
// the largest one) are kept for queries and agents: roofs and the insides of
// closed colliders are left out. Give the player's start as a seed.
class NavMeshBuilder {
public:
    static NavMeshBuildResult Build(std::span<const glm::vec3> vertices,
                                    std::span<const std::uint32_t> indices, const NavAgentSettings& agent,
                                    const NavBuildSettings& build = {},
                                    std::span<const glm::vec3> seeds = {});
};

}  // namespace bt::navigation
