#pragma once
// Plays a panel in and out, driven by named parameters the way the menus
// drive an animator:
//   the bool openParameter ("Open_b"): true slides the panel in from
//     closedOffset while it fades in; false plays the same backwards;
//   the trigger closeTrigger ("Close_t"): plays the screen out, sliding
//     towards playOutOffset while it fades.
// It runs on real time, so it plays while the game is paused. The panel and
// everything under it is multiplied by its alpha, takes no pointer events
// unless it is opening or open, and is not drawn at all once fully out.
// onOpened / onClosed are called when a play-in / play-out finishes (the
// scene data hooks "Deactivate" of an end screen there).

#include <string>

#include <glm/vec2.hpp>

#include "host/Component.h"
#include "host/Reflection.h"
#include "host/ui/UiAction.h"

namespace bt {

class PanelAnimator : public Component {
public:
    static void Reflect(Fields<PanelAnimator>& f);

    std::string openParameter = "Open_b";
    std::string closeTrigger = "Close_t";
    float duration = 0.25f;                // real seconds
    glm::vec2 closedOffset{0.0f, -80.0f};  // canvas units
    glm::vec2 playOutOffset{0.0f, 80.0f};  // canvas units
    bool startOpen = false;
    // Each activation of the object plays the panel in from the start.
    bool openOnEnable = false;
    // Called when "Open_b" turns true while it was false, before the play-in.
    UiAction onOpening;
    UiAction onOpened;
    UiAction onClosed;

    // Animator-style parameters; unknown names are logged and ignored.
    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;
    void SetTrigger(const std::string& name);

    void Open() { SetBool(openParameter, true); }
    void Close() { SetBool(openParameter, false); }
    void PlayOut() { SetTrigger(closeTrigger); }

    // Advances the animation by real seconds (called every frame).
    void Advance(float realSeconds);

    bool IsOpen() const { return m_open; }
    bool IsPlaying() const;
    // 0 fully out .. 1 fully in.
    float Progress() const { return m_t; }
    float Alpha() const;
    glm::vec2 Offset() const;  // canvas units
    bool Visible() const { return m_t > 0.0f; }
    bool Interactive() const { return m_open && !m_playingOut; }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnFrame() override;

private:
    bool m_open = false;
    bool m_playingOut = false;
    float m_t = 0.0f;
};

}  // namespace bt
