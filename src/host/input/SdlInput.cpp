/*
 * Translates SDL events into Inject calls on Input and keeps Screen's size in step with the
 * window. Pump drains SDL's queue into HandleEvent, which converts codes through the Map functions
 * and positions into screen pixels. Mouse positions depend on m_pixelScale and the current Screen
 * height, so a size change has to be handled before the mouse events that follow it. Controllers
 * are opened and closed as their device events arrive, and m_pads owns the open handles. Init must
 * succeed before controllers are opened; the other devices do not depend on it.
 */
#include "host/input/SdlInput.h"

#include <SDL.h>

#include <algorithm>

#include "host/Log.h"
#include "host/input/Screen.h"

namespace bt {

namespace {

// The three range cases add an offset to the first Key of a run, so Key must keep its letters,
// NUM_1 to NUM_9 and F1 to F12 consecutive and in SDL's order. For example, SDL_SCANCODE_C is two
// past A and becomes Key::A + 2.
Key MapScancode(SDL_Scancode sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
        return static_cast<Key>(static_cast<int>(Key::A) + (sc - SDL_SCANCODE_A));
    }
    // SDL orders the digit row 1..9 then 0.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) {
        return static_cast<Key>(static_cast<int>(Key::NUM_1) + (sc - SDL_SCANCODE_1));
    }
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) {
        return static_cast<Key>(static_cast<int>(Key::F1) + (sc - SDL_SCANCODE_F1));
    }
    switch (sc) {
        case SDL_SCANCODE_0:
            return Key::NUM_0;
        case SDL_SCANCODE_UP:
            return Key::UP;
        case SDL_SCANCODE_DOWN:
            return Key::DOWN;
        case SDL_SCANCODE_LEFT:
            return Key::LEFT;
        case SDL_SCANCODE_RIGHT:
            return Key::RIGHT;
        case SDL_SCANCODE_ESCAPE:
            return Key::ESCAPE;
        case SDL_SCANCODE_RETURN:
            return Key::RETURN;
        case SDL_SCANCODE_KP_ENTER:
            return Key::RETURN;
        case SDL_SCANCODE_SPACE:
            return Key::SPACE;
        case SDL_SCANCODE_TAB:
            return Key::TAB;
        case SDL_SCANCODE_BACKSPACE:
            return Key::BACKSPACE;
        case SDL_SCANCODE_LSHIFT:
            return Key::LEFT_SHIFT;
        case SDL_SCANCODE_RSHIFT:
            return Key::RIGHT_SHIFT;
        case SDL_SCANCODE_LCTRL:
            return Key::LEFT_CTRL;
        case SDL_SCANCODE_RCTRL:
            return Key::RIGHT_CTRL;
        case SDL_SCANCODE_LALT:
            return Key::LEFT_ALT;
        case SDL_SCANCODE_RALT:
            return Key::RIGHT_ALT;
        default:
            // Other keys are still passed on by HandleEvent, as UNKNOWN.
            return Key::UNKNOWN;
    }
}

MouseButton MapMouseButton(uint8_t b) {
    switch (b) {
        case SDL_BUTTON_LEFT:
            return MouseButton::LEFT;
        case SDL_BUTTON_RIGHT:
            return MouseButton::RIGHT;
        case SDL_BUTTON_MIDDLE:
            return MouseButton::MIDDLE;
        default:
            // COUNT stands for a button with no counterpart here, such as a side button.
            return MouseButton::COUNT;
    }
}

GamepadButton MapPadButton(uint8_t b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A:
            return GamepadButton::A;
        case SDL_CONTROLLER_BUTTON_B:
            return GamepadButton::B;
        case SDL_CONTROLLER_BUTTON_X:
            return GamepadButton::X;
        case SDL_CONTROLLER_BUTTON_Y:
            return GamepadButton::Y;
        case SDL_CONTROLLER_BUTTON_BACK:
            return GamepadButton::BACK;
        case SDL_CONTROLLER_BUTTON_GUIDE:
            return GamepadButton::GUIDE;
        case SDL_CONTROLLER_BUTTON_START:
            return GamepadButton::START;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK:
            return GamepadButton::LEFT_STICK;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
            return GamepadButton::RIGHT_STICK;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return GamepadButton::LEFT_SHOULDER;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return GamepadButton::RIGHT_SHOULDER;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return GamepadButton::DPAD_UP;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return GamepadButton::DPAD_DOWN;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return GamepadButton::DPAD_LEFT;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return GamepadButton::DPAD_RIGHT;
        default:
            return GamepadButton::COUNT;
    }
}

}  // namespace

// Each entry in m_pads holds one open SDL reference, so this object should be destroyed before SDL
// is shut down.
SdlInput::~SdlInput() {
    for (const OpenPad& p : m_pads) SDL_GameControllerClose(static_cast<SDL_GameController*>(p.controller));
    m_pads.clear();
}

std::string SdlInput::Init() {
    // HandleEvent also drops synthetic events by their device id, so a finger is not counted twice
    // even where these hints are not in force.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // On failure m_initialised stays false, so HandleEvent ignores added controllers while mouse,
    // touch and keyboard go on working.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        return std::string("game controllers unavailable: ") + SDL_GetError();
    }
    m_initialised = true;
    // Controllers already plugged in arrive as SDL_CONTROLLERDEVICEADDED.
    return {};
}

void SdlInput::SetWindow(SDL_Window* window) {
    // A null window leaves the last size and scale in place, because RefreshSize returns early.
    m_window = window;
    RefreshSize();
}

void SdlInput::RefreshSize() {
    if (m_window == nullptr) return;
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(m_window, &w, &h);
    SDL_GL_GetDrawableSize(m_window, &pw, &ph);
    // Without a usable drawable size the window size stands in for it, which makes the scale 1.
    if (pw <= 0 || ph <= 0) {
        pw = w;
        ph = h;
    }
    // Taken from the widths and used for both axes: a window 1280 wide with a drawable 2560 wide
    // gives 2. A zero width falls back to 1 instead of dividing by zero.
    m_pixelScale = w > 0 ? static_cast<float>(pw) / static_cast<float>(w) : 1.0f;
    Screen::SetSize(pw, ph);
}

glm::vec2 SdlInput::ToScreen(float windowX, float windowY) const {
    // The flip uses the height in drawable pixels, so y is scaled before it is subtracted. With
    // scale 2 and a screen 1440 high, window point (100, 50) becomes (200, 1340).
    return {windowX * m_pixelScale, static_cast<float>(Screen::Height()) - windowY * m_pixelScale};
}

void SdlInput::OpenController(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    SDL_GameController* gc = SDL_GameControllerOpen(deviceIndex);
    if (gc == nullptr) {
        Log::Warning(std::string("cannot open game controller: ") + SDL_GetError());
        return;
    }
    // The device index is only good for opening the controller; later events name it by this
    // instance id, so that is the key kept in m_pads.
    const int32_t id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
    for (const OpenPad& p : m_pads) {
        if (p.instanceId == id) {
            SDL_GameControllerClose(gc);  // already open: drop the extra reference
            return;
        }
    }
    m_pads.push_back(OpenPad{gc, id});
    m_input.InjectGamepadAdded(id);
}

void SdlInput::CloseController(int32_t instanceId) {
    auto it = std::find_if(m_pads.begin(), m_pads.end(),
                           [&](const OpenPad& p) { return p.instanceId == instanceId; });
    if (it != m_pads.end()) {
        SDL_GameControllerClose(static_cast<SDL_GameController*>(it->controller));
        m_pads.erase(it);
    }
    // Reported even when the id is not in m_pads, so Input hears of each removal event.
    m_input.InjectGamepadRemoved(instanceId);
}

void SdlInput::HandleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            // Never cleared again, so every later Pump also returns false.
            m_quit = true;
            return;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    if (m_window != nullptr) {
                        // One resize can raise both event types; reading the size again is
                        // harmless because it only sets the same values.
                        RefreshSize();
                    } else {
                        // With no window to query, the event's size in window units is scaled by
                        // the value from SetPixelScale: 640 at scale 2 gives 1280.
                        Screen::SetSize(static_cast<int>(static_cast<float>(e.window.data1) * m_pixelScale),
                                        static_cast<int>(static_cast<float>(e.window.data2) * m_pixelScale));
                    }
                    return;
                case SDL_WINDOWEVENT_LEAVE:
                    m_input.InjectMouseInWindow(false);
                    return;
                case SDL_WINDOWEVENT_ENTER:
                    m_input.InjectMouseInWindow(true);
                    return;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // Keys let go while another window has the focus send no release here, so
                    // without this they would stay held.
                    m_input.InjectReleaseAll();
                    return;
                default:
                    return;
            }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return;  // synthesised from a finger
            m_input.InjectMouseMove(ToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID) return;
            m_input.InjectMouseButton(
                MapMouseButton(e.button.button), e.type == SDL_MOUSEBUTTONDOWN,
                ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            return;
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) return;
            float y = e.wheel.preciseY;
            // SDL reports a flipped wheel with its sign reversed; negating it gives the same
            // meaning as a normal wheel.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
            m_input.InjectMouseWheel(y);
            return;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return;  // synthesised from the mouse
            const PointerPhase phase = e.type == SDL_FINGERDOWN     ? PointerPhase::BEGAN
                                       : e.type == SDL_FINGERMOTION ? PointerPhase::MOVED
                                                                    : PointerPhase::ENDED;
            // Finger positions run from 0 to 1 with y down, unlike mouse positions, so they scale
            // by the screen size and not by m_pixelScale. On a screen 720 high, y = 0.25 becomes
            // 0.75 * 720 = 540.
            const float x = std::clamp(e.tfinger.x, 0.0f, 1.0f) * static_cast<float>(Screen::Width());
            const float y =
                (1.0f - std::clamp(e.tfinger.y, 0.0f, 1.0f)) * static_cast<float>(Screen::Height());
            // Finger ids are unique per touch device only.
            const int64_t finger =
                static_cast<int64_t>(e.tfinger.fingerId) ^ (static_cast<int64_t>(e.tfinger.touchId) << 32);
            m_input.InjectTouch(finger, phase, {x, y});
            return;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Drops the repeats of a held key, so holding it injects a single press.
            if (e.key.repeat != 0) return;
            m_input.InjectKey(MapScancode(e.key.keysym.scancode), e.type == SDL_KEYDOWN);
            return;
        case SDL_CONTROLLERDEVICEADDED:
            // Here which is a device index, but in the removed event below it is an instance id;
            // the two must not be swapped.
            if (m_initialised) OpenController(e.cdevice.which);
            return;
        case SDL_CONTROLLERDEVICEREMOVED:
            CloseController(e.cdevice.which);
            return;
        case SDL_CONTROLLERAXISMOTION: {
            // The lowest value, -32768, comes out slightly below -1, which is why the result is
            // clamped before it is injected. Triggers report from 0 up, so they end in 0..1.
            const float raw = static_cast<float>(e.caxis.value) / 32767.0f;
            GamepadAxis axis = GamepadAxis::COUNT;
            float v = raw;
            switch (e.caxis.axis) {
                case SDL_CONTROLLER_AXIS_LEFTX:
                    axis = GamepadAxis::LEFT_X;
                    break;
                case SDL_CONTROLLER_AXIS_LEFTY:
                    axis = GamepadAxis::LEFT_Y;
                    // Negated so that up is positive, as in screen space and for the keyboard's
                    // movement in InputMapper.
                    v = -raw;
                    break;  // SDL: down is positive
                case SDL_CONTROLLER_AXIS_RIGHTX:
                    axis = GamepadAxis::RIGHT_X;
                    break;
                case SDL_CONTROLLER_AXIS_RIGHTY:
                    axis = GamepadAxis::RIGHT_Y;
                    v = -raw;
                    break;
                case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
                    axis = GamepadAxis::TRIGGER_LEFT;
                    break;
                case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
                    axis = GamepadAxis::TRIGGER_RIGHT;
                    break;
                default:
                    // An axis with no counterpart is dropped here, so COUNT never reaches Input as
                    // an axis.
                    return;
            }
            m_input.InjectGamepadAxis(e.caxis.which, axis, std::clamp(v, -1.0f, 1.0f));
            return;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            m_input.InjectGamepadButton(e.cbutton.which, MapPadButton(e.cbutton.button),
                                        e.type == SDL_CONTROLLERBUTTONDOWN);
            return;
        default:
            return;
    }
}

bool SdlInput::Pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) HandleEvent(e);
    // A quit event does not stop the loop above, so the events queued behind it are still
    // translated before false is returned.
    return !m_quit;
}

}  // namespace bt
