#pragma once
// The mixer: named groups ("Master", "Music", "FX", ...) in a tree, each with
// a volume in decibels, and named exposed parameters that set a group's
// volume. Parameters are what options and music layers talk to.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace bt {

class AudioMixer {
public:
    static constexpr float SILENT_DB = -80.0f;

    AudioMixer();
    // Adds a group under parent ("" for a top group); returns its index.
    int AddGroup(std::string name, std::string_view parent = "Master");
    int FindGroup(std::string_view name) const;
    // Exposes the volume of a group under a parameter name.
    void Expose(std::string parameter, std::string_view group);

    // False when no such parameter exists.
    bool SetFloat(std::string_view parameter, float decibels);
    bool GetFloat(std::string_view parameter, float& decibels) const;

    // Linear gain of a group including its parents.
    float GroupGain(int group) const;
    static float DecibelsToGain(float db);

private:
    struct Group {
        std::string name;
        int parent;
        float db;
    };
    std::vector<Group> m_groups;
    std::map<std::string, int, std::less<>> m_parameters;
};

}  // namespace bt
