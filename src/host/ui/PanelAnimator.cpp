/*
 * Runs the play-in and play-out from one progress value, m_t, which Alpha and Offset turn into
 * fade and slide. SetBool and SetTrigger only set the target state; Advance, called from OnFrame
 * with unscaled time, moves m_t towards 1 or 0 and calls the end actions. Reversing midway
 * therefore continues from the current progress.
 */
#include "host/ui/PanelAnimator.h"

#include <algorithm>

#include "host/Engine.h"
#include "host/Log.h"
#include "host/Scene.h"

namespace bt {

namespace {
// Ease-out cubic: quick start, soft landing.
float Ease(float t) {
    const float u = 1.0f - t;
    return 1.0f - u * u * u;
}
}  // namespace

void PanelAnimator::Reflect(Fields<PanelAnimator>& f) {
    f.Field("openParameter", &PanelAnimator::openParameter)
        .Field("closeTrigger", &PanelAnimator::closeTrigger);
    f.Field("duration", &PanelAnimator::duration).Field("closedOffset", &PanelAnimator::closedOffset);
    f.Field("playOutOffset", &PanelAnimator::playOutOffset).Field("startOpen", &PanelAnimator::startOpen);
    f.Field("openOnEnable", &PanelAnimator::openOnEnable);
    f.Field("onOpening", &PanelAnimator::onOpening)
        .Field("onOpened", &PanelAnimator::onOpened)
        .Field("onClosed", &PanelAnimator::onClosed);
    f.Operation("Open", &PanelAnimator::Open);
    f.Operation("Close", &PanelAnimator::Close);
    f.Operation("PlayOut", &PanelAnimator::PlayOut);
    f.Operation("SetTrigger", &PanelAnimator::SetTrigger);
}

void PanelAnimator::OnCreate() {
    m_open = startOpen;
    m_t = startOpen ? 1.0f : 0.0f;
}

void PanelAnimator::OnEnable() {
    if (!openOnEnable) return;
    // Restarts from fully out without going through SetBool, so onOpening is not called here.
    m_open = true;
    m_playingOut = false;
    m_t = 0.0f;
}

void PanelAnimator::OnFrame() {
    Advance(GetScene().GetEngine().Time().UnscaledDeltaTime());
}

void PanelAnimator::SetBool(const std::string& name, bool value) {
    if (name != openParameter) {
        Log::Warning("panel '" + Owner()->Name() + "' has no bool '" + name + "'");
        return;
    }
    // Worked out before m_open changes, so a repeated true does not call onOpening again.
    const bool opening = value && !m_open;
    m_open = value;
    if (value) m_playingOut = false;
    if (opening) onOpening.Invoke();
}

bool PanelAnimator::GetBool(const std::string& name) const {
    return name == openParameter && m_open;
}

void PanelAnimator::SetTrigger(const std::string& name) {
    if (name != closeTrigger) {
        Log::Warning("panel '" + Owner()->Name() + "' has no trigger '" + name + "'");
        return;
    }
    m_open = false;
    m_playingOut = true;
}

// A play-out fired before the panel moved at all (switched on and played out
// in one frame) still finishes, so onClosed is never lost.
bool PanelAnimator::IsPlaying() const {
    return m_open ? m_t < 1.0f : (m_t > 0.0f || m_playingOut);
}

void PanelAnimator::Advance(float realSeconds) {
    if (!IsPlaying()) return;
    // 0.05 s of a 0.25 s duration adds 0.2; a duration of zero or less finishes in one call.
    const float step = duration > 0.0f ? realSeconds / duration : 1.0f;
    if (m_open) {
        m_t = std::min(1.0f, m_t + step);
        if (m_t >= 1.0f) onOpened.Invoke();
    } else {
        m_t = std::max(0.0f, m_t - step);
        if (m_t <= 0.0f) {
            // Cleared before the callback, so a play-out that an onClosed handler starts is not
            // wiped afterwards.
            m_playingOut = false;
            onClosed.Invoke();
        }
    }
}

float PanelAnimator::Alpha() const {
    return Ease(m_t);
}

glm::vec2 PanelAnimator::Offset() const {
    // The share of the offset still left: at m_t 0.5 the eased value is 0.875, so an offset of -80
    // gives -10.
    const float k = 1.0f - Ease(m_t);
    return (m_playingOut ? playOutOffset : closedOffset) * k;
}

}  // namespace bt
