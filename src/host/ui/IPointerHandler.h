#pragma once
// Pointer events of the UI. The top-most graphic under a pointer decides who
// hears it: starting at that graphic's object and walking up its parents,
// the first component that implements this interface and asks for the event
// kind gets it. Each pointer (the mouse, every finger) is routed on its own.
//
//   down  - the pointer went down on the handler
//   up    - that pointer went up, wherever it is now (to the handler that
//           heard its down)
//   click - up over the same handler that heard down, with no drag taken
//           by another handler in between
//   begin drag / drag / end drag - the pointer moved past the drag
//           threshold after going down; every later move is a drag, and
//           lifting ends it (to the handler that began it)

#include <cstdint>

#include <glm/vec2.hpp>

#include "host/input/Screen.h"

namespace bt {

struct PointerEventData {
    int32_t pointerId = 0;
    glm::vec2 position{0.0f};       // screen space
    glm::vec2 delta{0.0f};          // since the pointer's previous event
    glm::vec2 pressPosition{0.0f};  // where it went down
    bool isMouse = false;
    // The rectangle of the handling component's object and the scale of its
    // canvas (screen pixels per canvas unit).
    ScreenRect handlerRect;
    float canvasScale = 1.0f;
};

class IPointerHandler {
public:
    enum EventMask : uint32_t {
        DOWN = 1u << 0,
        UP = 1u << 1,
        CLICK = 1u << 2,
        DRAG = 1u << 3,  // begin drag, drag and end drag
    };

    virtual ~IPointerHandler() = default;
    // The kinds of events this handler takes; others pass on to its parents.
    virtual uint32_t HandledPointerEvents() const = 0;

    virtual void OnPointerDown(const PointerEventData& /*e*/) {}
    virtual void OnPointerUp(const PointerEventData& /*e*/) {}
    virtual void OnPointerClick(const PointerEventData& /*e*/) {}
    virtual void OnBeginDrag(const PointerEventData& /*e*/) {}
    virtual void OnDrag(const PointerEventData& /*e*/) {}
    virtual void OnEndDrag(const PointerEventData& /*e*/) {}
};

}  // namespace bt
