/*
 * Sends pointer clicks and the reflected "Press" operation through one interactable check before
 * onClick is invoked.
 */
#include "host/ui/Button.h"

namespace bt {

void Button::Reflect(Fields<Button>& f) {
    ReflectSelectable(f);
    f.Field("onClick", &Button::onClick);
    f.Operation("Press", &Button::Press);
}

void Button::Press() {
    if (!IsInteractable()) return;
    onClick.Invoke();
}

void Button::OnPointerClick(const PointerEventData& /*e*/) {
    Press();
}

}  // namespace bt
