#pragma once
// A main menu built in code: the progress store, the sound library with the
// menu's sounds, an ad controller stand-in that counts its chances, the
// controller with its three top panels, the world select and a loadout.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/AdTestSupport.h"
#include "audio/AudioComponents.h"
#include "audio/AudioManager.h"
#include "core/LevelServices.h"
#include "host/Published.h"
#include "host/Scene.h"
#include "host/TestEngine.h"
#include "host/audio/AudioSource.h"
#include "host/ui/Button.h"
#include "host/ui/PanelAnimator.h"
#include "host/ui/Text.h"
#include "menu/MenuComponents.h"
#include "menu/StartUIManager.h"
#include "menu/WorldSelectPanel.h"
#include "progress/GameControl.h"

namespace bt::test {

// Counts the two chances the menu gives the ad controller.
class CountingAds : public Component, public IAdBanners {
public:
    // Both start at zero and only go up, so a test interested in one step compares the values
    // before and after it.
    int videoChances = 0, bannerChances = 0;
    int32_t AdPackageType() const override { return 1; }
    // Left empty on purpose of counting: a plain banner request changes neither counter.
    void ShowBannerAd() override {}
    void ShowBannerBtAd() override { ++bannerChances; }
    void ShowBannerVideoBtAd() override { ++videoChances; }

protected:
    // Registers this component under the interface; OnDestroyed hands back the same pointer, so
    // the registration ends with the component.
    void OnCreate() override { Published<IAdBanners>::Set(this); }
    void OnDestroyed() override { Published<IAdBanners>::Clear(this); }
};

// The loadout as the menu sees it.
class CountingLoadout : public Component, public IInventorySelect {
public:
    // A count instead of a flag, so a repeated initialization can be told from a single one.
    int initialized = 0;
    void InitializeInventorySelect() override { ++initialized; }
};

// The samples are equal and non-zero, so the clip is neither empty nor silent. Tests recognise it
// by its name.
inline std::shared_ptr<AudioClip> MenuClip(const char* name) {
    return std::make_shared<AudioClip>(name, 48000, std::vector<float>(4800, 0.1f));
}

class MenuFixture : public ::testing::Test {
protected:
    // Index w belongs to world number w + 1, so "Downtown" is world 1 and "Suburb" is world 3.
    static constexpr const char* WORLD_NAMES[3] = {"Downtown", "Harbor", "Suburb"};

    void SetUp() override {
        StartAdsAsTheGameDoes();
        RegisterAudioComponents();
        RegisterMenuComponents();
        // These holders are static and outlive a single test, so they are reset before this test
        // creates its own manager and menu.
        StartUIManager::Instance.Reset();
        AudioManager::Instance.Reset();
        auto table = std::make_shared<AudioSO>();
        table->AudioFXList = {{"closePanelFX", MenuClip("open sound")},
                              {"openPanelX", MenuClip("close sound")},
                              {"backgroundMusic", MenuClip("music")}};
        // The table is stored before the audio manager is created, so it can be found as soon as
        // the manager runs.
        e->GetResources().Add<const AudioSO>("AudioSO", table);
        Scene& s = e.GetScene();

        SceneObject* audioRoot = s.CreateObject("Audio");
        // Kept inactive until the three voices are assigned; otherwise the manager could come
        // alive with null voices.
        audioRoot->SetActive(false);
        audio = audioRoot->AddComponent<AudioManager>();
        audio->menu = s.CreateObject("MenuVoice", &audioRoot->GetTransform())->AddComponent<AudioSource>();
        audio->music = s.CreateObject("MusicVoice", &audioRoot->GetTransform())->AddComponent<AudioSource>();
        audio->ambient =
            s.CreateObject("AmbientVoice", &audioRoot->GetTransform())->AddComponent<AudioSource>();
        audioRoot->SetActive(true);

        gc = MakeProgress(s, 5000);
        gc->activeWorldName = "Downtown";
        ads = s.CreateObject("Ads")->AddComponent<CountingAds>();

        coinsShop = Panel("CoinsShop");
        options = Panel("Options");
        close = Panel("Close");
        worldSelect = Panel("Worlds");
        a = Panel("A");
        b = Panel("B");
        // The animator and the counting loadout share one object because the menu is given the
        // object itself, in m_inventorySelect, and no component pointer.
        SceneObject* loadoutObj = s.CreateObject("Loadout");
        loadoutAnim = loadoutObj->AddComponent<PanelAnimator>();
        loadout = loadoutObj->AddComponent<CountingLoadout>();

        for (int w = 0; w < 3; ++w) worlds.push_back(World(w + 1, WORLD_NAMES[w]));

        SceneObject* m = s.CreateObject("Menu");
        // Inactive for the same reason as the audio root: the menu must not start before its
        // animators, coin label and worlds are set.
        m->SetActive(false);
        m->AddComponent<SceneOpener>();
        menu = m->AddComponent<StartUIManager>();
        menu->m_coinsShopAnimator = coinsShop;
        menu->m_optionsAnimator = options;
        menu->m_closeAnimator = close;
        menu->m_inventorySelect = loadoutObj;
        menu->m_coinsText = s.CreateObject("Coins")->AddComponent<Text>();
        menu->m_worldSelectAnimator = worldSelect;
        // The order of creation is kept, so m_worlds[0] is world number 1.
        for (WorldSelectPanel* w : worlds) menu->m_worlds.emplace_back(w);
        m->SetActive(true);
        e.Frames(1);  // first frames: the menu shows the coins, the worlds list their buttons
    }

    PanelAnimator* Panel(const char* name) {
        return e.GetScene().CreateObject(name)->AddComponent<PanelAnimator>();
    }

    // A world with ten level buttons, each a button with a title and a number label.
    WorldSelectPanel* World(int32_t number, const char* name) {
        Scene& s = e.GetScene();
        // The suffix keeps this object's name apart from the panel created below, which carries
        // the plain world name.
        SceneObject* content = s.CreateObject(std::string(name) + " levels");
        for (int level = 1; level <= 10; ++level) {
            SceneObject* button = s.CreateObject("Level " + std::to_string(level), &content->GetTransform());
            // Each button is activated only after its two labels and its level number exist.
            button->SetActive(false);
            button->AddComponent<Button>();
            s.CreateObject("Title", &button->GetTransform())->AddComponent<Text>();
            s.CreateObject("Number", &button->GetTransform())->AddComponent<Text>()->text =
                std::to_string(level);
            button->AddComponent<LevelButton>()->m_levelNumber = level;
            button->SetActive(true);
        }
        // This object is active from the start, so the fields are filled in after the component is
        // created. That is early enough, because the worlds list their buttons in the first frame,
        // which SetUp runs last.
        auto* w = s.CreateObject(name)->AddComponent<WorldSelectPanel>();
        w->m_content = content;
        w->m_worldlName = name;
        w->m_worldNumber = number;
        w->m_avaliableColor = AVAILABLE;
        w->m_unavaliableColor = UNAVAILABLE;
        return w;
    }

    // Turns the menu's handles into raw pointers in list order, so a test can compare the whole
    // list with the panels it expects.
    std::vector<PanelAnimator*> Listed() const {
        std::vector<PanelAnimator*> out;
        for (const auto& h : menu->m_animList) out.push_back(h.Get());
        return out;
    }
    // Gives the name of the clip, not its key in the table: the clip stored under "closePanelFX"
    // reports "open sound". With no clip set yet the result is empty.
    std::string LastMenuSound() const { return audio->menu->clip ? audio->menu->clip->Name() : ""; }
    std::string CoinsLabel() const { return menu->m_coinsText->text; }

    static constexpr glm::vec4 AVAILABLE{1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr glm::vec4 UNAVAILABLE{0.4f, 0.4f, 0.4f, 1.0f};

    // The pointers below own nothing; they stay usable only while the scene keeps their objects.
    TestEngine e;
    AudioManager* audio = nullptr;
    GameControl* gc = nullptr;
    CountingAds* ads = nullptr;
    StartUIManager* menu = nullptr;
    PanelAnimator *coinsShop = nullptr, *options = nullptr, *close = nullptr, *worldSelect = nullptr;
    PanelAnimator *a = nullptr, *b = nullptr, *loadoutAnim = nullptr;
    CountingLoadout* loadout = nullptr;
    std::vector<WorldSelectPanel*> worlds;
};

}  // namespace bt::test
