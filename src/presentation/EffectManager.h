#pragma once
// Listens for the player's death; nothing happens on it yet.

#include "core/EventManager.h"
#include "host/Component.h"
#include "host/Reflection.h"

namespace bt {

class EffectManager : public Component {
public:
    static void Reflect(Fields<EffectManager>&) {}
    void OnEvent(EVENT_TYPE, Component*, const EventParam&) {}

protected:
    void OnFirstFrame() override {
        if (EventManager* bus = EventManager::Instance.Get()) bus->AddListener(EVENT_TYPE::PLAYER_DEAD, BindOnEvent(this));
    }
};

}  // namespace bt
