#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bt::nrbf {

// Best scores of one world. Plain record stored in the save file.
struct WorldState {
    std::array<int32_t, 10> scores{};
    int32_t worldNum = 0;

    bool operator==(const WorldState&) const = default;
};

// Bookkeeping of a growable list as the save file stores it: the length of
// the backing array (capacity) and the change counter. A list that only ever
// grows by appending starts at capacity 0, takes 4 on the first append and
// doubles whenever it is full; its counter goes up by one per append.
struct ListState {
    int32_t Capacity = 0;
    int32_t Version = 0;

    bool operator==(const ListState&) const = default;
};

// Bookkeeping of the string-to-int table as the save file stores it: the
// change counter and the bucket count. HashSize 0 means the table never held
// an entry; such a table is stored without its "KeyValuePairs" member.
struct DictionaryState {
    int32_t Version = 0;
    int32_t HashSize = 0;

    bool operator==(const DictionaryState&) const = default;
};

// The root record of the save file, members in stream order. The four State
// members carry what the stream needs beyond the values so that a file that
// is loaded and saved again comes out byte for byte the same. GameControl can
// keep a PlayerData as its live state: appending through AddWorldState,
// AddWeapon, AddCharacter and SetUpgrade keeps the bookkeeping as the save
// format expects. Editing the vectors directly is fine too; the writer then
// grows a capacity or hash size that is too small for the current contents.
// Entries are never removed by the game, so there is no removal helper.
struct PlayerData {
    std::vector<WorldState> worldStatesList;
    int32_t Coins = 0;
    int32_t activeWorldsCount = 0;
    std::string activeCharacter;
    std::vector<std::string> weapons;
    std::vector<std::string> characters;
    // Upgrade key -> level, in insertion order (the table's enumeration order).
    std::vector<std::pair<std::string, int32_t>> upgrades;

    ListState WorldStatesListState;
    ListState WeaponsState;
    ListState CharactersState;
    DictionaryState UpgradesState;

    void AddWorldState(const WorldState& world);
    void AddWeapon(std::string weapon);
    void AddCharacter(std::string character);
    // Inserts the key or overwrites its level; either way the counter moves.
    void SetUpgrade(std::string_view key, int32_t level);
    std::optional<int32_t> FindUpgrade(std::string_view key) const;

    // Same values, ignoring the bookkeeping.
    bool SameValues(const PlayerData& other) const;
    bool operator==(const PlayerData&) const = default;
};

}  // namespace bt::nrbf
