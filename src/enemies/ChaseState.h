#pragma once
// The guard runs after its target and gives up (to searching) once the
// target has been out of sight for the chasing time in total.

#include "enemies/IEnemyState.h"

namespace bt {

class StatePatternEnemy;

class ChaseState : public IEnemyState {
public:
    explicit ChaseState(StatePatternEnemy& statePatternEnemy) : enemy(statePatternEnemy) {}
    void UpdateState() override;
    void HandleTrigger(SceneObject& other) override;
    void ToPatrolState() override;
    void ToAlertState() override;
    void ToChaseState() override;

    StatePatternEnemy& enemy;
    float ChaseTimer = 0.0f;

private:
    void Look();
    void Chase();
};

}  // namespace bt
