/*
 * Copies the live particles out of the system, moves each towards the target and writes them back.
 * The buffer is kept between frames and grows only when the particle limit does.
 */
#include "presentation/ParticleRewind.h"

#include "host/Engine.h"
#include "host/Scene.h"

namespace bt {

void ParticleRewind::OnFrame() {
    if (!m_System) m_System = GetComponent<ParticleSystem>();
    ParticleSystem* ps = m_System.Get();
    if (ps == nullptr || !target) return;
    const auto max = static_cast<size_t>(ps->MaxParticles());
    if (m_Particles.size() < max) m_Particles.assign(max, Particle{});
    const size_t n = ps->GetParticles(m_Particles);
    const glm::vec3 to = target->GetTransform().Position();
    const float step = GetScene().GetEngine().Time().DeltaTime() * m_speed;
    for (size_t i = 0; i < n; ++i) {
        glm::vec3& p = m_Particles[i].position;
        const glm::vec3 d = to - p;
        const float dist = glm::length(d);
        // Lands on the target when it is within one step, so particles do not overshoot. With
        // speed 10 and dt 0.02 the step is 0.2: a particle 1 away covers a fifth of the gap.
        p = dist <= step || dist == 0.0f ? to : p + d * (step / dist);
    }
    ps->SetParticles(std::span<const Particle>(m_Particles.data(), n));
}

}  // namespace bt
