#pragma once
// Keeps at most one of its toggles on: turning one on turns the others off.
// With allowSwitchOff false, a click cannot turn the last one off.

#include <vector>

#include "host/Component.h"
#include "host/Reflection.h"

namespace bt {

class Toggle;

class ToggleGroup : public Component {
public:
    static void Reflect(Fields<ToggleGroup>& f) { f.Field("allowSwitchOff", &ToggleGroup::allowSwitchOff); }

    bool allowSwitchOff = false;

    void Add(Toggle* t);
    void Remove(Toggle* t);
    // Turns every other toggle of the group off.
    void NotifyToggleOn(Toggle* on);
    bool AnyTogglesOn() const;
    const std::vector<Toggle*>& Toggles() const { return m_toggles; }

private:
    std::vector<Toggle*> m_toggles;
};

}  // namespace bt
