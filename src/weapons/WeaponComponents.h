#pragma once

#include <nlohmann/json.hpp>

namespace bt {

class Engine;

// Registers the weapon components (the weapon data, the catalogue and its HUD
// buttons, the player's firing, the projectiles) so data files can name them.
void RegisterWeaponComponents();

// The level summary's weapon figures: "weapon" (the name of the weapon in the
// player's hand, null before one is taken), "ammoLeft" (the ammunition of the
// primary, secondary and special buttons, null for an empty slot),
// "shotsFired" and "hits" (the player's shooting's counts). Outside a level
// nothing is written.
void WriteWeaponSummary(Engine& engine, nlohmann::json& summary);

}  // namespace bt
