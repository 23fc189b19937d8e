#pragma once
// The guard walks its waypoints in order, looks and listens for the player.

#include <cstdint>

#include "enemies/IEnemyState.h"

namespace bt {

class StatePatternEnemy;

class PatrolState : public IEnemyState {
public:
    explicit PatrolState(StatePatternEnemy& statePatternEnemy) : enemy(statePatternEnemy) {}
    void UpdateState() override;
    void HandleTrigger(SceneObject& other) override;
    void ToPatrolState() override;
    void ToAlertState() override;
    void ToChaseState() override;

    StatePatternEnemy& enemy;
    int32_t nextWayPoint = 0;

private:
    void Look();
    void Patrol();
};

}  // namespace bt
