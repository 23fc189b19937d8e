#pragma once
// The guard stands and turns, searching; it chases on sight and returns to
// patrolling after the search time.

#include "enemies/IEnemyState.h"

namespace bt {

class StatePatternEnemy;

class AlertState : public IEnemyState {
public:
    explicit AlertState(StatePatternEnemy& statePatternEnemy) : enemy(statePatternEnemy) {}
    void UpdateState() override;
    void HandleTrigger(SceneObject& other) override;
    void ToPatrolState() override;
    void ToAlertState() override;
    void ToChaseState() override;

    StatePatternEnemy& enemy;
    float searchTimer = 0.0f;

private:
    void Look();
    void Search();
};

}  // namespace bt
