/*
 * Loads object templates from JSON files into a map keyed by name and hands out pointers to them.
 * LoadDirectory gathers the paths, parses them one by one and passes each entry through a Find
 * check to Add. The map owns the templates, so a returned pointer holds until its name is replaced
 * or the library goes. A load stops at the first error and keeps the templates added before it.
 */
#include "host/Template.h"

#include <algorithm>

#include "host/JsonFile.h"

namespace bt {

const Template* TemplateLibrary::Add(std::string name, nlohmann::json root, std::string file) {
    auto t = std::make_unique<Template>(name, std::move(file), std::move(root));
    const Template* raw = t.get();
    // Replacing a name destroys its old Template, and pointers handed out for it go with it.
    m_templates[std::move(name)] = std::move(t);
    return raw;
}

const Template* TemplateLibrary::Find(std::string_view name) const {
    auto it = m_templates.find(name);
    return it == m_templates.end() ? nullptr : it->second.get();
}

std::vector<std::string> TemplateLibrary::Names() const {
    std::vector<std::string> out;
    for (const auto& [n, t] : m_templates) out.push_back(n);
    return out;
}

std::string TemplateLibrary::LoadDirectory(const std::filesystem::path& dir) {
    std::error_code ec;
    // A missing directory counts as nothing to load, not as an error.
    if (!std::filesystem::is_directory(dir, ec)) return {};
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir, ec)) {
        if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
    }
    // Directory iteration has no fixed order; sorting makes the load order, and so which duplicate
    // is reported, repeatable.
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        nlohmann::json j;
        std::string readErr;
        if (!ReadJsonFile(path, j, readErr)) return readErr;
        // A file holds one template {"name", "object"} or a list of them.
        auto addOne = [&](const nlohmann::json& t) -> std::string {
            if (!t.is_object() || !t.contains("name") || !t["name"].is_string() || !t.contains("object") ||
                !t["object"].is_object()) {
                return path.string() + ": a template needs \"name\" and \"object\"";
            }
            const std::string name = t["name"].get<std::string>();
            // Add would silently replace the earlier template, so duplicates must be caught first.
            if (Find(name) != nullptr) return path.string() + ": template '" + name + "' is defined twice";
            Add(name, t["object"], path.string());
            return {};
        };
        if (j.is_array()) {
            for (const auto& t : j) {
                std::string err = addOne(t);
                if (!err.empty()) return err;
            }
        } else {
            std::string err = addOne(j);
            if (!err.empty()) return err;
        }
    }
    return {};
}

}  // namespace bt
