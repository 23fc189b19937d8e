/*
 * Derives both the rise and the fade of a label from its age. OnEnable records the start point and
 * resets the age, so a pooled label can be used again. OnFrame ages it and moves it in the world,
 * and OnLateFrame projects that point onto the screen to place the text.
 */
#include "pickups/FloatingLabel.h"

#include <algorithm>

#include "host/Engine.h"
#include "host/Scene.h"
#include "host/SceneObject.h"
#include "host/input/Screen.h"
#include "host/render/Camera.h"

namespace bt {

void FloatingLabel::Reflect(Fields<FloatingLabel>& f) {
    f.Field("m_label", &FloatingLabel::m_label).Required()
        .Field("m_riseHeight", &FloatingLabel::m_riseHeight)
        .Field("m_lifeTime", &FloatingLabel::m_lifeTime)
        .Field("m_fadeStart", &FloatingLabel::m_fadeStart);
}

void FloatingLabel::OnCreate() {
    if (Text* label = m_label.Get()) m_rect = label->GetComponent<RectTransform>();
}

void FloatingLabel::OnEnable() {
    // Placed by its user just before activation.
    m_start = GetTransform().Position();
    m_age = 0.0f;
    Apply();
}

glm::vec3 FloatingLabel::WorldPoint() const {
    // A lifetime of zero counts as already finished, which avoids dividing by zero.
    const float t = m_lifeTime > 0.0f ? std::clamp(m_age / m_lifeTime, 0.0f, 1.0f) : 1.0f;
    // Quick at first, settling at the top.
    const float rise = 1.0f - (1.0f - t) * (1.0f - t);
    // At half the life the rise is 0.75, so a height of 1.5 has already lifted the label by 1.125.
    return m_start + glm::vec3(0.0f, m_riseHeight * rise, 0.0f);
}

void FloatingLabel::OnFrame() {
    m_age += GetScene().GetEngine().Time().DeltaTime();
    if (m_age >= m_lifeTime) {
        Owner()->SetActive(false);
        return;
    }
    Apply();
}

void FloatingLabel::Apply() {
    GetTransform().SetPosition(WorldPoint());
    const float t = m_lifeTime > 0.0f ? std::clamp(m_age / m_lifeTime, 0.0f, 1.0f) : 1.0f;
    // The upper limit keeps the divisor below from reaching zero. With a fade start of 0.4, a
    // label at 0.7 of its life has an alpha of 0.5.
    const float fadeStart = std::clamp(m_fadeStart, 0.0f, 0.999f);
    m_alpha = t <= fadeStart ? 1.0f : 1.0f - (t - fadeStart) / (1.0f - fadeStart);
    if (Text* label = m_label.Get()) label->color.a = m_alpha;
}

void FloatingLabel::OnLateFrame() {
    // After the camera has followed the player this frame.
    Text* label = m_label.Get();
    RectTransform* rect = m_rect.Get();
    const Camera* camera = Camera::Main();
    if (label == nullptr || rect == nullptr || camera == nullptr) return;
    const glm::vec2 size(static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height()));
    const auto seen = camera->WorldToScreenPoint(GetTransform().Position(), size);
    // Behind the camera: nothing to show.
    label->color.a = seen ? m_alpha : 0.0f;
    // The vertical axis is flipped: on a screen 1080 high, a seen y of 200 becomes 880.
    if (seen) rect->SetScreenPosition(glm::vec2(seen->x, size.y - seen->y));
}

}  // namespace bt
