#pragma once
// The main camera's shake as gameplay asks for it (a rocket's blast). The
// camera rig implements it and publishes itself; a level without one simply
// does not shake.

namespace bt {

class ICameraShake {
public:
    virtual ~ICameraShake() = default;
    // amount: largest offset, falling by one unit per second; time: seconds;
    // speed: how fast the camera eases towards each new jolt.
    virtual void Shake(float amount, float time, float speed) = 0;
};

}  // namespace bt
