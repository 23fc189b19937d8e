#pragma once
namespace bt {
// Registers the loadout panel's components so data files can name them
// (idempotent): InventorySelect, InventoryItem.
void RegisterLoadoutComponents();
}  // namespace bt
