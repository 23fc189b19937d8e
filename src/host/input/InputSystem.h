#pragma once
// Plugs the input state into the frame: at the start of the input phase the
// platform pump (if any) delivers the window's events, then the queued
// events are applied. Add it to the engine before the UI system.

#include <functional>

#include "host/Engine.h"
#include "host/input/Input.h"

namespace bt {

class InputSystem : public EngineSystem {
public:
    explicit InputSystem(Input& input) : m_input(input) {}

    // Called before the queue is applied, e.g. [&] { sdl.Pump(); }.
    void SetPump(std::function<void()> pump) { m_pump = std::move(pump); }
    Input& GetInput() { return m_input; }

    void PollInput() override;

private:
    Input& m_input;
    std::function<void()> m_pump;
};

}  // namespace bt
