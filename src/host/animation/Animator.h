#pragma once
// Plays an animator controller on the rig under its scene object: named
// parameters drive the states of each layer, the pose is written to the bone
// transforms found by name, root motion is reported and applied, and
// animation events call operations of the components on the same object.
//
// Update order of one animator (AnimationSystem, after the frame's timed
// routines): advance every layer's states, cross-fades and events; take the
// first transition whose conditions hold (any-state transitions first; the
// first that holds wins, so one leading to the state already playing keeps
// it); write the pose; report root motion; deliver the events gathered.
// What a check or a blend reads besides time is the parameters and the
// state: a check that found nothing and met no exit time is not made again,
// and a state's blend is not worked out again, until a parameter's value or
// the layer's state (or fade) changes. That plays exactly as checking every
// update, for a fraction of the work in a horde that mostly walks on.
//
// Root motion: DeltaPosition() (world units) and DeltaRotation() describe the
// motion of the base layer in this update. Every enabled component on the
// object gets OnAnimatorMoved each update. A receiver that reads the deltas
// during that call has taken the motion over; otherwise, with
// applyRootMotion on, the animator moves its own transform.
//
// Culling: with cullingMode CULL_UPDATE_TRANSFORMS an animator that no camera
// sees (AnimationSystem's view, a sphere of CULL_RADIUS round its object)
// still runs its states, transitions, events and root motion every update,
// exactly as it would in view, but leaves its bones alone: what the camera
// sees never changes play, so a windowed and a headless run of one seed play
// the same game. Its pose is then behind its state; it is written from the
// current state the moment the animator is seen again. The animator's own
// object is never posed while culled, so a clip that animates it (bone "")
// only fits animators that always animate.

#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "host/Component.h"
#include "host/Handle.h"
#include "host/InlineVector.h"
#include "host/Reflection.h"
#include "host/animation/AnimatorController.h"

namespace bt {

// A component taking an animator's root motion (OnAnimatorMoved) that reads
// further objects when it does (its navigation agent, say) names them here,
// so the animation system can ask for their memory a few animators ahead of
// the call. It only prefetches: it changes nothing and may be called or not.
class AnimatorMovedPrefetch {
public:
    virtual void PrefetchForAnimatorMoved() const = 0;

protected:
    ~AnimatorMovedPrefetch() = default;
};

enum class AnimatorCullingMode {
    ALWAYS_ANIMATE,          // poses the bones every update
    CULL_UPDATE_TRANSFORMS,  // poses the bones only while seen
};

// Data names the modes "alwaysAnimate" and "cullUpdateTransforms".
template <>
struct FieldCodec<AnimatorCullingMode> {
    static std::string Read(AnimatorCullingMode& out, const Json& v, BindContext&);
};

class Animator : public Component {
public:
    // Play's normalised time that keeps a state that is already playing.
    static constexpr float KEEP_TIME = -std::numeric_limits<float>::infinity();

    static void Reflect(Fields<Animator>& f);

    // Configured.
    std::shared_ptr<const AnimatorController> controller;
    bool applyRootMotion = false;
    bool unscaledTime = false;  // real time (menus, pause screens)
    float speed = 1.0f;
    AnimatorCullingMode cullingMode = AnimatorCullingMode::ALWAYS_ANIMATE;

    // Radius round the animator's object that must be in view for a culled
    // animator to pose its bones (covers a standing character and its reach).
    static constexpr float CULL_RADIUS = 2.5f;

    Animator();
    ~Animator() override;

    // Replaces the controller; states and parameters start from the defaults.
    void SetController(std::shared_ptr<const AnimatorController> c);
    const AnimatorController* Controller() const { return m_controller.get(); }

    // Parameters. Unknown names and wrong types are ignored with one warning.
    void SetFloat(std::string_view name, float value);
    void SetInteger(std::string_view name, int32_t value);
    void SetBool(std::string_view name, bool value);
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    float GetFloat(std::string_view name) const;
    int32_t GetInteger(std::string_view name) const;
    bool GetBool(std::string_view name) const;  // also reads a trigger's state
    bool HasParameter(std::string_view name) const;

    // Plays a state at once (no cross-fade). layer -1: the first layer that
    // has the state. normalizedTime: where to start; KEEP_TIME leaves a state
    // that is already playing alone; any negative value starts from 0.
    void Play(std::string_view state, int layer = -1, float normalizedTime = KEEP_TIME);
    // Cross-fades to a state over the given seconds.
    void CrossFade(std::string_view state, float durationSeconds, int layer = -1,
                   float normalizedTime = 0.0f);
    // Back to the default states and parameter values; the rig is looked up
    // again and put back into its bind pose.
    void Rebind();

    int LayerCount() const { return static_cast<int>(m_layers.size()); }
    float GetLayerWeight(int layer) const;
    void SetLayerWeight(int layer, float weight);
    // The state playing (the target while cross-fading); "" without one.
    const std::string& GetCurrentStateName(int layer = 0) const;
    bool IsInState(std::string_view state, int layer = 0) const;
    // Normalised time of the current state: 0 at its start, 1 after one
    // length, growing on with every loop.
    float GetNormalizedTime(int layer = 0) const;
    bool IsInTransition(int layer = 0) const;

    bool ApplyRootMotion() const { return applyRootMotion; }
    void SetApplyRootMotion(bool on) { applyRootMotion = on; }
    // Root motion of the last update, in world space.
    glm::vec3 DeltaPosition() const;
    glm::quat DeltaRotation() const;
    // Seconds the last update covered (the frame's, scaled or real).
    float StepSeconds() const { return m_stepSeconds; }

    // One update of deltaTime seconds (the system calls it; tests may too).
    // visible: whether a camera sees the animator; a culled animator
    // (cullingMode CULL_UPDATE_TRANSFORMS) poses its bones only when it does.
    void Evaluate(float deltaTime, bool visible = true);
    // True while the bones show an older update than the state (a culled
    // animator skipped posing them).
    bool PoseBehind() const { return m_poseBehind; }
    // Writes the pose of the current state to the bones now; the system calls
    // it when a culled animator comes into view between updates.
    void CatchUpPose();

    // Every enabled animator, for the system.
    static std::span<Animator* const> All();

    // Asks for the memory an update will read, in stages a few animators
    // ahead (the system's pass): the animator's own fields that an update
    // reads; then, once those have arrived, its object, transform and the
    // components taking root motion; then what those reach in turn.
    // Prefetches change no result.
    void PrefetchSelf() const;
    void PrefetchOwnerAndReceivers() const;
    void PrefetchOwner() const;
    void PrefetchReceiversReach() const;

    // Operations callable from data.
    void SetTriggerOp(std::string name) { SetTrigger(name); }
    void PlayOp(std::string state) { Play(state, -1, 0.0f); }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroyed() override;

private:
    struct ParamValue {
        float f = 0.0f;
        int32_t i = 0;
        bool b = false;
    };
    struct StateRun {
        int state = -1;
        double normalized = 0.0;
        double previous = 0.0;  // normalised time before this update's advance
    };
    struct ClipWeight {
        int clip = -1;
        float weight = 0.0f;
    };
    // The clips a state plays with their weights, and their blended length.
    struct StateBlend {
        ClipWeight cw[2];
        int n = 0;
        double length = 1.0;
    };
    struct LayerRun {
        StateRun current;
        StateRun fadingOut;  // state >= 0 while cross-fading
        float fadeElapsed = 0.0f;
        float fadeDuration = 0.0f;
        float weight = 1.0f;
        // The last transition check that found nothing to take and read no
        // time (no exit times among the transitions it looked at): while the
        // state, the fade and the parameters are those it saw, it would find
        // nothing again.
        int quietState = -1;
        uint32_t quietVersion = 0;
        bool quietInTransition = false;
        // The current state's blend, as worked out for blendState under the
        // parameters of blendVersion.
        int blendState = -1;
        uint32_t blendVersion = 0;
        StateBlend blend;
        bool InTransition() const { return fadingOut.state >= 0; }
        float CurrentWeight() const {
            if (!InTransition() || fadeDuration <= 0.0f) return 1.0f;
            return std::min(1.0f, fadeElapsed / fadeDuration);
        }
    };
    struct BindPose {
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 scale{1.0f};
    };
    struct BoneAccum {
        glm::vec3 position{0.0f};
        glm::vec4 rotation{0.0f};
        glm::vec3 scale{0.0f};
        float wPosition = 0.0f;
        float wRotation = 0.0f;
        float wScale = 0.0f;
    };
    struct BonePose {
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 scale{1.0f};
    };

    int Param(std::string_view name, AnimatorParameterType type, bool forWrite) const;
    void ResetParameters();
    void ResetLayers();
    void BindRig();
    int StateClips(const AnimatorState& s, ClipWeight (&out)[2]) const;
    double ClipsLength(const ClipWeight (&cw)[2], int n) const;
    void WorkOutBlend(const AnimatorState& s, StateBlend& out) const;
    // The blend of the layer's current state, worked out again only when the
    // state or the parameters changed since the last time.
    const StateBlend& CurrentBlend(LayerRun& run, const AnimatorLayer& layer);
    // Sets a parameter's value; a value that differs (bit for bit) counts as
    // a change of the parameters.
    template <typename T>
    void Store(T& slot, T value);
    // Advances a state's time, gathers its events and root motion; returns
    // whether the state loops (its dominant clip does).
    bool AdvanceState(StateRun& run, const AnimatorLayer& layer, const StateBlend& blend, float dt,
                      float stateWeight, bool rootMotion);
    void GatherEvents(const AnimationClip& clip, const StateRun& run);
    bool ConditionsHold(const AnimatorTransition& t) const;
    static bool ExitTimeReached(const AnimatorTransition& t, const StateRun& run, bool looping);
    bool CheckTransitions(LayerRun& run, const AnimatorLayer& layer, bool looping);
    void StartTransition(LayerRun& run, const AnimatorTransition& t);
    // Adds a state's channels to m_accum; false when it has none.
    bool AccumulateState(const StateRun& run, const AnimatorLayer& layer, float weight);
    void WritePose();
    void DeliverRootMotion();
    void ListReceiversReach();
    void DeliverEvents();
    void Register();
    void Unregister();

    // The fields an update reads come first, together, and the rig's tables
    // and what only event delivery uses last: an unseen animator touches few
    // cache lines per frame, and PrefetchSelf asks only for those.
    std::shared_ptr<const AnimatorController> m_controller;
    bool m_bound = false;
    bool m_registered = false;
    mutable bool m_deltaRead = false;
    mutable bool m_warned = false;
    bool m_warnedEvent = false;
    bool m_poseBehind = false;
    float m_stepSeconds = 0.0f;
    uint32_t m_receiversVersion = ~uint32_t{0};  // the owner's components version the list was made for
    float m_rootYawDelta = 0.0f;
    glm::vec3 m_rootLocalDelta{0.0f};
    glm::vec3 m_deltaPosition{0.0f};
    glm::quat m_deltaRotation{1.0f, 0.0f, 0.0f, 0.0f};
    std::vector<const AnimationEvent*> m_pendingEvents;
    InlineVector<Component*, 4> m_receivers;  // the owner's components taking root motion
    // Those of m_receivers that name what they read (same order, fewer or as many).
    InlineVector<const AnimatorMovedPrefetch*, 2> m_receiverReach;
    // The layer runs of the usual controllers (up to three layers) sit
    // inside the animator: they are read every update.
    InlineVector<LayerRun, 3> m_layers;
    // Counts changes of the parameters' values: transition checks and blends
    // worked out under one count hold while it stays.
    uint32_t m_paramVersion = 0;

    std::shared_ptr<const AnimatorController> m_dispatching;
    // The parameters' values (up to eight inside the animator): read when a
    // transition check or a blend is worked out again, so after a change.
    InlineVector<ParamValue, 8> m_params;
    // The rig: read only when posing.
    std::vector<Handle<SceneObject>> m_bones;
    std::vector<SceneObject*> m_live;  // m_bones resolved once per pose (null: gone)
    std::vector<BindPose> m_bind;
    std::vector<BoneAccum> m_accum;
    std::vector<BonePose> m_pose;
};

}  // namespace bt
