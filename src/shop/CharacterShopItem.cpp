/*
 * Shows one character in the shop as owned or not yet bought, and handles selecting and buying it.
 * InitializeItem finds the model's renderers, then compares the item's name with the GameControl
 * store to decide on selection and tint. Tint reads the colour from one body renderer, while
 * SetTint writes it to all the collected ones, and the fade routine relies on both.
 */
#include "shop/CharacterShopItem.h"

#include <algorithm>

#include "ads/events/CustomEventsManager.h"
#include "audio/AudioManager.h"
#include "core/Statics.h"
#include "host/Engine.h"
#include "host/Log.h"
#include "host/Scene.h"
#include "host/SceneObject.h"
#include "host/Transform.h"
#include "shop/ShopCharacter.h"
#include "shop/ShopManager.h"

namespace bt {

void CharacterShopItem::Reflect(Fields<CharacterShopItem>& f) {
    ReflectShopItem(f);
    f.Field("m_characterStats", &CharacterShopItem::m_characterStats).Required();
    f.Operation("BuyCharacter", &CharacterShopItem::BuyCharacter);
}

// Expects the model as first child and the body renderer on the model's second child. Both results
// are cleared first, so a missing model leaves no handles from an earlier call.
void CharacterShopItem::FindRenderer() {
    m_renderer = nullptr;
    m_modelRenderers.clear();
    Transform& self = GetTransform();
    if (self.ChildCount() < 1) return;
    Transform* model = self.GetChild(0);
    if (model->ChildCount() >= 2) m_renderer = model->GetChild(1)->Owner()->GetComponent<MeshRenderer>();
    std::vector<MeshRenderer*> all;
    model->Owner()->GetComponentsInChildren<MeshRenderer>(all, true);
    for (MeshRenderer* r : all) m_modelRenderers.emplace_back(r);
}

glm::vec4 CharacterShopItem::Tint() const {
    if (const MeshRenderer* r = m_renderer.Get()) return r->Color();
    // Without a body renderer the item counts as opaque white, so no fade is started for it.
    return glm::vec4(1.0f);
}

void CharacterShopItem::SetTint(const glm::vec4& c) {
    for (const Handle<MeshRenderer>& h : m_modelRenderers) {
        if (MeshRenderer* r = h.Get()) r->SetColor(c);
    }
}

void CharacterShopItem::InitializeItem() {
    FindRenderer();
    if (!m_renderer) Log::Error("character shop item '" + Owner()->Name() + "' has no body renderer");
    GameControl* store = GameControl::Instance.Get();
    if (store == nullptr) return;
    // Selecting the active character again puts this item's stats into the store, silently; it
    // also saves.
    if (store->activeCharacter == myName) SelectCharacter(myName, false);
    const bool owned =
        std::find(store->characters.begin(), store->characters.end(), myName) != store->characters.end();
    if (owned) {
        if (Tint() != glm::vec4(1.0f)) StartRoutine(MakeOpaqueCO());
    } else {
        SetTint(glm::vec4(1.0f, 1.0f, 1.0f, ShopCharacter::m_AlphaTransparency));
    }
}

// Ownership is not checked here, so that is up to the caller. The stats come from this item
// whatever name is passed.
void CharacterShopItem::SelectCharacter(std::string name, bool playAudio) {
    if (playAudio) {
        if (AudioManager* audio = AudioManager::Instance.Get())
            audio->PlayMenu(std::string(Statics::SELECT_FX), false);
    }
    GameControl* store = GameControl::Instance.Get();
    if (store == nullptr) return;
    store->characterStats = m_characterStats;
    store->activeCharacter = std::move(name);
    store->Save();
}

// Raises alpha by elapsed time until it would reach 1, then sets exact white, so no value above 1
// is written. Progress is read back from the body renderer each frame.
Routine CharacterShopItem::MakeOpaqueCO() {
    for (;;) {
        glm::vec4 c = Tint();
        if (c.a >= 1.0f) break;
        c.a += GetScene().GetEngine().Time().DeltaTime() * FADE_PER_SECOND;
        if (c.a >= 1.0f) break;
        SetTint(c);
        co_await WaitFrame{};
    }
    SetTint(glm::vec4(1.0f));
}

void CharacterShopItem::BuyCharacter() {
    GameControl* store = GameControl::Instance.Get();
    if (store == nullptr) return;
    // An owned character ends here, before any purchase begins, so it cannot be bought twice.
    if (std::find(store->characters.begin(), store->characters.end(), myName) != store->characters.end())
        return;
    if (ShopManager::BeginPurchase(*store, myName, Cost)) ShopManager::BuyCharacter(myName, Cost);
}

}  // namespace bt
