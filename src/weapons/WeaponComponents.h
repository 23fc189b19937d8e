#pragma once

namespace bt {

// Registers the weapon components (the weapon data, the catalogue and its HUD
// buttons, the player's firing, the projectiles) so data files can name them.
void RegisterWeaponComponents();

}  // namespace bt
