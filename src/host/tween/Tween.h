#pragma once
// Moving and shaking scene objects over time with easing.
//
// MoveTo arguments: "position" (point, transform or scene object, read when
// the tween starts) or "path" (points passed through in order) or "x", "y",
// "z" one by one; "time" (seconds, default 1) or "speed" (units per second);
// "delay"; "easetype" (default easeOutExpo); "islocal" (local position);
// "ignoretimescale" (real time); "oncomplete" (an operation name, or a
// TweenCallback: a callable and its owner), "oncompletetarget" (scene object
// or component; default the tweened object), "oncompleteparams" (bool,
// integer, float or string); "name" (for StopByName). A completion whose
// owner (the callable's, or the operation's target) is gone when it is due is
// dropped uncalled.
//
// ShakePosition arguments: "amount" (largest offset per axis) or "x", "y",
// "z"; "time", "delay", "islocal", "ignoretimescale", "oncomplete",
// "oncompletetarget", "oncompleteparams", "name". The offset shrinks to zero
// over the time and the object ends where it started.

#include <string_view>

#include <glm/vec3.hpp>

#include "host/tween/TweenArgs.h"
#include "host/tween/TweenSystem.h"

namespace bt {

class Tween {
public:
    template <typename... Rest>
    static TweenArgs Hash(Rest&&... rest) {
        return TweenArgs::Hash(std::forward<Rest>(rest)...);
    }

    static TweenStart MoveTo(SceneObject& target, const TweenArgs& args);
    static TweenStart MoveTo(SceneObject& target, const glm::vec3& position, float time);
    static TweenStart ShakePosition(SceneObject& target, const TweenArgs& args);
    static TweenStart ShakePosition(SceneObject& target, const glm::vec3& amount, float time);

    // Ends the object's tweens without their completion.
    static void Stop(const SceneObject& target);
    static void StopByName(std::string_view name);
    static bool IsTweening(const SceneObject& target);
};

}  // namespace bt
