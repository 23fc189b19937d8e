#pragma once
// Device-independent input state: pointers (the mouse as pointer 0 and one
// pointer per touching finger), keyboard keys, mouse buttons and game
// controllers.
//
// Events are injected (by the SDL pump or by tests) at any time and queued;
// BeginFrame, called once at the start of the frame's input phase, applies the
// queue in order. What happened during the frame (pointer events in order,
// keys and buttons pressed or released) can then be read until the next
// BeginFrame. Positions are in screen space (see Screen.h).

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

namespace bt {

enum class PointerPhase : int32_t { BEGAN, MOVED, ENDED, CANCELED };

// One step of one pointer during the frame.
struct PointerEvent {
    int32_t pointerId = 0;
    PointerPhase phase = PointerPhase::BEGAN;
    glm::vec2 position{0.0f};
    glm::vec2 delta{0.0f};  // since the pointer's previous event
    bool isMouse = false;
};

// A pointer that is down (a touching finger, or the mouse with its left
// button held).
struct Pointer {
    int32_t id = 0;
    glm::vec2 position{0.0f};
    glm::vec2 pressPosition{0.0f};
    bool isMouse = false;
};

// clang-format off
enum class Key : int32_t {
    UNKNOWN = 0,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    NUM_0, NUM_1, NUM_2, NUM_3, NUM_4, NUM_5, NUM_6, NUM_7, NUM_8, NUM_9,
    UP, DOWN, LEFT, RIGHT,
    ESCAPE, RETURN, SPACE, TAB, BACKSPACE,
    LEFT_SHIFT, RIGHT_SHIFT, LEFT_CTRL, RIGHT_CTRL, LEFT_ALT, RIGHT_ALT,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    COUNT
};
// clang-format on

enum class MouseButton : int32_t { LEFT, RIGHT, MIDDLE, COUNT };

enum class GamepadButton : int32_t {
    A,
    B,
    X,
    Y,
    BACK,
    GUIDE,
    START,
    LEFT_STICK,
    RIGHT_STICK,
    LEFT_SHOULDER,
    RIGHT_SHOULDER,
    DPAD_UP,
    DPAD_DOWN,
    DPAD_LEFT,
    DPAD_RIGHT,
    COUNT
};

// Sticks in [-1, 1] with y up; triggers in [0, 1].
enum class GamepadAxis : int32_t { LEFT_X, LEFT_Y, RIGHT_X, RIGHT_Y, TRIGGER_LEFT, TRIGGER_RIGHT, COUNT };

// The game's on-screen controls a source may set directly, bypassing the
// devices (the synthetic source of headless runs and tests).
enum class ControlStick : int32_t { MOVE, AIM };

// The directly set controls, as the latest BeginFrame applied them.
struct InjectedControls {
    glm::vec2 move{0.0f};  // length <= 1
    glm::vec2 aim{0.0f};   // length <= 1
    bool fire = false;
};

// The kind of device that produced the latest deliberate input.
enum class InputDevice : int32_t { NONE, TOUCH, KEYBOARD_MOUSE, GAMEPAD };

struct GamepadState {
    static constexpr size_t BUTTON_COUNT = static_cast<size_t>(GamepadButton::COUNT);
    static constexpr size_t AXIS_COUNT = static_cast<size_t>(GamepadAxis::COUNT);

    bool connected = false;
    int32_t deviceId = -1;
    std::array<float, AXIS_COUNT> axes{};
    std::bitset<BUTTON_COUNT> held, pressed, released;

    float Axis(GamepadAxis a) const { return axes[static_cast<size_t>(a)]; }
    glm::vec2 LeftStick() const { return {Axis(GamepadAxis::LEFT_X), Axis(GamepadAxis::LEFT_Y)}; }
    glm::vec2 RightStick() const { return {Axis(GamepadAxis::RIGHT_X), Axis(GamepadAxis::RIGHT_Y)}; }
    bool Held(GamepadButton b) const { return held[static_cast<size_t>(b)]; }
    bool Pressed(GamepadButton b) const { return pressed[static_cast<size_t>(b)]; }
    bool Released(GamepadButton b) const { return released[static_cast<size_t>(b)]; }
};

class Input {
public:
    static constexpr int32_t MOUSE_POINTER_ID = 0;
    static constexpr int MAX_GAMEPADS = 4;
    static constexpr size_t MAX_POINTERS = 16;
    // Events beyond this many between two frames are dropped (and counted).
    static constexpr size_t MAX_QUEUED_EVENTS = 1024;
    // A stick or trigger must pass this to count as the active device.
    static constexpr float AXIS_ACTIVITY = 0.5f;

    Input();

    // ---- injection (any time; applied by the next BeginFrame) ----
    void InjectMouseMove(glm::vec2 position);
    void InjectMouseButton(MouseButton button, bool down, glm::vec2 position);
    // Positive: away from the user (shows what is above).
    void InjectMouseWheel(float notches);
    void InjectMouseInWindow(bool inside);
    // A finger, identified by the platform's id, touching, moving or lifting.
    void InjectTouch(int64_t fingerId, PointerPhase phase, glm::vec2 position);
    void InjectKey(Key key, bool down);
    void InjectGamepadAdded(int32_t deviceId);
    void InjectGamepadRemoved(int32_t deviceId);
    void InjectGamepadButton(int32_t deviceId, GamepadButton button, bool down);
    void InjectGamepadAxis(int32_t deviceId, GamepadAxis axis, float value);
    // Sets a control stick's deflection (clamped to length 1) or the fire
    // control directly; it stays until set again. The device mapping takes
    // it as given, without a dead zone.
    void InjectStick(ControlStick stick, glm::vec2 value);
    void InjectFire(bool held);
    // Ends every pointer and releases every key and button (focus lost).
    void InjectReleaseAll();

    // ---- the events as they enter the game (recording and playback) ----
    enum class EventKind : int32_t {
        MOUSE_MOVE,
        MOUSE_BUTTON,
        MOUSE_WHEEL,
        MOUSE_IN_WINDOW,
        TOUCH,
        KEY,
        PAD_ADDED,
        PAD_REMOVED,
        PAD_BUTTON,
        PAD_AXIS,
        CONTROL_STICK,
        CONTROL_FIRE,
        RELEASE_ALL,
        COUNT
    };
    // One injected event, as it waits in the queue.
    struct QueuedEvent {
        EventKind kind = EventKind::MOUSE_MOVE;
        int64_t id = 0;    // finger or gamepad device id
        int32_t code = 0;  // key, button, axis, stick, or pointer phase
        bool down = false;
        float value = 0.0f;
        glm::vec2 position{0.0f};
    };
    // Called for every event BeginFrame applies, in order, before it is
    // applied: whatever injected it (devices, the synthetic source, a
    // script), this is where it enters the game. Null turns it off.
    using EventTap = void (*)(void* context, const QueuedEvent& e);
    void SetEventTap(EventTap tap, void* context) {
        m_tap = tap;
        m_tapContext = context;
    }
    // Queues an event read back from a recording; false (and nothing
    // queued) when its kind or code is out of range or a value is not finite.
    bool InjectEvent(const QueuedEvent& e);

    // Clears last frame's edges and applies the queued events.
    void BeginFrame();

    // ---- this frame ----
    const std::vector<PointerEvent>& PointerEvents() const { return m_pointerEvents; }
    const std::vector<Pointer>& Pointers() const { return m_pointers; }
    const Pointer* FindPointer(int32_t id) const;

    bool KeyHeld(Key k) const { return m_keysHeld[Index(k)]; }
    bool KeyPressed(Key k) const { return m_keysPressed[Index(k)]; }
    bool KeyReleased(Key k) const { return m_keysReleased[Index(k)]; }

    bool MouseHeld(MouseButton b) const { return m_mouseHeld[Index(b)]; }
    bool MousePressed(MouseButton b) const { return m_mousePressed[Index(b)]; }
    bool MouseReleased(MouseButton b) const { return m_mouseReleased[Index(b)]; }
    glm::vec2 MousePosition() const { return m_mousePosition; }
    bool MouseInWindow() const { return m_mouseInWindow; }
    float WheelDelta() const { return m_wheel; }

    // Slots 0..MAX_GAMEPADS-1; a slot may be disconnected.
    const GamepadState& Gamepad(int slot) const { return m_gamepads.at(static_cast<size_t>(slot)); }
    bool AnyGamepadPressed(GamepadButton b) const;

    const InjectedControls& Injected() const { return m_injected; }

    InputDevice LastDevice() const { return m_lastDevice; }
    uint64_t DroppedEvents() const { return m_dropped; }

private:
    struct Finger {
        int64_t fingerId = 0;
        int32_t pointerId = 0;
    };

    template <typename E>
    static size_t Index(E e) {
        return static_cast<size_t>(e);
    }

    void Queue(const QueuedEvent& e);
    void Apply(const QueuedEvent& e);
    void ApplyTouch(const QueuedEvent& e);
    void BeginPointer(int32_t id, glm::vec2 position, bool isMouse);
    void MovePointer(int32_t id, glm::vec2 position);
    void EndPointer(int32_t id, glm::vec2 position, PointerPhase phase);
    GamepadState* FindGamepad(int64_t deviceId);
    void SetKey(Key k, bool down);
    void SetMouseButton(MouseButton b, glm::vec2 position, bool down);

    std::vector<QueuedEvent> m_queue;
    std::vector<QueuedEvent> m_applying;
    std::vector<PointerEvent> m_pointerEvents;
    std::vector<Pointer> m_pointers;
    std::vector<Finger> m_fingers;
    int32_t m_nextPointerId = 1;

    std::bitset<static_cast<size_t>(Key::COUNT)> m_keysHeld, m_keysPressed, m_keysReleased;
    std::bitset<static_cast<size_t>(MouseButton::COUNT)> m_mouseHeld, m_mousePressed, m_mouseReleased;
    glm::vec2 m_mousePosition{0.0f};
    bool m_mousePositionKnown = false;
    bool m_mouseInWindow = false;
    float m_wheel = 0.0f;
    std::array<GamepadState, MAX_GAMEPADS> m_gamepads{};
    InjectedControls m_injected;
    InputDevice m_lastDevice = InputDevice::NONE;
    uint64_t m_dropped = 0;
    EventTap m_tap = nullptr;
    void* m_tapContext = nullptr;
};

}  // namespace bt
