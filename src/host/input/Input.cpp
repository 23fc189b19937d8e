/*
 * Turns input from any source into per-frame state by way of a queue: the inject calls only record
 * an event, and nothing readable changes until BeginFrame replays the queue through Apply. Held
 * state carries over from frame to frame, while the pressed and released edges, the wheel sum and
 * the pointer events are cleared first and so describe a single frame. The left mouse button and
 * touching fingers feed one shared pointer list, with fingers mapped to pointer ids of their own.
 * Nothing here takes a lock, so injecting and BeginFrame must not overlap on different threads.
 */
#include "host/input/Input.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace bt {

// Both queue buffers get the full cap, so swapping them each frame never leaves a smaller one to
// grow. The 64 for pointer events is only a starting capacity, not a limit.
Input::Input() {
    m_queue.reserve(MAX_QUEUED_EVENTS);
    m_applying.reserve(MAX_QUEUED_EVENTS);
    m_pointerEvents.reserve(64);
    m_pointers.reserve(MAX_POINTERS);
    m_fingers.reserve(MAX_POINTERS);
}

// When the queue is full the newest event is the one discarded, so those already waiting keep
// their order.
void Input::Queue(const QueuedEvent& e) {
    if (m_queue.size() >= MAX_QUEUED_EVENTS) {
        ++m_dropped;
        return;
    }
    m_queue.push_back(e);
}

void Input::InjectMouseMove(glm::vec2 position) {
    QueuedEvent e;
    e.kind = EventKind::MOUSE_MOVE;
    e.position = position;
    Queue(e);
}

void Input::InjectMouseButton(MouseButton button, bool down, glm::vec2 position) {
    // COUNT is the size of the button bitsets, so as an index it would lie one past their end.
    if (button == MouseButton::COUNT) return;
    QueuedEvent e;
    e.kind = EventKind::MOUSE_BUTTON;
    e.code = static_cast<int32_t>(button);
    e.down = down;
    e.position = position;
    Queue(e);
}

void Input::InjectMouseWheel(float notches) {
    // A NaN added to the wheel sum would turn the whole frame's total into NaN.
    if (!std::isfinite(notches)) return;
    QueuedEvent e;
    e.kind = EventKind::MOUSE_WHEEL;
    e.value = notches;
    Queue(e);
}

void Input::InjectMouseInWindow(bool inside) {
    QueuedEvent e;
    e.kind = EventKind::MOUSE_IN_WINDOW;
    e.down = inside;
    Queue(e);
}

void Input::InjectTouch(int64_t fingerId, PointerPhase phase, glm::vec2 position) {
    QueuedEvent e;
    e.kind = EventKind::TOUCH;
    e.id = fingerId;
    e.code = static_cast<int32_t>(phase);
    e.position = position;
    Queue(e);
}

void Input::InjectKey(Key key, bool down) {
    if (key == Key::UNKNOWN || key == Key::COUNT) return;
    QueuedEvent e;
    e.kind = EventKind::KEY;
    e.code = static_cast<int32_t>(key);
    e.down = down;
    Queue(e);
}

void Input::InjectGamepadAdded(int32_t deviceId) {
    QueuedEvent e;
    e.kind = EventKind::PAD_ADDED;
    e.id = deviceId;
    Queue(e);
}

void Input::InjectGamepadRemoved(int32_t deviceId) {
    QueuedEvent e;
    e.kind = EventKind::PAD_REMOVED;
    e.id = deviceId;
    Queue(e);
}

void Input::InjectGamepadButton(int32_t deviceId, GamepadButton button, bool down) {
    if (button == GamepadButton::COUNT) return;
    QueuedEvent e;
    e.kind = EventKind::PAD_BUTTON;
    e.id = deviceId;
    e.code = static_cast<int32_t>(button);
    e.down = down;
    Queue(e);
}

void Input::InjectGamepadAxis(int32_t deviceId, GamepadAxis axis, float value) {
    if (axis == GamepadAxis::COUNT || !std::isfinite(value)) return;
    QueuedEvent e;
    e.kind = EventKind::PAD_AXIS;
    e.id = deviceId;
    e.code = static_cast<int32_t>(axis);
    e.value = value;
    Queue(e);
}

void Input::InjectStick(ControlStick stick, glm::vec2 value) {
    // Only finiteness is checked here; the length is limited when the event is applied.
    if (!std::isfinite(value.x) || !std::isfinite(value.y)) return;
    QueuedEvent e;
    e.kind = EventKind::CONTROL_STICK;
    e.code = static_cast<int32_t>(stick);
    e.position = value;
    Queue(e);
}

void Input::InjectFire(bool held) {
    QueuedEvent e;
    e.kind = EventKind::CONTROL_FIRE;
    e.down = held;
    Queue(e);
}

void Input::InjectReleaseAll() {
    QueuedEvent e;
    e.kind = EventKind::RELEASE_ALL;
    Queue(e);
}

// The codes are later cast to enums and used as array indexes without another check, so they are
// range-checked here. True means the event was valid, not that it was kept: a full queue still
// drops it and counts it.
bool Input::InjectEvent(const QueuedEvent& e) {
    const auto inRange = [](int32_t code, auto count) { return code >= 0 && code < static_cast<int32_t>(count); };
    bool ok = std::isfinite(e.value) && std::isfinite(e.position.x) && std::isfinite(e.position.y);
    switch (e.kind) {
        case EventKind::MOUSE_BUTTON: ok = ok && inRange(e.code, MouseButton::COUNT); break;
        // PointerPhase and ControlStick have no COUNT, so the last enumerator plus one is the
        // limit; an enumerator added after it must be reflected here.
        case EventKind::TOUCH: ok = ok && inRange(e.code, static_cast<int32_t>(PointerPhase::CANCELED) + 1); break;
        // Code 0 is UNKNOWN, which InjectKey refuses as well.
        case EventKind::KEY: ok = ok && e.code > 0 && inRange(e.code, Key::COUNT); break;
        case EventKind::PAD_BUTTON: ok = ok && inRange(e.code, GamepadButton::COUNT); break;
        case EventKind::PAD_AXIS: ok = ok && inRange(e.code, GamepadAxis::COUNT); break;
        case EventKind::CONTROL_STICK: ok = ok && inRange(e.code, static_cast<int32_t>(ControlStick::AIM) + 1); break;
        case EventKind::MOUSE_MOVE:
        case EventKind::MOUSE_WHEEL:
        case EventKind::MOUSE_IN_WINDOW:
        case EventKind::PAD_ADDED:
        case EventKind::PAD_REMOVED:
        case EventKind::CONTROL_FIRE:
        case EventKind::RELEASE_ALL: break;
        default: ok = false; break;
    }
    if (!ok) return false;
    Queue(e);
    return true;
}

void Input::BeginFrame() {
    m_pointerEvents.clear();
    m_keysPressed.reset();
    m_keysReleased.reset();
    m_mousePressed.reset();
    m_mouseReleased.reset();
    m_wheel = 0.0f;
    for (auto& g : m_gamepads) {
        g.pressed.reset();
        g.released.reset();
    }
    // Swap so that events injected while applying (none today) wait for the
    // next frame instead of invalidating the loop.
    m_applying.clear();
    m_applying.swap(m_queue);
    for (const QueuedEvent& e : m_applying) {
        // The tap also sees events that Apply then ignores, such as a button of an unknown
        // controller, but not those dropped by a full queue.
        if (m_tap != nullptr) m_tap(m_tapContext, e);
        Apply(e);
    }
    m_applying.clear();
}

// The result points into the pointer list, so it must not be kept past the next BeginFrame, which
// may add or erase entries.
const Pointer* Input::FindPointer(int32_t id) const {
    for (const Pointer& p : m_pointers) {
        if (p.id == id) return &p;
    }
    return nullptr;
}

bool Input::AnyGamepadPressed(GamepadButton b) const {
    return std::any_of(m_gamepads.begin(), m_gamepads.end(),
                       [b](const GamepadState& g) { return g.connected && g.Pressed(b); });
}

void Input::BeginPointer(int32_t id, glm::vec2 position, bool isMouse) {
    // A press refused here leaves no entry, so later moves and the end for that id find nothing
    // and do nothing.
    if (m_pointers.size() >= MAX_POINTERS) return;
    m_pointers.push_back(Pointer{id, position, position, isMouse});
    m_pointerEvents.push_back(PointerEvent{id, PointerPhase::BEGAN, position, glm::vec2(0.0f), isMouse});
}

void Input::MovePointer(int32_t id, glm::vec2 position) {
    for (Pointer& p : m_pointers) {
        if (p.id != id) continue;
        // The delta runs from the last stored position: going from (10, 10) to (14, 10) gives (4,
        // 0). A move to the same place produces no event.
        const glm::vec2 delta = position - p.position;
        if (delta == glm::vec2(0.0f)) return;
        p.position = position;
        m_pointerEvents.push_back(PointerEvent{id, PointerPhase::MOVED, position, delta, p.isMouse});
        return;
    }
}

void Input::EndPointer(int32_t id, glm::vec2 position, PointerPhase phase) {
    for (size_t i = 0; i < m_pointers.size(); ++i) {
        if (m_pointers[i].id != id) continue;
        // The callers in this class either move the pointer here first or pass its own position,
        // so the delta of an end event comes out as zero.
        const glm::vec2 delta = position - m_pointers[i].position;
        m_pointerEvents.push_back(PointerEvent{id, phase, position, delta, m_pointers[i].isMouse});
        m_pointers.erase(m_pointers.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}

GamepadState* Input::FindGamepad(int64_t deviceId) {
    for (auto& g : m_gamepads) {
        if (g.connected && g.deviceId == deviceId) return &g;
    }
    return nullptr;
}

void Input::SetKey(Key k, bool down) {
    const size_t i = Index(k);
    // Repeated downs from a held key stop here, so a press edge marks a real change. A key that
    // goes down and up within one frame ends up not held, yet has both edges set.
    if (m_keysHeld[i] == down) return;
    m_keysHeld[i] = down;
    (down ? m_keysPressed : m_keysReleased)[i] = true;
}

void Input::SetMouseButton(MouseButton b, glm::vec2 position, bool down) {
    const size_t i = Index(b);
    m_mousePosition = position;
    if (m_mouseHeld[i] == down) return;
    m_mouseHeld[i] = down;
    (down ? m_mousePressed : m_mouseReleased)[i] = true;
    // Only the left button drives a pointer; the others just change their bits.
    if (b != MouseButton::LEFT) return;
    if (down) {
        BeginPointer(MOUSE_POINTER_ID, position, true);
    } else {
        MovePointer(MOUSE_POINTER_ID, position);
        EndPointer(MOUSE_POINTER_ID, position, PointerPhase::ENDED);
    }
}

void Input::ApplyTouch(const QueuedEvent& e) {
    const auto phase = static_cast<PointerPhase>(e.code);
    auto finger =
        std::find_if(m_fingers.begin(), m_fingers.end(), [&](const Finger& f) { return f.fingerId == e.id; });
    switch (phase) {
        case PointerPhase::BEGAN: {
            if (finger != m_fingers.end()) {  // a repeated touch-down counts as a move
                MovePointer(finger->pointerId, e.position);
                return;
            }
            // The mouse may occupy a pointer slot too, so both lists are checked. Testing before
            // adding keeps a finger from being recorded without a pointer.
            if (m_fingers.size() >= MAX_POINTERS || m_pointers.size() >= MAX_POINTERS) return;
            const int32_t id = m_nextPointerId;
            // Ids restart at 1 after INT32_MAX, which avoids signed overflow and skips 0, the
            // mouse's id.
            m_nextPointerId = m_nextPointerId == INT32_MAX ? 1 : m_nextPointerId + 1;
            m_fingers.push_back(Finger{e.id, id});
            BeginPointer(id, e.position, false);
            return;
        }
        case PointerPhase::MOVED:
            if (finger != m_fingers.end()) MovePointer(finger->pointerId, e.position);
            return;
        case PointerPhase::ENDED:
        case PointerPhase::CANCELED:
            // A finger that was refused at touch-down, or forgotten by a release of everything,
            // lifts without effect.
            if (finger == m_fingers.end()) return;
            // A last movement arrives as a move, so drags see all of it.
            MovePointer(finger->pointerId, e.position);
            EndPointer(finger->pointerId, e.position, phase);
            m_fingers.erase(finger);
            return;
    }
}

void Input::Apply(const QueuedEvent& e) {
    switch (e.kind) {
        case EventKind::MOUSE_MOVE:
            // The first report is where the pointer already rested when the
            // window opened under it: that is no use of the mouse, so it does
            // not take the aim from the device actually in use.
            if (m_mousePositionKnown && e.position != m_mousePosition) m_lastDevice = InputDevice::KEYBOARD_MOUSE;
            m_mousePositionKnown = true;
            m_mousePosition = e.position;
            m_mouseInWindow = true;
            // Does nothing unless the left button is down, since the mouse has an entry in the
            // list only then.
            MovePointer(MOUSE_POINTER_ID, e.position);
            return;
        case EventKind::MOUSE_BUTTON:
            m_lastDevice = InputDevice::KEYBOARD_MOUSE;
            m_mouseInWindow = true;
            SetMouseButton(static_cast<MouseButton>(e.code), e.position, e.down);
            return;
        case EventKind::MOUSE_WHEEL:
            m_lastDevice = InputDevice::KEYBOARD_MOUSE;
            // Several wheel events in a frame add up: 1 and then -0.5 read as 0.5.
            m_wheel += e.value;
            return;
        case EventKind::MOUSE_IN_WINDOW:
            m_mouseInWindow = e.down;
            return;
        case EventKind::TOUCH:
            m_lastDevice = InputDevice::TOUCH;
            ApplyTouch(e);
            return;
        case EventKind::KEY:
            m_lastDevice = InputDevice::KEYBOARD_MOUSE;
            SetKey(static_cast<Key>(e.code), e.down);
            return;
        case EventKind::PAD_ADDED: {
            // A second add for a connected controller is ignored, so its held buttons and axes
            // survive.
            if (FindGamepad(e.id) != nullptr) return;
            for (auto& g : m_gamepads) {
                if (g.connected) continue;
                g = GamepadState{};
                g.connected = true;
                g.deviceId = static_cast<int32_t>(e.id);
                return;
            }
            return;  // every slot taken: this controller is ignored
        }
        case EventKind::PAD_REMOVED:
            // Resetting the slot frees it for another controller and wipes its edges too, so
            // buttons held at that moment give no release edge.
            if (GamepadState* g = FindGamepad(e.id)) *g = GamepadState{};
            return;
        case EventKind::PAD_BUTTON: {
            GamepadState* g = FindGamepad(e.id);
            if (g == nullptr) return;
            const size_t i = Index(static_cast<GamepadButton>(e.code));
            m_lastDevice = InputDevice::GAMEPAD;
            if (g->held[i] == e.down) return;
            g->held[i] = e.down;
            (e.down ? g->pressed : g->released)[i] = true;
            return;
        }
        case EventKind::PAD_AXIS: {
            GamepadState* g = FindGamepad(e.id);
            if (g == nullptr) return;
            const auto axis = static_cast<GamepadAxis>(e.code);
            const bool trigger = axis == GamepadAxis::TRIGGER_LEFT || axis == GamepadAxis::TRIGGER_RIGHT;
            // A trigger reading of -0.3 becomes 0, and a stick reading of -1.2 becomes -1.
            const float v = std::clamp(e.value, trigger ? 0.0f : -1.0f, 1.0f);
            g->axes[Index(axis)] = v;
            // Small values are still stored; they just don't switch the active device, so a stick
            // resting at 0.2 cannot take over from the mouse.
            if (std::fabs(v) >= AXIS_ACTIVITY) m_lastDevice = InputDevice::GAMEPAD;
            return;
        }
        case EventKind::CONTROL_STICK: {
            glm::vec2 v = e.position;
            const float len = glm::length(v);
            // Scales to unit length and keeps the direction: (3, 4) has length 5 and becomes (0.6,
            // 0.8). Shorter vectors pass unchanged, and a zero vector is never divided.
            if (len > 1.0f) v /= len;
            (static_cast<ControlStick>(e.code) == ControlStick::AIM ? m_injected.aim : m_injected.move) = v;
            return;
        }
        case EventKind::CONTROL_FIRE:
            m_injected.fire = e.down;
            return;
        case EventKind::RELEASE_ALL: {
            while (!m_pointers.empty()) {
                // Copied, because EndPointer erases the entry it came from. That erasure is also
                // what ends the loop.
                const Pointer p = m_pointers.back();
                EndPointer(p.id, p.position, PointerPhase::CANCELED);
            }
            // Fingers still on the screen are forgotten, so their later moves are ignored until a
            // new touch-down.
            m_fingers.clear();
            for (size_t i = 0; i < m_keysHeld.size(); ++i) {
                if (m_keysHeld[i]) SetKey(static_cast<Key>(i), false);
            }
            for (size_t i = 0; i < m_mouseHeld.size(); ++i) {
                if (!m_mouseHeld[i]) continue;
                // The bits are changed directly because the mouse pointer was already canceled
                // above and no new position came with this event.
                m_mouseHeld[i] = false;
                m_mouseReleased[i] = true;
            }
            m_injected = InjectedControls{};
            for (auto& g : m_gamepads) {
                // Merged with |= so releases already recorded this frame are kept. The controller
                // stays connected, and its axes read 0 until new axis events arrive.
                g.released |= g.held;
                g.held.reset();
                g.axes.fill(0.0f);
            }
            return;
        }
        case EventKind::COUNT: return;
    }
}

}  // namespace bt
