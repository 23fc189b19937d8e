#pragma once
// A service slot for code that cannot name the class providing it: the level
// controller calls the wave director, which lives in a later library. The
// provider fills the slot when it publishes its own Instance, and the slot
// reads as empty once the provider is gone, like any handle.
//
//   Published<IWaveDirector>::Set(this);               // in EnemyManager
//   if (IWaveDirector* w = Published<IWaveDirector>::Get()) ...   // in GameManager

#include "host/Component.h"
#include "host/Handle.h"

namespace bt {

template <typename Interface>
class Published {
public:
    // `provider` must implement Interface; anything else empties the slot.
    static void Set(Component* provider) {
        s_provider = dynamic_cast<Interface*>(provider) != nullptr ? provider : nullptr;
    }
    // Empties the slot if `provider` holds it (a provider going away early).
    static void Clear(const Component* provider) {
        if (s_provider.Get() == provider) s_provider.Reset();
    }
    static Interface* Get() {
        Component* c = s_provider.Get();
        return c != nullptr ? dynamic_cast<Interface*>(c) : nullptr;
    }

private:
    static inline Handle<Component> s_provider;
};

}  // namespace bt
