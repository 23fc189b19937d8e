// The shop's page templates as the menu places them: every required link
// resolves, the catalogue is complete (13 weapons by their keys and sprites,
// the six upgrades, four or more characters with their own look and the basic
// one free), the coins buttons ask for their amounts, and the character page's
// arrows turn the showcase placed beside it.

#include <fstream>
#include <set>
#include <sstream>

#include "core/Statics.h"
#include "host/Template.h"
#include "host/mesh/MeshLibrary.h"
#include "shop/CharacterPlacer.h"
#include "shop/CoinsShop.h"
#include "shop/ShopFixture.h"
#include "shop/UpgradeShopItem.h"
#include "shop/WeaponShopItem.h"

namespace bt {
namespace {

// The pages come from templates by name, while the showcase links to the description panel by its
// scene path. Renaming the canvas, the characters page or the panel therefore breaks
// m_shopCharacter.
const char* MENU = R"([
  {"name": "Canvas", "layer": "UI",
   "components": [{"type": "Canvas", "fields": {"referenceResolution": [1280, 720]}}, {"type": "GraphicRaycaster"}],
   "children": [
     {"template": "WeaponsPage"}, {"template": "UpgradesPage"}, {"template": "CharactersPage"},
     {"name": "CoinsPanel", "components": [{"type": "RectTransform"}, {"type": "PanelAnimator"}],
      "children": [{"template": "CoinsShop"}]}
   ]},
  {"template": "CharacterShowcase",
   "components": [{"type": "CharacterPlacer", "fields": {"m_shopCharacter": {"ref": "Canvas/CharactersPage/Description"}}}]}
])";

class ShopPagesTest : public test::ShopFixture {
protected:
    void SetUp() override {
        // The base goes first: it registers the component types that the templates name and
        // creates the store used below.
        ShopFixture::SetUp();
        // The base SetUp does not clear this singleton, so a turntable from an earlier test could
        // otherwise remain in it.
        CharacterPlacer::Instance.Reset();
        // Templates have to be loaded before the scene that names them is built. Both calls return
        // an error text, and the empty string means success.
        ASSERT_EQ(e->Templates().LoadDirectory(std::string(BT_SOURCE_DIR) + "/data/templates/menu/shop"), "");
        gc->Coins = 2000;
        // Ownership is set before the pages are built, so the items find it when they first
        // refresh. With only the basic character owned, the other characters are for sale.
        gc->characters = {std::string(Statics::BASIC_CHARACTER)};
        gc->activeCharacter = std::string(Statics::BASIC_CHARACTER);
        ASSERT_EQ(e.GetScene().BuildFromJson(nlohmann::json::parse(MENU), "menu", &roots), "");
        e.Frames(1);
    }
    template <typename T>
    std::vector<T*> All() {
        std::vector<T*> out;
        e.GetScene().FindObjectsOfType<T>(out, true);
        return out;
    }
    std::vector<SceneObject*> roots;  // the canvas with the pages, the showcase
};

TEST_F(ShopPagesTest, EveryPageResolvesItsLinksAndTheCatalogueIsComplete) {
    std::vector<Component*> placed;
    for (SceneObject* root : roots) root->GetComponentsInChildren<Component>(placed, true);
    // Guards the loop below, which would pass without checking anything if the walk found no
    // components.
    EXPECT_GT(placed.size(), 100u);
    for (Component* c : placed) {
        const ClassInfo* info = ComponentRegistry::Global().Find(c->TypeName());
        ASSERT_NE(info, nullptr) << c->TypeName();
        // Goes by each type's registered field list instead of naming members here, so a newly
        // required field is covered without touching this test.
        EXPECT_TRUE(UnsetRequiredFields(c, info->fields).empty())
            << c->Owner()->Name() << " " << c->TypeName();
    }
    // The weapons, by the keys the loadout and the catalogue know.
    const std::set<std::string> keys = {
        "pistol",  "revolver",     "desert eagle", "double barrel", "shotgun",      "M16", "AK47",
        "minigun", "flamethrower", "sniper rifle", "RPG",           "electric gun", "bow"};
    std::set<std::string> weapons;
    for (WeaponShopItem* w : All<WeaponShopItem>()) {
        weapons.insert(w->myName);
        EXPECT_FALSE(w->myChineseName.empty()) << w->myName;
        EXPECT_EQ(w->nameLabel->text, w->myChineseName);
        // The sprite path is built from the key, so "pistol" needs "WeaponSprites/pistol";
        // changing a key means renaming its sprite too.
        EXPECT_EQ(w->Owner()->GetTransform().Find("Icon")->Owner()->GetComponent<Image>()->sprite,
                  "WeaponSprites/" + w->myName);
        // The starting pistol is owned; everything else is for sale.
        EXPECT_EQ(w->m_markLabel->text, w->myName == "pistol" ? "已购买" : "购买") << w->myName;
        if (w->myName != "pistol") {
            EXPECT_GT(w->Cost, 0) << w->myName;
        }
    }
    EXPECT_EQ(weapons, keys);
    // The set above swallows repeats: a second item with the key "bow" would still compare equal
    // there, but makes this count 14.
    EXPECT_EQ(All<WeaponShopItem>().size(), 13u);

    std::map<std::string, std::string> upgrades;
    for (UpgradeShopItem* u : All<UpgradeShopItem>()) {
        upgrades[u->myName] = u->myChineseName;
        EXPECT_EQ(u->m_upgradeNumberLabel->text, "0/5");
        // At level 0 the price shown is the plain Cost; the higher steps are covered in ShopTest.
        EXPECT_EQ(u->priceLabel->text, std::to_string(u->Cost));
    }
    EXPECT_EQ(upgrades, (std::map<std::string, std::string>{{"Health", "生命"},
                                                            {"Armor", "护甲"},
                                                            {"Speed", "速度"},
                                                            {"Primary ammo boost", "主武器弹药"},
                                                            {"Secondary ammo boost", "副武器弹药"},
                                                            {"Special ammo boost", "特殊武器弹药"}}));

    // Four or more characters, each its own look; the basic one is free.
    std::set<std::string> characters, looks;
    for (CharacterShopItem* c : All<CharacterShopItem>()) {
        characters.insert(c->myName);
        looks.insert(c->m_characterStats.activeCharacterMesh);
        if (c->myName == Statics::BASIC_CHARACTER) {
            EXPECT_EQ(c->Cost, 0);
        }
    }
    EXPECT_GE(characters.size(), 4u);
    // Two characters sharing a torso mesh would leave fewer looks than names.
    EXPECT_EQ(looks.size(), characters.size());
    EXPECT_TRUE(characters.count(std::string(Statics::BASIC_CHARACTER)));
}

TEST_F(ShopPagesTest, EveryModelPartOfTheShowcaseHasARecipe) {
    // The character recipes are variants of the player's parts, in the
    // game's one recipe file.
    std::string error;
    // Loading gives an empty optional on failure, with the reason in error, so the assertion after
    // it has to come before any use of meshes.
    const auto meshes =
        mesh::MeshLibrary::LoadFile(std::string(BT_SOURCE_DIR) + "/data/meshes/recipes.json", &error);
    ASSERT_TRUE(meshes.has_value()) << error;
    for (CharacterShopItem* c : All<CharacterShopItem>()) {
        std::vector<MeshRenderer*> parts;
        c->Owner()->GetComponentsInChildren<MeshRenderer>(parts, true);
        // A fixed count catches a part missing from a model, which the lookup loop alone would not
        // notice.
        EXPECT_EQ(parts.size(), 6u) << c->myName;
        for (MeshRenderer* r : parts)
            EXPECT_NE(meshes->Find(r->MeshName()), nullptr) << c->myName << " " << r->MeshName();
        // This mesh name is a separate string in the character's stats, so it can be wrong even
        // when all the displayed parts resolve.
        EXPECT_NE(meshes->Find(c->m_characterStats.activeCharacterMesh), nullptr) << c->myName;
    }
}

TEST_F(ShopPagesTest, TheArrowsTurnTheShowcaseAndTheCoinsButtonsAskForTheirAmounts) {
    SceneObject* page = e.GetScene().FindByPath("Canvas/CharactersPage");
    ASSERT_NE(page, nullptr);
    auto* panel = page->GetTransform().Find("Description")->Owner()->GetComponent<ShopCharacter>();
    // The panel has to be filled in before any press, with the active character already chosen.
    ASSERT_NE(panel->m_CurrentCharacterShopItem.Get(), nullptr);
    EXPECT_EQ(panel->m_nameText->text, "Tavik");
    EXPECT_EQ(panel->m_buttonText->text, "已选择");
    page->GetTransform().Find("Right")->Owner()->GetComponent<Button>()->Press();
    EXPECT_NE(panel->m_nameText->text, "Tavik");
    EXPECT_EQ(panel->m_buttonText->text, "购买");
    EXPECT_TRUE(CharacterPlacer::Instance->m_isMoving);
    // Presses during a turn are ignored. Two seconds of frames let the turn end, since otherwise
    // Left would do nothing and the neighbour's name would stay.
    e.Frames(120);
    page->GetTransform().Find("Left")->Owner()->GetComponent<Button>()->Press();
    EXPECT_EQ(panel->m_nameText->text, "Tavik");

    // Created only now, because the coins buttons hand their request to the ad manager.
    SceneObject* adObj = e.GetScene().CreateObject("Ads");
    auto* ads = adObj->AddComponent<AdManager>();
    std::vector<int32_t> amounts;
    for (Button* b : All<Button>()) {
        // Only buttons directly under the coins shop are pressed; the others would turn the
        // showcase or make purchases.
        if (b->Owner()->GetTransform().Parent()->Owner()->GetComponent<CoinsShop>() == nullptr) continue;
        // Zeroed before each press, so the amount read afterwards can only come from this button.
        // A button that stores 500 must be labelled with +500.
        ads->coinsToAdd = 0;
        b->Press();
        amounts.push_back(ads->coinsToAdd);
        EXPECT_EQ(b->Owner()->GetTransform().Find("Label")->Owner()->GetComponent<Text>()->text,
                  "观看广告 +" + std::to_string(ads->coinsToAdd));
    }
    EXPECT_GE(amounts.size(), 3u);
    // One event is logged per press, although no reward has been given.
    EXPECT_EQ(Count("BoughtCoins"), static_cast<int>(amounts.size()));
    adObj->SetActive(false);
}

}  // namespace
}  // namespace bt
