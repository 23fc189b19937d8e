#pragma once
// Components under a canvas that read the mapped device controls once a
// frame, in the input phase, right after the UI's pointer events (the sticks
// take the keyboard, mouse and controller this way).

#include "host/input/InputMapper.h"

namespace bt {

class IInputPollHandler {
public:
    virtual ~IInputPollHandler() = default;
    virtual void OnInputPolled(const DeviceControls& controls) = 0;
};

}  // namespace bt
