#pragma once
// A scrolling view: sits on the viewport element and moves its content
// element (normally a child) by drags and the mouse wheel, clamped so the
// content never leaves a gap inside the viewport. Content smaller than the
// viewport rests at its top (and left). Widgets inside are clipped to the
// viewport, and a drag that starts on a button scrolls instead of clicking.

#include "host/ui/IPointerHandler.h"
#include "host/ui/RectTransform.h"

namespace bt {

class ScrollContent : public Component, public IPointerHandler {
public:
    static void Reflect(Fields<ScrollContent>& f);

    Handle<RectTransform> content;
    bool horizontal = false;
    bool vertical = true;
    // Canvas units per wheel notch.
    float scrollSensitivity = 40.0f;

    // Scrolls by a screen-pixel delta (the content follows the finger).
    void ScrollBy(glm::vec2 screenDelta);
    // Wheel notches, positive away from the user: shows content above.
    void ScrollWheel(float notches);
    // Moves the content back inside the limits.
    void Clamp();
    // The content's offset in canvas units, 0 at the top-left rest position.
    glm::vec2 ScrollOffset() const;

    uint32_t HandledPointerEvents() const override { return DRAG; }
    void OnDrag(const PointerEventData& e) override { ScrollBy(e.delta); }
};

}  // namespace bt
