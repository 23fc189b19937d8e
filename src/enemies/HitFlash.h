#pragma once
// A short flash of an enemy's body when it is hurt, so that a hit reads even
// in shadow and far from the camera. Every mesh renderer of the enemy and its
// children glows in the flash colour, fading back to its own glow over the
// flash time (game time: in slow motion the flash slows with the flinch and
// the splatter it goes with). Only the renderers' glow is touched, never
// their colour or alpha, which the obstruction fader and the flag tints own.
// It is cosmetic: no random draws, and it runs the same without a renderer.

#include <cstdint>
#include <vector>

#include <glm/vec4.hpp>

#include "host/Component.h"
#include "host/Handle.h"
#include "host/Reflection.h"

namespace bt {

class MeshRenderer;

class HitFlash : public Component {
public:
    static void Reflect(Fields<HitFlash>& f) {
        f.Field("m_flashColor", &HitFlash::m_flashColor).Field("m_flashTime", &HitFlash::m_flashTime);
    }

    // rgb: the flash colour; a: its strength at the moment of the hit.
    glm::vec4 m_flashColor{1.0f, 1.0f, 1.0f, 0.85f};
    // Seconds of game time from the hit until the body is back to normal.
    float m_flashTime = 0.12f;

    // Starts (or restarts) the flash at full strength.
    void Flash();
    bool IsFlashing() const { return m_timeLeft > 0.0f; }
    // The renderers flashed (those found when the enemy was made).
    size_t RendererCount() const { return m_renderers.size(); }

protected:
    void OnCreate() override;
    void OnEnable() override;
    // A dead enemy goes back to the pool: it comes out of it unflashed.
    void OnDisable() override;

private:
    // Fades the flash out, one step a frame, while it lasts: an enemy that
    // is not flashing costs nothing per frame.
    Routine Fade();
    struct Part {
        Handle<MeshRenderer> renderer;
        glm::vec4 baseGlow{0.0f};
    };
    void Apply(float strength);
    void Restore();

    std::vector<Part> m_renderers;
    float m_timeLeft = 0.0f;
};

}  // namespace bt
