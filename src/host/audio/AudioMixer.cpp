/*
 * Holds volume groups in one flat vector, each entry pointing at its parent by index, and turns a
 * group's decibels into a linear gain by multiplying up that chain. The constructor pushes Master
 * first, at index 0 with parent -1, so that later groups have a root to hang from. Parameters map
 * a name to a group index, and several names may share one level.
 */
#include "host/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace bt {

AudioMixer::AudioMixer() {
    m_groups.push_back({"Master", -1, 0.0f});
    Expose("volume master", "Master");
    Expose("volume", "Master");
    AddGroup("Music");
    Expose("volume music", "Music");
    Expose("music", "Music");
    AddGroup("FX");
    Expose("volume fx", "FX");
    Expose("fx", "FX");
    AddGroup("Menu", "FX");
    AddGroup("Ambient");
    Expose("volume ambient", "Ambient");
    // The music layers; the intro plays bass 1 and drums 1.
    struct Layer {
        const char* group;
        const char* parameter;
        float db;
    };
    static constexpr Layer layers[] = {
        {"Bass 1", "volume bass 1", 0.0f},
        {"Drums 1", "volume drums 1", 0.0f},
        {"Guitar 1", "volume guitar 1", SILENT_DB},
        {"Bass 2", "volume bass 2", SILENT_DB},
        {"Drums 2", "volume drums 2", SILENT_DB},
        {"Guitar 2", "volume guitar 2", SILENT_DB},
        {"Additions 1", "volume additions 1", SILENT_DB},
    };
    for (const Layer& l : layers) {
        m_groups[static_cast<size_t>(AddGroup(l.group, "Music"))].db = l.db;
        Expose(l.parameter, l.group);
    }
}

// The parent is looked up before the new entry is pushed, so its index is lower than the child's
// and the walk in GroupGain ends. A parent name that is not found gives index 0, Master.
int AudioMixer::AddGroup(std::string name, std::string_view parent) {
    if (const int existing = FindGroup(name); existing >= 0) return existing;
    const int p = FindGroup(parent);
    m_groups.push_back({std::move(name), p < 0 ? 0 : p, 0.0f});
    return static_cast<int>(m_groups.size()) - 1;
}

int AudioMixer::FindGroup(std::string_view name) const {
    for (size_t i = 0; i < m_groups.size(); ++i) {
        if (m_groups[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

// An unknown group is ignored silently; an existing parameter is pointed at the new group.
void AudioMixer::Expose(std::string parameter, std::string_view group) {
    const int g = FindGroup(group);
    if (g >= 0) m_parameters[std::move(parameter)] = g;
}

bool AudioMixer::SetFloat(std::string_view parameter, float decibels) {
    auto it = m_parameters.find(parameter);
    if (it == m_parameters.end()) return false;
    m_groups[static_cast<size_t>(it->second)].db = std::clamp(decibels, SILENT_DB, MAX_DB);
    return true;
}

bool AudioMixer::GetFloat(std::string_view parameter, float& decibels) const {
    auto it = m_parameters.find(parameter);
    if (it == m_parameters.end()) return false;
    decibels = m_groups[static_cast<size_t>(it->second)].db;
    return true;
}

// At SILENT_DB the gain is exactly 0 instead of 0.0001; above it, -20 dB gives 0.1.
float AudioMixer::DecibelsToGain(float db) { return db <= SILENT_DB ? 0.0f : std::pow(10.0f, db / 20.0f); }

// With Master at 0 dB, Music and Bass 1 at -20 dB each give 0.1 * 0.1 = 0.01.
float AudioMixer::GroupGain(int group) const {
    float gain = 1.0f;
    for (int g = group; g >= 0; g = m_groups[static_cast<size_t>(g)].parent) {
        gain *= DecibelsToGain(m_groups[static_cast<size_t>(g)].db);
    }
    return gain;
}

}  // namespace bt
