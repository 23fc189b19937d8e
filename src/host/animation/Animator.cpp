/*
 * Plays an animator controller on a rig of scene objects: each layer runs a state, with another
 * fading out during a transition, and their clips are blended into offsets from the rig's bind
 * pose. Evaluate drives one update in a fixed order: state times advance, transitions are checked,
 * bones are written, then root motion and events go to the object's components. Those receivers
 * may disable the animator, rebind it or swap its controller, so they run last and the code checks
 * again after calling them. Parameter changes go through Store, whose version number tells cached
 * blends and transition checks when they are out of date.
 */
#include "host/animation/Animator.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <type_traits>

#include <glm/common.hpp>
#include <glm/gtc/quaternion.hpp>

#include "host/Log.h"
#include "host/Reflection.h"
#include "host/SceneObject.h"
#include "host/Transform.h"

namespace bt {

namespace {

// Bounds the work of one long step over a short looping clip: GatherEvents walks no further than
// this many loops past the one the step began in.
constexpr int MAX_LOOPS_PER_UPDATE = 8;
// Events found once this many are waiting are dropped until the next update.
constexpr size_t MAX_PENDING_EVENTS = 64;

// Built on first use, so an animator can register however early it is made. The order of entries
// means nothing, since Unregister moves the last one into the gap.
std::vector<Animator*>& Live() {
    static std::vector<Animator*> live = [] {
        std::vector<Animator*> v;
        v.reserve(256);
        return v;
    }();
    return live;
}

const std::string& EmptyName() {
    static const std::string empty;
    return empty;
}

// Compares all direct children before going deeper, so a child wins over a grandchild of the same
// name. Below that it goes branch by branch: a deep match under the first child beats a shallower
// one under the second. The root itself is not compared.
Transform* FindDescendant(Transform& root, std::string_view name) {
    for (Transform* child : root.Children()) {
        if (child->Owner()->Name() == name) return child;
    }
    for (Transform* child : root.Children()) {
        if (Transform* t = FindDescendant(*child, name)) return t;
    }
    return nullptr;
}

// Uses floor rather than fmod so that times before zero wrap forwards too: Frac(-0.25) is 0.75,
// which keeps clips playing backwards in range.
double Frac(double x) {
    return x - std::floor(x);
}

// EulerDegrees of an angle triple whose components outside liveAxes are
// zero: their factors are exact identities and are left out, which gives the
// same rotation for a fraction of the work (most bones swing about one axis).
glm::quat EulerDegreesOf(const glm::vec3& degrees, unsigned liveAxes) {
    // Bit 0 stands for x, bit 1 for y and bit 2 for z, so 7 means nothing can be left out. With 5
    // the loop skips y and returns X * Z; with 0 it returns the identity.
    if (liveAxes == 7u) return EulerDegrees(degrees);
    // The order of EulerDegrees: Y, then X, then Z.
    constexpr unsigned ORDER[3] = {1u, 0u, 2u};
    glm::quat q(1.0f, 0.0f, 0.0f, 0.0f);
    bool first = true;
    for (unsigned axis : ORDER) {
        if ((liveAxes & (1u << axis)) == 0) continue;
        glm::vec3 unit(0.0f);
        unit[static_cast<int>(axis)] = 1.0f;
        const glm::quat f = glm::angleAxis(glm::radians(degrees[static_cast<int>(axis)]), unit);
        // The first factor is taken as it is, which spares a multiplication by the identity when a
        // single axis is live.
        q = first ? f : q * f;
        first = false;
    }
    return q;
}

}  // namespace

// Returns the fault as text; on an unknown value out keeps what it held.
std::string FieldCodec<AnimatorCullingMode>::Read(AnimatorCullingMode& out, const Json& v, BindContext&) {
    if (v == "alwaysAnimate") {
        out = AnimatorCullingMode::ALWAYS_ANIMATE;
    } else if (v == "cullUpdateTransforms") {
        out = AnimatorCullingMode::CULL_UPDATE_TRANSFORMS;
    } else {
        return "expected \"alwaysAnimate\" or \"cullUpdateTransforms\"";
    }
    return {};
}

// The names here are what data files use, so renaming one breaks them. The operations are of the
// kind DeliverEvents looks up by name, and it searches the animator's own object, so a clip event
// can set a trigger on the animator playing it.
void Animator::Reflect(Fields<Animator>& f) {
    f.Field("controller", &Animator::controller)
        .Field("applyRootMotion", &Animator::applyRootMotion)
        .Field("unscaledTime", &Animator::unscaledTime)
        .Field("speed", &Animator::speed)
        .Field("cullingMode", &Animator::cullingMode);
    f.Operation("SetTrigger", &Animator::SetTriggerOp);
    f.Operation("Play", &Animator::PlayOp);
    f.Operation("Rebind", &Animator::Rebind);
}

Animator::Animator() {
    // GatherEvents stops at this count, so gathering does not have to grow the list in the middle
    // of a frame.
    m_pendingEvents.reserve(MAX_PENDING_EVENTS);
}

Animator::~Animator() {
    Unregister();
}

// The span looks straight into the live list: an animator enabled or disabled while it is being
// walked can move entries or make the span invalid.
std::span<Animator* const> Animator::All() {
    return Live();
}

void Animator::Register() {
    if (m_registered) return;
    Live().push_back(this);
    m_registered = true;
}

// Reached from disabling, destruction and the destructor; the flag makes the later calls do
// nothing. The last entry fills the gap, which avoids shifting the rest.
void Animator::Unregister() {
    if (!m_registered) return;
    auto& live = Live();
    auto it = std::find(live.begin(), live.end(), this);
    if (it != live.end()) {
        *it = live.back();
        live.pop_back();
    }
    m_registered = false;
}

// Compares the public controller field with m_controller, the one in use. Assigning the field
// alone changes nothing while the animator runs; the new value is taken up here or through
// SetController.
void Animator::OnEnable() {
    // A re-enabled animator starts over from its default states, as a pooled
    // object or a re-shown screen expects.
    if (controller != m_controller) {
        SetController(controller);
    } else if (m_controller) {
        Rebind();
    }
    Register();
}

void Animator::OnDisable() {
    Unregister();
}

void Animator::OnDestroyed() {
    Unregister();
}

// Drops the rig without looking up the new one: BindRig does that in the next Evaluate that has
// time to advance, or in Rebind. The two resets read m_controller, so they must come after it is
// assigned.
void Animator::SetController(std::shared_ptr<const AnimatorController> c) {
    controller = c;
    m_controller = std::move(c);
    m_bones.clear();
    m_bind.clear();
    m_bound = false;
    m_poseBehind = false;
    ResetParameters();
    ResetLayers();
}

void Animator::ResetParameters() {
    // Raised even when the values end up equal or there is no controller, so no blend or
    // transition check cached for the old parameters survives.
    ++m_paramVersion;
    m_params.assign(m_controller ? m_controller->parameters.size() : 0, ParamValue{});
    if (!m_controller) return;
    // Copies all three defaults whatever the parameter's type; Param makes sure the matching one
    // is read later.
    for (size_t i = 0; i < m_params.size(); ++i) {
        const AnimatorParameter& p = m_controller->parameters[i];
        m_params[i].f = p.defaultFloat;
        m_params[i].i = p.defaultInt;
        m_params[i].b = p.defaultBool;
    }
}

// Replaces each layer's whole run, including any fade, its cached blend and its quiet marks, so
// state numbers from another controller cannot match by chance. Weights set with SetLayerWeight
// are lost too.
void Animator::ResetLayers() {
    m_layers.assign(m_controller ? m_controller->layers.size() : 0, LayerRun{});
    for (size_t i = 0; i < m_layers.size(); ++i) {
        m_layers[i].current.state = m_controller->layers[i].defaultState;
        m_layers[i].weight = m_controller->layers[i].weight;
    }
}

// Starts the animator over: rig, parameters, layers and waiting events. Called by an event
// receiver, it also ends the delivery in progress, because the list DeliverEvents walks becomes
// empty.
void Animator::Rebind() {
    // Put the rig back into its bind pose before looking it up again, so the
    // bind pose never picks up an animated placement.
    for (size_t i = 0; i < m_bones.size(); ++i) {
        if (SceneObject* o = m_bones[i].Get()) {
            Transform& t = o->GetTransform();
            t.SetLocalPosition(m_bind[i].position);
            t.SetLocalRotation(m_bind[i].rotation);
            t.SetLocalScale(m_bind[i].scale);
        }
    }
    // BindRig returns at once while this is set, so it has to be cleared first.
    m_bound = false;
    m_poseBehind = false;  // the rig is back in its bind pose
    BindRig();
    ResetParameters();
    ResetLayers();
    m_pendingEvents.clear();
}

// Finds the object for each bone name of the controller and records where it rests. The arrays
// made here share the index of the controller's bone list, which is also what trackBones holds.
// Without a controller or owner it leaves m_bound false, so a later call tries again.
void Animator::BindRig() {
    if (m_bound || !m_controller || Owner() == nullptr) return;
    const size_t n = m_controller->bones.size();
    std::vector<Handle<SceneObject>> old = std::move(m_bones);
    std::vector<BindPose> oldBind = std::move(m_bind);
    m_bones.assign(n, Handle<SceneObject>());
    m_bind.assign(n, BindPose{});
    Transform& root = GetTransform();
    for (size_t i = 0; i < n; ++i) {
        const std::string& name = m_controller->bones[i];
        Transform* t = nullptr;
        // Three forms of name: empty or "." means the animator's own object, one with a slash is a
        // path from it, and a plain name is searched for at any depth.
        if (name.empty() || name == ".") {
            t = &root;
        } else if (name.find('/') != std::string::npos) {
            t = root.Find(name);
        } else {
            t = FindDescendant(root, name);
        }
        // A missing bone keeps an empty handle. Its tracks are then skipped in AccumulateState,
        // and the rest of the rig still animates.
        if (t == nullptr) continue;
        m_bones[i] = t->Owner();
        // The same object at the same index keeps its earlier bind pose, since its present
        // placement may be an animated one. Only newly found objects are measured.
        if (i < old.size() && old[i].Get() == t->Owner()) {
            m_bind[i] = oldBind[i];
        } else {
            m_bind[i] = BindPose{t->LocalPosition(), t->LocalRotation(), t->LocalScale()};
        }
    }
    // Scratch space for WritePose, sized once here so that posing does not allocate.
    m_live.assign(n, nullptr);
    m_accum.assign(n, BoneAccum{});
    m_pose.assign(n, BonePose{});
    m_bound = true;
}

// ---- parameters ---------------------------------------------------------------

int Animator::Param(std::string_view name, AnimatorParameterType type, bool forWrite) const {
    if (!m_controller) return -1;
    const int i = m_controller->FindParameter(name);
    // Types must match, with one exception: a trigger may be read as a bool but not written as
    // one. GetBool on a trigger works, while SetBool on it warns and does nothing.
    const bool typeOk =
        i >= 0 && (m_controller->parameters[static_cast<size_t>(i)].type == type ||
                   (!forWrite && type == AnimatorParameterType::BOOL &&
                    m_controller->parameters[static_cast<size_t>(i)].type == AnimatorParameterType::TRIGGER));
    if (typeOk) return i;
    // One warning per animator, whichever name fails first, since a wrong name is usually asked
    // for every frame.
    if (!m_warned) {
        m_warned = true;
        Log::Warning("animator on '" + (Owner() ? Owner()->Name() : std::string("?")) + "': no parameter '" +
                     std::string(name) + "' of that type in controller '" + m_controller->name + "'");
    }
    return -1;
}

// The version moves only when the value does, so game code may set the same speed every frame
// without making the blends be worked out again or waking quiet transition checks. A plain
// comparison would also see a stored NaN as changed every time.
template <typename T>
void Animator::Store(T& slot, T value) {
    // Bit for bit: -0 and +0 or two NaNs may blend differently.
    if constexpr (std::is_same_v<T, float>) {
        if (std::bit_cast<uint32_t>(slot) != std::bit_cast<uint32_t>(value)) ++m_paramVersion;
    } else {
        if (slot != value) ++m_paramVersion;
    }
    slot = value;
}

void Animator::SetFloat(std::string_view name, float value) {
    if (int i = Param(name, AnimatorParameterType::FLOAT, true); i >= 0)
        Store(m_params[static_cast<size_t>(i)].f, value);
}
void Animator::SetInteger(std::string_view name, int32_t value) {
    if (int i = Param(name, AnimatorParameterType::INT, true); i >= 0)
        Store(m_params[static_cast<size_t>(i)].i, value);
}
void Animator::SetBool(std::string_view name, bool value) {
    if (int i = Param(name, AnimatorParameterType::BOOL, true); i >= 0)
        Store(m_params[static_cast<size_t>(i)].b, value);
}
void Animator::SetTrigger(std::string_view name) {
    if (int i = Param(name, AnimatorParameterType::TRIGGER, true); i >= 0)
        Store(m_params[static_cast<size_t>(i)].b, true);
}
void Animator::ResetTrigger(std::string_view name) {
    if (int i = Param(name, AnimatorParameterType::TRIGGER, true); i >= 0)
        Store(m_params[static_cast<size_t>(i)].b, false);
}
float Animator::GetFloat(std::string_view name) const {
    const int i = Param(name, AnimatorParameterType::FLOAT, false);
    return i >= 0 ? m_params[static_cast<size_t>(i)].f : 0.0f;
}
int32_t Animator::GetInteger(std::string_view name) const {
    const int i = Param(name, AnimatorParameterType::INT, false);
    return i >= 0 ? m_params[static_cast<size_t>(i)].i : 0;
}
bool Animator::GetBool(std::string_view name) const {
    const int i = Param(name, AnimatorParameterType::BOOL, false);
    return i >= 0 && m_params[static_cast<size_t>(i)].b;
}
bool Animator::HasParameter(std::string_view name) const {
    return m_controller && m_controller->FindParameter(name) >= 0;
}

// ---- states -------------------------------------------------------------------

void Animator::Play(std::string_view state, int layer, float normalizedTime) {
    if (!m_controller) return;
    int l = layer;
    int s = -1;
    // The loop stops at the first match, so l is left at the layer where s was found.
    if (l < 0) {
        for (size_t i = 0; i < m_controller->layers.size() && s < 0; ++i) {
            s = m_controller->layers[i].FindState(state);
            l = static_cast<int>(i);
        }
    } else if (l < static_cast<int>(m_controller->layers.size())) {
        s = m_controller->layers[static_cast<size_t>(l)].FindState(state);
    }
    if (s < 0) {
        Log::Warning("animator on '" + Owner()->Name() + "': no state '" + std::string(state) + "' to play");
        return;
    }
    LayerRun& run = m_layers[static_cast<size_t>(l)];
    // With KEEP_TIME a state already playing is left alone, along with any fade into it, so this
    // can be called every frame without restarting the clip.
    if (normalizedTime == KEEP_TIME && run.current.state == s) return;
    // Negative, infinite and NaN times all start at 0; an infinite time would make the later
    // wrapping give NaN.
    const double t = std::isfinite(normalizedTime) ? std::max(0.0, static_cast<double>(normalizedTime)) : 0.0;
    run.fadingOut.state = -1;
    run.current = StateRun{s, t, t};
}

// Unlike Play, naming the state already playing restarts it and fades it with its own earlier run.
// A duration of zero or less becomes a cut in StartTransition.
void Animator::CrossFade(std::string_view state, float durationSeconds, int layer, float normalizedTime) {
    if (!m_controller) return;
    int l = layer < 0 ? 0 : layer;
    int s = -1;
    if (layer < 0) {
        for (size_t i = 0; i < m_controller->layers.size() && s < 0; ++i) {
            s = m_controller->layers[i].FindState(state);
            l = static_cast<int>(i);
        }
    } else if (l < static_cast<int>(m_controller->layers.size())) {
        s = m_controller->layers[static_cast<size_t>(l)].FindState(state);
    }
    if (s < 0) {
        Log::Warning("animator on '" + Owner()->Name() + "': no state '" + std::string(state) +
                     "' to cross-fade to");
        return;
    }
    // A temporary transition without conditions, so starting it consumes no trigger.
    AnimatorTransition t;
    t.to = s;
    t.duration = std::max(0.0f, durationSeconds);
    t.offset = std::max(0.0f, normalizedTime);
    StartTransition(m_layers[static_cast<size_t>(l)], t);
}

float Animator::GetLayerWeight(int layer) const {
    return layer >= 0 && layer < LayerCount() ? m_layers[static_cast<size_t>(layer)].weight : 0.0f;
}

// Layer 0 keeps the value but WritePose ignores it: the base layer counts in full.
void Animator::SetLayerWeight(int layer, float weight) {
    if (layer >= 0 && layer < LayerCount())
        m_layers[static_cast<size_t>(layer)].weight = std::clamp(weight, 0.0f, 1.0f);
}

// During a fade this is the state coming in, not the one going out. The reference points into the
// controller, so copy the name if it must outlive a controller swap.
const std::string& Animator::GetCurrentStateName(int layer) const {
    if (!m_controller || layer < 0 || layer >= LayerCount()) return EmptyName();
    const int s = m_layers[static_cast<size_t>(layer)].current.state;
    if (s < 0) return EmptyName();
    return m_controller->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(s)].name;
}

// Having no state gives an empty name, so an empty query is refused; otherwise it would match a
// layer that plays nothing.
bool Animator::IsInState(std::string_view state, int layer) const {
    return m_controller && GetCurrentStateName(layer) == state && !state.empty();
}

// Not wrapped: 2.25 means a quarter of the way through the third pass, and a clip that does not
// loop goes on counting past 1.
float Animator::GetNormalizedTime(int layer) const {
    if (layer < 0 || layer >= LayerCount()) return 0.0f;
    return static_cast<float>(m_layers[static_cast<size_t>(layer)].current.normalized);
}

bool Animator::IsInTransition(int layer) const {
    return layer >= 0 && layer < LayerCount() && m_layers[static_cast<size_t>(layer)].InTransition();
}

// Reading either delta from a receiver tells DeliverRootMotion that the game moves the object
// itself, so the automatic step is left out for that update. Even a read for logging has this
// effect. Reads outside the pass have none, as the mark is cleared before receivers are called.
glm::vec3 Animator::DeltaPosition() const {
    m_deltaRead = true;
    return m_deltaPosition;
}

glm::quat Animator::DeltaRotation() const {
    m_deltaRead = true;
    return m_deltaRotation;
}

// ---- evaluation ---------------------------------------------------------------

int Animator::StateClips(const AnimatorState& s, ClipWeight (&out)[2]) const {
    if (s.clip >= 0) {
        out[0] = {s.clip, 1.0f};
        return 1;
    }
    if (s.children.empty()) return 0;
    const float x = m_params[static_cast<size_t>(s.blendParameter)].f;
    const auto& c = s.children;
    // Outside the range of thresholds the end clip plays alone; nothing is extrapolated.
    if (c.size() == 1 || x <= c.front().threshold) {
        out[0] = {c.front().clip, 1.0f};
        return 1;
    }
    if (x >= c.back().threshold) {
        out[0] = {c.back().clip, 1.0f};
        return 1;
    }
    for (size_t i = 1; i < c.size(); ++i) {
        if (x <= c[i].threshold) {
            const float span = c[i].threshold - c[i - 1].threshold;
            // With thresholds 0, 2 and 6 and a value of 3, u is (3 - 2) / 4 = 0.25, so the second
            // clip gets 0.75 and the third 0.25.
            const float u = span > 0.0f ? (x - c[i - 1].threshold) / span : 1.0f;
            out[0] = {c[i - 1].clip, 1.0f - u};
            out[1] = {c[i].clip, u};
            return 2;
        }
    }
    // Reached when the value is NaN, for which every comparison above is false.
    out[0] = {c.back().clip, 1.0f};
    return 1;
}

// The weighted mean length, so blended clips share one normalized time and stay in step: 1 s and
// 0.5 s at equal weight run as 0.75 s. An empty state counts as one second long, and the lower
// bound keeps AdvanceState from dividing by zero.
double Animator::ClipsLength(const ClipWeight (&cw)[2], int n) const {
    if (n == 0) return 1.0;
    double len = 0.0;
    for (int i = 0; i < n && i < 2; ++i)
        len += cw[i].weight * m_controller->clips[static_cast<size_t>(cw[i].clip)]->length;
    return std::max(len, 1e-4);
}

void Animator::WorkOutBlend(const AnimatorState& s, StateBlend& out) const {
    out.n = StateClips(s, out.cw);
    out.length = ClipsLength(out.cw, out.n);
}

// Reworks the blend only when the state or any parameter has changed. The result lives in the
// layer's run and is overwritten by the next change, so it is for use at once.
const Animator::StateBlend& Animator::CurrentBlend(LayerRun& run, const AnimatorLayer& layer) {
    if (run.blendState != run.current.state || run.blendVersion != m_paramVersion) {
        WorkOutBlend(layer.states[static_cast<size_t>(run.current.state)], run.blend);
        run.blendState = run.current.state;
        run.blendVersion = m_paramVersion;
    }
    return run.blend;
}

// Moves one state's time on, then collects its events and, where rootMotion is set, its share of
// the root step. Returns whether the heavier clip loops, which CheckTransitions needs for exit
// times; an empty state counts as looping.
bool Animator::AdvanceState(StateRun& run, const AnimatorLayer& layer, const StateBlend& blend, float dt,
                            float stateWeight, bool rootMotion) {
    const AnimatorState& s = layer.states[static_cast<size_t>(run.state)];
    const ClipWeight (&cw)[2] = blend.cw;
    const int n = blend.n;
    float rate = s.speed * speed;
    if (s.speedParameter >= 0) rate *= m_params[static_cast<size_t>(s.speedParameter)].f;
    run.previous = run.normalized;
    // With a length of 0.75 s, a step of 0.03 s at rate 1 adds 0.04. A negative rate runs time
    // backwards, and then GatherEvents finds nothing.
    run.normalized += static_cast<double>(dt) * rate / blend.length;
    if (n == 0) return true;
    // Events come from the heavier clip alone, or two blended walks would both sound their
    // footsteps. On equal weights the first clip wins.
    const int dominant = (n == 2 && cw[1].weight > cw[0].weight) ? 1 : 0;
    const AnimationClip& main = *m_controller->clips[static_cast<size_t>(cw[dominant].clip)];
    GatherEvents(main, run);
    if (!rootMotion || stateWeight <= 0.0f) return main.loop;
    for (int i = 0; i < n; ++i) {
        const size_t ci = static_cast<size_t>(cw[i].clip);
        const ClipFacts& facts = m_controller->clipFacts[ci];
        if (!facts.hasRootMotion) continue;
        const AnimationClip& clip = *m_controller->clips[ci];
        // A clip at 0.4 of its blend, in a state at 0.75 of its fade, adds 0.3 of its own
        // movement. Both sides of a fade add their part to the same sums.
        const float w = stateWeight * cw[i].weight;
        m_rootLocalDelta += w * clip.RootPositionDelta(run.previous, run.normalized, facts.rootLoopPosition);
        m_rootYawDelta += w * clip.RootYawDelta(run.previous, run.normalized, facts.rootLoopYaw);
    }
    return main.loop;
}

// Events of the dominant clip whose times lie in [previous, normalized) of
// this update, each loop of a looping clip counted once.
void Animator::GatherEvents(const AnimationClip& clip, const StateRun& run) {
    if (run.normalized <= run.previous || clip.events.empty()) return;
    if (!clip.loop) {
        for (const AnimationEvent& e : clip.events) {
            // Not wrapped, so an event at the very end has time 1 and fires in the step that
            // passes it.
            const double t = e.time / clip.length;
            if (t >= run.previous && t < run.normalized && m_pendingEvents.size() < MAX_PENDING_EVENTS) {
                m_pendingEvents.push_back(&e);
            }
        }
        return;
    }
    const double firstLoop = std::floor(run.previous);
    const double lastLoop = std::min(std::floor(run.normalized), firstLoop + MAX_LOOPS_PER_UPDATE);
    // A step from 0.9 to 1.2 is walked as [0.9, 1) in loop 0 and [0, 0.2) in loop 1.
    for (double loop = firstLoop; loop <= lastLoop; loop += 1.0) {
        const double from = std::max(run.previous - loop, 0.0);
        const double to = std::min(run.normalized - loop, 1.0);
        for (const AnimationEvent& e : clip.events) {
            // Wrapping turns an event at the very end into time 0, so it fires as the next loop
            // begins; as 1 it would lie outside every half-open range.
            const double t = Frac(e.time / clip.length);
            if (t >= from && t < to && m_pendingEvents.size() < MAX_PENDING_EVENTS)
                m_pendingEvents.push_back(&e);
        }
    }
}

// All conditions must hold, and an empty list holds at once, leaving the exit time as the one
// thing to wait for. Integers are compared as floats, which is exact up to 16777216.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
    for (const AnimatorCondition& c : t.conditions) {
        const ParamValue& v = m_params[static_cast<size_t>(c.parameter)];
        if (c.mode == ConditionMode::IF || c.mode == ConditionMode::IF_NOT) {
            if (v.b != (c.mode == ConditionMode::IF)) return false;
            continue;
        }
        const AnimatorParameter& p = m_controller->parameters[static_cast<size_t>(c.parameter)];
        const float x = p.type == AnimatorParameterType::INT ? static_cast<float>(v.i) : v.f;
        bool ok = false;
        switch (c.mode) {
            case ConditionMode::EQUALS:
                ok = x == c.threshold;
                break;
            case ConditionMode::NOT_EQUALS:
                ok = x != c.threshold;
                break;
            case ConditionMode::GREATER:
                ok = x > c.threshold;
                break;
            case ConditionMode::LESS:
                ok = x < c.threshold;
                break;
            case ConditionMode::IF:
            case ConditionMode::IF_NOT:
                break;
        }
        if (!ok) return false;
    }
    return true;
}

bool Animator::ExitTimeReached(const AnimatorTransition& t, const StateRun& run, bool looping) {
    if (!t.hasExitTime) return true;
    const double e = t.exitTime;
    // Here the exit stays open once passed, so a parameter that changes later can still use it. An
    // exit time of 1.0 or more counts whole passes: 2.5 waits for two and a half. Below, with an
    // exit time of 0.75, a step from 1.70 to 1.80 offers the exit because the floor goes from 0 to
    // 1, while 1.80 to 1.90 does not.
    if (e >= 1.0 || !looping) return run.normalized >= e;
    // Below one length a looping state offers the exit once per loop.
    return std::floor(run.normalized - e) > std::floor(run.previous - e) ||
           (run.previous < e && run.normalized >= e);
}

// Takes the first transition in list order whose conditions and exit time are met, any-state ones
// before the state's own. At most one starts per layer and update.
bool Animator::CheckTransitions(LayerRun& run, const AnimatorLayer& layer, bool looping) {
    // A check reads the parameters, the state and whether it is fading in,
    // and the state's time only through exit times: one that found nothing
    // and met no exit time finds nothing again while those three stay.
    const bool fading = run.InTransition();
    if (run.quietState == run.current.state && run.quietVersion == m_paramVersion &&
        run.quietInTransition == fading) {
        return false;
    }
    // Set before the conditions are tested, so a transition with an exit time keeps the check
    // running each update even while its conditions fail.
    bool timed = false;
    const auto quiet = [&] {
        if (timed) return false;
        run.quietState = run.current.state;
        run.quietVersion = m_paramVersion;
        run.quietInTransition = fading;
        return false;
    };
    const AnimatorState& cur = layer.states[static_cast<size_t>(run.current.state)];
    for (const AnimatorTransition& t : layer.anyState) {
        timed = timed || t.hasExitTime;
        if (!ConditionsHold(t) || !ExitTimeReached(t, run.current, looping)) continue;
        if (t.to == run.current.state && !t.canTransitionToSelf) return quiet();
        StartTransition(run, t);
        return true;
    }
    // While a fade runs, the state's own transitions wait; only the any-state ones above can
    // interrupt it.
    if (fading) return quiet();
    for (const AnimatorTransition& t : cur.transitions) {
        timed = timed || t.hasExitTime;
        if (!ConditionsHold(t) || !ExitTimeReached(t, run.current, looping)) continue;
        StartTransition(run, t);
        return true;
    }
    return quiet();
}

// Shared by CheckTransitions and CrossFade. It consumes the triggers this transition names and
// leaves others set for a later transition; without that, one SetTrigger would fire again and
// again.
void Animator::StartTransition(LayerRun& run, const AnimatorTransition& t) {
    for (const AnimatorCondition& c : t.conditions) {
        if (m_controller->parameters[static_cast<size_t>(c.parameter)].type ==
            AnimatorParameterType::TRIGGER) {
            Store(m_params[static_cast<size_t>(c.parameter)].b, false);
        }
    }
    const double start = t.offset;
    // At most two states blend. If a fade is interrupted, the state that was going out is dropped
    // and the one that was coming in starts to fade out from its present time.
    if (t.duration > 0.0f && run.current.state >= 0) {
        run.fadingOut = run.current;
        run.fadeElapsed = 0.0f;
        run.fadeDuration = t.duration;
    } else {
        run.fadingOut.state = -1;
    }
    // Previous and current time start equal, so no event or root movement before the offset is
    // counted.
    run.current = StateRun{t.to, start, start};
}

// Adds one state's clips into m_accum, keeping a weight for each channel because a clip may move a
// bone's rotation and not its position. WritePose clears the sums first and calls this once per
// state. Returns whether anything was added.
bool Animator::AccumulateState(const StateRun& run, const AnimatorLayer& layer, float weight) {
    if (weight <= 0.0f) return false;
    const AnimatorState& s = layer.states[static_cast<size_t>(run.state)];
    ClipWeight cw[2];
    // Worked out afresh rather than taken from the cached blend: CheckTransitions may have changed
    // the state since then, and the state fading out has no cache.
    const int n = StateClips(s, cw);
    bool any = false;
    for (int i = 0; i < n; ++i) {
        const size_t ci = static_cast<size_t>(cw[i].clip);
        const AnimationClip& clip = *m_controller->clips[ci];
        const std::vector<int>& boneOf = m_controller->trackBones[ci];
        const std::vector<uint8_t>& axes = m_controller->clipFacts[ci].rotationAxes;
        const float w = weight * cw[i].weight;
        // A looping clip wraps, while one that does not loop holds its last frame however far its
        // time has run on.
        const double nt = clip.loop ? Frac(run.normalized) : std::clamp(run.normalized, 0.0, 1.0);
        const float t = static_cast<float>(nt) * clip.length;
        for (size_t k = 0; k < clip.tracks.size(); ++k) {
            const size_t b = static_cast<size_t>(boneOf[k]);
            if (m_live[b] == nullptr) continue;
            const BoneTrack& track = clip.tracks[k];
            BoneAccum& acc = m_accum[b];
            if (!track.position.Empty()) {
                acc.position += w * track.position.Sample(t, clip.length);
                acc.wPosition += w;
                any = true;
            }
            if (!track.rotation.Empty()) {
                const glm::quat q = EulerDegreesOf(track.rotation.Sample(t, clip.length), axes[k]);
                glm::vec4 v(q.x, q.y, q.z, q.w);
                const glm::vec4 ref = acc.wRotation > 0.0f ? acc.rotation : glm::vec4(0, 0, 0, 1);
                // A quaternion and its negative are the same rotation, but summed with opposite
                // signs they cancel. Each is flipped to the side of the sum so far, or of the
                // identity when it is the first.
                if (glm::dot(v, ref) < 0.0f) v = -v;
                acc.rotation += w * v;
                acc.wRotation += w;
                any = true;
            }
            if (!track.scale.Empty()) {
                acc.scale += w * track.scale.Sample(t, clip.length);
                acc.wScale += w;
                any = true;
            }
        }
    }
    return any;
}

// Builds the pose layer by layer as offsets from the bind pose and writes it to the bones at the
// end. It reads the layers' present times without advancing them, so CatchUpPose can use it
// between updates.
void Animator::WritePose() {
    const size_t nb = m_bones.size();
    // No game code runs while posing, so each bone is looked up once.
    for (size_t b = 0; b < nb; ++b) m_live[b] = m_bones[b].Get();
    for (size_t b = 0; b < nb; ++b) m_pose[b] = BonePose{};
    for (size_t l = 0; l < m_layers.size(); ++l) {
        const LayerRun& run = m_layers[l];
        const AnimatorLayer& layer = m_controller->layers[l];
        // The base layer is not skipped, since it is the one that fills the pose the others are
        // laid over.
        if (l > 0 && run.weight <= 0.0f) continue;
        for (size_t b = 0; b < nb; ++b) m_accum[b] = BoneAccum{};
        const float wc = run.CurrentWeight();
        bool any = AccumulateState(run.current, layer, wc);
        if (run.InTransition()) any = AccumulateState(run.fadingOut, layer, 1.0f - wc) || any;
        // An upper layer that animates nothing (an empty state) leaves the pose.
        if (l > 0 && !any) continue;
        for (size_t b = 0; b < nb; ++b) {
            const BoneAccum& a = m_accum[b];
            BonePose& p = m_pose[b];
            if (l == 0) {
                // Channels a clip leaves out count as the bind pose.
                p.position = a.position;
                // Fading from a clip that turns the bone to one without that track leaves a weight
                // of, say, 0.6; the missing 0.4 is filled with the identity, so the bone eases
                // back to its bind pose. Scale is filled with 1 in the same way, and position
                // needs no term because its rest offset is zero.
                const glm::vec4 r = a.rotation + std::max(0.0f, 1.0f - a.wRotation) * glm::vec4(0, 0, 0, 1);
                p.rotation = glm::normalize(glm::quat(r.w, r.x, r.y, r.z));
                p.scale = a.scale + std::max(0.0f, 1.0f - a.wScale) * glm::vec3(1.0f);
                continue;
            }
            // Upper layers override the bones they animate, by their weight.
            if (a.wPosition > 0.0f) {
                // The sum is divided by its weight to get the true average, and the weight then
                // decides how far to move from the lower layers. A bone animated by one state at
                // 0.25 of a fade, in a layer at 0.8, moves 0.2 of the way.
                p.position =
                    glm::mix(p.position, a.position / a.wPosition, run.weight * std::min(a.wPosition, 1.0f));
            }
            if (a.wRotation > 0.0f) {
                const glm::vec4 r = a.rotation / a.wRotation;
                const glm::quat q = glm::normalize(glm::quat(r.w, r.x, r.y, r.z));
                p.rotation = glm::slerp(p.rotation, q, run.weight * std::min(a.wRotation, 1.0f));
            }
            if (a.wScale > 0.0f) {
                p.scale = glm::mix(p.scale, a.scale / a.wScale, run.weight * std::min(a.wScale, 1.0f));
            }
        }
    }
    for (size_t b = 0; b < nb; ++b) {
        SceneObject* o = m_live[b];
        if (o == nullptr) continue;
        Transform& t = o->GetTransform();
        // Clips store offsets: position is added, rotation is applied after the bind rotation in
        // the bone's own space, and scale multiplies.
        t.SetLocalPosition(m_bind[b].position + m_pose[b].position);
        t.SetLocalRotation(m_bind[b].rotation * m_pose[b].rotation);
        t.SetLocalScale(m_bind[b].scale * m_pose[b].scale);
    }
}

// Turns the summed root step into a world movement and a turn about Y, offers it to the receivers,
// and applies it here if none of them read it. Receivers are called even when the step is zero or
// applyRootMotion is off.
void Animator::DeliverRootMotion() {
    Transform& t = GetTransform();
    m_deltaPosition = t.Rotation() * (m_rootLocalDelta * t.LossyScale());
    // No turn (+0 degrees) is exactly the identity; most clips never turn.
    m_deltaRotation = m_rootYawDelta == 0.0f && !std::signbit(m_rootYawDelta)
                          ? glm::quat(1.0f, 0.0f, 0.0f, 0.0f)
                          : glm::angleAxis(glm::radians(m_rootYawDelta), glm::vec3(0, 1, 0));
    m_deltaRead = false;
    SceneObject* owner = Owner();
    // Only the object's components that take the step are called; the list
    // is made again when components come or go. One found not to take it
    // (its class has no such step) leaves the list after its first call.
    if (m_receiversVersion != owner->ComponentsVersion()) {
        m_receivers.clear();
        for (const auto& c : owner->Components()) {
            if (c.get() != this && c->TakesAnimatorMoved()) m_receivers.push_back(c.get());
        }
        m_receiversVersion = owner->ComponentsVersion();
        ListReceiversReach();
    }
    // Kept in a local so that the loop can tell when a receiver has added or removed components.
    const uint32_t version = m_receiversVersion;
    bool anyIdle = false;
    for (size_t i = 0; i < m_receivers.size(); ++i) {
        Component* c = m_receivers[i];
        if (c->IsActiveAndEnabled()) c->RaiseAnimatorMoved();
        // A receiver that changed the object's components ends the pass; the
        // list is made again next time (and c may be gone: not read again).
        if (owner->ComponentsVersion() != version) break;
        anyIdle = anyIdle || !c->TakesAnimatorMoved();
        if (!IsActiveAndEnabled()) break;
    }
    // A receiver found not to take the step leaves the list; one not called
    // this time (the pass ended early) is looked at on a later pass.
    if (anyIdle && owner->ComponentsVersion() == version) {
        m_receivers.EraseIf([](const Component* c) { return !c->TakesAnimatorMoved(); });
        ListReceiversReach();
    }
    // A receiver may have switched the animator off; the object is then not moved.
    if (!IsActiveAndEnabled()) return;
    if (!m_deltaRead && applyRootMotion) {
        t.SetPosition(t.Position() + m_deltaPosition);
        // Multiplied on the right, so the turn is about the object's own Y axis, whatever way it
        // leans.
        t.SetRotation(t.Rotation() * m_deltaRotation);
    }
}

// Does the casts once per change of the list instead of once per frame. It must follow every
// change to m_receivers, or it would keep pointers to components no longer in it.
void Animator::ListReceiversReach() {
    m_receiverReach.clear();
    for (size_t i = 0; i < m_receivers.size(); ++i) {
        if (const auto* p = dynamic_cast<const AnimatorMovedPrefetch*>(m_receivers[i])) m_receiverReach.push_back(p);
    }
}

namespace {

// One request per 64 bytes: 192 bytes ask for offsets 0, 64 and 128. A prefetch is a hint and does
// not fault on a bad address, which is what allows stale pointers to be passed in.
void PrefetchLines(const void* object, size_t bytes) {
    const char* p = static_cast<const char*>(object);
    for (size_t offset = 0; offset < bytes; offset += 64) __builtin_prefetch(p + offset);
}

// The leading part of a receiving component: its flags and the fields a
// root-motion step reads come first in the classes that take it.
constexpr size_t RECEIVER_BYTES = 192;

}  // namespace

// Covers the fields declared before m_dispatching, so the order of members in the class decides
// what is fetched. A field needed early in an update belongs above it.
void Animator::PrefetchSelf() const {
    const char* begin = reinterpret_cast<const char*>(this);
    PrefetchLines(begin, static_cast<size_t>(reinterpret_cast<const char*>(&m_dispatching) - begin));
}

void Animator::PrefetchOwner() const {
    if (const SceneObject* owner = Owner()) PrefetchLines(owner, sizeof(SceneObject));
}

void Animator::PrefetchOwnerAndReceivers() const {
    const SceneObject* owner = Owner();
    if (owner == nullptr) return;
    PrefetchLines(owner, sizeof(SceneObject));
    // Only the animator's own fields are read here (the object is on its
    // way): a stale entry of the list costs a useless prefetch, no more.
    for (size_t i = 0; i < m_receivers.size(); ++i) PrefetchLines(m_receivers[i], RECEIVER_BYTES);
}

// Reads the object and calls into its components, so it gains most when an earlier prefetch has
// already brought those in.
void Animator::PrefetchReceiversReach() const {
    // The receivers are called, so the list must be the one of the object's
    // components as they are now: it is, while the components version it
    // was made for holds (a stale one is rebuilt by the update itself).
    const SceneObject* owner = Owner();
    if (owner == nullptr || !IsActiveAndEnabled() || m_receiversVersion != owner->ComponentsVersion()) return;
    for (size_t i = 0; i < m_receiverReach.size(); ++i) m_receiverReach[i]->PrefetchForAnimatorMoved();
}

// Calls the operation named by each waiting event on every enabled component of the object that
// has it, this animator included. Events still waiting when the animator is switched off are
// dropped.
void Animator::DeliverEvents() {
    if (m_pendingEvents.empty()) return;
    m_dispatching = m_controller;  // keeps the clips alive if a receiver swaps the controller
    SceneObject* owner = Owner();
    // The list may be cleared by a receiver (Rebind); walk it by index.
    for (size_t e = 0; e < m_pendingEvents.size(); ++e) {
        if (!IsActiveAndEnabled()) break;
        const AnimationEvent* ev = m_pendingEvents[e];
        bool received = false;
        // The size is asked for again on each pass because an operation may add or remove
        // components.
        for (size_t i = 0; i < owner->Components().size(); ++i) {
            Component* c = owner->Components()[i].get();
            if (!c->IsActiveAndEnabled()) continue;
            // Looked up by the object's actual class first, then by its type name for components
            // whose class is not registered by itself.
            const ClassInfo* info = ComponentRegistry::Global().Find(std::type_index(typeid(*c)));
            if (info == nullptr && !c->TypeName().empty())
                info = ComponentRegistry::Global().Find(c->TypeName());
            const OperationInfo* op = info != nullptr ? info->FindOperation(ev->function) : nullptr;
            if (op == nullptr) continue;
            received = true;
            op->call(c, ev->arg);
        }
        // A disabled component does not count as a receiver. The warning comes once per animator,
        // as a looping clip would repeat it on every pass.
        if (!received && !m_warnedEvent) {
            m_warnedEvent = true;
            Log::Warning("animation event '" + ev->function + "' on '" + owner->Name() + "' has no receiver");
        }
    }
    m_pendingEvents.clear();
    m_dispatching.reset();
}

// Poses the bones from the present state times if culling had left them behind. Does nothing when
// the pose is current, so it can be called freely.
void Animator::CatchUpPose() {
    if (!m_poseBehind || !m_controller || !m_bound || Owner() == nullptr) return;
    WritePose();
    m_poseBehind = false;
}

// Advances and delivers even when unseen; visible decides only whether the bones are written, so
// movement and events do not depend on the camera.
void Animator::Evaluate(float deltaTime, bool visible) {
    if (!m_controller || Owner() == nullptr) return;
    if (deltaTime <= 0.0f) {
        // Nothing advances, but a culled animator seen again shows its state.
        if (visible) CatchUpPose();
        return;
    }
    m_stepSeconds = deltaTime;
    if (!m_bound) BindRig();
    // Events and root sums belong to one update, so they are cleared before any layer adds to
    // them.
    m_pendingEvents.clear();
    m_rootLocalDelta = glm::vec3(0.0f);
    m_rootYawDelta = 0.0f;
    for (size_t l = 0; l < m_layers.size(); ++l) {
        LayerRun& run = m_layers[l];
        const AnimatorLayer& layer = m_controller->layers[l];
        if (run.current.state < 0) continue;
        if (run.InTransition()) {
            run.fadeElapsed += deltaTime;
            // A finished fade is ended before the weights are read, so the new state counts in
            // full and the old one is not advanced again.
            if (run.fadeElapsed >= run.fadeDuration) run.fadingOut.state = -1;
        }
        const float wc = run.CurrentWeight();
        // Only layer 0 contributes root motion; an upper layer laid over it would otherwise move
        // the object a second time.
        const bool looping = AdvanceState(run.current, layer, CurrentBlend(run, layer), deltaTime, wc, l == 0);
        if (run.InTransition()) {
            // The state fading out keeps no blend of its own: it is worked
            // out each update for the short time the fade lasts.
            StateBlend out;
            WorkOutBlend(layer.states[static_cast<size_t>(run.fadingOut.state)], out);
            AdvanceState(run.fadingOut, layer, out, deltaTime, 1.0f - wc, l == 0);
        }
        // Runs after the times have moved, so exit times see this step. A state entered here is
        // posed in this update but first advances in the next one.
        CheckTransitions(run, layer, looping);
    }
    if (visible || cullingMode == AnimatorCullingMode::ALWAYS_ANIMATE) {
        WritePose();
        m_poseBehind = false;
    } else {
        m_poseBehind = true;
    }
    // Comes after the pose, so receivers find the bones already placed when the animator is posed
    // this update.
    DeliverRootMotion();
    DeliverEvents();
}

}  // namespace bt
