#include "core/EventManager.h"

#include "host/Scene.h"

namespace bt {

void EventManager::OnCreate() {
    if (!Instance) {
        Instance = this;
        GetScene().MarkPersistent(Owner());
    } else {
        // Only this component goes; its object stays.
        GetScene().DestroyImmediate(this);
    }
}

void EventManager::AddListener(EVENT_TYPE Event_Type, OnEvent Listener) {
    Listeners[Event_Type].push_back(std::move(Listener));
}

void EventManager::PostNotification(EVENT_TYPE Event_Type, Component* Sender, const EventParam& Param,
                                    const EventParam& /*Param2*/) {
    auto it = Listeners.find(Event_Type);
    if (it == Listeners.end()) return;
    std::deque<OnEvent>& list = it->second;
    // The count is read afresh every step: listeners added during the
    // dispatch run in it, after the earlier ones.
    for (size_t i = 0; i < list.size(); ++i) {
        // An entry whose owner is gone is skipped. Appending to a deque never
        // moves its elements, so the reference stays good while it runs.
        const OnEvent& listener = list[i];
        if (!listener) continue;
        listener(Event_Type, Sender, Param);
    }
}

void EventManager::RemoveEvent(EVENT_TYPE Event_Type) { Listeners.erase(Event_Type); }

void EventManager::RemoveRedundancies() {
    std::map<EVENT_TYPE, std::deque<OnEvent>> fresh;
    for (auto& [event, list] : Listeners) {
        for (size_t i = list.size(); i-- > 0;) {
            // Empty entries: no callable, or an owner that is gone.
            if (!list[i]) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        }
        if (!list.empty()) fresh.emplace(event, std::move(list));
    }
    Listeners = std::move(fresh);
}

void EventManager::OnSceneLoaded(int /*buildIndex*/) {
    RemoveRedundancies();
    Listeners.clear();
}

}  // namespace bt
