#pragma once
// A state machine of animation states, shared by every animator that uses it:
// parameters, layers, states (a clip or a 1D blend tree by a float
// parameter) and the transitions between them.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include "host/animation/AnimationClip.h"

namespace bt {

enum class AnimatorParameterType { FLOAT, INT, BOOL, TRIGGER };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::FLOAT;
    float defaultFloat = 0.0f;
    int32_t defaultInt = 0;
    bool defaultBool = false;
};

enum class ConditionMode { IF, IF_NOT, EQUALS, NOT_EQUALS, GREATER, LESS };

struct AnimatorCondition {
    int parameter = -1;  // index into the controller's parameters
    ConditionMode mode = ConditionMode::IF;
    float threshold = 0.0f;  // floats and integers compare against it
};

struct AnimatorTransition {
    int to = -1;  // state index in the layer
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1.0f;             // normalised time of the source state
    float duration = 0.15f;            // cross-fade, seconds
    float offset = 0.0f;               // normalised start time in the target state
    bool canTransitionToSelf = false;  // any-state transitions only
};

struct BlendChild {
    int clip = -1;  // index into the controller's clips
    float threshold = 0.0f;
};

struct AnimatorState {
    std::string name;
    int clip = -1;                     // a single clip, or -1
    int blendParameter = -1;           // float parameter of a blend tree
    std::vector<BlendChild> children;  // sorted by threshold
    float speed = 1.0f;
    int speedParameter = -1;  // float parameter multiplying the speed, or -1
    std::vector<AnimatorTransition> transitions;

    bool IsEmpty() const { return clip < 0 && children.empty(); }
    bool IsBlendTree() const { return !children.empty(); }
};

struct AnimatorLayer {
    std::string name;
    float weight = 1.0f;
    int defaultState = 0;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> anyState;  // checked before the state's own
    int FindState(std::string_view name) const;
};

// What evaluating a clip needs that follows from its data alone, worked out
// once when the clip joins a controller.
struct ClipFacts {
    bool hasRootMotion = false;
    glm::vec3 rootLoopPosition{0.0f};  // root displacement over one whole loop
    float rootLoopYaw = 0.0f;
    // Per track: bit i set when its rotation curve can move Euler angle i.
    std::vector<uint8_t> rotationAxes;
};

class AnimatorController {
public:
    using ClipLookup = std::function<std::shared_ptr<const AnimationClip>(std::string_view name)>;

    std::string name;
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;
    std::vector<std::shared_ptr<const AnimationClip>> clips;
    // Every bone name any clip animates, and for each clip and track the
    // index of its bone in this list.
    std::vector<std::string> bones;
    std::vector<std::vector<int>> trackBones;
    std::vector<ClipFacts> clipFacts;  // per clip

    int FindParameter(std::string_view name) const;
    int FindLayer(std::string_view name) const;

    // Reads a controller; clips are found by name. "" or the reason.
    static std::string FromJson(const nlohmann::json& j, const ClipLookup& findClip, AnimatorController& out);
    // Adds a clip (once) and returns its index; fills the bone table and the
    // clip's facts (clips, trackBones and clipFacts stay in step).
    int AddClip(std::shared_ptr<const AnimationClip> clip);
};

}  // namespace bt
