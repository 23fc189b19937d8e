#pragma once
// A button: a click (or the controller's submit while focused) calls its
// onClick action once, if the button is interactable.

#include "host/ui/Selectable.h"
#include "host/ui/UiAction.h"

namespace bt {

class Button : public Selectable {
public:
    static void Reflect(Fields<Button>& f);

    UiAction onClick;

    // Clicks it as a pointer would (ignored when not interactable).
    void Press();

    void OnPointerClick(const PointerEventData& e) override;
    void Submit() override { Press(); }
};

}  // namespace bt
