/*
 * Writes the item's display name and base price into its labels, skipping a label that is missing.
 */
#include "shop/ShopItem.h"

namespace bt {

void ShopItem::InitializeItem() {
    if (Text* t = nameLabel.Get()) t->text = myChineseName;
    if (Text* t = priceLabel.Get()) t->text = std::to_string(Cost);
}

}  // namespace bt
