#pragma once
// The scenes the game knows, by name, in build order, and background loads.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace bt {

class Scene;

class SceneRegistry {
public:
    // A scene from a data file {"name", "objects": [...]}.
    void RegisterFile(std::string name, std::filesystem::path file);
    // A scene made in code (tests, tools); returns "" or an error line.
    void RegisterBuilder(std::string name, std::function<std::string(Scene&)> build);
    // Registers every data/scenes/*.json by its "name"; "" or an error line.
    std::string RegisterDirectory(const std::filesystem::path& dir);

    bool Has(std::string_view name) const { return BuildIndex(name) >= 0; }
    int BuildIndex(std::string_view name) const;
    std::vector<std::string> Names() const;

    struct Entry {
        std::string name;
        std::filesystem::path file;
        std::function<std::string(Scene&)> build;
    };
    const Entry* Find(std::string_view name) const;

private:
    std::vector<Entry> m_entries;
};

// A load in the background. Progress rises to 0.9 while the new scene is
// prepared; with activation held back it stays there. Once activation is
// allowed the engine switches scenes at the end of a frame, and the load is
// done.
class SceneLoad {
public:
    explicit SceneLoad(std::string name) : m_name(std::move(name)) {}
    const std::string& SceneName() const { return m_name; }
    float Progress() const { return m_progress; }
    bool IsDone() const { return m_done; }
    // A later load replaced this one before it switched scenes; it never will.
    bool Superseded() const { return m_superseded; }
    bool allowSceneActivation = true;

    // Engine side.
    int step = 0;
    nlohmann::json prepared;
    std::string error;
    void SetProgress(float p) { m_progress = p; }
    void MarkSuperseded() { m_superseded = true; }
    void MarkDone() {
        m_done = true;
        m_progress = 1.0f;
    }

private:
    std::string m_name;
    float m_progress = 0.0f;
    bool m_done = false;
    bool m_superseded = false;
};

}  // namespace bt
