#pragma once
// An on/off switch. onValueChanged is called with the new state (a bool)
// only when the state changes: setting it to the state it already has calls
// nothing. The optional graphic (a check mark) shows while it is on.

#include "host/ui/Graphic.h"
#include "host/ui/Selectable.h"
#include "host/ui/ToggleGroup.h"
#include "host/ui/UiAction.h"

namespace bt {

class Toggle : public Selectable {
public:
    static void Reflect(Fields<Toggle>& f);

    Handle<ToggleGroup> group;
    Handle<Graphic> graphic;
    UiAction onValueChanged;

    bool IsOn() const { return m_isOn; }
    void SetIsOn(bool on) { Set(on, true); }
    void SetIsOnWithoutNotify(bool on) { Set(on, false); }

    void OnPointerClick(const PointerEventData& e) override;
    void Submit() override { Click(); }

protected:
    void OnCreate() override;
    void OnDestroyed() override;

private:
    void Click();
    void Set(bool on, bool notify);
    void UpdateGraphic();

    bool m_isOn = false;
};

}  // namespace bt
