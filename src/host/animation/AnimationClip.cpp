/*
 * Reads an animation clip from JSON and evaluates it over time. FromJson checks the data as it
 * fills the clip, passing each channel through ReadChannel and ReadKeys, and a fault comes back as
 * text, with an empty string meaning success. Afterwards Vec3Curve::Sample turns a time in seconds
 * into a vector by adding key interpolation and a sine wave. The root-motion methods work in
 * normalised time instead and take the difference of two samples, adding whole loops for a looping
 * clip. Sampling relies on the key order and positive length that the reader enforces.
 */
#include "host/animation/AnimationClip.h"

#include "host/animation/AnimationJson.h"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>
#include <glm/gtc/constants.hpp>

namespace bt {

namespace {

// The key bound holds per curve, the track and event bounds per clip. Each count is checked before
// its elements are read.
constexpr size_t MAX_KEYS = 1024;
constexpr size_t MAX_TRACKS = 128;
constexpr size_t MAX_EVENTS = 64;
// In seconds. The length error in FromJson spells out 3600 as text, so the two have to change
// together.
constexpr float MAX_LENGTH = 3600.0f;

using animjson::ReadFloat;

// On failure out may already hold the leading components, so callers give up on the result when
// this returns false.
bool ReadVec3(const nlohmann::json& v, glm::vec3& out) {
    if (!v.is_array() || v.size() != 3) return false;
    for (size_t i = 0; i < 3; ++i) {
        if (!ReadFloat(v[i], out[static_cast<int>(i)])) return false;
    }
    return true;
}

// Fills only the keys and leaves smooth and the wave alone, so the members of a channel object can
// come in any order. After an error out may hold part of the keys.
std::string ReadKeys(const nlohmann::json& v, float length, Vec3Curve& out) {
    if (!v.is_array()) return "'keys': expected an array of [time, x, y, z]";
    if (v.size() > MAX_KEYS) return "'keys': more than " + std::to_string(MAX_KEYS) + " keys";
    out.keys.clear();
    out.keys.reserve(v.size());
    for (const auto& k : v) {
        CurveKey key;
        if (!k.is_array() || k.size() != 4 || !ReadFloat(k[0], key.time) || !ReadFloat(k[1], key.value.x) ||
            !ReadFloat(k[2], key.value.y) || !ReadFloat(k[3], key.value.z)) {
            return "'keys': expected an array of [time, x, y, z]";
        }
        // The slack admits a last key rounded just past the end: in a 1 second clip 1.00005 passes
        // and 1.001 does not.
        if (key.time < 0.0f || key.time > length + 1e-4f) return "'keys': a key time lies outside the clip";
        // Equal times are allowed and make a jump: with x at 0, 0, 5, 5 for times 0, 1, 1, 2,
        // sampling at exactly 1 picks the key at 2 as the upper one and returns 5.
        if (!out.keys.empty() && key.time < out.keys.back().time) return "'keys': times must not decrease";
        out.keys.push_back(key);
    }
    return {};
}

// A channel: [[t, x, y, z], ...] or {"keys": [...], "smooth": bool,
// "wave": {"offset": [..], "amplitude": [..], "cycles": n, "phase": p}}.
std::string ReadChannel(const nlohmann::json& v, float length, Vec3Curve& out) {
    if (v.is_array()) return ReadKeys(v, length, out);
    if (!v.is_object()) return "expected keys or an object";
    for (const auto& [key, value] : v.items()) {
        if (key == "keys") {
            std::string err = ReadKeys(value, length, out);
            if (!err.empty()) return err;
        } else if (key == "smooth") {
            if (!value.is_boolean()) return "'smooth': expected true or false";
            out.smooth = value.get<bool>();
        } else if (key == "wave") {
            if (!value.is_object()) return "'wave': expected an object";
            // Even an empty wave object makes the curve count as non-empty; with the default
            // offset and amplitude it then adds zero.
            out.hasWave = true;
            for (const auto& [wk, wv] : value.items()) {
                bool ok = false;
                if (wk == "offset")
                    ok = ReadVec3(wv, out.waveOffset);
                else if (wk == "amplitude")
                    ok = ReadVec3(wv, out.waveAmplitude);
                else if (wk == "cycles")
                    ok = ReadFloat(wv, out.waveCycles);
                else if (wk == "phase")
                    ok = ReadFloat(wv, out.wavePhase);
                else
                    return "'wave': unknown key '" + wk + "'";
                if (!ok) return "'wave': bad value of '" + wk + "'";
            }
        } else {
            return "unknown key '" + key + "'";
        }
    }
    return {};
}

// Rounding down keeps the result in [0, 1) for negative times too: -0.25 gives 0.75. Doubles keep
// the fraction precise when a looping time has grown large.
double Frac(double x) {
    return x - std::floor(x);
}

}  // namespace

// An empty curve samples as zero, so a caller needing another default, such as 1 for scale, must
// check Empty first.
glm::vec3 Vec3Curve::Sample(float time, float length) const {
    glm::vec3 v(0.0f);
    if (!keys.empty()) {
        // Outside the keyed range the nearest end value holds; time is not wrapped here, so
        // looping is up to the caller. Passing both tests also means there is a key on either
        // side, which makes it - 1 valid below.
        if (time <= keys.front().time) {
            v = keys.front().value;
        } else if (time >= keys.back().time) {
            v = keys.back().value;
        } else {
            // Two keys (a straight root-motion line) need no search.
            auto it = keys.size() == 2 ? keys.begin() + 1
                                       : std::upper_bound(keys.begin(), keys.end(), time,
                                                          [](float t, const CurveKey& k) { return t < k.time; });
            const CurveKey& b = *it;
            const CurveKey& a = *(it - 1);
            const float span = b.time - a.time;
            float u = span > 0.0f ? (time - a.time) / span : 1.0f;
            // Eases in and out of each key: u = 0.25 becomes 0.0625 * 2.5 = 0.15625, while 0, 0.5
            // and 1 stay put.
            if (smooth) u = u * u * (3.0f - 2.0f * u);
            v = glm::mix(a.value, b.value, u);
        }
    }
    if (hasWave) {
        // Time counts as a share of the length, so a whole number of cycles ends where it began.
        // With length 2, one cycle and no phase, time 0.5 gives sin(pi / 2) = 1, hence offset +
        // amplitude.
        const float len = length > 0.0f ? length : 1.0f;
        const float s = std::sin(glm::two_pi<float>() * (waveCycles * time / len + wavePhase));
        v += waveOffset + waveAmplitude * s;
    }
    return v;
}

// Walks all keys, so the result is worth keeping. A curve that only moves z gives 4 (bit 2). A set
// bit promises nothing about a given time; only a clear bit is a guarantee.
unsigned Vec3Curve::LiveComponents() const {
    unsigned live = 0;
    for (int i = 0; i < 3; ++i) {
        bool on = hasWave && (waveOffset[i] != 0.0f || waveAmplitude[i] != 0.0f);
        for (const CurveKey& k : keys) on = on || k.value[i] != 0.0f;
        if (on) live |= 1u << i;
    }
    return live;
}

// End minus start, so a curve need not begin at zero. A wave with whole cycles adds nothing here.
glm::vec3 AnimationClip::RootLoopPosition() const {
    if (rootPosition.Empty()) return glm::vec3(0.0f);
    return rootPosition.Sample(length, length) - rootPosition.Sample(0.0f, length);
}

float AnimationClip::RootLoopYaw() const {
    if (rootYaw.Empty()) return 0.0f;
    return rootYaw.Sample(length, length).y - rootYaw.Sample(0.0f, length).y;
}

// Works out the loop displacement on each call, which costs two samples; a one-shot never reads
// it, so zero is passed.
glm::vec3 AnimationClip::RootPositionDelta(double from, double to) const {
    return RootPositionDelta(from, to, loop ? RootLoopPosition() : glm::vec3(0.0f));
}

float AnimationClip::RootYawDelta(double from, double to) const {
    return RootYawDelta(from, to, loop ? RootLoopYaw() : 0.0f);
}

// For a looping clip, whole must be this clip's RootLoopPosition, or movement jumps at each loop
// boundary.
glm::vec3 AnimationClip::RootPositionDelta(double from, double to, const glm::vec3& whole) const {
    if (rootPosition.Empty()) return glm::vec3(0.0f);
    if (!loop) {
        // Past its end a one-shot stops moving: from 0.8 to 1.3 yields only the part from 0.8 to
        // 1, and from 1.3 to 1.8 yields zero.
        const float a = static_cast<float>(std::clamp(from, 0.0, 1.0)) * length;
        const float b = static_cast<float>(std::clamp(to, 0.0, 1.0)) * length;
        return rootPosition.Sample(b, length) - rootPosition.Sample(a, length);
    }
    // Counts the loop boundaries crossed, negative when time runs backwards. With length 1 and a
    // steady speed of 2, going from 0.8 to 1.3 gives 0.6 - 1.6 + 2 * 1 = 1, which is half a second
    // of movement.
    const double cycles = std::floor(to) - std::floor(from);
    return rootPosition.Sample(static_cast<float>(Frac(to)) * length, length) -
           rootPosition.Sample(static_cast<float>(Frac(from)) * length, length) +
           whole * static_cast<float>(cycles);
}

// Same scheme as RootPositionDelta, on the y component. Degrees are not wrapped, so a clip that
// turns 720 per loop reports both turns.
float AnimationClip::RootYawDelta(double from, double to, float whole) const {
    if (rootYaw.Empty()) return 0.0f;
    if (!loop) {
        const float a = static_cast<float>(std::clamp(from, 0.0, 1.0)) * length;
        const float b = static_cast<float>(std::clamp(to, 0.0, 1.0)) * length;
        return rootYaw.Sample(b, length).y - rootYaw.Sample(a, length).y;
    }
    const double cycles = std::floor(to) - std::floor(from);
    return rootYaw.Sample(static_cast<float>(Frac(to)) * length, length).y -
           rootYaw.Sample(static_cast<float>(Frac(from)) * length, length).y +
           whole * static_cast<float>(cycles);
}

// Without a valid name out is left untouched; a later error leaves it partly filled, so use it
// only when the result is empty.
std::string AnimationClip::FromJson(const nlohmann::json& j, AnimationClip& out) {
    if (!j.is_object()) return "a clip must be an object";
    if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty()) {
        return "a clip needs a \"name\"";
    }
    out = AnimationClip{};
    out.name = j["name"].get<std::string>();
    const std::string where = "clip '" + out.name + "': ";
    // Read ahead of the other keys because key times, event times and the root-motion end keys all
    // depend on the final length.
    if (j.contains("length")) {
        if (!ReadFloat(j["length"], out.length) || out.length <= 0.0f || out.length > MAX_LENGTH) {
            return where + "'length' must be a number of seconds in (0, 3600]";
        }
    }
    for (const auto& [key, v] : j.items()) {
        if (key == "name" || key == "length") continue;
        if (key == "loop") {
            if (!v.is_boolean()) return where + "'loop': expected true or false";
            out.loop = v.get<bool>();
        } else if (key == "tracks") {
            if (!v.is_array()) return where + "'tracks': expected an array";
            if (v.size() > MAX_TRACKS) return where + "too many tracks";
            for (const auto& t : v) {
                if (!t.is_object() || !t.contains("bone") || !t["bone"].is_string()) {
                    return where + "a track needs a \"bone\"";
                }
                BoneTrack track;
                // Tracks naming the same bone are not merged or refused; each stays an entry of
                // its own, in file order.
                track.bone = t["bone"].get<std::string>();
                for (const auto& [tk, tv] : t.items()) {
                    std::string err;
                    if (tk == "bone") continue;
                    if (tk == "position")
                        err = ReadChannel(tv, out.length, track.position);
                    else if (tk == "rotation")
                        err = ReadChannel(tv, out.length, track.rotation);
                    else if (tk == "scale")
                        err = ReadChannel(tv, out.length, track.scale);
                    else
                        err = "unknown key";
                    if (!err.empty()) return where + "track '" + track.bone + "' '" + tk + "': " + err;
                }
                out.tracks.push_back(std::move(track));
            }
        } else if (key == "rootMotion") {
            if (!v.is_object()) return where + "'rootMotion': expected an object";
            for (const auto& [rk, rv] : v.items()) {
                std::string err;
                if (rk == "velocity") {
                    glm::vec3 vel;
                    if (!ReadVec3(rv, vel)) return where + "'rootMotion' 'velocity': expected 3 numbers";
                    // A steady speed becomes a straight line of two keys: 2 units per second over
                    // 1.5 seconds ends at 3. The keys are replaced, not added to, so velocity and
                    // position keys do not combine.
                    out.rootPosition.keys = {{0.0f, glm::vec3(0.0f)}, {out.length, vel * out.length}};
                } else if (rk == "yawRate") {
                    float rate = 0.0f;
                    if (!ReadFloat(rv, rate))
                        return where + "'rootMotion' 'yawRate': expected degrees per second";
                    out.rootYaw.keys = {{0.0f, glm::vec3(0.0f)},
                                        {out.length, glm::vec3(0.0f, rate * out.length, 0.0f)}};
                } else if (rk == "position") {
                    err = ReadChannel(rv, out.length, out.rootPosition);
                } else if (rk == "yaw") {
                    // Uses the general [time, x, y, z] form, but only y has an effect, since the
                    // yaw methods read nothing else.
                    err = ReadChannel(rv, out.length, out.rootYaw);
                } else {
                    err = "unknown key";
                }
                if (!err.empty()) return where + "'rootMotion' '" + rk + "': " + err;
            }
        } else if (key == "events") {
            if (!v.is_array()) return where + "'events': expected an array";
            if (v.size() > MAX_EVENTS) return where + "too many events";
            for (const auto& e : v) {
                AnimationEvent ev;
                if (!e.is_object() || !e.contains("function") || !e["function"].is_string() ||
                    !e.contains("time") || !ReadFloat(e["time"], ev.time)) {
                    return where + "an event needs a \"time\" and a \"function\"";
                }
                // Unlike key times, event times get no slack; exactly 0 and exactly the length are
                // both accepted.
                if (ev.time < 0.0f || ev.time > out.length)
                    return where + "an event time lies outside the clip";
                ev.function = e["function"].get<std::string>();
                if (e.contains("arg")) {
                    const auto& a = e["arg"];
                    // The order of the tests picks the argument's type: 3 becomes an int32, 3.0 a
                    // float, and 3000000000, too large for an int32, also a float. Without "arg"
                    // the event keeps its default argument.
                    if (a.is_boolean())
                        ev.arg = a.get<bool>();
                    else if (a.is_number_integer() && std::llabs(a.get<int64_t>()) < (1LL << 31))
                        ev.arg = a.get<int32_t>();
                    else if (a.is_number())
                        ev.arg = a.get<float>();
                    else if (a.is_string())
                        ev.arg = a.get<std::string>();
                    else
                        return where + "event '" + ev.function + "': 'arg' must be a bool, number or string";
                }
                for (const auto& [ek, ev2] : e.items()) {
                    (void)ev2;
                    if (ek != "time" && ek != "function" && ek != "arg") {
                        return where + "event '" + ev.function + "': unknown key '" + ek + "'";
                    }
                }
                out.events.push_back(std::move(ev));
            }
            // Files may list events in any order. The stable sort keeps events with equal times in
            // the order they were written.
            std::stable_sort(
                out.events.begin(), out.events.end(),
                [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
        } else {
            return where + "unknown key '" + key + "'";
        }
    }
    return {};
}

}  // namespace bt
