/*
 * Enters the two loadout components in the global registry under the names that data files use.
 */
#include "loadout/LoadoutComponents.h"

#include "host/Reflection.h"
#include "loadout/InventoryItem.h"
#include "loadout/InventorySelect.h"

namespace bt {

void RegisterLoadoutComponents() {
    auto& r = ComponentRegistry::Global();
    r.Register<InventorySelect>("InventorySelect");
    r.Register<InventoryItem>("InventoryItem");
}

}  // namespace bt
