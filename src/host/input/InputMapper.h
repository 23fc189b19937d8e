#pragma once
// Maps keyboard, mouse and game controllers onto the game's three on-screen
// controls (movement stick, aim stick, fire control) and the menu actions.
//
//   keyboard and mouse: WASD or the arrows move at full deflection; the mouse
//     position relative to the player on screen aims; the left button holds
//     fire (unless the press landed on a UI widget); Esc pauses;
//   game controller: the left stick moves, the right stick aims, the right
//     trigger holds fire, Start pauses, the d-pad navigates menus, A submits,
//     B goes back.
//
//   controls set directly (Input::InjectStick / InjectFire, the synthetic
//     source): taken as given, without a dead zone, over the devices.
//
// Touch is not mapped here: fingers reach the controls as UI pointer events.

#include <functional>
#include <optional>

#include <glm/vec2.hpp>

#include "host/input/Input.h"

namespace bt {

// The controls as the devices set them this frame.
struct DeviceControls {
    glm::vec2 move{0.0f};  // length <= 1; zero when no device moves
    glm::vec2 aim{0.0f};   // length <= 1; zero when no device aims
    bool fire = false;
    bool pauseRequested = false;  // pressed this frame
    bool backRequested = false;   // pressed this frame
    bool submit = false;          // pressed this frame
    glm::ivec2 navigate{0};       // d-pad pressed this frame: x right, y up
};

class InputMapper {
public:
    // Where the player stands on screen (screen space), if known this frame.
    using ScreenPositionProvider = std::function<std::optional<glm::vec2>()>;

    // Stick travel below this is ignored; the rest is rescaled to [0, 1].
    float stickDeadZone = 0.2f;
    // A trigger at or past this holds fire.
    float triggerThreshold = 0.5f;
    // The mouse aims once it is this many pixels from the player.
    float mouseAimMinDistance = 4.0f;

    void SetPlayerScreenPositionProvider(ScreenPositionProvider provider) {
        m_playerPosition = std::move(provider);
    }
    void SetPauseCallback(std::function<void()> callback) { m_onPause = std::move(callback); }
    void SetBackCallback(std::function<void()> callback) { m_onBack = std::move(callback); }

    // Computes this frame's controls; calls the pause and back callbacks when
    // requested. mouseCapturedByUi: the left-button press went to a widget.
    const DeviceControls& Update(const Input& input, bool mouseCapturedByUi);
    const DeviceControls& Controls() const { return m_controls; }

    // The stick value after the dead zone (direction kept, length rescaled).
    glm::vec2 ApplyDeadZone(glm::vec2 stick) const;

private:
    DeviceControls m_controls;
    ScreenPositionProvider m_playerPosition;
    std::function<void()> m_onPause;
    std::function<void()> m_onBack;
};

}  // namespace bt
