#pragma once

namespace bt {

// Registers the pickup components (the coin, health and ammunition pickups,
// the radio, the flames' fire starter and the floating score label) so data
// files can name them.
void RegisterPickupComponents();

}  // namespace bt
