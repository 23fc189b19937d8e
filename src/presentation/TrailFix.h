#pragma once
// Clears its trail when disabled, so a pooled projectile reused elsewhere
// draws no streak from where it was.

#include "host/Component.h"
#include "host/Reflection.h"
#include "host/particles/TrailRenderer.h"

namespace bt {

class TrailFix : public Component {
public:
    static void Reflect(Fields<TrailFix>&) {}
    Handle<TrailRenderer> m_trail;

protected:
    void OnCreate() override { m_trail = GetComponent<TrailRenderer>(); }
    void OnDisable() override {
        if (m_trail) m_trail->Clear();
    }
};

}  // namespace bt
