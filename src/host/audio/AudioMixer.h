#pragma once
// The mixer: named groups ("Master", "Music", "FX", ...) in a tree, each with
// a volume in decibels, and named exposed parameters that set a group's
// volume. Parameters are what options and music layers talk to.
//
// A new mixer already holds the game's layout:
//   Master            "volume master", "volume"
//     Music           "volume music", "music"
//       Bass 1        "volume bass 1"        Bass 2     "volume bass 2"
//       Drums 1       "volume drums 1"       Drums 2    "volume drums 2"
//       Guitar 1      "volume guitar 1"      Guitar 2   "volume guitar 2"
//       Additions 1   "volume additions 1"
//     FX              "volume fx", "fx"
//       Menu
//     Ambient         "volume ambient"
// The seven music layers start at the intro levels (bass 1 and drums 1 at
// full level, the rest silent), so the options' music switch and master
// volume act on every layer through their parents.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace bt {

class AudioMixer {
public:
    static constexpr float SILENT_DB = -80.0f;
    static constexpr float MAX_DB = 20.0f;

    AudioMixer();
    // Adds a group under parent ("" or an unknown name for a top group);
    // returns its index. Group names are unique: a name already present
    // returns that group unchanged.
    int AddGroup(std::string name, std::string_view parent = "Master");
    int FindGroup(std::string_view name) const;
    // Exposes the volume of a group under a parameter name.
    void Expose(std::string parameter, std::string_view group);

    // False when no such parameter exists. Levels are kept within
    // [SILENT_DB, MAX_DB].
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
