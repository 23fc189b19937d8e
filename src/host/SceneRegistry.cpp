/*
 * Keeps scenes in one list, where an entry's position is its build index. Entries are appended or
 * updated in place, so an index stays valid once given. Lookups scan the list by name, and both
 * kinds of registration keep names unique.
 */
#include "host/SceneRegistry.h"

#include <algorithm>
#include "host/JsonFile.h"

namespace bt {

void SceneRegistry::RegisterFile(std::string name, std::filesystem::path file) {
    // The first registration wins, so a builder registered earlier is kept over a file.
    if (Has(name)) return;
    m_entries.push_back({std::move(name), std::move(file), nullptr});
}

void SceneRegistry::RegisterBuilder(std::string name, std::function<std::string(Scene&)> build) {
    for (auto& e : m_entries) {
        if (e.name == name) {
            // Replacing in place keeps the build index; the entry's file, if set, stays too.
            e.build = std::move(build);
            return;
        }
    }
    m_entries.push_back({std::move(name), {}, std::move(build)});
}

std::string SceneRegistry::RegisterDirectory(const std::filesystem::path& dir) {
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return dir.string() + ": no such folder";
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
    }
    // Directory order is unspecified, so sorting makes the build indexes repeatable. In an empty
    // registry, B, Start and A get 2, 0 and 1.
    std::sort(files.begin(), files.end());
    // "Start" comes first: it is the boot scene with build index 0.
    std::stable_partition(files.begin(), files.end(), [](const auto& p) { return p.stem() == "Start"; });
    for (const auto& path : files) {
        nlohmann::json j;
        std::string err;
        if (!ReadJsonFile(path, j, err)) return err;
        if (!j.is_object()) return path.string() + ": expected a JSON object";
        if (!j.contains("name") || !j["name"].is_string()) return path.string() + ": needs a \"name\"";
        const std::string name = j["name"].get<std::string>();
        // RegisterFile would drop a duplicate silently, so it is reported here; files handled
        // before the error stay registered.
        if (Has(name)) return path.string() + ": scene '" + name + "' is defined twice";
        RegisterFile(name, path);
    }
    return {};
}

int SceneRegistry::BuildIndex(std::string_view name) const {
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

std::vector<std::string> SceneRegistry::Names() const {
    std::vector<std::string> out;
    for (const auto& e : m_entries) out.push_back(e.name);
    return out;
}

// The pointer goes stale when a later registration grows the list.
const SceneRegistry::Entry* SceneRegistry::Find(std::string_view name) const {
    const int i = BuildIndex(name);
    return i < 0 ? nullptr : &m_entries[static_cast<size_t>(i)];
}

}  // namespace bt
