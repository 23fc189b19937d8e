/*
 * Binds each shop component type to a string name in the global registry, so that data can ask for
 * it by that name. Changing a string here would break data that still uses the old one.
 */
#include "shop/ShopComponents.h"

#include "host/Reflection.h"
#include "shop/CharacterPlacer.h"
#include "shop/CharacterShopItem.h"
#include "shop/CoinsShop.h"
#include "shop/ShopCharacter.h"
#include "shop/StartSceneZombie.h"
#include "shop/UpgradeShopItem.h"
#include "shop/WeaponShopItem.h"

namespace bt {

void RegisterShopComponents() {
    ComponentRegistry& r = ComponentRegistry::Global();
    r.Register<WeaponShopItem>("WeaponShopItem");
    r.Register<CharacterShopItem>("CharacterShopItem");
    r.Register<UpgradeShopItem>("UpgradeShopItem");
    r.Register<ShopCharacter>("ShopCharacter");
    r.Register<CoinsShop>("CoinsShop");
    r.Register<CharacterPlacer>("CharacterPlacer");
    r.Register<CharacterTurnButton>("CharacterTurnButton");
    r.Register<StartSceneZombie>("StartSceneZombie");
}

}  // namespace bt
