#pragma once
// A clip: keyframed or wave-driven offsets of named bones over time, an
// optional root-motion curve and events at set times.
//
// Bone channels are offsets from the bone's bind pose (its local placement
// when the animator bound the rig): position is added, rotation (Euler
// degrees) is applied after the bind rotation, scale multiplies. A clip thus
// fits any rig whose bones carry the expected names, whatever their lengths.

#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include "host/Reflection.h"

namespace bt {

struct CurveKey {
    float time = 0.0f;
    glm::vec3 value{0.0f};
};

// A vector over clip time: either linear (or smoothed) keys, or a sine wave
// offset + amplitude * sin(2 pi (cycles * t / length + phase)), which loops
// seamlessly over the clip. Both can be given; they add up.
class Vec3Curve {
public:
    std::vector<CurveKey> keys;  // sorted by time
    bool smooth = false;         // smoothstep between keys
    bool hasWave = false;
    glm::vec3 waveOffset{0.0f};
    glm::vec3 waveAmplitude{0.0f};
    float waveCycles = 1.0f;
    float wavePhase = 0.0f;

    bool Empty() const { return keys.empty() && !hasWave; }
    glm::vec3 Sample(float time, float length) const;
    // Bit i set when some key or the wave can make component i non-zero;
    // the other components sample as exactly zero.
    unsigned LiveComponents() const;
};

struct BoneTrack {
    std::string bone;  // name of a descendant ("" = the animator's own object)
    Vec3Curve position;
    Vec3Curve rotation;  // Euler degrees
    Vec3Curve scale;     // multiplier; an empty curve means 1
};

struct AnimationEvent {
    float time = 0.0f;     // seconds into the clip
    std::string function;  // operation name on a component of the animator's object
    OpArg arg;             // optional argument
};

class AnimationClip {
public:
    std::string name;
    float length = 1.0f;  // seconds, > 0
    bool loop = false;
    std::vector<BoneTrack> tracks;
    // Root motion in the object's own frame: position (units) and yaw
    // (degrees, in the y component) as functions of clip time.
    Vec3Curve rootPosition;
    Vec3Curve rootYaw;
    std::vector<AnimationEvent> events;  // sorted by time

    bool HasRootMotion() const { return !rootPosition.Empty() || !rootYaw.Empty(); }

    // Root displacement between two normalised times of this clip (loops
    // counted whole for a looping clip; clamped to [0, 1] for a one-shot).
    glm::vec3 RootPositionDelta(double fromNormalized, double toNormalized) const;
    float RootYawDelta(double fromNormalized, double toNormalized) const;
    // The root displacement over one whole loop, and the deltas given it (a
    // controller works it out once per clip).
    glm::vec3 RootLoopPosition() const;
    float RootLoopYaw() const;
    glm::vec3 RootPositionDelta(double fromNormalized, double toNormalized, const glm::vec3& loopPosition) const;
    float RootYawDelta(double fromNormalized, double toNormalized, float loopYaw) const;

    // Reads one clip; "" or the reason. Bounded: counts and sizes are checked.
    static std::string FromJson(const nlohmann::json& j, AnimationClip& out);
};

}  // namespace bt
