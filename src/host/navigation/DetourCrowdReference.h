#pragma once

#include <glm/vec3.hpp>

#include "host/navigation/NavCrowd.h"

class dtCrowd;

namespace bt::navigation {

class NavMesh;

// Detour's own dtCrowd driving agents on a NavMesh with the settings NavCrowd
// gives the same agents (neighbour range, separation, velocity sampling,
// corridor upkeep), for the enemy benchmark's reference row. The game's crowd
// is NavCrowd; nothing in the game uses this.
class DetourCrowdReference {
public:
    DetourCrowdReference(const NavMesh& mesh, int maxAgents, float maxAgentRadius);
    ~DetourCrowdReference();
    DetourCrowdReference(const DetourCrowdReference&) = delete;
    DetourCrowdReference& operator=(const DetourCrowdReference&) = delete;

    [[nodiscard]] bool IsValid() const { return m_crowd != nullptr; }
    // -1 when the crowd is full or no mesh is near.
    int AddAgent(glm::vec3 position, const NavAgentParams& params);
    bool SetDestination(int agent, glm::vec3 target);
    void Update(float dt);
    [[nodiscard]] glm::vec3 Position(int agent) const;

private:
    const NavMesh& m_mesh;
    dtCrowd* m_crowd = nullptr;
};

}  // namespace bt::navigation
