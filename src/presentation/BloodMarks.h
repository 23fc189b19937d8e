#pragma once
// Blood marks on the ground where zombies die. A fixed pool of flat marks,
// built from the mark template when the level is created, is handed out in
// turn: each death lays the next mark under the body, where it stays at full
// strength for m_holdTime seconds and then fades to nothing over m_fadeTime
// seconds of game time. When every mark is still showing, the oldest one is
// taken. The marks' turn, size and shade are cosmetic draws; play never sees
// them. Headless runs keep the same marks, only nothing draws them.

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "core/EventManager.h"
#include "host/Component.h"
#include "host/Handle.h"
#include "host/Reflection.h"
#include "host/render/MeshRenderer.h"

namespace bt {

class Template;

class BloodMarks : public Component {
public:
    static void Reflect(Fields<BloodMarks>& f) {
        f.Field("m_markTemplate", &BloodMarks::m_markTemplate)
            .Required()
            .Field("m_poolSize", &BloodMarks::m_poolSize)
            .Field("m_holdTime", &BloodMarks::m_holdTime)
            .Field("m_fadeTime", &BloodMarks::m_fadeTime)
            .Field("m_sizeRange", &BloodMarks::m_sizeRange)
            .Field("m_lift", &BloodMarks::m_lift);
    }

    // A flat object with a MeshRenderer whose colour is the mark's full colour.
    const Template* m_markTemplate = nullptr;
    int32_t m_poolSize = 48;
    float m_holdTime = 4.0f;
    float m_fadeTime = 6.0f;
    // Uniform scale of a mark, drawn from [x, y].
    glm::vec2 m_sizeRange{0.8f, 1.4f};
    // Height over the ground point, so the mark lies over the road markings.
    float m_lift = 0.03f;

    struct Mark {
        Handle<SceneObject> object;
        Handle<MeshRenderer> renderer;
        glm::vec4 color{1.0f};  // its colour at full strength (the template's, shaded)
        float age = 0.0f;
        bool showing = false;
    };

    // Lays the next mark at a ground point (the oldest when none is free).
    void Place(const glm::vec3& ground);
    // 1 while held, falling linearly to 0 over the fade.
    float Strength(float age) const;
    const std::vector<Mark>& Marks() const { return m_marks; }
    int32_t Showing() const;

    void OnEvent(EVENT_TYPE Event_Type, Component* Sender, const EventParam& Param);

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    std::vector<Mark> m_marks;
    size_t m_next = 0;  // the slot the next death takes: the oldest mark
    glm::vec4 m_fullColor{1.0f};  // the template renderer's colour
};

}  // namespace bt
