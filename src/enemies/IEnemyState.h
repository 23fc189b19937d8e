#pragma once
// A state of the patrol-and-chase guard.

namespace bt {

class SceneObject;

class IEnemyState {
public:
    virtual ~IEnemyState() = default;
    virtual void UpdateState() = 0;
    // A trigger contact of the guard.
    virtual void HandleTrigger(SceneObject& other) = 0;
    virtual void ToPatrolState() = 0;
    virtual void ToAlertState() = 0;
    virtual void ToChaseState() = 0;
};

}  // namespace bt
