// The loadout panel built from its template under a menu made in code: the
// columns it lists, the picks and their sound, skipping it when there is
// nothing to choose, the play button, and its buttons going away when the
// panel closes so a later opening lists every weapon once.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/AdTestSupport.h"
#include "audio/AudioComponents.h"
#include "audio/AudioManager.h"
#include "host/JsonFile.h"
#include "host/Published.h"
#include "host/Scene.h"
#include "host/TestEngine.h"
#include "host/audio/AudioSource.h"
#include "host/ui/Button.h"
#include "host/ui/PanelAnimator.h"
#include "host/ui/Text.h"
#include "host/ui/UiComponents.h"
#include "loadout/InventoryItem.h"
#include "loadout/InventorySelect.h"
#include "loadout/LoadoutComponents.h"
#include "menu/MenuComponents.h"
#include "menu/StartUIManager.h"
#include "progress/GameControl.h"
#include "progress/SceneOpener.h"

namespace bt {
namespace {

class CountingAds : public Component, public IAdBanners {
public:
    int32_t AdPackageType() const override { return 1; }
    void ShowBannerAd() override {}
    void ShowBannerBtAd() override {}
    void ShowBannerVideoBtAd() override {}

protected:
    void OnCreate() override { Published<IAdBanners>::Set(this); }
    void OnDestroyed() override { Published<IAdBanners>::Clear(this); }
};

nlohmann::json ReadTemplateFile(const std::string& file) {
    nlohmann::json j;
    std::string err;
    EXPECT_TRUE(ReadJsonFile(std::string(BT_SOURCE_DIR) + "/data/templates/menu/" + file, j, err)) << err;
    return j;
}

// The loadout as the menu scene places it: under a full-screen canvas.
nlohmann::json MenuCanvas() {
    return nlohmann::json::parse(R"([
      {"name": "Canvas", "layer": "UI",
       "components": [{"type": "Canvas", "fields": {"referenceResolution": [1280, 720]}},
                      {"type": "GraphicRaycaster"}],
       "children": [{"template": "Loadout"}]}
    ])");
}

constexpr const char* LEVEL = "Downtown 3";

class LoadoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::StartAdsAsTheGameDoes();
        RegisterAudioComponents();
        RegisterUiComponents();
        RegisterMenuComponents();
        RegisterLoadoutComponents();
        StartUIManager::Instance.Reset();
        AudioManager::Instance.Reset();
        for (const char* file : {"Loadout.json", "InventoryItem.json"}) {
            const nlohmann::json t = ReadTemplateFile(file);
            e->Templates().Add(t.at("name").get<std::string>(), t.at("object"), file);
        }
        e->Scenes().RegisterBuilder(LEVEL, [this](Scene&) {
            ++levelBuilds;
            return std::string();
        });
        auto table = std::make_shared<AudioSO>();
        table->AudioFXList = {{"closePanelFX", std::make_shared<AudioClip>("open sound", 48000,
                                                                           std::vector<float>(4800, 0.1f))},
                              {"openPanelX", std::make_shared<AudioClip>("close sound", 48000,
                                                                         std::vector<float>(4800, 0.1f))}};
        e->GetResources().Add<const AudioSO>("AudioSO", table);

        Scene& s = e.GetScene();
        SceneObject* audioRoot = s.CreateObject("Audio");
        audioRoot->SetActive(false);
        audio = audioRoot->AddComponent<AudioManager>();
        audio->menu = s.CreateObject("MenuVoice", &audioRoot->GetTransform())->AddComponent<AudioSource>();
        audioRoot->SetActive(true);
        gc = test::MakeProgress(s, 0);  // a fresh player: owns the pistol
        gc->activeWorldName = "Downtown";
        s.CreateObject("Ads")->AddComponent<CountingAds>();

        std::vector<SceneObject*> roots;
        ASSERT_EQ(s.BuildFromJson(MenuCanvas(), "menu", &roots), "");
        SceneObject* loadoutObj = roots.at(0)->GetTransform().Find("Loadout")->Owner();
        select = loadoutObj->GetComponent<InventorySelect>();
        panel = loadoutObj->GetComponent<PanelAnimator>();
        ASSERT_NE(select, nullptr);

        SceneObject* m = s.CreateObject("Menu");
        m->SetActive(false);
        m->AddComponent<SceneOpener>();
        menu = m->AddComponent<StartUIManager>();
        for (auto* slot : {&menu->m_coinsShopAnimator, &menu->m_optionsAnimator, &menu->m_closeAnimator}) {
            *slot = s.CreateObject("TopPanel")->AddComponent<PanelAnimator>();
        }
        worldSelect = s.CreateObject("Worlds")->AddComponent<PanelAnimator>();
        menu->m_worldSelectAnimator = worldSelect;
        menu->m_inventorySelect = loadoutObj;
        menu->m_coinsText = s.CreateObject("Coins")->AddComponent<Text>();
        m->SetActive(true);
        e.Frames(1);
        menu->SetLevelNameToLoad(3);
    }

    // The buttons of a column, in order.
    std::vector<InventoryItem*> Column(const Handle<RectTransform>& column) const {
        std::vector<InventoryItem*> out;
        for (Transform* child : column->Owner()->GetTransform().Children()) {
            out.push_back(child->Owner()->GetComponent<InventoryItem>());
        }
        return out;
    }
    std::vector<std::string> Names(const Handle<RectTransform>& column) const {
        std::vector<std::string> out;
        for (InventoryItem* item : Column(column)) out.push_back(item->Owner()->Name());
        return out;
    }
    // Runs frames until the level scene is on, at most n.
    bool LevelOpensWithin(int n) {
        for (int i = 0; i < n && e->GetScene().Name() != LEVEL; ++i) e.Frames(1);
        return e->GetScene().Name() == LEVEL;
    }
    void PlayIn() { e.Frames(30); }  // longer than the panel's play-in
    // The menu voice silenced, so the next sound (or none) shows.
    void Hush() {
        audio->menu->Stop();
        audio->menu->clip.reset();
    }
    std::string MenuSound() const {
        return audio->menu->IsPlaying() && audio->menu->clip ? audio->menu->clip->Name() : "";
    }
    Button* PressableOf(InventoryItem* item) const { return item->Owner()->GetComponent<Button>(); }

    test::TestEngine e;
    AudioManager* audio = nullptr;
    GameControl* gc = nullptr;
    StartUIManager* menu = nullptr;
    PanelAnimator* worldSelect = nullptr;
    InventorySelect* select = nullptr;
    PanelAnimator* panel = nullptr;
    int levelBuilds = 0;
};

TEST_F(LoadoutTest, TemplateGivesEveryRequiredLink) {
    const ClassInfo* info = ComponentRegistry::Global().Find("InventorySelect");
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(UnsetRequiredFields(select, info->fields).empty());
    gc->weapons = {"pistol"};
    select->InitializeInventorySelect();
    InventoryItem* item = Column(select->m_primaryParent).at(0);
    EXPECT_TRUE(UnsetRequiredFields(item, ComponentRegistry::Global().Find("InventoryItem")->fields).empty());

    // Every link the panel cannot do without is declared so: leaving one out
    // of the data stops the build with a line naming it.
    const nlohmann::json loadout = ReadTemplateFile("Loadout.json");
    for (const auto& [field, value] : loadout["object"]["components"][3]["fields"].items()) {
        SCOPED_TRACE(field);
        nlohmann::json broken = loadout["object"];
        broken["components"][3]["fields"].erase(field);
        e->Templates().Add("Loadout", broken, "broken");
        const std::string err = e->GetScene().BuildFromJson(MenuCanvas(), "menu");
        EXPECT_NE(err.find(field), std::string::npos) << err;
    }
}

// Fresh progress lists the pistol alone, picks it, and the panel opens the
// level as soon as it has played in; with one weapon per column the skip picks
// each, and the weapon of an empty column stays as it was.
struct SkipCase {
    std::vector<std::string> owned;  // empty: the fresh player's own list
    std::string secondary, special;  // after the skip
};

class LoadoutSkipTest : public LoadoutTest, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(LoadoutSkipTest, NothingToChooseOpensTheLevelAtOnce) {
    const SkipCase& c = GetParam();
    if (c.owned.empty()) {
        ASSERT_EQ(gc->weapons, (std::vector<std::string>{"pistol"}));
    } else {
        gc->weapons = c.owned;
    }
    gc->SecondaryWeapon = gc->SpecialWeapon = "kept";
    menu->OpenInventory();
    ASSERT_EQ(Column(select->m_primaryParent).size(), 1u);
    InventoryItem* pistol = Column(select->m_primaryParent)[0];
    EXPECT_EQ(select->PrimaryWeaponSelectedItem.Get(), pistol);
    EXPECT_EQ(pistol->m_BGImage->color, pistol->m_selectedColor);
    EXPECT_EQ(select->PrimaryWeaponImage->sprite, "WeaponSprites/pistol");
    EXPECT_EQ(select->PrimaryWeaponImage->color, glm::vec4(1.0f));
    EXPECT_EQ(gc->PrimaryWeapon, "pistol");
    EXPECT_FALSE(select->SecondaryWeaponSelectedItem);  // only the pistol is picked on opening
    EXPECT_EQ(levelBuilds, 0);
    ASSERT_TRUE(LevelOpensWithin(300));
    EXPECT_EQ(levelBuilds, 1);
    EXPECT_EQ(gc->PrimaryWeapon, "pistol");
    EXPECT_EQ(gc->SecondaryWeapon, c.secondary);
    EXPECT_EQ(gc->SpecialWeapon, c.special);
}

INSTANTIATE_TEST_SUITE_P(Owned, LoadoutSkipTest,
                         ::testing::Values(SkipCase{{}, "kept", "kept"},
                                           SkipCase{{"pistol", "shotgun", "knife"}, "shotgun", "kept"},
                                           SkipCase{{"pistol", "RPG", "M16"}, "M16", "RPG"}));

TEST_F(LoadoutTest, AChoiceWaitsForThePlayButton) {
    gc->weapons = {"pistol", "revolver", "AK47"};
    gc->SecondaryWeapon = "shotgun";
    gc->GetWorldState(1)->scores[2] = 420;
    menu->OpenInventory();
    EXPECT_EQ(Names(select->m_primaryParent), (std::vector<std::string>{"pistol", "revolver"}));
    EXPECT_EQ(Names(select->m_secondarParent), (std::vector<std::string>{"AK47"}));
    EXPECT_TRUE(Names(select->m_specialParent).empty());
    EXPECT_EQ(select->GetLongestList(), 2);
    EXPECT_EQ(select->m_content->sizeDelta.y, 300.0f);
    EXPECT_EQ(select->m_highScoreLabel->text, "最高分: 420");
    // One row under the other.
    const std::vector<InventoryItem*> primary = Column(select->m_primaryParent);
    const float first = primary[0]->Owner()->GetComponent<RectTransform>()->anchoredPosition.y;
    EXPECT_EQ(primary[1]->Owner()->GetComponent<RectTransform>()->anchoredPosition.y, first - 150.0f);

    PlayIn();
    select->CheckIfShouldPlayRightAway();
    e.Frames(120);
    ASSERT_EQ(levelBuilds, 0);                  // still in the menu
    EXPECT_EQ(gc->SecondaryWeapon, "shotgun");  // nothing picked for the player
    EXPECT_FALSE(select->SecondaryWeaponSelectedItem);

    e->GetScene().FindByPath("Canvas/Loadout/Panel/PlayButton")->GetComponent<Button>()->Press();
    ASSERT_TRUE(LevelOpensWithin(300));
    EXPECT_EQ(gc->PrimaryWeapon, "pistol");
}

TEST_F(LoadoutTest, HighScoreOfALevelOutsideTheWorldIsZero) {
    gc->GetWorldState(1)->scores[9] = 77;
    for (const auto& [level, shown] : std::vector<std::pair<int32_t, std::string>>{
             {10, "最高分: 77"}, {11, "最高分: 0"}, {0, "最高分: 0"}}) {
        gc->activeLevel = level;
        select->InitializeInventorySelect();
        EXPECT_EQ(select->m_highScoreLabel->text, shown) << level;
    }
    gc->activeWorld = 99;
    gc->activeLevel = 1;
    select->InitializeInventorySelect();
    EXPECT_EQ(select->m_highScoreLabel->text, "最高分: 0");
}

TEST_F(LoadoutTest, PickingSwapsTheColumnsPickAndRepickingIsSilent) {
    gc->weapons = {"pistol", "desert eagle", "double barrel", "bow"};
    menu->OpenInventory();
    PlayIn();
    InventoryItem* pistol = Column(select->m_primaryParent)[0];
    InventoryItem* eagle = Column(select->m_primaryParent)[1];

    Hush();
    PressableOf(pistol)->Press();  // already picked
    EXPECT_EQ(MenuSound(), "");
    EXPECT_EQ(select->PrimaryWeaponSelectedItem.Get(), pistol);
    EXPECT_EQ(gc->PrimaryWeapon, "pistol");
    EXPECT_EQ(pistol->m_BGImage->color, pistol->m_selectedColor);

    PressableOf(eagle)->Press();
    EXPECT_EQ(MenuSound(), "open sound");
    EXPECT_EQ(select->PrimaryWeaponSelectedItem.Get(), eagle);
    EXPECT_EQ(gc->PrimaryWeapon, "desert eagle");
    EXPECT_EQ(select->PrimaryWeaponImage->sprite, "WeaponSprites/desert eagle");
    EXPECT_EQ(eagle->m_BGImage->color, eagle->m_selectedColor);
    EXPECT_EQ(pistol->m_BGImage->color, pistol->m_deselectedColor);
    EXPECT_NE(pistol->m_selectedColor, pistol->m_deselectedColor);

    // Another column keeps its own pick.
    InventoryItem* bow = Column(select->m_specialParent)[0];
    PressableOf(bow)->Press();
    EXPECT_EQ(gc->SpecialWeapon, "bow");
    EXPECT_EQ(select->SpecialWeaponImage->sprite, "WeaponSprites/bow");
    EXPECT_EQ(select->PrimaryWeaponSelectedItem.Get(), eagle);
    EXPECT_EQ(eagle->m_BGImage->color, eagle->m_selectedColor);

    // An item of no column only sounds.
    InventoryItem* stray = Column(select->m_secondarParent)[0];
    stray->WeaponCategory = static_cast<WEAPON_CATEGORY>(7);
    const std::string before = gc->SecondaryWeapon;
    Hush();
    PressableOf(stray)->Press();
    EXPECT_EQ(MenuSound(), "open sound");
    EXPECT_EQ(gc->SecondaryWeapon, before);
    EXPECT_FALSE(select->SecondaryWeaponSelectedItem);
}

// Every weapon the game sells gets a button in its column, with a sprite the
// data draws; other names get none.
TEST_F(LoadoutTest, EachWeaponHasItsColumnAndSprite) {
    nlohmann::json sprites;
    std::string err;
    ASSERT_TRUE(ReadJsonFile(std::string(BT_SOURCE_DIR) + "/data/sprites/weapons.json", sprites, err)) << err;
    auto hasSprite = [&](const std::string& name) {
        for (const auto& s : sprites["sprites"]) {
            if (s["name"] == name) return true;
        }
        return false;
    };
    struct Case {
        const char* name;
        int column;  // -1: none
    };
    const Case cases[] = {
        {"pistol", 0},        {"revolver", 0}, {"desert eagle", 0},
        {"double barrel", 1}, {"shotgun", 1},  {"M16", 1},
        {"AK47", 1},          {"minigun", 2},  {"flamethrower", 2},
        {"sniper rifle", 2},  {"RPG", 2},      {"electric gun", 2},
        {"bow", 2},           {"Pistol", -1},  {"ak47", -1},
        {"knife", -1},        {"", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select->DestroyAllItems();
        gc->weapons = {c.name};
        select->InitializeInventorySelect();
        const size_t counts[3] = {Column(select->m_primaryParent).size(),
                                  Column(select->m_secondarParent).size(),
                                  Column(select->m_specialParent).size()};
        for (int col = 0; col < 3; ++col) EXPECT_EQ(counts[col], col == c.column ? 1u : 0u) << col;
        EXPECT_EQ(select->m_content->sizeDelta.y, c.column >= 0 ? 150.0f : 0.0f);
        if (c.column < 0) continue;
        InventoryItem* item = Column(c.column == 0   ? select->m_primaryParent
                                     : c.column == 1 ? select->m_secondarParent
                                                     : select->m_specialParent)[0];
        EXPECT_EQ(static_cast<int>(item->WeaponCategory), c.column);
        EXPECT_EQ(item->m_weaponImage->sprite, std::string("WeaponSprites/") + c.name);
        EXPECT_TRUE(hasSprite(item->m_weaponImage->sprite));
        EXPECT_EQ(InventoryItem::WeaponNameOfSprite(item->m_weaponImage->sprite), c.name);
    }
}

TEST_F(LoadoutTest, FillingAgainWithoutDestroyingListsTwice) {
    gc->weapons = {"pistol", "shotgun"};
    select->InitializeInventorySelect();
    select->InitializeInventorySelect();
    EXPECT_EQ(Names(select->m_primaryParent), (std::vector<std::string>{"pistol", "pistol"}));
    EXPECT_EQ(Names(select->m_secondarParent), (std::vector<std::string>{"shotgun", "shotgun"}));
    EXPECT_EQ(select->m_content->sizeDelta.y, 300.0f);

    // Destroyed items leave their columns at once: a fill in the same frame
    // counts only its own.
    select->DestroyAllItems();
    select->InitializeInventorySelect();
    EXPECT_EQ(Names(select->m_primaryParent), (std::vector<std::string>{"pistol"}));
    EXPECT_EQ(select->m_content->sizeDelta.y, 150.0f);
    e.Frames(1);
    std::vector<InventoryItem*> live;
    e->GetScene().FindObjectsOfType(live, true);
    EXPECT_EQ(live.size(), 2u);
}

// The panel's wiring: closing it (back button) removes its buttons, so the
// next opening lists each weapon once; a top panel that hides it for a while
// leaves them, and the panel comes back as it was.
TEST_F(LoadoutTest, ReopeningListsEachWeaponOnce) {
    gc->weapons = {"pistol", "revolver", "minigun"};
    menu->OpenPanel(worldSelect);
    menu->OpenInventory();
    PlayIn();
    ASSERT_TRUE(panel->IsOpen());

    menu->OpenTopWitchMemory(menu->m_optionsAnimator.Get());
    PlayIn();
    EXPECT_FALSE(panel->Visible());
    ASSERT_EQ(Names(select->m_primaryParent), (std::vector<std::string>{"pistol", "revolver"}));
    menu->ClosePanel(menu->m_optionsAnimator.Get());
    menu->OpenSideAfterTopClosed();
    PlayIn();
    ASSERT_EQ(levelBuilds, 0);  // still in the menu
    EXPECT_TRUE(panel->IsOpen());
    ASSERT_EQ(Names(select->m_primaryParent), (std::vector<std::string>{"pistol", "revolver"}));

    e->GetScene().FindByPath("Canvas/Loadout/Panel/BackButton")->GetComponent<Button>()->Press();
    EXPECT_FALSE(panel->IsOpen());
    EXPECT_TRUE(worldSelect->IsOpen());  // the panel it hid comes back
    PlayIn();
    EXPECT_TRUE(Names(select->m_primaryParent).empty());

    menu->OpenInventory();
    PlayIn();
    EXPECT_EQ(Names(select->m_primaryParent), (std::vector<std::string>{"pistol", "revolver"}));
    EXPECT_EQ(Names(select->m_specialParent), (std::vector<std::string>{"minigun"}));
    EXPECT_EQ(select->m_content->sizeDelta.y, 300.0f);
    EXPECT_EQ(levelBuilds, 0);

    // Reopened before its play-out has finished (返回, then a level button
    // at once): the play-out reverses and never reports closing, yet the
    // weapons are listed once.
    e->GetScene().FindByPath("Canvas/Loadout/Panel/BackButton")->GetComponent<Button>()->Press();
    e.Frames(2);
    menu->OpenInventory();
    PlayIn();
    EXPECT_EQ(Names(select->m_primaryParent), (std::vector<std::string>{"pistol", "revolver"}));
    EXPECT_EQ(Names(select->m_specialParent), (std::vector<std::string>{"minigun"}));
}

}  // namespace
}  // namespace bt
