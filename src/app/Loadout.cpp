/*
 * Turns one comma-separated text into three weapon slots, checks the names against the loaded
 * templates and copies them into the progress store. The steps are separate: parsing accepts any
 * name, the check works from a list that KnownWeapons builds, and the copy checks nothing itself.
 * Steps that can fail return an empty string on success and an error line otherwise.
 */
#include "app/Loadout.h"

#include <algorithm>

#include "host/Scene.h"
#include "progress/GameControl.h"

namespace bt {

namespace {

constexpr std::string_view WEAPON_PREFIX = "WeaponPrefab/";

// The result is a view into the same characters, so it must not outlive them. Text of blanks alone
// has to leave early, since substr would throw on npos.
std::string_view Trim(std::string_view s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string_view::npos) return {};
    const size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

}  // namespace

std::string Loadout::Text() const {
    return weapons[0] + "," + weapons[1] + "," + weapons[2];
}

std::string ParseLoadout(std::string_view what, std::string_view text, Loadout& out) {
    Loadout l;
    // Clears the default "pistol", so an empty text gives three empty slots.
    l.weapons = {"", "", ""};
    size_t slot = 0;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        const std::string_view entry =
            text.substr(start, comma == std::string_view::npos ? comma : comma - start);
        // Tested before the store below, so a fourth entry cannot write past the array. A trailing
        // comma counts as an entry too: "a,b,c," fails here with slot at 3.
        if (slot == Loadout::SLOTS) {
            return std::string(what) + ": expected at most 3 weapons (PRIMARY,SECONDARY,SPECIAL), got '" +
                   std::string(text) + "'";
        }
        l.weapons[slot++] = std::string(Trim(entry));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    // Reached only on success; a failed parse leaves the caller's loadout as it was.
    out = l;
    return {};
}

std::vector<std::string> KnownWeapons(const TemplateLibrary& templates) {
    std::vector<std::string> names;
    for (const std::string& n : templates.Names()) {
        // The strict size test drops a template named by the prefix alone, which would add an
        // empty weapon name.
        if (n.size() > WEAPON_PREFIX.size() && n.compare(0, WEAPON_PREFIX.size(), WEAPON_PREFIX) == 0) {
            names.push_back(n.substr(WEAPON_PREFIX.size()));
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string CheckLoadoutWeapons(std::string_view what, const Loadout& loadout,
                                const std::vector<std::string>& known) {
    for (const std::string& w : loadout.weapons) {
        if (w.empty() || std::find(known.begin(), known.end(), w) != known.end()) continue;
        std::string list;
        for (const std::string& k : known) list += (list.empty() ? "" : ", ") + k;
        return std::string(what) + ": unknown weapon '" + w + "'; known: " + list;
    }
    return {};
}

std::string PutLoadoutIntoProgress(Engine& engine, const Loadout& loadout) {
    GameControl* store = GameControl::Instance.Get();
    if (store == nullptr) {
        const Template* t = engine.Templates().Find("GameControl");
        if (t == nullptr) return "no template 'GameControl' for the progress store";
        // Made persistent by its own creation step; loads the save file when enabled.
        engine.GetScene().Instantiate(*t);
        // Read again because the pointer above was null; it stays null if the new object brought
        // no such component.
        store = GameControl::Instance.Get();
        if (store == nullptr) return "the template 'GameControl' has no GameControl component";
    }
    store->PrimaryWeapon = loadout.weapons[0];
    store->SecondaryWeapon = loadout.weapons[1];
    store->SpecialWeapon = loadout.weapons[2];
    return {};
}

}  // namespace bt
