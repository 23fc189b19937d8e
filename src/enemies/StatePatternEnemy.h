#pragma once
// A self-contained guard: patrols waypoints, looks for the player within a
// field of view, hears the player fire, chases on sight, searches when it
// loses the player and returns to patrolling. Each state is an object; the
// component forwards its frame step and trigger contacts to the current one.

#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "enemies/AlertState.h"
#include "enemies/ChaseState.h"
#include "enemies/IEnemyState.h"
#include "enemies/PatrolState.h"
#include "host/Component.h"
#include "host/Reflection.h"
#include "host/SceneObject.h"

namespace bt {

class Animator;
class MeshRenderer;
class NavMeshAgent;

class StatePatternEnemy : public Component {
public:
    static void Reflect(Fields<StatePatternEnemy>& f);

    float searchingTurnSpeed = 0.0f;
    float serchingDuration = 0.0f;
    float chasingTime = 0.0f;
    float sightRange = 0.0f;
    std::vector<Handle<SceneObject>> Waypoints;
    Handle<SceneObject> eyes;
    glm::vec3 offset{0.0f};
    Handle<MeshRenderer> meshRendererFlag;
    float hearingDistance = 0.0f;
    float fieldOfViewDegrees = 0.0f;
    Handle<SceneObject> chaseTarget;
    IEnemyState* currentState = nullptr;
    std::unique_ptr<PatrolState> patrolState;
    std::unique_ptr<AlertState> alertState;
    std::unique_ptr<ChaseState> chaseState;
    NavMeshAgent* navMeshAgent = nullptr;
    Animator* animator = nullptr;
    Handle<SceneObject> player;

    // Shared by the states.
    void SetFlagColor(float r, float g, float b);
    // The sight test of patrol and alert; switches to chase on success.
    bool SeesPlayer();
    // True when a ray from the eyes along dir hits a collider tagged "Player"
    // within the sight range; the hit object goes to chaseTarget.
    bool RayHitsPlayer(glm::vec3 dir);
    // The scene's fire control (JoystickFire) is held.
    bool PlayerFires() const;
    float DeltaTime() const;

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnTriggerEntered(SceneObject& other) override;
};

}  // namespace bt
