#include "host/input/SyntheticInput.h"

#include <algorithm>

#include "host/Log.h"

namespace bt {

using Steps = SyntheticInput::Steps;

Steps& Steps::Press(std::string name) {
    Step s;
    s.kind = Kind::PRESS;
    s.name = std::move(name);
    s.frame = m_frame;
    m_source.Add(std::move(s));
    return *this;
}

Steps& Steps::PointerDown(glm::vec2 position, int32_t finger) {
    m_source.Add(Step{m_frame, Kind::POINTER_DOWN, {}, position, finger, true});
    return *this;
}

Steps& Steps::PointerMove(glm::vec2 position, int32_t finger) {
    m_source.Add(Step{m_frame, Kind::POINTER_MOVE, {}, position, finger, true});
    return *this;
}

Steps& Steps::PointerUp(glm::vec2 position, int32_t finger) {
    m_source.Add(Step{m_frame, Kind::POINTER_UP, {}, position, finger, false});
    return *this;
}

Steps& Steps::Stick(ControlStick stick, glm::vec2 value) {
    m_source.Add(Step{m_frame, Kind::STICK, {}, value, static_cast<int32_t>(stick), false});
    return *this;
}

Steps& Steps::Fire(bool held) {
    m_source.Add(Step{m_frame, Kind::FIRE, {}, glm::vec2(0.0f), 0, held});
    return *this;
}

Steps& Steps::KeyDown(bt::Key key) {
    m_source.Add(Step{m_frame, Kind::KEY, {}, glm::vec2(0.0f), static_cast<int32_t>(key), true});
    return *this;
}

Steps& Steps::KeyUp(bt::Key key) {
    m_source.Add(Step{m_frame, Kind::KEY, {}, glm::vec2(0.0f), static_cast<int32_t>(key), false});
    return *this;
}

void SyntheticInput::Add(Step step) {
    // After every step of the same or an earlier frame: steps of one frame
    // keep the order they were given in.
    const auto at = std::upper_bound(m_steps.begin(), m_steps.end(), step.frame,
                                     [](uint64_t frame, const Step& s) { return frame < s.frame; });
    m_steps.insert(at, std::move(step));
}

void SyntheticInput::Pump() {
    size_t due = 0;
    while (due < m_steps.size() && m_steps[due].frame <= m_frame) ++due;
    if (due > 0) {
        // Applying may add steps (a resolver never does, but stay safe): take
        // the due ones out first, into storage kept between frames so a
        // driven frame allocates nothing once the source has warmed up.
        m_due.assign(std::make_move_iterator(m_steps.begin()),
                     std::make_move_iterator(m_steps.begin() + static_cast<std::ptrdiff_t>(due)));
        m_steps.erase(m_steps.begin(), m_steps.begin() + static_cast<std::ptrdiff_t>(due));
        for (const Step& s : m_due) Apply(s);
        m_due.clear();
    }
    ++m_frame;
}

void SyntheticInput::Apply(const Step& s) {
    const int64_t finger = FINGER_BASE + s.code;
    switch (s.kind) {
        case Kind::PRESS: {
            const std::optional<glm::vec2> at = m_resolve ? m_resolve(s.name) : std::nullopt;
            if (!at) {
                Log::Warning("synthetic input: nothing named '" + s.name + "' on screen to press");
                m_unresolved.push_back(s.name);
                return;
            }
            // A finger of its own, so a press never ends a pointer the script holds.
            const int64_t tap = FINGER_BASE - 1;
            m_input.InjectTouch(tap, PointerPhase::BEGAN, *at);
            m_input.InjectTouch(tap, PointerPhase::ENDED, *at);
            return;
        }
        case Kind::POINTER_DOWN:
            m_input.InjectTouch(finger, PointerPhase::BEGAN, s.value);
            return;
        case Kind::POINTER_MOVE:
            m_input.InjectTouch(finger, PointerPhase::MOVED, s.value);
            return;
        case Kind::POINTER_UP:
            m_input.InjectTouch(finger, PointerPhase::ENDED, s.value);
            return;
        case Kind::STICK:
            m_input.InjectStick(static_cast<ControlStick>(s.code), s.value);
            return;
        case Kind::FIRE:
            m_input.InjectFire(s.down);
            return;
        case Kind::KEY:
            m_input.InjectKey(static_cast<bt::Key>(s.code), s.down);
            return;
    }
}

}  // namespace bt
