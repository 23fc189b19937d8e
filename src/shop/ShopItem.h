#pragma once
// One thing on sale in the shop: a weapon, a character or an upgrade. Each
// kind reads the player's progress to show whether it is owned, affordable
// or maxed; it does so on its first frame and again after every purchase of
// its kind (ShopManager re-initializes them all).

#include <cstdint>
#include <string>

#include "host/Component.h"
#include "host/Reflection.h"
#include "host/ui/Text.h"

namespace bt {

class ShopItem : public Component {
public:
    static void Reflect(Fields<ShopItem>& f) { ReflectShopItem(f); }

    Handle<Text> nameLabel;   // optional: shows myChineseName
    Handle<Text> priceLabel;  // optional: shows the price
    int32_t Cost = 0;         // an upgrade: the price of its first level
    std::string myName;       // weapon name, character key or upgrade name
    std::string myChineseName;
    std::string Description;

    // Shows the name and Cost.
    virtual void InitializeItem();

protected:
    template <typename T>
    static void ReflectShopItem(Fields<T>& f) {
        f.template Field<Handle<Text>>("nameLabel", &T::nameLabel).Optional();
        f.template Field<Handle<Text>>("priceLabel", &T::priceLabel).Optional();
        f.template Field<int32_t>("Cost", &T::Cost);
        f.template Field<std::string>("myName", &T::myName).Required();
        f.template Field<std::string>("myChineseName", &T::myChineseName);
        f.template Field<std::string>("Description", &T::Description);
    }
    void OnFirstFrame() override { InitializeItem(); }
};

}  // namespace bt
