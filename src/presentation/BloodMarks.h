#pragma once
// Blood marks on the ground where zombies die or are hit hard. A fixed pool
// of flat marks, built from the mark template when the level is created, is
// handed out in turn: each death lays the next mark under the body, and a hit
// the zombie survives that takes at least m_hardHitShare of its full health
// lays a smaller one (m_hitSizeFactor of a death's) where it stands. A mark
// stays at full strength for m_holdTime seconds and then fades to nothing
// over m_fadeTime seconds of game time. When every mark is still showing, the
// oldest one is taken. The marks' turn, size and shade are cosmetic draws;
// play never sees them. Headless runs keep the same marks, only nothing
// draws them.

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "core/EventManager.h"
#include "core/HitMarks.h"
#include "host/Component.h"
#include "host/Handle.h"
#include "host/Reflection.h"
#include "host/render/MeshRenderer.h"

namespace bt {

class Template;

class BloodMarks : public Component, public IHitMarks {
public:
    static void Reflect(Fields<BloodMarks>& f) {
        f.Field("m_markTemplate", &BloodMarks::m_markTemplate)
            .Required()
            .Field("m_poolSize", &BloodMarks::m_poolSize)
            .Field("m_holdTime", &BloodMarks::m_holdTime)
            .Field("m_fadeTime", &BloodMarks::m_fadeTime)
            .Field("m_sizeRange", &BloodMarks::m_sizeRange)
            .Field("m_hardHitShare", &BloodMarks::m_hardHitShare)
            .Field("m_hitSizeFactor", &BloodMarks::m_hitSizeFactor)
            .Field("m_lift", &BloodMarks::m_lift);
    }

    // A flat object with a MeshRenderer whose colour is the mark's full colour.
    const Template* m_markTemplate = nullptr;
    int32_t m_poolSize = 48;
    float m_holdTime = 4.0f;
    float m_fadeTime = 6.0f;
    // Uniform scale of a mark, drawn from [x, y].
    glm::vec2 m_sizeRange{0.8f, 1.4f};
    // A hit that takes at least this share of the zombie's full health marks
    // the ground; lighter hits (a pistol round, a burn tick) leave none.
    float m_hardHitShare = 0.34f;
    // A hit's mark is this much of a death's size.
    float m_hitSizeFactor = 0.6f;
    // Height over the ground point, so the mark lies over the road markings.
    float m_lift = 0.03f;

    struct Mark {
        Handle<SceneObject> object;
        Handle<MeshRenderer> renderer;
        glm::vec4 color{1.0f};  // its colour at full strength (the template's, shaded)
        float age = 0.0f;
        bool showing = false;
    };

    // Lays the next mark at a ground point (the oldest when none is free),
    // its drawn size times sizeFactor.
    void Place(const glm::vec3& ground, float sizeFactor = 1.0f);
    // A hit of `damage` on a zombie of `fullHealth` standing at `ground`:
    // a hard one lays a hit mark there, a light one nothing.
    void EnemyHit(const glm::vec3& ground, float damage, float fullHealth) override;
    // 1 while held, falling linearly to 0 over the fade.
    float Strength(float age) const;
    const std::vector<Mark>& Marks() const { return m_marks; }
    int32_t Showing() const;

    void OnEvent(EVENT_TYPE Event_Type, Component* Sender, const EventParam& Param);

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnDestroyed() override;

private:
    std::vector<Mark> m_marks;
    size_t m_next = 0;  // the slot the next death takes: the oldest mark
    glm::vec4 m_fullColor{1.0f};  // the template renderer's colour
};

}  // namespace bt
