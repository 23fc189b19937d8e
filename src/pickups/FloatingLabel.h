#pragma once
// A short text over the play area that rises from where it was placed and
// fades, then goes back to its pool: the coins a pickup was worth. Its object
// is a small canvas of its own; each frame the text is moved to where its
// world point is seen by the main camera (it is simply not placed when there
// is no camera, and the lifetime never depends on one).

#include <glm/vec3.hpp>

#include "host/Component.h"
#include "host/Reflection.h"
#include "host/ui/RectTransform.h"
#include "host/ui/Text.h"

namespace bt {

class FloatingLabel : public Component {
public:
    static void Reflect(Fields<FloatingLabel>& f);

    // The text that is shown and moved.
    Handle<Text> m_label;
    // Units the label rises over its life.
    float m_riseHeight = 1.5f;
    // Seconds from activation until it goes.
    float m_lifeTime = 1.0f;
    // Share of the life after which it starts to fade (0..1).
    float m_fadeStart = 0.4f;

    float Age() const { return m_age; }
    // Where the label is now, in the world.
    glm::vec3 WorldPoint() const;

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnFrame() override;
    void OnLateFrame() override;

private:
    void Apply();
    Handle<RectTransform> m_rect;
    glm::vec3 m_start{0.0f};
    float m_age = 0.0f;
    float m_alpha = 1.0f;
};

}  // namespace bt
