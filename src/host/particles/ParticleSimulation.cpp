/*
 * Runs the per-frame step of the particle effects and then hands out their hits. LateSystems
 * copies each live list, steps the enabled entries with scaled or unscaled time as each asks, and
 * passes m_hits to the particle systems to collect hits. DeliverHits runs last and empties that
 * list again.
 */
#include "host/particles/ParticleSimulation.h"

#include "host/Reflection.h"
#include "host/SceneObject.h"
#include "host/particles/LineEffect.h"
#include "host/particles/TrailRenderer.h"

namespace bt {

ParticleSimulation::ParticleSimulation(Engine& engine) : m_engine(engine) {
    m_systems.reserve(256);
    m_lines.reserve(64);
    m_trails.reserve(128);
    m_hits.reserve(MAX_HITS_PER_FRAME);
    engine.AddSystem(this, SystemSlot::PARTICLES);
}

// The engine must outlive this object, because the destructor still calls it.
ParticleSimulation::~ParticleSimulation() {
    m_engine.RemoveSystem(this);
}

void ParticleSimulation::LateSystems(float deltaTime, float unscaledDeltaTime) {
    // Copies of the live lists: hit receivers may enable or disable effects.
    auto systems = ParticleSystem::All();
    m_systems.assign(systems.begin(), systems.end());
    m_hits.clear();
    for (ParticleSystem* s : m_systems) {
        if (!s->IsActiveAndEnabled()) continue;
        s->Simulate(s->unscaledTime ? unscaledDeltaTime : deltaTime, m_world, m_hits);
    }
    auto lines = LineEffect::All();
    m_lines.assign(lines.begin(), lines.end());
    for (LineEffect* l : m_lines) {
        if (l->IsActiveAndEnabled()) l->Simulate(l->unscaledTime ? unscaledDeltaTime : deltaTime);
    }
    auto trails = TrailRenderer::All();
    m_trails.assign(trails.begin(), trails.end());
    for (TrailRenderer* t : m_trails) {
        if (t->IsActiveAndEnabled()) t->Simulate(t->unscaledTime ? unscaledDeltaTime : deltaTime);
    }
    DeliverHits();
}

void ParticleSimulation::DeliverHits() {
    for (const ParticleSystem::Hit& h : m_hits) {
        SceneObject* emitter = h.emitter->Owner();
        SceneObject* other = h.object;
        // A receiver of an earlier hit may have destroyed either object, so both are tested for
        // each hit, and once more between the two loops.
        if (emitter->IsDestroyed() || other->IsDestroyed()) continue;
        // Index loops: a receiver may add components.
        for (size_t i = 0; i < other->Components().size(); ++i) {
            // Fetched anew in each round, because adding a component may move the array's storage.
            Component* c = other->Components()[i].get();
            if (c->IsActiveAndEnabled()) c->RaiseParticleHit(*emitter);
        }
        if (emitter->IsDestroyed() || other->IsDestroyed()) continue;
        for (size_t i = 0; i < emitter->Components().size(); ++i) {
            Component* c = emitter->Components()[i].get();
            if (c->IsActiveAndEnabled()) c->RaiseParticleHit(*other);
        }
    }
    // Hits hold raw pointers, so none are kept past the delivery; the buffer's capacity stays for
    // the next frame.
    m_hits.clear();
}

// The strings are the names data files use, so changing one breaks files that mention it.
void RegisterParticleComponents() {
    auto& r = ComponentRegistry::Global();
    r.Register<ParticleSystem>("ParticleSystem");
    r.Register<LineEffect>("LineEffect");
    r.Register<TrailRenderer>("TrailRenderer");
}

}  // namespace bt
