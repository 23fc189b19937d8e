/*
 * Keeps a symmetric matrix of layer pairs as one 32-bit row per layer and fills it from a JSON
 * list of name pairs. Loading reads a size-limited file, parses it into a fresh table where
 * everything collides, then clears the listed pairs; the first error drops the whole table. A
 * loaded table takes effect only once it is passed to SetActive. Names are looked up in the
 * engine's shared layer table, so an instance holds nothing but the bits.
 */
#include "host/physics/PhysicsLayers.h"

#include <iterator>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/FileSystem.h"
#include "host/Layers.h"

namespace bt::physics {

namespace {

// Built on first call, so it can be used during static initialisation. SetActive assigns into this
// same object, so references from Active() stay valid and see the new table.
PhysicsLayers& ActiveTable() {
    static PhysicsLayers table;
    return table;
}

// Guards both the row index and the shift count: shifting a 32-bit value by 32 or more is
// undefined.
bool ValidIndex(int layer) {
    return layer >= 0 && layer < PhysicsLayers::MAX_LAYERS;
}

}  // namespace

static_assert(PhysicsLayers::MAX_LAYERS == Layers::COUNT, "physics layers are the scene layers");

PhysicsLayers::PhysicsLayers() {
    m_matrix.fill(0xFFFFFFFFu);
}

std::optional<PhysicsLayers> PhysicsLayers::FromJson(std::string_view text, std::string* error) {
    auto fail = [error](std::string reason) -> std::optional<PhysicsLayers> {
        if (error != nullptr) {
            *error = std::move(reason);
        }
        return std::nullopt;
    };
    if (text.size() > MAX_FILE_BYTES) {
        return fail("layer table is larger than " + std::to_string(MAX_FILE_BYTES) + " bytes");
    }
    // The final false turns off exceptions, so malformed text comes back as a discarded value.
    const nlohmann::json doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        return fail("layer table is not a JSON object");
    }
    // Extra keys are refused before any pair is read; an empty object passes and leaves every pair
    // colliding.
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (it.key() != "ignore") {
            return fail("unknown field \"" + it.key() + "\" in layer table (the names are the engine's)");
        }
    }
    PhysicsLayers table;
    const auto ignore = doc.find("ignore");
    if (ignore != doc.end()) {
        if (!ignore->is_array() || ignore->size() > static_cast<std::size_t>(MAX_LAYERS * MAX_LAYERS)) {
            return fail("field \"ignore\" must be an array of at most 1024 name pairs");
        }
        for (const auto& pair : *ignore) {
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
                return fail("every \"ignore\" entry must be a pair of layer names");
            }
            const int a = table.NameToLayer(pair[0].get_ref<const std::string&>());
            const int b = table.NameToLayer(pair[1].get_ref<const std::string&>());
            if (a == INVALID_LAYER || b == INVALID_LAYER) {
                return fail("\"ignore\" names an unknown layer: " + pair.dump());
            }
            // Clears both directions, so a repeated or reversed pair changes nothing further, and
            // a layer paired with itself stops colliding with itself.
            table.SetCollision(a, b, false);
        }
    }
    return table;
}

std::optional<PhysicsLayers> PhysicsLayers::LoadFile(const std::filesystem::path& path, std::string* error) {
    // Read through the file layer's one bounded reader, like every data file.
    std::vector<uint8_t> bytes;
    std::string readError;
    if (!FileSystem::Disk().ReadAll(path, MAX_FILE_BYTES, bytes, readError)) {
        if (error != nullptr) {
            *error = path.string() + ": " + readError;
        }
        return std::nullopt;
    }
    const std::string text(bytes.begin(), bytes.end());
    auto result = FromJson(text, error);
    // FromJson has already stored its reason here, so the path is put in front of it.
    if (!result && error != nullptr) {
        *error = path.string() + ": " + *error;
    }
    return result;
}

const PhysicsLayers& PhysicsLayers::Active() {
    return ActiveTable();
}

void PhysicsLayers::SetActive(const PhysicsLayers& layers) {
    ActiveTable() = layers;
}

// Unnamed slots have empty names, so an empty query is turned away before the lookup.
int PhysicsLayers::NameToLayer(std::string_view name) const {
    return name.empty() ? INVALID_LAYER : Layers::NameToLayer(name);
}

std::string_view PhysicsLayers::LayerToName(int layer) const {
    return Layers::LayerToName(layer);
}

int PhysicsLayers::Count() const {
    int count = 0;
    for (const std::string& name : Layers::Names()) {
        count += name.empty() ? 0 : 1;
    }
    return count;
}

bool PhysicsLayers::Collides(int a, int b) const {
    if (!ValidIndex(a) || !ValidIndex(b)) {
        return false;
    }
    return (m_matrix[static_cast<std::size_t>(a)] & (1u << static_cast<unsigned>(b))) != 0;
}

void PhysicsLayers::SetCollision(int a, int b, bool collide) {
    if (!ValidIndex(a) || !ValidIndex(b)) {
        return;
    }
    // Both rows change together to keep Collides(a, b) equal to Collides(b, a). Clearing 3 and 5
    // in a full table leaves row 3 as 0xFFFFFFDF and row 5 as 0xFFFFFFF7.
    const auto bitA = 1u << static_cast<unsigned>(a);
    const auto bitB = 1u << static_cast<unsigned>(b);
    auto& rowA = m_matrix[static_cast<std::size_t>(a)];
    auto& rowB = m_matrix[static_cast<std::size_t>(b)];
    if (collide) {
        rowA |= bitB;
        rowB |= bitA;
    } else {
        rowA &= ~bitB;
        rowB &= ~bitA;
    }
}

std::uint32_t PhysicsLayers::CollisionBits(int layer) const {
    return ValidIndex(layer) ? m_matrix[static_cast<std::size_t>(layer)] : 0u;
}

}  // namespace bt::physics
