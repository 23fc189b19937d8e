#pragma once
// Hides its object a set time after every activation, so pooled effects
// return to their pool.

#include "host/Component.h"
#include "host/Reflection.h"

namespace bt {

class DestroyByTime : public Component {
public:
    static void Reflect(Fields<DestroyByTime>& f) {
        f.Field("timeToDestroy", &DestroyByTime::timeToDestroy).Operation("Destroy", &DestroyByTime::Destroy);
    }
    float timeToDestroy = 1.0f;
    void Destroy();

protected:
    void OnEnable() override { Invoke("Destroy", timeToDestroy); }
    void OnDisable() override { CancelInvoke(); }
};

}  // namespace bt
