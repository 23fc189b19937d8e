/*
 * Forwards static tween calls to whichever TweenSystem is current at the moment of the call and
 * keeps no state itself. Starts pass through one helper that turns a missing system into a failed
 * TweenStart with id 0, while stops do nothing and queries answer false.
 */
#include "host/tween/Tween.h"

#include "host/Log.h"

namespace bt {

namespace {
TweenStart Start(TweenKind kind, SceneObject& target, const TweenArgs& args) {
    TweenSystem* s = TweenSystem::Current();
    if (s == nullptr) {
        Log::Warning("no tween system: the tween on '" + target.Name() + "' does not run");
        return TweenStart{0, "no tween system"};
    }
    return s->Start(kind, target, args);
}
}  // namespace

TweenStart Tween::MoveTo(SceneObject& target, const TweenArgs& args) {
    return Start(TweenKind::MOVE, target, args);
}

TweenStart Tween::MoveTo(SceneObject& target, const glm::vec3& position, float time) {
    // Building the same named arguments a caller could pass gives this form the same checks. The
    // key must suit the kind: Parse takes "position" for moves and "amount" for shakes.
    return Start(TweenKind::MOVE, target, TweenArgs::Hash("position", position, "time", time));
}

TweenStart Tween::ShakePosition(SceneObject& target, const TweenArgs& args) {
    return Start(TweenKind::SHAKE, target, args);
}

TweenStart Tween::ShakePosition(SceneObject& target, const glm::vec3& amount, float time) {
    return Start(TweenKind::SHAKE, target, TweenArgs::Hash("amount", amount, "time", time));
}

void Tween::Stop(const SceneObject& target) {
    if (TweenSystem* s = TweenSystem::Current()) s->Stop(target);
}

void Tween::StopByName(std::string_view name) {
    if (TweenSystem* s = TweenSystem::Current()) s->StopByName(name);
}

bool Tween::IsTweening(const SceneObject& target) {
    const TweenSystem* s = TweenSystem::Current();
    return s != nullptr && s->IsTweening(target);
}

}  // namespace bt
