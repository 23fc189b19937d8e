#include "enemies/HitFlash.h"

#include <algorithm>

#include <glm/common.hpp>

#include "host/Engine.h"
#include "host/Scene.h"
#include "host/SceneObject.h"
#include "host/render/MeshRenderer.h"

namespace bt {

void HitFlash::OnCreate() {
    // The body's parts are fixed when the enemy is made (the pool makes every
    // copy at level start), so the list is built once, here.
    std::vector<MeshRenderer*> found;
    Owner()->GetComponentsInChildren<MeshRenderer>(found, true);
    m_renderers.clear();
    m_renderers.reserve(found.size());
    for (MeshRenderer* r : found) m_renderers.push_back(Part{Handle<MeshRenderer>(r), r->Glow()});
}

void HitFlash::Flash() {
    if (!(m_flashTime > 0.0f)) return;
    // A flash that is running is restarted; its fade goes on from full.
    const bool fading = m_timeLeft > 0.0f;
    m_timeLeft = m_flashTime;
    Apply(1.0f);
    if (!fading && IsActiveAndEnabled()) StartRoutine(Fade());
}

void HitFlash::OnEnable() {
    // Flashed while disabled: the fade starts with the enable.
    if (m_timeLeft > 0.0f) StartRoutine(Fade());
}

Routine HitFlash::Fade() {
    while (m_timeLeft > 0.0f) {
        co_await WaitFrame{};
        m_timeLeft -= GetScene().GetEngine().Time().DeltaTime();
        if (m_timeLeft <= 0.0f) {
            Restore();
            co_return;
        }
        Apply(m_timeLeft / m_flashTime);
    }
}

void HitFlash::OnDisable() {
    StopAllRoutines();
    Restore();
}

// Mixes each part's own glow towards the flash colour by strength (0..1).
void HitFlash::Apply(float strength) {
    const float s = std::clamp(strength, 0.0f, 1.0f);
    const glm::vec4 flash(glm::vec3(m_flashColor), m_flashColor.a * s);
    for (const Part& p : m_renderers) {
        if (MeshRenderer* r = p.renderer.Get()) {
            const float a = std::max(p.baseGlow.a, flash.a);
            const glm::vec3 rgb = glm::mix(glm::vec3(p.baseGlow), glm::vec3(flash), s);
            r->SetGlow(glm::vec4(rgb, a));
        }
    }
}

void HitFlash::Restore() {
    m_timeLeft = 0.0f;
    for (const Part& p : m_renderers) {
        if (MeshRenderer* r = p.renderer.Get()) r->SetGlow(p.baseGlow);
    }
}

}  // namespace bt
