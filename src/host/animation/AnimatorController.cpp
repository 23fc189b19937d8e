/*
 * Builds an AnimatorController from JSON: FromJson walks the document, the Read helpers parse
 * conditions and transitions, and names become indices so that playing needs no string lookups for
 * them. The order matters. Parameters are read before layers, because conditions, blends and speed
 * parameters are resolved against the list built so far, and a layer's state names are gathered
 * before its states, so a transition can point forward. Errors travel up as text, with each level
 * adding where it happened; an empty string means success, and the first error ends the read.
 * AddClip shares clips and bones across the whole controller.
 */
#include "host/animation/AnimatorController.h"

#include "host/animation/AnimationJson.h"

#include <algorithm>
#include <cmath>

namespace bt {

namespace {

// Several error messages below repeat these numbers as plain text ("at most 128", "1 to 16
// layers"), so change both together. MAX_TRANSITIONS limits one JSON list, not one state: a state
// can hold 128 transitions of its own plus those the layer's list adds to it.
constexpr size_t MAX_PARAMETERS = 128;
constexpr size_t MAX_LAYERS = 16;
constexpr size_t MAX_STATES = 128;
constexpr size_t MAX_TRANSITIONS = 128;
constexpr size_t MAX_CONDITIONS = 16;
constexpr size_t MAX_CHILDREN = 32;

using animjson::ReadFloat;

// Returns an error naming a key outside the allowed list, or an empty string. Without it a
// misspelt optional key such as "durration" would pass unnoticed and the default would stay in
// force. Callers check that j is an object first.
std::string CheckKeys(const nlohmann::json& j, std::initializer_list<std::string_view> allowed) {
    for (const auto& [key, v] : j.items()) {
        (void)v;
        if (std::find(allowed.begin(), allowed.end(), key) == allowed.end())
            return "unknown key '" + key + "'";
    }
    return {};
}

// The parameter's declared type decides which modes are legal, so ctl must already hold the
// parameters. Writes the parameter index and mode to out, and for int and float also the
// threshold. On an error out may be partly filled; the caller drops it.
std::string ReadCondition(const nlohmann::json& c, const AnimatorController& ctl, AnimatorCondition& out) {
    // contains() has to come before the lookup: operator[] on a const json requires the key to
    // exist.
    if (!c.is_object() || !c.contains("parameter") || !c["parameter"].is_string()) {
        return "a condition needs a \"parameter\"";
    }
    std::string err = CheckKeys(c, {"parameter", "mode", "value"});
    if (!err.empty()) return "condition: " + err;
    const std::string pname = c["parameter"].get<std::string>();
    out.parameter = ctl.FindParameter(pname);
    if (out.parameter < 0) return "condition: no parameter '" + pname + "'";
    const AnimatorParameterType type = ctl.parameters[static_cast<size_t>(out.parameter)].type;
    // A mode of the wrong type also ends up as "" here, and the next check tells it apart from an
    // absent one. After that, "" means the default for triggers and bools, but is refused for
    // numbers, which need an explicit comparison.
    std::string mode = c.contains("mode") && c["mode"].is_string() ? c["mode"].get<std::string>() : "";
    if (c.contains("mode") && !c["mode"].is_string())
        return "condition on '" + pname + "': 'mode' must be a string";
    const bool hasValue = c.contains("value");
    switch (type) {
        case AnimatorParameterType::TRIGGER:
            if (!mode.empty() && mode != "trigger")
                return "condition on trigger '" + pname + "': mode must be \"trigger\"";
            out.mode = ConditionMode::IF;
            return {};
        case AnimatorParameterType::BOOL:
            if (mode.empty() || mode == "true") {
                out.mode = ConditionMode::IF;
            } else if (mode == "false") {
                out.mode = ConditionMode::IF_NOT;
            } else if (mode == "equals") {
                // "equals" on a bool has no mode of its own but folds into the other two: a value
                // of false gives IF_NOT, exactly what mode "false" gives.
                if (!hasValue || !c["value"].is_boolean())
                    return "condition on '" + pname + "': 'value' must be a bool";
                out.mode = c["value"].get<bool>() ? ConditionMode::IF : ConditionMode::IF_NOT;
            } else {
                return "condition on bool '" + pname + "': mode must be \"true\", \"false\" or \"equals\"";
            }
            return {};
        case AnimatorParameterType::INT:
        case AnimatorParameterType::FLOAT: {
            if (mode == "equals")
                out.mode = ConditionMode::EQUALS;
            else if (mode == "notEquals")
                out.mode = ConditionMode::NOT_EQUALS;
            else if (mode == "greater")
                out.mode = ConditionMode::GREATER;
            else if (mode == "less")
                out.mode = ConditionMode::LESS;
            else
                return "condition on '" + pname +
                       "': mode must be \"equals\", \"notEquals\", \"greater\" or \"less\"";
            // A float that is computed or smoothed rarely lands exactly on a given value, so
            // equality is refused for floats and stays available to integers.
            if (type == AnimatorParameterType::FLOAT &&
                (out.mode == ConditionMode::EQUALS || out.mode == ConditionMode::NOT_EQUALS)) {
                return "condition on float '" + pname + "': only \"greater\" and \"less\"";
            }
            if (!hasValue || !ReadFloat(c["value"], out.threshold)) {
                return "condition on '" + pname + "': 'value' must be a number";
            }
            // Tests how the number was written, not its value: 2 passes, while 2.0 is stored by
            // the JSON library as a float and is refused.
            if (type == AnimatorParameterType::INT && !c["value"].is_number_integer()) {
                return "condition on integer '" + pname + "': 'value' must be an integer";
            }
            return {};
        }
    }
    return {};
}

// Resolves the target through stateNames rather than layer.states, because a state's own
// transitions are read while layer.states is still being filled. Appends to out.conditions, so out
// must be a fresh transition.
std::string ReadTransition(const nlohmann::json& t, const AnimatorController& ctl, const AnimatorLayer& layer,
                           const std::vector<std::string>& stateNames, AnimatorTransition& out) {
    if (!t.is_object() || !t.contains("to") || !t["to"].is_string()) return "a transition needs \"to\"";
    // "from" is allowed here for the layer's transition list, whose loop in FromJson reads it
    // itself before calling.
    std::string err =
        CheckKeys(t, {"from", "to", "conditions", "exitTime", "duration", "offset", "canTransitionToSelf"});
    if (!err.empty()) return "transition: " + err;
    (void)layer;
    const std::string to = t["to"].get<std::string>();
    auto it = std::find(stateNames.begin(), stateNames.end(), to);
    if (it == stateNames.end()) return "transition to unknown state '" + to + "'";
    // The position in stateNames is also the index in layer.states, since both are filled from the
    // same array in the same order. With states "Idle", "Walk", "Run", a transition to "Run" gives
    // 2. Skipping or reordering states in one loop alone would send transitions to the wrong
    // state.
    out.to = static_cast<int>(it - stateNames.begin());
    const std::string where = "transition to '" + to + "': ";
    if (t.contains("conditions")) {
        const auto& cs = t["conditions"];
        if (!cs.is_array() || cs.size() > MAX_CONDITIONS)
            return where + "'conditions': expected an array (at most 16)";
        for (const auto& c : cs) {
            AnimatorCondition cond;
            err = ReadCondition(c, ctl, cond);
            if (!err.empty()) return where + err;
            out.conditions.push_back(cond);
        }
    }
    // An explicit null counts as no exit time. There is no upper limit, because normalised time
    // grows past 1 as a state loops: 2.5 is halfway through the third pass.
    if (t.contains("exitTime") && !t["exitTime"].is_null()) {
        if (!ReadFloat(t["exitTime"], out.exitTime) || out.exitTime < 0.0f) {
            return where + "'exitTime' must be a normalised time >= 0";
        }
        out.hasExitTime = true;
    }
    // Zero passes: LayerRun::CurrentWeight gives full weight for a fade without length instead of
    // dividing by it. In this test and the next, ReadFloat runs first, so the range is checked on
    // the value just read.
    if (t.contains("duration") && (!ReadFloat(t["duration"], out.duration) || out.duration < 0.0f)) {
        return where + "'duration' must be seconds >= 0";
    }
    if (t.contains("offset") &&
        (!ReadFloat(t["offset"], out.offset) || out.offset < 0.0f || out.offset > 1.0f)) {
        return where + "'offset' must be in [0, 1]";
    }
    if (t.contains("canTransitionToSelf")) {
        if (!t["canTransitionToSelf"].is_boolean())
            return where + "'canTransitionToSelf' must be true or false";
        out.canTransitionToSelf = t["canTransitionToSelf"].get<bool>();
    }
    // With neither, nothing would hold the transition back. An empty "conditions" array counts as
    // none.
    if (!out.hasExitTime && out.conditions.empty()) return where + "needs conditions or an exit time";
    return {};
}

}  // namespace

// Returns the index or -1. While FromJson runs it sees just the states pushed so far, which is why
// the layer's transition list and the default state are resolved after the state loop.
int AnimatorLayer::FindState(std::string_view n) const {
    for (size_t i = 0; i < states.size(); ++i) {
        if (states[i].name == n) return static_cast<int>(i);
    }
    return -1;
}

// Returns the index or -1; callers must test for -1 before casting to size_t. FromJson also uses
// it to detect a repeated name.
int AnimatorController::FindParameter(std::string_view n) const {
    for (size_t i = 0; i < parameters.size(); ++i) {
        if (parameters[i].name == n) return static_cast<int>(i);
    }
    return -1;
}

// Returns the first match or -1. FromJson does not require layer names to differ, so of two layers
// sharing a name the later one can be reached by index but not through here.
int AnimatorController::FindLayer(std::string_view n) const {
    for (size_t i = 0; i < layers.size(); ++i) {
        if (layers[i].name == n) return static_cast<int>(i);
    }
    return -1;
}

// Returns the clip's index, adding it on first use. clips, trackBones and clipFacts run in
// parallel under that index, so they must grow together. The clip must not be null, as its tracks
// are read; FromJson checks the lookup's result before calling.
int AnimatorController::AddClip(std::shared_ptr<const AnimationClip> clip) {
    for (size_t i = 0; i < clips.size(); ++i) {
        // Compares pointers, not names or contents: states sharing a clip object share one entry,
        // while equal clips loaded as two objects get two.
        if (clips[i] == clip) return static_cast<int>(i);
    }
    std::vector<int> indices;
    // Gives each track the index of its bone in the controller's shared list. If bones holds
    // "Hips", "Spine" and the clip has tracks for "Spine", "Arm", then "Arm" is appended and
    // indices becomes 1, 2. Existing bones keep their places, so indices stored for earlier clips
    // stay valid.
    for (const BoneTrack& t : clip->tracks) {
        auto it = std::find(bones.begin(), bones.end(), t.bone);
        if (it == bones.end()) {
            bones.push_back(t.bone);
            indices.push_back(static_cast<int>(bones.size() - 1));
        } else {
            indices.push_back(static_cast<int>(it - bones.begin()));
        }
    }
    // Worked out once per clip, so that later users need not ask the clip again. rotationAxes gets
    // one entry per track, in track order, like indices.
    ClipFacts facts;
    facts.hasRootMotion = clip->HasRootMotion();
    facts.rootLoopPosition = clip->RootLoopPosition();
    facts.rootLoopYaw = clip->RootLoopYaw();
    for (const BoneTrack& t : clip->tracks)
        facts.rotationAxes.push_back(static_cast<uint8_t>(t.rotation.LiveComponents()));
    // The move empties clip, so everything read from it has to come before this line.
    clips.push_back(std::move(clip));
    trackBones.push_back(std::move(indices));
    clipFacts.push_back(std::move(facts));
    return static_cast<int>(clips.size() - 1);
}

// Fills out by appending and does not clear it, so pass a new controller. After an error out keeps
// what was read up to then, such as parameters, clips and bones, and should be discarded. findClip
// may return null for an unknown name, which is reported as an error.
std::string AnimatorController::FromJson(const nlohmann::json& j, const ClipLookup& findClip,
                                         AnimatorController& out) {
    if (!j.is_object()) return "a controller must be an object";
    std::string err = CheckKeys(j, {"name", "parameters", "layers"});
    if (!err.empty()) return "controller: " + err;
    if (j.contains("name")) {
        if (!j["name"].is_string()) return "controller: 'name' must be a string";
        out.name = j["name"].get<std::string>();
    }
    if (j.contains("parameters")) {
        const auto& ps = j["parameters"];
        if (!ps.is_array() || ps.size() > MAX_PARAMETERS)
            return "'parameters': expected an array (at most 128)";
        for (const auto& p : ps) {
            if (!p.is_object() || !p.contains("name") || !p["name"].is_string() || !p.contains("type") ||
                !p["type"].is_string()) {
                return "a parameter needs a \"name\" and a \"type\"";
            }
            AnimatorParameter param;
            param.name = p["name"].get<std::string>();
            const std::string where = "parameter '" + param.name + "': ";
            err = CheckKeys(p, {"name", "type", "default"});
            if (!err.empty()) return where + err;
            // Has to run before the push at the end of the loop, or the parameter would find
            // itself.
            if (out.FindParameter(param.name) >= 0) return where + "named twice";
            const std::string type = p["type"].get<std::string>();
            const bool hasDefault = p.contains("default");
            // Without a default, d is bound to "type" merely because a reference needs something
            // to refer to; the branches below read d only when hasDefault is set.
            const nlohmann::json& d = hasDefault ? p["default"] : p["type"];
            if (type == "float") {
                param.type = AnimatorParameterType::FLOAT;
                if (hasDefault && !ReadFloat(d, param.defaultFloat))
                    return where + "'default' must be a number";
            } else if (type == "int") {
                param.type = AnimatorParameterType::INT;
                if (hasDefault) {
                    // The type test comes first because get throws on a value such as a string.
                    // The limit is symmetric: 2147483647 and -2147483647 pass, while 2147483648
                    // and -2147483648 are refused.
                    if (!d.is_number_integer() || std::llabs(d.get<int64_t>()) >= (1LL << 31)) {
                        return where + "'default' must be an integer";
                    }
                    param.defaultInt = d.get<int32_t>();
                }
            } else if (type == "bool") {
                param.type = AnimatorParameterType::BOOL;
                if (hasDefault) {
                    if (!d.is_boolean()) return where + "'default' must be true or false";
                    param.defaultBool = d.get<bool>();
                }
            } else if (type == "trigger") {
                param.type = AnimatorParameterType::TRIGGER;
                if (hasDefault) return where + "a trigger has no default";
            } else {
                return where + "'type' must be \"float\", \"int\", \"bool\" or \"trigger\"";
            }
            out.parameters.push_back(std::move(param));
        }
    }
    if (!j.contains("layers") || !j["layers"].is_array() || j["layers"].empty() ||
        j["layers"].size() > MAX_LAYERS) {
        return "'layers': expected an array of 1 to 16 layers";
    }
    for (const auto& lj : j["layers"]) {
        if (!lj.is_object() || !lj.contains("name") || !lj["name"].is_string())
            return "a layer needs a \"name\"";
        // Built locally and moved into out at the end of the loop, so out.layers holds only layers
        // that were read completely.
        AnimatorLayer layer;
        layer.name = lj["name"].get<std::string>();
        const std::string lwhere = "layer '" + layer.name + "': ";
        err = CheckKeys(lj, {"name", "weight", "defaultState", "states", "transitions", "anyState"});
        if (!err.empty()) return lwhere + err;
        if (lj.contains("weight") &&
            (!ReadFloat(lj["weight"], layer.weight) || layer.weight < 0.0f || layer.weight > 1.0f)) {
            return lwhere + "'weight' must be in [0, 1]";
        }
        if (!lj.contains("states") || !lj["states"].is_array() || lj["states"].empty() ||
            lj["states"].size() > MAX_STATES) {
            return lwhere + "'states': expected an array of 1 to 128 states";
        }
        // First pass: names alone, so that the second pass can resolve transitions to states
        // further down the list. It also checks that each state is an object with a string name,
        // which the second pass relies on.
        std::vector<std::string> names;
        for (const auto& sj : lj["states"]) {
            if (!sj.is_object() || !sj.contains("name") || !sj["name"].is_string())
                return lwhere + "a state needs a \"name\"";
            names.push_back(sj["name"].get<std::string>());
            // The name has already been pushed and counts itself once, hence more than 1.
            if (std::count(names.begin(), names.end(), names.back()) > 1) {
                return lwhere + "state '" + names.back() + "' named twice";
            }
        }
        for (const auto& sj : lj["states"]) {
            AnimatorState state;
            state.name = sj["name"].get<std::string>();
            const std::string swhere = lwhere + "state '" + state.name + "': ";
            err = CheckKeys(sj, {"name", "clip", "blend", "speed", "speedParameter", "transitions"});
            if (!err.empty()) return swhere + err;
            if (sj.contains("clip")) {
                if (!sj["clip"].is_string()) return swhere + "'clip' must be a clip name";
                auto clip = findClip(sj["clip"].get<std::string>());
                if (!clip) return swhere + "no clip named '" + sj["clip"].get<std::string>() + "'";
                state.clip = out.AddClip(std::move(clip));
            }
            if (sj.contains("blend")) {
                // Relies on "clip" having been handled just above, since a resolved clip index is
                // 0 or more. A state with neither key is accepted.
                if (state.clip >= 0) return swhere + "either 'clip' or 'blend', not both";
                const auto& b = sj["blend"];
                if (!b.is_object() || !b.contains("parameter") || !b["parameter"].is_string() ||
                    !b.contains("children") || !b["children"].is_array() || b["children"].empty() ||
                    b["children"].size() > MAX_CHILDREN) {
                    return swhere + "'blend' needs a \"parameter\" and 1 to 32 \"children\"";
                }
                err = CheckKeys(b, {"parameter", "children"});
                if (!err.empty()) return swhere + "'blend': " + err;
                // The index is tested before it is used on the parameter list; || stops at the
                // first true part, so -1 is not used as an index.
                state.blendParameter = out.FindParameter(b["parameter"].get<std::string>());
                if (state.blendParameter < 0 ||
                    out.parameters[static_cast<size_t>(state.blendParameter)].type !=
                        AnimatorParameterType::FLOAT) {
                    return swhere + "'blend': '" + b["parameter"].get<std::string>() +
                           "' is not a float parameter";
                }
                for (const auto& cj : b["children"]) {
                    BlendChild child;
                    if (!cj.is_object() || !cj.contains("clip") || !cj["clip"].is_string() ||
                        !cj.contains("threshold") || !ReadFloat(cj["threshold"], child.threshold)) {
                        return swhere + "a blend child needs a \"clip\" and a \"threshold\"";
                    }
                    auto clip = findClip(cj["clip"].get<std::string>());
                    if (!clip) return swhere + "no clip named '" + cj["clip"].get<std::string>() + "'";
                    child.clip = out.AddClip(std::move(clip));
                    state.children.push_back(child);
                }
                // Orders the children by rising threshold, however the file lists them: 4, 0, 2
                // becomes 0, 2, 4. The sort is stable, so children with equal thresholds keep
                // their file order and the result is the same on every run.
                std::stable_sort(
                    state.children.begin(), state.children.end(),
                    [](const BlendChild& a, const BlendChild& c) { return a.threshold < c.threshold; });
            }
            // No range is enforced, so zero and negative speeds are accepted.
            if (sj.contains("speed") && !ReadFloat(sj["speed"], state.speed))
                return swhere + "'speed' must be a number";
            if (sj.contains("speedParameter")) {
                if (!sj["speedParameter"].is_string())
                    return swhere + "'speedParameter' must be a parameter name";
                state.speedParameter = out.FindParameter(sj["speedParameter"].get<std::string>());
                if (state.speedParameter < 0 ||
                    out.parameters[static_cast<size_t>(state.speedParameter)].type !=
                        AnimatorParameterType::FLOAT) {
                    return swhere + "'speedParameter' must name a float parameter";
                }
            }
            if (sj.contains("transitions")) {
                const auto& ts = sj["transitions"];
                if (!ts.is_array() || ts.size() > MAX_TRANSITIONS)
                    return swhere + "'transitions': expected an array";
                for (const auto& tj : ts) {
                    AnimatorTransition t;
                    err = ReadTransition(tj, out, layer, names, t);
                    if (!err.empty()) return swhere + err;
                    state.transitions.push_back(std::move(t));
                }
            }
            layer.states.push_back(std::move(state));
        }
        // A second way to write transitions, naming the source in "from". They are appended after
        // the state's own, and since the first transition that holds wins, the state's own take
        // precedence over these.
        if (lj.contains("transitions")) {
            const auto& ts = lj["transitions"];
            if (!ts.is_array() || ts.size() > MAX_TRANSITIONS)
                return lwhere + "'transitions': expected an array";
            for (const auto& tj : ts) {
                if (!tj.is_object() || !tj.contains("from") || !tj["from"].is_string()) {
                    return lwhere + "a layer transition needs \"from\" (a state name)";
                }
                const int from = layer.FindState(tj["from"].get<std::string>());
                if (from < 0)
                    return lwhere + "transition from unknown state '" + tj["from"].get<std::string>() + "'";
                AnimatorTransition t;
                err = ReadTransition(tj, out, layer, names, t);
                if (!err.empty()) return lwhere + "from '" + tj["from"].get<std::string>() + "': " + err;
                layer.states[static_cast<size_t>(from)].transitions.push_back(std::move(t));
            }
        }
        // Kept on the layer rather than copied into its states; the animator tries these before
        // the current state's transitions. Their order in the file is their priority.
        if (lj.contains("anyState")) {
            const auto& ts = lj["anyState"];
            if (!ts.is_array() || ts.size() > MAX_TRANSITIONS)
                return lwhere + "'anyState': expected an array";
            for (const auto& tj : ts) {
                AnimatorTransition t;
                err = ReadTransition(tj, out, layer, names, t);
                if (!err.empty()) return lwhere + "any state: " + err;
                layer.anyState.push_back(std::move(t));
            }
        }
        // Resolved last, when layer.states is complete, so any state of the layer can be named.
        // Without the key, the layer keeps its built-in default.
        if (lj.contains("defaultState")) {
            if (!lj["defaultState"].is_string()) return lwhere + "'defaultState' must be a state name";
            layer.defaultState = layer.FindState(lj["defaultState"].get<std::string>());
            if (layer.defaultState < 0)
                return lwhere + "unknown default state '" + lj["defaultState"].get<std::string>() + "'";
        }
        out.layers.push_back(std::move(layer));
    }
    return {};
}

}  // namespace bt
