/*
 * Turns named arguments into tween records and advances them once per LateSystems call. Start
 * parses into a fresh Record and appends it to m_tweens; the start placement and any target
 * object's position are read later, in Begin, once the delay is over. Each update then computes a
 * progress of 0 to 1, which Apply turns into a position. Finished records hand their completion to
 * m_due and are erased, and only then does Complete run the callbacks and operations. That order
 * matters because a completion may start or stop tweens, which changes m_tweens.
 */
#include "host/tween/TweenSystem.h"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "host/Log.h"
#include "host/Random.h"
#include "host/SceneObject.h"
#include "host/Transform.h"

namespace bt {

namespace {

TweenSystem* g_current = nullptr;
constexpr size_t MAX_PATH_POINTS = 256;

// Accepts float and int32_t values only, so a bool is not a number. Infinity and NaN are refused
// here because NaN would pass a check such as f < 0 in Parse.
bool Number(const TweenValue& v, float& out) {
    if (const float* f = std::get_if<float>(&v)) {
        out = *f;
    } else if (const int32_t* i = std::get_if<int32_t>(&v)) {
        out = static_cast<float>(*i);
    } else {
        return false;
    }
    return std::isfinite(out);
}

// Runs a smooth curve through the points, with t spread evenly over the sections whatever their
// length. With 4 points and t = 0.5, scaled is 1.5, so i = 1 and u = 0.5: halfway between pts[1]
// and pts[2]. The end points stand in for the missing outer neighbours.
glm::vec3 CatmullRom(const std::vector<glm::vec3>& pts, float t) {
    const size_t n = pts.size();
    if (n == 1) return pts[0];
    const size_t sections = n - 1;
    // The clamp keeps the index in range when an overshooting easing gives t below 0 or above 1,
    // so a path does not run past its ends.
    const float scaled = std::clamp(t, 0.0f, 1.0f) * static_cast<float>(sections);
    // At t = 1 the floor equals the section count; the limit keeps the last section, with u = 1,
    // so that pts[i + 1] exists.
    const size_t i = std::min(static_cast<size_t>(std::floor(scaled)), sections - 1);
    const float u = scaled - static_cast<float>(i);
    const glm::vec3& a = pts[i == 0 ? 0 : i - 1];
    const glm::vec3& b = pts[i];
    const glm::vec3& c = pts[i + 1];
    const glm::vec3& d = pts[std::min(i + 2, n - 1)];
    return 0.5f * ((-a + 3.0f * b - 3.0f * c + d) * (u * u * u) +
                   (2.0f * a - 5.0f * b + 4.0f * c - d) * (u * u) + (-a + c) * u + 2.0f * b);
}

glm::vec3 Read(const SceneObject& o, bool local) {
    return local ? o.GetTransform().LocalPosition() : o.GetTransform().Position();
}

void Write(SceneObject& o, bool local, const glm::vec3& p) {
    if (local)
        o.GetTransform().SetLocalPosition(p);
    else
        o.GetTransform().SetPosition(p);
}

}  // namespace

TweenSystem::TweenSystem(Engine& engine) : m_engine(engine) {
    m_tweens.reserve(64);
    m_due.reserve(64);
    engine.AddSystem(this, SystemSlot::TWEENS);
    g_current = this;
}

TweenSystem::~TweenSystem() {
    // The destructor uses the engine, so the engine must outlive this system.
    m_engine.RemoveSystem(this);
    // Cleared only if still current, so destroying an older system does not unset a newer one.
    if (g_current == this) g_current = nullptr;
}

TweenSystem* TweenSystem::Current() {
    return g_current;
}

// Fills r in the order the arguments were given and returns an empty string on success, or the
// reason for the first bad one. On an error r is left half filled and must be discarded. A key
// meant for the other kind, such as "speed" on a shake, falls through to the unknown argument
// error.
std::string TweenSystem::Parse(TweenKind kind, const TweenArgs& args, Record& r) const {
    bool hasTarget = false;
    for (const auto& [key, v] : args.Entries()) {
        const std::string where = "'" + key + "': ";
        float f = 0.0f;
        if (key == "time") {
            if (!Number(v, f) || f < 0.0f) return where + "expected seconds >= 0";
            r.time = f;
        } else if (key == "delay") {
            if (!Number(v, f) || f < 0.0f) return where + "expected seconds >= 0";
            r.delay = f;
        } else if (key == "speed" && kind == TweenKind::MOVE) {
            if (!Number(v, f) || f <= 0.0f) return where + "expected units per second > 0";
            r.speed = f;
        } else if (key == "easetype" && kind == TweenKind::MOVE) {
            const std::string* s = std::get_if<std::string>(&v);
            if (s == nullptr) return where + "expected an easing name";
            auto e = ParseEaseType(*s);
            if (!e) return where + "unknown easing '" + *s + "'";
            r.ease = *e;
        } else if (key == "ignoretimescale" || key == "islocal") {
            const bool* b = std::get_if<bool>(&v);
            if (b == nullptr) return where + "expected true or false";
            (key == "islocal" ? r.local : r.realTime) = *b;
        } else if (key == "x" || key == "y" || key == "z") {
            if (!Number(v, f)) return where + "expected a number";
            // Maps the key to an index: 'x' gives 0, 'y' 1 and 'z' 2.
            const int axis = key[0] - 'x';
            r.axisSet[axis] = true;
            (kind == TweenKind::MOVE ? r.to : r.amount)[axis] = f;
            hasTarget = true;
        } else if (key == "position" && kind == TweenKind::MOVE) {
            if (const glm::vec3* p = std::get_if<glm::vec3>(&v)) {
                r.to = *p;
            } else if (SceneObject* const* o = std::get_if<SceneObject*>(&v); o != nullptr && *o != nullptr) {
                // Only the object is stored; Begin reads its position, so movement during the
                // delay is taken into account.
                r.toObject = *o;
            } else if (Transform* const* t = std::get_if<Transform*>(&v); t != nullptr && *t != nullptr) {
                r.toObject = (*t)->Owner();
            } else {
                return where + "expected a point, a transform or a scene object";
            }
            // Marks all axes as given, otherwise Begin would replace them with the start
            // coordinates.
            r.axisSet[0] = r.axisSet[1] = r.axisSet[2] = true;
            hasTarget = true;
        } else if (key == "path" && kind == TweenKind::MOVE) {
            const auto* p = std::get_if<std::vector<glm::vec3>>(&v);
            if (p == nullptr || p->empty() || p->size() > MAX_PATH_POINTS)
                return where + "expected 1 to 256 points";
            r.path = *p;
            hasTarget = true;
        } else if (key == "amount" && kind == TweenKind::SHAKE) {
            const glm::vec3* p = std::get_if<glm::vec3>(&v);
            if (p == nullptr) return where + "expected an amount per axis";
            r.amount = *p;
            hasTarget = true;
        } else if (key == "oncomplete") {
            if (const std::string* s = std::get_if<std::string>(&v)) {
                r.completion.operation = *s;
            } else if (const auto* cb = std::get_if<TweenCallback>(&v)) {
                // Calling an empty std::function throws, so it is refused here rather than when
                // the tween ends.
                if (!cb->call) return where + "expected a callable";
                if (!cb->owner) return where + "the callable's owner is gone";
                r.completion.callback = cb->call;
                r.completion.callbackOwner = cb->owner;
            } else {
                return where + "expected an operation name or a callable with its owner";
            }
        } else if (key == "oncompletetarget") {
            if (SceneObject* const* o = std::get_if<SceneObject*>(&v); o != nullptr && *o != nullptr) {
                r.completion.object = *o;
            } else if (Component* const* c = std::get_if<Component*>(&v); c != nullptr && *c != nullptr) {
                r.completion.component = *c;
            } else {
                return where + "expected a scene object or a component";
            }
        } else if (key == "oncompleteparams") {
            if (const bool* b = std::get_if<bool>(&v))
                r.completion.arg = *b;
            else if (const int32_t* i = std::get_if<int32_t>(&v))
                r.completion.arg = *i;
            else if (const float* x = std::get_if<float>(&v))
                r.completion.arg = *x;
            else if (const std::string* s = std::get_if<std::string>(&v))
                r.completion.arg = *s;
            else
                return where + "expected a bool, a number or a string";
        } else if (key == "name") {
            const std::string* s = std::get_if<std::string>(&v);
            if (s == nullptr) return where + "expected a string";
            r.name = *s;
        } else {
            return "unknown argument '" + key + "'";
        }
    }
    if (!hasTarget)
        return kind == TweenKind::MOVE ? "needs \"position\", \"path\" or \"x\"/\"y\"/\"z\""
                                       : "needs \"amount\"";
    return {};
}

// Parses before touching m_tweens, so a call with bad arguments leaves an older tween of the same
// object running.
TweenStart TweenSystem::Start(TweenKind kind, SceneObject& target, const TweenArgs& args) {
    Record r;
    r.kind = kind;
    std::string err = Parse(kind, args, r);
    if (!err.empty()) {
        err = std::string(kind == TweenKind::MOVE ? "move" : "shake") + " tween on '" + target.Name() +
              "': " + err;
        Log::Warning(err);
        return TweenStart{0, err};
    }
    Stop(target, kind);
    // Ids count up from 1, which leaves 0 free to mean failure in TweenStart.
    r.id = m_nextId++;
    r.target = &target;
    // An operation with no receiver named goes to the tweened object. Decided
    // now: a named receiver that is gone by the end drops the completion
    // rather than sending it elsewhere.
    if (!r.completion.operation.empty() && !r.completion.object && !r.completion.component) {
        r.completion.object = &target;
    }
    m_tweens.push_back(std::move(r));
    // The id is read from the stored record because r has been moved from.
    return TweenStart{m_tweens.back().id, {}};
}

void TweenSystem::Stop(const SceneObject& target) {
    // Searches m_tweens only: a completion already waiting in m_due still runs.
    std::erase_if(m_tweens, [&](const Record& r) { return r.target.Get() == &target; });
}

void TweenSystem::Stop(const SceneObject& target, TweenKind kind) {
    std::erase_if(m_tweens, [&](const Record& r) { return r.kind == kind && r.target.Get() == &target; });
}

void TweenSystem::Stop(uint64_t id) {
    std::erase_if(m_tweens, [&](const Record& r) { return r.id == id; });
}

void TweenSystem::StopByName(std::string_view name) {
    // Unnamed tweens are skipped, so stopping by an empty name ends nothing.
    std::erase_if(m_tweens, [&](const Record& r) { return !r.name.empty() && r.name == name; });
}

bool TweenSystem::IsTweening(const SceneObject& target) const {
    // Also true for a tween that is still in its delay or waiting on an inactive object.
    return std::any_of(m_tweens.begin(), m_tweens.end(),
                       [&](const Record& r) { return r.target.Get() == &target; });
}

bool TweenSystem::IsRunning(uint64_t id) const {
    return std::any_of(m_tweens.begin(), m_tweens.end(), [&](const Record& r) { return r.id == id; });
}

// Runs once per record, when the delay is over, and fixes the start, the end and the duration.
// Later movement of a target object is not followed.
void TweenSystem::Begin(Record& r, SceneObject& target) {
    r.started = true;
    r.from = Read(target, r.local);
    if (r.kind == TweenKind::SHAKE) return;
    if (SceneObject* o = r.toObject.Get()) r.to = Read(*o, r.local);
    for (int axis = 0; axis < 3; ++axis) {
        // An axis that was not given keeps its start value: with only "x" set to 5, a move from
        // (1, 2, 3) ends at (5, 2, 3).
        if (!r.axisSet[axis]) r.to[axis] = r.from[axis];
    }
    if (!r.path.empty()) {
        // The start becomes the first path point, so the curve leaves from where the object is and
        // has at least two points. The end is then the last point given.
        r.path.insert(r.path.begin(), r.from);
        r.to = r.path.back();
    }
    // A speed overrides "time": from (0, 0, 0) to (3, 4, 0) at speed 2 takes 5 / 2 = 2.5 seconds.
    // A path is measured along straight lines between its points, not along the curve.
    if (r.speed > 0.0f) {
        float length = 0.0f;
        if (r.path.empty()) {
            length = glm::distance(r.from, r.to);
        } else {
            for (size_t i = 1; i < r.path.size(); ++i) length += glm::distance(r.path[i - 1], r.path[i]);
        }
        r.time = length / r.speed;
    }
}

void TweenSystem::Apply(Record& r, SceneObject& target, float progress) {
    if (r.kind == TweenKind::SHAKE) {
        if (progress >= 1.0f) {
            // Writes the stored start without an offset, so no jitter remains.
            Write(target, r.local, r.from);
            return;
        }
        // Shake jitter is cosmetic: it never moves the gameplay stream.
        Random& rng = m_engine.CosmeticRng(CosmeticStream::TWEENS);
        // Offsets are added to the fixed start and do not accumulate. An amount of 0.4 at progress
        // 0.75 allows at most 0.1 either way.
        const glm::vec3 reach = r.amount * (1.0f - progress);
        const glm::vec3 offset(rng.Range(-reach.x, reach.x), rng.Range(-reach.y, reach.y),
                               rng.Range(-reach.z, reach.z));
        Write(target, r.local, r.from + offset);
        return;
    }
    if (progress >= 1.0f) {
        // Writes the end itself instead of an interpolated value, so rounding cannot leave the
        // object slightly off.
        Write(target, r.local, r.to);
        return;
    }
    const float eased = Ease(r.ease, progress);
    // mix also extrapolates, so an eased value above 1 carries a straight move past its end before
    // it comes back.
    Write(target, r.local, r.path.empty() ? glm::mix(r.from, r.to, eased) : CatmullRom(r.path, eased));
}

void TweenSystem::LateSystems(float deltaTime, float unscaledDeltaTime) {
    for (Record& r : m_tweens) {
        SceneObject* target = r.target.Get();
        if (target == nullptr || target->IsDestroyed()) {
            r.done = true;
            // The continue below skips the push to m_due, so nothing is called for a lost target.
            r.completion = Completion{};
            continue;
        }
        // Neither the delay nor the running time advances while inactive, so the tween later
        // resumes where it paused.
        if (!target->ActiveInHierarchy()) continue;
        double step = r.realTime ? unscaledDeltaTime : deltaTime;
        if (r.delayElapsed < r.delay) {
            r.delayElapsed += step;
            if (r.delayElapsed < r.delay) continue;
            // Time beyond the delay counts towards the move: a delay of 0.5 reached at 0.53 leaves
            // a step of 0.03.
            step = r.delayElapsed - r.delay;
        }
        if (!r.started) Begin(r, *target);
        r.elapsed += step;
        // A time of 0, given directly or from a speed over no distance, finishes at once and
        // avoids dividing by zero.
        const float progress = r.time > 0.0f ? static_cast<float>(std::min(1.0, r.elapsed / r.time)) : 1.0f;
        Apply(r, *target, progress);
        if (progress >= 1.0f) {
            r.done = true;
            // Queued rather than called here, because a Start or Stop from a completion would
            // change m_tweens during this loop.
            m_due.push_back(std::move(r.completion));
        }
    }
    // Erased before the completions run, so IsTweening no longer counts a finished tween when a
    // completion asks.
    std::erase_if(m_tweens, [](const Record& r) { return r.done; });
    // Completions run after every tween has moved; they may start new tweens.
    for (size_t i = 0; i < m_due.size(); ++i) {
        Completion c = std::move(m_due[i]);
        Complete(c);
    }
    m_due.clear();
}

void TweenSystem::Complete(Completion& c) {
    // Owners are checked at the call: an earlier completion may have
    // destroyed them.
    if (c.callback && c.callbackOwner) c.callback();
    if (c.operation.empty()) return;
    // Returns whether the component took the operation; an inactive or disabled one, or one
    // without that operation, declines.
    auto call = [&](Component* comp) {
        if (!comp->IsActiveAndEnabled()) return false;
        // Looks up the dynamic type first and falls back to the type name when that type is not
        // registered.
        const ClassInfo* info = ComponentRegistry::Global().Find(std::type_index(typeid(*comp)));
        if (info == nullptr && !comp->TypeName().empty())
            info = ComponentRegistry::Global().Find(comp->TypeName());
        const OperationInfo* op = info != nullptr ? info->FindOperation(c.operation) : nullptr;
        if (op == nullptr) return false;
        op->call(comp, c.arg);
        return true;
    };
    bool received = false;
    if (c.component) {
        received = call(c.component.Get());
    } else if (c.object) {
        SceneObject* o = c.object.Get();
        // Size and element are read afresh each round, since an operation may add or remove
        // components.
        for (size_t i = 0; i < o->Components().size(); ++i) {
            // The call stands left of || so that it is made even after another component has
            // received the operation.
            received = call(o->Components()[i].get()) || received;
            if (!c.object) return;  // a receiver destroyed the object
        }
    } else {
        return;  // the receiver is gone: dropped
    }
    if (!received) Log::Warning("tween completion '" + c.operation + "' found no receiver");
}

}  // namespace bt
