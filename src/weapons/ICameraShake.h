#pragma once
// The main camera's shake as the weapons ask for it. The camera rig
// implements it; a level without one simply does not shake.

namespace bt {

class ICameraShake {
public:
    virtual ~ICameraShake() = default;
    // amount: largest offset; time: seconds; speed: shakes per second.
    virtual void Shake(float amount, float time, float speed) = 0;
};

}  // namespace bt
