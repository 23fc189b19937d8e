#include "host/ui/ToggleGroup.h"

#include <algorithm>

#include "host/ui/Toggle.h"

namespace bt {

void ToggleGroup::Add(Toggle* t) {
    if (std::find(m_toggles.begin(), m_toggles.end(), t) == m_toggles.end()) m_toggles.push_back(t);
}

void ToggleGroup::Remove(Toggle* t) {
    std::erase(m_toggles, t);
}

void ToggleGroup::NotifyToggleOn(Toggle* on) {
    // A copy: turning one off may call code that changes the group.
    const std::vector<Toggle*> toggles = m_toggles;
    for (Toggle* t : toggles) {
        if (t != on && t->IsAlive() && t->IsOn()) t->SetIsOn(false);
    }
}

bool ToggleGroup::AnyTogglesOn() const {
    return std::any_of(m_toggles.begin(), m_toggles.end(), [](const Toggle* t) { return t->IsOn(); });
}

}  // namespace bt
