#pragma once
namespace bt {
// Registers the player's components (the touch sticks, health) so data files can name them.
void RegisterPlayerComponents();
}  // namespace bt
