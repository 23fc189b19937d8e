#pragma once
// Base of the widgets the player operates (buttons, toggles, sliders): an
// interactable flag, tint colours for its target graphic, and the pressed and
// focused states the UI system keeps. Header-only (see Graphic.h).

#include <glm/vec4.hpp>

#include "host/Component.h"
#include "host/Reflection.h"
#include "host/ui/Graphic.h"
#include "host/ui/IPointerHandler.h"

namespace bt {

class Selectable : public Component, public IPointerHandler {
public:
    bool interactable = true;
    // The graphic that is tinted; none: the first graphic on this object.
    Handle<Graphic> targetGraphic;
    glm::vec4 normalColor{1.0f};
    glm::vec4 highlightedColor{0.9f, 0.9f, 0.9f, 1.0f};  // focused by the controller
    glm::vec4 pressedColor{0.75f, 0.75f, 0.75f, 1.0f};
    glm::vec4 disabledColor{0.75f, 0.75f, 0.75f, 0.5f};

    // Interactable, enabled and on an active object.
    bool IsInteractable() const { return interactable && IsActiveAndEnabled(); }
    bool IsPressed() const { return m_pressCount > 0; }
    bool IsFocused() const { return m_focused; }

    // The colour its target graphic is multiplied by now.
    glm::vec4 CurrentTint() const {
        if (!interactable) return disabledColor;
        if (IsPressed()) return pressedColor;
        if (m_focused) return highlightedColor;
        return normalColor;
    }
    Graphic* TargetGraphic() const {
        if (Graphic* g = targetGraphic.Get()) return g;
        return GetComponent<Graphic>();
    }

    // The controller's submit button on the focused widget.
    virtual void Submit() {}
    // The d-pad sideways on the focused widget; true when it used the step
    // (a slider), false to move the focus instead.
    virtual bool Step(int /*direction*/) { return false; }

    uint32_t HandledPointerEvents() const override { return DOWN | UP | CLICK; }
    void OnPointerDown(const PointerEventData& /*e*/) override { ++m_pressCount; }
    void OnPointerUp(const PointerEventData& /*e*/) override {
        if (m_pressCount > 0) --m_pressCount;
    }

    // UI system side.
    void SetFocused(bool focused) { m_focused = focused; }

protected:
    template <typename T>
    static void ReflectSelectable(Fields<T>& f) {
        f.template Field<bool>("interactable", &T::interactable);
        f.template Field<Handle<Graphic>>("targetGraphic", &T::targetGraphic);
        f.template Field<glm::vec4>("normalColor", &T::normalColor);
        f.template Field<glm::vec4>("highlightedColor", &T::highlightedColor);
        f.template Field<glm::vec4>("pressedColor", &T::pressedColor);
        f.template Field<glm::vec4>("disabledColor", &T::disabledColor);
    }
    void OnDisable() override { m_pressCount = 0; }

private:
    int m_pressCount = 0;
    bool m_focused = false;
};

}  // namespace bt
