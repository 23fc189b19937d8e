/*
 * Builds the level scenes from one base level plus the differences kept per world and per level.
 * RegisterLevelScenes copies the base objects for each level, applies the world's look, then the
 * level's own values, and registers a builder that makes the scene from the result. The helpers
 * find an object by name or path in the JSON and overwrite component fields there. ReadWorldLevels
 * and IsLevelSceneName answer questions about the same files without an engine, so both must keep
 * to the "<World> <n>" naming used at registration.
 */
#include "app/LevelScenes.h"

#include <memory>

#include "host/JsonFile.h"
#include "host/Scene.h"
#include "progress/GameControl.h"

namespace bt {
namespace {

// Reading fails both when the file cannot be read and when its top level is not an object, so
// callers may look up keys without a further check.
bool ReadJson(const Path& p, nlohmann::json& out, std::string& err) {
    if (!ReadJsonFile(p, out, err)) return false;
    if (out.is_object()) return true;
    err = p.string() + ": expected a JSON object";
    return false;
}

// The base scene's object with this name (a root).
nlohmann::json* FindRoot(nlohmann::json& objects, const std::string& name) {
    // With several objects of the same name, the first one wins.
    for (auto& o : objects) {
        if (o.is_object() && o.value("name", "") == name) return &o;
    }
    return nullptr;
}

// The base scene's object at a path of names ("Camera Rig/Main Camera").
nlohmann::json* FindPath(nlohmann::json& objects, const std::string& path) {
    // Each turn of the loop resolves one name: for "Camera Rig/Main Camera" it finds "Camera Rig"
    // among the roots, then "Main Camera" among its children. The result points into the given
    // JSON, so changes through it change that JSON, and it must not be kept once the arrays around
    // it are altered.
    nlohmann::json* list = &objects;
    nlohmann::json* found = nullptr;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        found = list->is_array() ? FindRoot(*list, name) : nullptr;
        if (found == nullptr) return nullptr;
        if (slash == std::string::npos) break;
        if (!found->contains("children")) return nullptr;
        list = &(*found)["children"];
        start = slash + 1;
    }
    return found;
}

// Merges field values into the component of that type on the object at the path.
std::string ApplyTo(nlohmann::json& objects, const std::string& path, const std::string& type,
                    const nlohmann::json& fields) {
    // Both the object and the component must already be in the base level; a misspelt path or type
    // gives an error and adds nothing.
    nlohmann::json* obj = FindPath(objects, path);
    if (obj == nullptr) return "the base level has no object '" + path + "'";
    if (!obj->contains("components")) return "object '" + path + "' has no component '" + type + "'";
    // Only the first component of the type is changed.
    for (auto& c : (*obj)["components"]) {
        if (c.value("type", "") != type) continue;
        if (!c.contains("fields")) c["fields"] = nlohmann::json::object();
        // Each named field is replaced whole, arrays and nested objects included; fields not named
        // keep their base value.
        for (const auto& [k, v] : fields.items()) c["fields"][k] = v;
        return {};
    }
    return "object '" + path + "' has no component '" + type + "'";
}

// Merges a level's field values into the component of that type on the
// object of the same name.
std::string Apply(nlohmann::json& objects, const std::string& type, const nlohmann::json& fields) {
    // A level's key serves as both object name and component type, so this reaches only root
    // objects that carry a component of their own name.
    return ApplyTo(objects, type, type, fields);
}

// A world's look: {"<object path>": {"<component type>": {field values}}},
// the same for every level of the world (template lists of the block
// generator, the ground's mesh, the light's tint).
std::string ApplyWorldObjects(nlohmann::json& objects, const nlohmann::json& world) {
    if (!world.is_object()) return "'worldObjects': expected {object: {component: fields}}";
    for (const auto& [path, components] : world.items()) {
        if (!components.is_object()) return "'worldObjects': '" + path + "': expected {component: fields}";
        for (const auto& [type, fields] : components.items()) {
            if (!fields.is_object()) return "'worldObjects': '" + path + "/" + type + "': expected field values";
            std::string e = ApplyTo(objects, path, type, fields);
            if (!e.empty()) return "'worldObjects': " + e;
        }
    }
    return {};
}

}  // namespace

std::string RegisterLevelScenes(Engine& engine) {
    const Path assets = engine.Options().assetDir;
    nlohmann::json worlds;
    std::string err;
    const Path worldsFile = assets / "levels" / "worlds.json";
    if (!ReadJson(worldsFile, worlds, err)) return err;
    if (!worlds.contains("worlds") || !worlds["worlds"].is_array() || !worlds.contains("base") ||
        !worlds["base"].is_string()) {
        return worldsFile.string() + ": expected {\"base\": \"...\", \"worlds\": [names]}";
    }
    // The base is read once, and each level below starts from its own copy of its objects.
    auto base = std::make_shared<nlohmann::json>();
    const Path baseFile = assets / worlds["base"].get<std::string>();
    if (!ReadJson(baseFile, *base, err)) return err;
    if (!base->contains("objects") || !(*base)["objects"].is_array()) return baseFile.string() + ": needs \"objects\"";
    int worldNumber = 0;
    for (const auto& w : worlds["worlds"]) {
        // Worlds are numbered from 1 in the order worlds.json lists them; that number becomes
        // activeWorld.
        ++worldNumber;
        if (!w.is_string()) return worldsFile.string() + ": world names must be strings";
        const std::string world = w.get<std::string>();
        const Path file = assets / "levels" / (world + ".json");
        nlohmann::json data;
        if (!ReadJson(file, data, err)) return err;
        if (!data.contains("levels") || !data["levels"].is_array()) return file.string() + ": needs \"levels\"";
        for (size_t i = 0; i < data["levels"].size(); ++i) {
            const nlohmann::json& level = data["levels"][i];
            // The place in the array gives the level's number: levels[0] of Downtown is "Downtown
            // 1". Reordering the array therefore renames the levels.
            const int number = static_cast<int>(i) + 1;
            const std::string name = world + " " + std::to_string(number);
            const std::string where = file.string() + ": levels[" + std::to_string(i) + "]";
            if (!level.is_object()) return where + ": expected an object";
            // The "scene" key is optional, but when present it must match the name worked out from
            // the position, which exposes an entry that was moved or left out.
            if (level.contains("scene") && level["scene"] != name) return where + ": scene should be '" + name + "'";
            // Checked now so that a bad file stops the program at start-up.
            nlohmann::json objects = (*base)["objects"];
            // The world's values go in before the level's, so where both set the same field the
            // level wins.
            if (data.contains("worldObjects")) {
                std::string e = ApplyWorldObjects(objects, data["worldObjects"]);
                if (!e.empty()) return file.string() + ": " + e;
            }
            for (const auto& [key, value] : level.items()) {
                // These two keys describe the entry itself and are not objects to change.
                if (key == "scene" || key == "level") continue;
                if (key == "spawnPoints") {
                    nlohmann::json* spawns = FindRoot(objects, "SpawnPoints");
                    if (spawns == nullptr) return where + ": the base level has no object 'SpawnPoints'";
                    if (!value.is_array()) return where + ": 'spawnPoints': expected an array of positions";
                    // The new list replaces all children of SpawnPoints, so none of the base
                    // level's own spawn points remain. The positions are named "Spawn 1", "Spawn
                    // 2" and so on.
                    nlohmann::json children = nlohmann::json::array();
                    for (size_t k = 0; k < value.size(); ++k) {
                        children.push_back({{"name", "Spawn " + std::to_string(k + 1)}, {"position", value[k]}});
                    }
                    (*spawns)["children"] = children;
                    continue;
                }
                if (!value.is_object()) return where + ": '" + key + "': expected field values";
                std::string e = Apply(objects, key, value);
                if (!e.empty()) return where + ": " + e;
            }
            // The builder runs long after this function has returned, and std::function may copy
            // it. The shared pointer keeps the JSON alive and makes such copies cheap.
            auto prepared = std::make_shared<nlohmann::json>(std::move(objects));
            const std::string fileName = file.string();
            // Registered level by level, so a fault in a later level returns an error with the
            // earlier ones already registered.
            engine.Scenes().RegisterBuilder(name, [prepared, fileName, world, worldNumber, number](Scene& s) {
                std::string e = s.BuildFromJson(*prepared, fileName);
                if (!e.empty()) return e;
                // A level started directly (not from the menu) still knows
                // which level it is.
                if (GameControl* gc = GameControl::Instance.Get()) {
                    // Set only after a successful build; a failed one returns above and leaves the
                    // active level unchanged. Without a GameControl this step is skipped.
                    gc->activeWorld = worldNumber;
                    gc->activeLevel = number;
                    gc->activeWorldName = world;
                }
                // Spelled out because both returns of the lambda must have the same type for it to
                // be deduced.
                return std::string();
            });
        }
    }
    return {};
}

std::string ReadWorldLevels(const Path& assetDir, std::vector<WorldLevels>& out) {
    // Emptied first, then filled world by world, so after an error it holds the worlds read before
    // the fault.
    out.clear();
    nlohmann::json worlds;
    std::string err;
    const Path worldsFile = assetDir / "levels" / "worlds.json";
    if (!ReadJson(worldsFile, worlds, err)) return err;
    if (!worlds.contains("worlds") || !worlds["worlds"].is_array()) {
        return worldsFile.string() + ": expected {\"base\": \"...\", \"worlds\": [names]}";
    }
    for (const auto& w : worlds["worlds"]) {
        if (!w.is_string()) return worldsFile.string() + ": world names must be strings";
        const std::string world = w.get<std::string>();
        const Path file = assetDir / "levels" / (world + ".json");
        nlohmann::json data;
        if (!ReadJson(file, data, err)) return err;
        if (!data.contains("levels") || !data["levels"].is_array()) return file.string() + ": needs \"levels\"";
        // Only the length of the array counts; the levels themselves are not checked here, as they
        // are at registration.
        out.push_back(WorldLevels{world, static_cast<int>(data["levels"].size())});
    }
    return {};
}

// Compares against each name in full, so "Downtown 03" or a number past the world's last level
// does not match.
bool IsLevelSceneName(const std::vector<WorldLevels>& worlds, const std::string& name) {
    for (const WorldLevels& w : worlds) {
        for (int n = 1; n <= w.levels; ++n) {
            if (name == w.world + " " + std::to_string(n)) return true;
        }
    }
    return false;
}

}  // namespace bt
