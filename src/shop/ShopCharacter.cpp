/*
 * Draws the description panel from the item in front and the progress store, and routes its single
 * button. Drawing also sets m_CurrentItemBought, which the next press reads to choose between
 * selecting and buying, so InitializeDescription must run after the item in front changes and
 * before the button is used.
 */
#include "shop/ShopCharacter.h"

#include <algorithm>

#include "progress/GameControl.h"

namespace bt {

void ShopCharacter::Reflect(Fields<ShopCharacter>& f) {
    f.Field("m_descrLabel", &ShopCharacter::m_descrLabel).Required();
    f.Field("m_costLabel", &ShopCharacter::m_costLabel).Required();
    f.Field("m_buttonText", &ShopCharacter::m_buttonText).Required();
    f.Field("m_nameText", &ShopCharacter::m_nameText).Required();
    f.Field("m_buttonImage", &ShopCharacter::m_buttonImage).Required();
    f.Field("m_avaliableColor", &ShopCharacter::m_avaliableColor);
    f.Field("m_unavaliableColor", &ShopCharacter::m_unavaliableColor);
    f.Field("m_selectColor", &ShopCharacter::m_selectColor);
    f.Field("m_selectedColor", &ShopCharacter::m_selectedColor);
    f.Operation("InitializeDescription", &ShopCharacter::InitializeDescription);
    f.Operation("BuyCharacter", &ShopCharacter::BuyCharacter);
}

void ShopCharacter::InitializeDescription() {
    const CharacterShopItem* item = m_CurrentCharacterShopItem.Get();
    const GameControl* store = GameControl::Instance.Get();
    if (item == nullptr || store == nullptr) return;
    if (Text* t = m_costLabel.Get()) t->text = std::to_string(item->Cost);
    if (Text* t = m_descrLabel.Get()) t->text = item->Description;
    if (Text* t = m_nameText.Get()) t->text = item->myName;
    // Starts from the not-owned case and lets ownership override it below. With Cost 500, a player
    // holding 500 coins gets the available colour and one holding 499 the unavailable one, under
    // the same word.
    const char* word = BUY_TEXT;
    glm::vec4 color = store->Coins >= item->Cost ? m_avaliableColor : m_unavaliableColor;
    m_CurrentItemBought = false;
    // Tested before the owned list: an active character that is also in that list would otherwise
    // show as merely selectable.
    if (store->activeCharacter == item->myName) {
        word = SELECTED_TEXT;
        color = m_selectedColor;
        m_CurrentItemBought = true;
    } else if (std::find(store->characters.begin(), store->characters.end(), item->myName) !=
               store->characters.end()) {
        word = SELECT_TEXT;
        color = m_selectColor;
        m_CurrentItemBought = true;
    }
    if (Text* t = m_buttonText.Get()) t->text = word;
    if (Image* i = m_buttonImage.Get()) i->color = color;
}

void ShopCharacter::BuyCharacter() {
    CharacterShopItem* item = m_CurrentCharacterShopItem.Get();
    if (item == nullptr) return;
    if (m_CurrentItemBought) {
        item->SelectCharacter(item->myName, true);
    } else {
        item->BuyCharacter();
    }
    // Selecting or buying may have changed the store, so the word, the colour and the bought flag
    // are worked out again for the next press.
    InitializeDescription();
}

}  // namespace bt
