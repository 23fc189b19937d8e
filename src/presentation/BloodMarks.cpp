/*
 * OnCreate builds the whole pool hidden, so a death or a hard hit only dresses an existing object
 * anew. ENEMY_DEAD and EnemyHit both end in Place, which fills the slot at m_next and starts its
 * age at 0. OnFrame then ages the showing marks, fades them by Strength and hides them at zero. As
 * m_next walks the pool as a ring, it points at the slot used longest ago.
 */
#include "presentation/BloodMarks.h"

#include <algorithm>

#include "host/Engine.h"
#include "host/Log.h"
#include "host/Published.h"
#include "host/Random.h"
#include "host/Scene.h"
#include "host/SceneObject.h"
#include "host/Template.h"
#include "host/Transform.h"

namespace bt {

void BloodMarks::OnCreate() {
    // Published even when no pool gets built; Place then returns on the empty list.
    Published<IHitMarks>::Set(this);
    if (m_markTemplate == nullptr) return;  // the scene build has already failed on the missing link
    const size_t n = static_cast<size_t>(std::max(m_poolSize, 0));
    m_marks.assign(n, Mark{});
    Scene& scene = GetScene();
    for (Mark& m : m_marks) {
        SceneObject* o = scene.Instantiate(*m_markTemplate, glm::vec3(0.0f), glm::quat(1, 0, 0, 0), &GetTransform());
        auto* r = o ? o->GetComponentInChildren<MeshRenderer>(true) : nullptr;
        if (r == nullptr) {
            Log::Error("BloodMarks: the mark template \"" + m_markTemplate->Name() + "\" makes no MeshRenderer");
            // One unusable copy empties the whole pool, so that Place lays nothing instead of
            // meeting half-filled slots.
            m_marks.clear();
            return;
        }
        // A mark lies flat on the ground: it never throws a shadow.
        r->SetCastShadows(false);
        m.object = o;
        m.renderer = r;
        m_fullColor = r->Color();
        o->SetActive(false);
    }
}

void BloodMarks::OnDestroyed() { Published<IHitMarks>::Clear(this); }

void BloodMarks::OnFirstFrame() {
    if (EventManager* bus = EventManager::Instance.Get()) bus->AddListener(EVENT_TYPE::ENEMY_DEAD, BindOnEvent(this));
}

void BloodMarks::OnEvent(EVENT_TYPE Event_Type, Component* Sender, const EventParam&) {
    if (Event_Type != EVENT_TYPE::ENEMY_DEAD || Sender == nullptr) return;
    Place(Sender->GetTransform().Position());
}

void BloodMarks::EnemyHit(const glm::vec3& ground, float damage, float fullHealth) {
    // With a share of 0.34 and full health 100, 40 damage leaves a mark and 30 does not. A full
    // health of 0 would put the threshold at 0.
    if (fullHealth <= 0.0f || damage < m_hardHitShare * fullHealth) return;
    Place(ground, m_hitSizeFactor);
}

void BloodMarks::Place(const glm::vec3& ground, float sizeFactor) {
    // This also keeps the modulo below from dividing by zero.
    if (m_marks.empty()) return;
    Mark& m = m_marks[m_next];
    m_next = (m_next + 1) % m_marks.size();
    SceneObject* o = m.object.Get();
    MeshRenderer* r = m.renderer.Get();
    if (o == nullptr || r == nullptr) return;
    Random& rng = GetScene().GetEngine().CosmeticRng(CosmeticStream::DRESSING);
    const float yaw = rng.Range(0.0f, 360.0f);
    // Sorting the two ends lets the range be configured in either order.
    const float size =
        sizeFactor * rng.Range(std::min(m_sizeRange.x, m_sizeRange.y), std::max(m_sizeRange.x, m_sizeRange.y));
    const float shade = rng.Range(0.75f, 1.0f);
    m.color = glm::vec4(glm::vec3(m_fullColor) * shade, m_fullColor.a);
    // Brings back the full alpha that the fade of the slot's last use took away.
    r->SetColor(m.color);
    Transform& t = o->GetTransform();
    t.SetPosition(ground + glm::vec3(0.0f, m_lift, 0.0f));
    t.SetEulerAngles({0.0f, yaw, 0.0f});
    t.SetLocalScale(glm::vec3(size, 1.0f, size));
    m.age = 0.0f;
    m.showing = true;
    o->SetActive(true);
}

float BloodMarks::Strength(float age) const {
    if (age <= m_holdTime) return 1.0f;
    if (m_fadeTime <= 0.0f) return 0.0f;
    // Holding for 4 seconds and fading over 6, age 7 gives 1 - 3/6 = 0.5 and age 10 gives 0.
    return std::clamp(1.0f - (age - m_holdTime) / m_fadeTime, 0.0f, 1.0f);
}

int32_t BloodMarks::Showing() const {
    return static_cast<int32_t>(std::count_if(m_marks.begin(), m_marks.end(), [](const Mark& m) { return m.showing; }));
}

void BloodMarks::OnFrame() {
    const float dt = GetScene().GetEngine().Time().DeltaTime();
    for (Mark& m : m_marks) {
        if (!m.showing) continue;
        m.age += dt;
        const float s = Strength(m.age);
        MeshRenderer* r = m.renderer.Get();
        SceneObject* o = m.object.Get();
        if (s <= 0.0f || r == nullptr || o == nullptr) {
            m.showing = false;
            if (o != nullptr) o->SetActive(false);
            continue;
        }
        // Scaled from the stored colour and not from the current alpha, or the fade would compound
        // from frame to frame.
        r->SetAlpha(m.color.a * s);
    }
}

}  // namespace bt
