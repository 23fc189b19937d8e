/*
 * Runs the pump first so its events join this frame.
 */
#include "host/input/InputSystem.h"

namespace bt {

void InputSystem::PollInput() {
    if (m_pump) m_pump();
    m_input.BeginFrame();
}

}  // namespace bt
