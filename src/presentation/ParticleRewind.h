#pragma once
// Pulls every live particle of its system towards a target at a set speed.

#include <vector>

#include "host/Component.h"
#include "host/Reflection.h"
#include "host/SceneObject.h"
#include "host/particles/ParticleSystem.h"

namespace bt {

class ParticleRewind : public Component {
public:
    static void Reflect(Fields<ParticleRewind>& f) {
        f.Field("m_System", &ParticleRewind::m_System)
            .Field("target", &ParticleRewind::target)
            .Field("m_speed", &ParticleRewind::m_speed);
    }
    Handle<ParticleSystem> m_System;
    std::vector<Particle> m_Particles;
    Handle<SceneObject> target;
    float m_speed = 10.0f;

protected:
    void OnFrame() override;
};

}  // namespace bt
