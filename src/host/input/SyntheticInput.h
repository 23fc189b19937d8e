#pragma once
// A scripted input source for runs without devices (headless runs, tests),
// so screens, buttons, menus and the controls can be driven with a seed.
//
// Steps are given for a frame: frame 0 is the first frame whose input phase
// runs after the source is pumped by the InputSystem (set it as the pump),
// and each later frame counts one up. At the start of a frame's input phase
// the steps due then are injected into Input, in the order they were given;
// a step for a frame that has passed lands on the next frame.
//
//   source.At(120).Press("PlayButton");          // a tap on a named button
//   source.Next().PointerDown({640, 360}).Stick(ControlStick::MOVE, {1, 0});
//
// Positions are screen pixels with the origin at the bottom left (see
// Screen.h); on the default 1280x720 screen they are the canvas units of a
// canvas with the default 1280x720 reference resolution. Pointers are touch
// fingers, so they reach the UI as a finger does and never hold fire.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "host/input/Input.h"

namespace bt {

class SyntheticInput {
public:
    // Where the object of that name is on screen now (the centre of its
    // rectangle), if it is shown; the UI provides it.
    using NameResolver = std::function<std::optional<glm::vec2>(std::string_view name)>;

    class Steps {
    public:
        // Down and up at the centre of the named object, in one frame.
        Steps& Press(std::string name);
        Steps& PointerDown(glm::vec2 position, int32_t finger = 0);
        Steps& PointerMove(glm::vec2 position, int32_t finger = 0);
        Steps& PointerUp(glm::vec2 position, int32_t finger = 0);
        // Stays until set again; zero gives the stick back to the devices.
        Steps& Stick(ControlStick stick, glm::vec2 value);
        Steps& Fire(bool held);
        Steps& KeyDown(bt::Key key);
        Steps& KeyUp(bt::Key key);

    private:
        friend class SyntheticInput;
        Steps(SyntheticInput& source, uint64_t frame) : m_source(source), m_frame(frame) {}
        SyntheticInput& m_source;
        uint64_t m_frame;
    };

    explicit SyntheticInput(Input& input) : m_input(input) {}

    void SetNameResolver(NameResolver resolver) { m_resolve = std::move(resolver); }

    Steps At(uint64_t frame) { return Steps(*this, frame); }
    // The frame the next pump belongs to.
    Steps Next() { return Steps(*this, m_frame); }
    uint64_t NextFrame() const { return m_frame; }
    bool Pending() const { return !m_steps.empty(); }

    // Injects the steps due in this frame; then the frame counts one up.
    void Pump();

    // Names that were pressed but not found on screen, in order (each is
    // also logged as a warning).
    const std::vector<std::string>& Unresolved() const { return m_unresolved; }

    // Touch finger ids of the synthetic pointers start here.
    static constexpr int64_t FINGER_BASE = int64_t{1} << 40;

private:
    enum class Kind : int32_t { PRESS, POINTER_DOWN, POINTER_MOVE, POINTER_UP, STICK, FIRE, KEY };
    struct Step {
        uint64_t frame = 0;
        Kind kind = Kind::PRESS;
        std::string name;
        glm::vec2 value{0.0f};
        int32_t code = 0;  // finger, stick or key
        bool down = false;
    };

    void Add(Step step);
    void Apply(const Step& step);

    Input& m_input;
    NameResolver m_resolve;
    std::vector<Step> m_steps;  // by frame, then in the order given
    std::vector<Step> m_due;    // the steps being applied this frame
    std::vector<std::string> m_unresolved;
    uint64_t m_frame = 0;
};

}  // namespace bt
