/*
 * Keeps a switch's state, its graphic and its group in step. Clicks and Submit pass through Click,
 * which applies the group's rule, while SetIsOn goes straight to Set.
 */
#include "host/ui/Toggle.h"

#include <algorithm>

namespace bt {

void Toggle::Reflect(Fields<Toggle>& f) {
    ReflectSelectable(f);
    f.Field("isOn", &Toggle::m_isOn).Field("group", &Toggle::group).Field("graphic", &Toggle::graphic);
    f.Field("onValueChanged", &Toggle::onValueChanged);
    f.Operation("SetIsOn", &Toggle::SetIsOn);
}

void Toggle::OnCreate() {
    if (ToggleGroup* g = group.Get()) {
        g->Add(this);
        if (m_isOn) g->NotifyToggleOn(this);
    }
    UpdateGraphic();
}

void Toggle::OnDestroyed() {
    // The group keeps raw pointers, so a toggle has to leave it when destroyed.
    if (ToggleGroup* g = group.Get()) g->Remove(this);
}

void Toggle::OnPointerClick(const PointerEventData& /*e*/) {
    Click();
}

void Toggle::Click() {
    if (!IsInteractable()) return;
    ToggleGroup* g = group.Get();
    if (m_isOn && g != nullptr && !g->allowSwitchOff) return;
    SetIsOn(!m_isOn);
}

void Toggle::Set(bool on, bool notify) {
    if (on == m_isOn) return;
    m_isOn = on;
    UpdateGraphic();
    if (on) {
        // The group turns the others off through their own Set, which skips this branch when
        // switching off, so the calls do not loop.
        if (ToggleGroup* g = group.Get()) g->NotifyToggleOn(this);
    }
    if (notify) onValueChanged.Invoke(OpArg{on});
}

void Toggle::UpdateGraphic() {
    if (Graphic* g = graphic.Get()) g->SetEnabled(m_isOn);
}

}  // namespace bt
