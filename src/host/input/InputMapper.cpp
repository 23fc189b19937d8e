/*
 * Turns one frame of input state into a DeviceControls value. Update takes movement from the keys
 * or the pads and aim from the pads or the mouse, lets injected values replace both, then stores
 * the result and runs the callbacks. Pad sticks go through ApplyDeadZone first, and Longest picks
 * between several pads. The frame's events have to be applied to Input before Update reads it.
 */
#include "host/input/InputMapper.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace bt {

glm::vec2 InputMapper::ApplyDeadZone(glm::vec2 stick) const {
    const float len = glm::length(stick);
    // Written as a negated comparison so a NaN length also gives zero; the second test keeps the
    // division below from dividing by zero. With a dead zone of 0.2, a length of 0.6 becomes 0.4 /
    // 0.8 = 0.5.
    if (!(len > stickDeadZone) || stickDeadZone >= 1.0f) return glm::vec2(0.0f);
    const float scaled = std::min(1.0f, (len - stickDeadZone) / (1.0f - stickDeadZone));
    return stick / len * scaled;
}

namespace {
glm::vec2 Longest(glm::vec2 a, glm::vec2 b) {
    return glm::dot(b, b) > glm::dot(a, a) ? b : a;
}
}  // namespace

const DeviceControls& InputMapper::Update(const Input& input, bool mouseCapturedByUi) {
    DeviceControls c;

    // Keyboard movement: any held direction gives full deflection.
    glm::vec2 keys(0.0f);
    if (input.KeyHeld(Key::W) || input.KeyHeld(Key::UP)) keys.y += 1.0f;
    if (input.KeyHeld(Key::S) || input.KeyHeld(Key::DOWN)) keys.y -= 1.0f;
    if (input.KeyHeld(Key::D) || input.KeyHeld(Key::RIGHT)) keys.x += 1.0f;
    if (input.KeyHeld(Key::A) || input.KeyHeld(Key::LEFT)) keys.x -= 1.0f;
    // Opposite keys cancel to zero, which must skip normalize because it has no direction. W with
    // D gives about (0.71, 0.71), so diagonals are no faster.
    if (keys != glm::vec2(0.0f)) c.move = glm::normalize(keys);

    glm::vec2 padMove(0.0f), padAim(0.0f);
    bool padFire = false;
    for (int i = 0; i < Input::MAX_GAMEPADS; ++i) {
        const GamepadState& g = input.Gamepad(i);
        if (!g.connected) continue;
        padMove = Longest(padMove, ApplyDeadZone(g.LeftStick()));
        padAim = Longest(padAim, ApplyDeadZone(g.RightStick()));
        padFire = padFire || g.Axis(GamepadAxis::TRIGGER_RIGHT) >= triggerThreshold;
        if (g.Pressed(GamepadButton::START)) c.pauseRequested = true;
        if (g.Pressed(GamepadButton::B)) c.backRequested = true;
        if (g.Pressed(GamepadButton::A)) c.submit = true;
        if (g.Pressed(GamepadButton::DPAD_UP)) c.navigate.y = 1;
        if (g.Pressed(GamepadButton::DPAD_DOWN)) c.navigate.y = -1;
        if (g.Pressed(GamepadButton::DPAD_RIGHT)) c.navigate.x = 1;
        if (g.Pressed(GamepadButton::DPAD_LEFT)) c.navigate.x = -1;
    }
    // The pads move only when the keys give no direction.
    if (c.move == glm::vec2(0.0f)) c.move = padMove;

    c.aim = padAim;
    // The mouse aims only while it is the device in use, so a resting mouse
    // does not fight a finger or a controller.
    if (c.aim == glm::vec2(0.0f) && input.LastDevice() == InputDevice::KEYBOARD_MOUSE &&
        input.MouseInWindow() && m_playerPosition) {
        if (std::optional<glm::vec2> player = m_playerPosition()) {
            const glm::vec2 d = input.MousePosition() - *player;
            if (glm::length(d) >= mouseAimMinDistance) c.aim = glm::normalize(d);
        }
    }

    c.fire = padFire || (input.MouseHeld(MouseButton::LEFT) && !mouseCapturedByUi);

    // Controls set directly win over the devices, exactly as given.
    const InjectedControls& injected = input.Injected();
    if (injected.move != glm::vec2(0.0f)) c.move = injected.move;
    if (injected.aim != glm::vec2(0.0f)) c.aim = injected.aim;
    c.fire = c.fire || injected.fire;
    if (input.KeyPressed(Key::ESCAPE)) c.pauseRequested = true;

    // Stored before the callbacks run, so Controls() already returns this frame's values inside
    // them.
    m_controls = c;
    if (c.pauseRequested && m_onPause) m_onPause();
    if (c.backRequested && m_onBack) m_onBack();
    return m_controls;
}

}  // namespace bt
