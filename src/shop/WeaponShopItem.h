#pragma once
// A weapon on sale: its mark reads "已购买" and its button goes dead once the
// weapon is owned; otherwise "购买" with the button live.

#include <glm/vec4.hpp>

#include "host/ui/Button.h"
#include "host/ui/Image.h"
#include "shop/ShopItem.h"

namespace bt {

class WeaponShopItem : public ShopItem {
public:
    static void Reflect(Fields<WeaponShopItem>& f);

    static constexpr const char* BOUGHT_MARK = "已购买";
    static constexpr const char* BUY_MARK = "购买";

    Handle<Text> m_markLabel;   // required
    Handle<Image> m_markImage;  // required
    glm::vec4 m_avaliableColor{1.0f};
    glm::vec4 m_unavaliableColor{0.5f, 0.5f, 0.5f, 1.0f};
    Handle<Button> m_button;  // on the same object

    void InitializeItem() override;
    // The item's button: buys the weapon, or opens the coins shop when the
    // player cannot afford it. An owned weapon does nothing.
    void BuyWeapon();

protected:
    void OnCreate() override;
};

}  // namespace bt
