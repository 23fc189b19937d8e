#pragma once
// Steps every enabled particle system, line effect and trail once per frame
// (after the timed routines), then delivers the particle hits found in the
// step: each hit object's components hear "a particle hit it" with the
// emitter's object, and the emitter's components hear it with the object hit.
// Hits are gathered first and delivered after every system has stepped, so
// no game code runs inside a collision query or a particle update.
//
//   ParticleSimulation particles(engine);       // adds itself to the frame
//   particles.SetCollisionWorld(&myPhysicsAdapter);

#include <cstddef>
#include <vector>

#include "host/Engine.h"
#include "host/particles/ParticleSystem.h"

namespace bt {

class ParticleCollisionWorld;
class LineEffect;
class TrailRenderer;

class ParticleSimulation : public EngineSystem {
public:
    static constexpr size_t MAX_HITS_PER_FRAME = 512;

    explicit ParticleSimulation(Engine& engine);
    ~ParticleSimulation() override;
    ParticleSimulation(const ParticleSimulation&) = delete;
    ParticleSimulation& operator=(const ParticleSimulation&) = delete;

    // Not owned; null turns particle collisions off.
    void SetCollisionWorld(const ParticleCollisionWorld* world) { m_world = world; }
    const ParticleCollisionWorld* CollisionWorld() const { return m_world; }

    void LateSystems(float deltaTime, float unscaledDeltaTime) override;

private:
    void DeliverHits();

    Engine& m_engine;
    const ParticleCollisionWorld* m_world = nullptr;
    std::vector<ParticleSystem*> m_systems;
    std::vector<LineEffect*> m_lines;
    std::vector<TrailRenderer*> m_trails;
    std::vector<ParticleSystem::Hit> m_hits;
};

// Registers ParticleSystem, LineEffect and TrailRenderer so data files can
// name them.
void RegisterParticleComponents();

}  // namespace bt
