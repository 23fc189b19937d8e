/*
 * Builds layer masks from names, using either a given layer table or the active one.
 */
#include "host/physics/LayerMask.h"

#include "host/physics/PhysicsLayers.h"

namespace bt::physics {

LayerMask LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    return GetMask(PhysicsLayers::Active(), names);
}

LayerMask LayerMask::GetMask(const PhysicsLayers& layers, std::initializer_list<std::string_view> names) {
    LayerMask mask;
    for (const auto name : names) {
        // An unknown name yields -1, which FromLayer turns into no bits; layers 1 and 4 give 18.
        mask.Bits |= FromLayer(layers.NameToLayer(name)).Bits;
    }
    return mask;
}

int LayerMask::NameToLayer(std::string_view name) {
    return PhysicsLayers::Active().NameToLayer(name);
}

}  // namespace bt::physics
