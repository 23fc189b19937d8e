/*
 * Maps layer names to bit positions and back through one fixed table. A name's place in that table
 * is its layer index, so reordering entries changes indices and masks.
 */
#include "host/Layers.h"

namespace bt {

const std::array<std::string, Layers::COUNT>& Layers::Names() {
    // The initialisers fill indices 0 to 11; the remaining entries are empty strings, which
    // NameToLayer skips.
    static const std::array<std::string, COUNT> names = {
        "Default", "Player", "Enemy", "Shootable", "Obstruction", "Pickup", "Ground", "Projectile",
        "Effect",  "UI",     "Trigger", "Scenery"};
    return names;
}

int Layers::NameToLayer(std::string_view name) {
    const auto& n = Names();
    for (int i = 0; i < COUNT; ++i) {
        if (!n[static_cast<size_t>(i)].empty() && n[static_cast<size_t>(i)] == name) return i;
    }
    return -1;
}

const std::string& Layers::LayerToName(int layer) {
    static const std::string none;
    if (layer < 0 || layer >= COUNT) return none;
    return Names()[static_cast<size_t>(layer)];
}

uint32_t Layers::GetMask(std::initializer_list<std::string_view> names) {
    uint32_t mask = 0;
    for (auto name : names) {
        const int l = NameToLayer(name);
        // "Player" (1) and "Enemy" (2) give 2 | 4 = 6.
        if (l >= 0) mask |= 1u << l;
    }
    return mask;
}

}  // namespace bt
