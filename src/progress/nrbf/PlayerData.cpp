/*
 * Grows the player record and keeps each collection's save bookkeeping in step with its contents.
 * The three list adders share Append, while upgrades are pairs searched from front to back by key.
 * Lookups and comparison leave the record unchanged.
 */
#include "progress/nrbf/PlayerData.h"

#include "progress/nrbf/CollectionGrowth.h"

namespace bt::nrbf {

namespace {

template <typename T>
void Append(std::vector<T>& items, ListState& state, T value) {
    // Pushed first because the growth rule is given the count including the new item. The capacity
    // tracked here belongs to the save format, not to the std::vector.
    items.push_back(std::move(value));
    state.Capacity = CollectionGrowth::ListCapacityFor(state.Capacity, items.size());
    ++state.Version;
}

}  // namespace

void PlayerData::AddWorldState(const WorldState& world) {
    Append(worldStatesList, WorldStatesListState, world);
}

void PlayerData::AddWeapon(std::string weapon) {
    Append(weapons, WeaponsState, std::move(weapon));
}

void PlayerData::AddCharacter(std::string character) {
    Append(characters, CharactersState, std::move(character));
}

void PlayerData::SetUpgrade(std::string_view key, int32_t level) {
    ++UpgradesState.Version;
    for (auto& entry : upgrades) {
        if (entry.first == key) {
            // An overwrite keeps the entry's place in the order and leaves HashSize alone, since
            // the number of entries is unchanged.
            entry.second = level;
            return;
        }
    }
    upgrades.emplace_back(std::string(key), level);
    UpgradesState.HashSize = CollectionGrowth::HashSizeFor(UpgradesState.HashSize, upgrades.size());
}

std::optional<int32_t> PlayerData::FindUpgrade(std::string_view key) const {
    for (const auto& entry : upgrades) {
        if (entry.first == key) {
            return entry.second;
        }
    }
    return std::nullopt;
}

// Order counts: equal upgrades inserted in a different order compare as different.
bool PlayerData::SameValues(const PlayerData& other) const {
    return worldStatesList == other.worldStatesList && Coins == other.Coins &&
           activeWorldsCount == other.activeWorldsCount && activeCharacter == other.activeCharacter &&
           weapons == other.weapons && characters == other.characters && upgrades == other.upgrades;
}

}  // namespace bt::nrbf
