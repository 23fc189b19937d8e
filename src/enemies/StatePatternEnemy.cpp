/*
 * Runs a guard as a three-state machine: OnFrame calls UpdateState on the current state, and
 * trigger contacts go to that same state. Patrol can move to alert or chase, alert to patrol or
 * chase, and chase only to alert. The states ask the guard for its senses, and a successful sight
 * ray also stores the chaseTarget that the chase follows. A transition only swaps the currentState
 * pointer, so the rest of the running UpdateState still executes and the new state takes over at
 * the next OnFrame.
 */
#include "enemies/StatePatternEnemy.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "core/Statics.h"
#include "enemies/EnemyLinks.h"
#include "host/Engine.h"
#include "host/Log.h"
#include "host/Scene.h"
#include "host/animation/Animator.h"
#include "host/render/MeshRenderer.h"
#include "host/world/NavigationSystem.h"
#include "host/world/PhysicsSystem.h"

namespace bt {

void StatePatternEnemy::Reflect(Fields<StatePatternEnemy>& f) {
    f.Field("searchingTurnSpeed", &StatePatternEnemy::searchingTurnSpeed)
        .Field("serchingDuration", &StatePatternEnemy::serchingDuration)
        .Field("chasingTime", &StatePatternEnemy::chasingTime)
        .Field("sightRange", &StatePatternEnemy::sightRange)
        .Field("Waypoints", &StatePatternEnemy::Waypoints)
        .Required()
        .Field("eyes", &StatePatternEnemy::eyes)
        .Required()
        .Field("offset", &StatePatternEnemy::offset)
        .Field("meshRendererFlag", &StatePatternEnemy::meshRendererFlag)
        .Required()
        .Field("hearingDistance", &StatePatternEnemy::hearingDistance)
        .Field("fieldOfViewDegrees", &StatePatternEnemy::fieldOfViewDegrees);
}

void StatePatternEnemy::OnCreate() {
    patrolState = std::make_unique<PatrolState>(*this);
    alertState = std::make_unique<AlertState>(*this);
    chaseState = std::make_unique<ChaseState>(*this);
    navMeshAgent = GetComponent<NavMeshAgent>();
    animator = GetComponent<Animator>();
    player = GetScene().FindWithTag(Tags::PLAYER);
}

// Relies on OnCreate having built the states; the null tests in OnFrame and OnTriggerEntered cover
// a guard with no current state.
void StatePatternEnemy::OnFirstFrame() {
    currentState = patrolState.get();
}

void StatePatternEnemy::OnFrame() {
    if (currentState != nullptr) currentState->UpdateState();
}

void StatePatternEnemy::OnTriggerEntered(SceneObject& other) {
    if (currentState != nullptr) currentState->HandleTrigger(other);
}

float StatePatternEnemy::DeltaTime() const { return GetScene().GetEngine().Time().DeltaTime(); }

void StatePatternEnemy::SetFlagColor(float r, float g, float b) {
    if (meshRendererFlag) meshRendererFlag->SetColor(glm::vec4(r, g, b, 1.0f));
}

// Read from the published fire control at each check, so the guard hears one
// created after it and none once it is gone.
bool StatePatternEnemy::PlayerFires() const {
    const IFireControl* fire = IFireControl::Published();
    return fire != nullptr && fire->Fire();
}

// A hit on anything not tagged as the player counts as unseen. Success also sets chaseTarget, so
// callers get a side effect along with the answer. A near-zero dir is refused because normalizing
// it would divide by zero.
bool StatePatternEnemy::RayHitsPlayer(glm::vec3 dir) {
    PhysicsSystem* physics = PhysicsSystem::Current();
    if (physics == nullptr || !eyes || glm::dot(dir, dir) < 1e-12f) return false;
    const auto hit = physics->Raycast(eyes->GetTransform().Position(), glm::normalize(dir), sightRange, 0xFFFFFFFFu);
    if (!hit || hit->object == nullptr || hit->object->Tag() != Tags::PLAYER) return false;
    chaseTarget = hit->object;
    return true;
}

bool StatePatternEnemy::SeesPlayer() {
    if (!player) return false;
    const glm::vec3 d = player->GetTransform().Position() - GetTransform().Position();
    if (glm::dot(d, d) < 1e-12f) return false;
    const float cosAngle = glm::dot(glm::normalize(d), glm::normalize(GetTransform().Forward()));
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN; the
    // clamp prevents that.
    const float angle = glm::degrees(std::acos(std::clamp(cosAngle, -1.0f, 1.0f)));
    // The limit is measured from the forward axis to one side: 60 accepts a player up to 60
    // degrees either way, a cone of 120 in all.
    if (angle > fieldOfViewDegrees) return false;
    return RayHitsPlayer(d);
}

// ---- patrol ----------------------------------------------------------------

void PatrolState::UpdateState() {
    Patrol();
    Look();
}

void PatrolState::Look() {
    if (enemy.SeesPlayer()) ToChaseState();
    if (!enemy.player) return;
    const float distance = glm::distance(enemy.player->GetTransform().Position(), enemy.GetTransform().Position());
    // Hearing needs no line of sight, but the player must be both strictly nearer than
    // hearingDistance and firing.
    if (distance < enemy.hearingDistance && enemy.PlayerFires()) ToAlertState();
}

void PatrolState::Patrol() {
    enemy.SetFlagColor(0.0f, 1.0f, 0.0f);
    if (enemy.Waypoints.empty() || enemy.navMeshAgent == nullptr) return;
    // Brings an index outside the list back to the first waypoint before it is used below.
    if (nextWayPoint < 0 || nextWayPoint >= static_cast<int32_t>(enemy.Waypoints.size())) nextWayPoint = 0;
    const Handle<SceneObject>& wp = enemy.Waypoints[static_cast<size_t>(nextWayPoint)];
    if (wp) enemy.navMeshAgent->SetDestination(wp->GetTransform().Position());
    // Alert leaves the agent stopped, so patrol has to release it.
    enemy.navMeshAgent->SetStopped(false);
    if (enemy.navMeshAgent->RemainingDistance() <= enemy.navMeshAgent->stoppingDistance &&
        !enemy.navMeshAgent->PathPending()) {
        // With three waypoints, index 2 gives (2 + 1) % 3 = 0 and the round starts again.
        nextWayPoint = (nextWayPoint + 1) % static_cast<int32_t>(enemy.Waypoints.size());
    }
}

void PatrolState::HandleTrigger(SceneObject& other) {
    if (other.Tag() == Tags::PLAYER) ToAlertState();
}

void PatrolState::ToPatrolState() { Log::Debug("Cant transition to same state"); }
void PatrolState::ToAlertState() { enemy.currentState = enemy.alertState.get(); }
void PatrolState::ToChaseState() { enemy.currentState = enemy.chaseState.get(); }

// ---- alert -----------------------------------------------------------------

void AlertState::UpdateState() {
    Look();
    Search();
}

void AlertState::Look() {
    if (enemy.SeesPlayer()) ToChaseState();
}

// The guard stands still and turns on the spot while the timer runs; reaching serchingDuration
// without a sighting sends it back to patrol.
void AlertState::Search() {
    enemy.SetFlagColor(1.0f, 1.0f, 0.0f);
    if (enemy.navMeshAgent != nullptr) enemy.navMeshAgent->SetStopped(true);
    enemy.GetTransform().RotateLocal(glm::vec3(0, 1, 0), enemy.searchingTurnSpeed * enemy.DeltaTime());
    searchTimer += enemy.DeltaTime();
    if (searchTimer >= enemy.serchingDuration) ToPatrolState();
}

void AlertState::HandleTrigger(SceneObject& /*other*/) {}

// Clearing the timer gives the next alert its full search time.
void AlertState::ToPatrolState() {
    enemy.currentState = enemy.patrolState.get();
    searchTimer = 0.0f;
}
void AlertState::ToAlertState() { Log::Debug("Cant transition to same state"); }
void AlertState::ToChaseState() {
    if (enemy.animator != nullptr) enemy.animator->SetBool("Idle_b", false);
    enemy.currentState = enemy.chaseState.get();
    searchTimer = 0.0f;
}

// ---- chase -----------------------------------------------------------------

void ChaseState::UpdateState() {
    Look();
    Chase();
}

// Without a target or eyes, dir stays zero, RayHitsPlayer returns false and the frame counts as
// unseen.
void ChaseState::Look() {
    glm::vec3 dir(0.0f);
    if (enemy.chaseTarget && enemy.eyes) {
        dir = enemy.chaseTarget->GetTransform().Position() + enemy.offset - enemy.eyes->GetTransform().Position();
    }
    if (enemy.RayHitsPlayer(dir)) return;
    // The unseen time adds up over the whole chase.
    ChaseTimer += enemy.DeltaTime();
    // With chasingTime 3, two unseen seconds, a sighting and one more unseen second end the chase,
    // as a sighting does not reset the timer.
    if (ChaseTimer >= enemy.chasingTime) {
        ToAlertState();
        ChaseTimer = 0.0f;
    }
}

// The destination is set again on each call because the target moves, and the stop left by alert
// is lifted.
void ChaseState::Chase() {
    enemy.SetFlagColor(1.0f, 0.0f, 0.0f);
    if (enemy.navMeshAgent == nullptr || !enemy.chaseTarget) return;
    enemy.navMeshAgent->SetDestination(enemy.chaseTarget->GetTransform().Position());
    enemy.navMeshAgent->SetStopped(false);
}

void ChaseState::HandleTrigger(SceneObject& /*other*/) {}
// A chase has no direct way back to patrol: it passes through alert first.
void ChaseState::ToPatrolState() {}
void ChaseState::ToAlertState() { enemy.currentState = enemy.alertState.get(); }
void ChaseState::ToChaseState() {}

}  // namespace bt
