#pragma once
// A checksum of the game state that play depends on, so a replay can tell
// the frame where it departed from the run it was recorded from.
//
// It covers the gameplay random stream's whole state, game time and its
// scale, and every live component that is not cosmetic: its class, whether
// it is enabled, its object's active flag and local transform, and its
// class's reflected fields (when the field table can hash them). Cosmetic
// classes (camera, fading, effects, particles, sound, UI widgets and their
// animation, menu showcases) are left out with their objects' transforms,
// as are the cosmetic random streams: they may differ between a windowed
// and a headless run of the same input without changing play.
//
// Computing allocates nothing once the component list has grown to the
// scene's size.

#include <cstdint>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace bt {

class Component;
class Engine;
struct ClassInfo;

class StateChecksum {
public:
    // Whether components of the class named so are left out.
    static bool IsCosmetic(std::string_view typeName);

    uint64_t Compute(Engine& engine);

private:
    struct ClassEntry {
        const std::type_info* type = nullptr;
        const ClassInfo* info = nullptr;
        uint64_t nameHash = 0;
        bool cosmetic = false;
    };
    const ClassEntry& Entry(const Component& c);

    std::vector<Component*> m_components;
    std::vector<ClassEntry> m_classes;  // the classes met so far
};

}  // namespace bt
