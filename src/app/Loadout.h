#pragma once
// The loadout of a level started directly: `--scene "<level>" --loadout
// PRIMARY,SECONDARY,SPECIAL`. It takes the place of the menu's loadout panel:
// the three weapon names go into the progress store's PrimaryWeapon,
// SecondaryWeapon and SpecialWeapon before the level's weapon catalogue is
// created, and, like the panel's picks, they live only in memory: the save
// file keeps what the player owns, never what one run carried.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "host/Engine.h"
#include "host/Template.h"

namespace bt {

struct Loadout {
    static constexpr size_t SLOTS = 3;
    // Primary, secondary, special; an empty name leaves the slot empty.
    std::array<std::string, SLOTS> weapons{"pistol", "", ""};

    // "PRIMARY,SECONDARY,SPECIAL", as the command line takes it.
    std::string Text() const;
    bool operator==(const Loadout&) const = default;
};

// Reads "PRIMARY,SECONDARY,SPECIAL": at most three comma-separated entries,
// spaces around a name ignored, a missing or empty entry an empty slot ("",
// "pistol" and "pistol,," are all accepted). "" and out set, or one line
// starting with `what` (the option or the file entry being read).
std::string ParseLoadout(std::string_view what, std::string_view text, Loadout& out);

// The weapon names the data has templates for ("WeaponPrefab/<name>"), sorted.
std::vector<std::string> KnownWeapons(const TemplateLibrary& templates);

// "" when every name of the loadout is known, else
// "<what>: unknown weapon 'x'; known: a, b, ...".
std::string CheckLoadoutWeapons(std::string_view what, const Loadout& loadout,
                                const std::vector<std::string>& known);

// Creates the progress store (the "GameControl" template) ahead of the first
// scene and gives it the loadout, as the menu would have left it before
// opening the level; the level's own copy of the store then removes itself.
// "" or an error line.
std::string PutLoadoutIntoProgress(Engine& engine, const Loadout& loadout);

}  // namespace bt
