#pragma once
// The character description panel: shows the character the showcase has in
// front (its price, description and name) and one button that buys it,
// selects it, or says it is the selected one.

#include <glm/vec4.hpp>

#include "host/Component.h"
#include "host/Reflection.h"
#include "host/ui/Image.h"
#include "host/ui/Text.h"
#include "shop/CharacterShopItem.h"

namespace bt {

class ShopCharacter : public Component {
public:
    static void Reflect(Fields<ShopCharacter>& f);

    static constexpr const char* SELECTED_TEXT = "已选择";
    static constexpr const char* SELECT_TEXT = "选择";
    static constexpr const char* BUY_TEXT = "购买";
    // Opacity of the characters the player does not own.
    static constexpr float m_AlphaTransparency = 0.4f;

    Handle<Text> m_descrLabel;    // required
    Handle<Text> m_costLabel;     // required
    Handle<Text> m_buttonText;    // required
    Handle<Text> m_nameText;      // required
    Handle<Image> m_buttonImage;  // required
    bool m_CurrentItemBought = false;
    glm::vec4 m_avaliableColor{1.0f};
    glm::vec4 m_unavaliableColor{0.5f, 0.5f, 0.5f, 1.0f};
    glm::vec4 m_selectColor{1.0f};
    glm::vec4 m_selectedColor{1.0f};
    // The character in front; set by the showcase (CharacterPlacer).
    Handle<CharacterShopItem> m_CurrentCharacterShopItem;

    void InitializeDescription();
    // The panel's button: selects an owned character, otherwise buys it.
    void BuyCharacter();
};

}  // namespace bt
