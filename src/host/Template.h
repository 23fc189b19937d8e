#pragma once
// Templates: stored object trees (JSON) that are instantiated into a scene or
// pooled. The library loads every file of data/templates/.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace bt {

class Template {
public:
    Template(std::string name, std::string file, nlohmann::json root)
        : m_name(std::move(name)), m_file(std::move(file)), m_root(std::move(root)) {
        if (m_root.is_object() && m_root.contains("tag") && m_root["tag"].is_string()) {
            m_tag = m_root["tag"].get<std::string>();
        }
    }
    const std::string& Name() const { return m_name; }
    const std::string& File() const { return m_file; }
    const nlohmann::json& Root() const { return m_root; }
    // Tag of the root object ("Untagged" when none is given).
    const std::string& Tag() const { return m_tag; }

private:
    std::string m_name;
    std::string m_file;
    nlohmann::json m_root;
    std::string m_tag = "Untagged";
};

class TemplateLibrary {
public:
    // Loads every *.json under dir; returns "" or one line naming the bad file.
    std::string LoadDirectory(const std::filesystem::path& dir);
    // Adds (or replaces) a template made in code.
    const Template* Add(std::string name, nlohmann::json root, std::string file = "<code>");
    const Template* Find(std::string_view name) const;
    std::vector<std::string> Names() const;

private:
    std::map<std::string, std::unique_ptr<Template>, std::less<>> m_templates;
};

}  // namespace bt
