/*
 * Builds a small live menu scene before each test and hands out pointers to its parts. SetUp
 * registers the component types, clears the static singletons, then creates the store, the sounds
 * and the menu in that order. Tests add shop objects to this scene, act on them, and read the
 * outcome from the coins, the menu voice's clip, the panel and the label. Reload and Events go
 * through files instead, so they show what was really saved or logged. A derived fixture with its
 * own SetUp has to call this one first.
 */
#pragma once
// A main menu with just what the shop talks to: the progress store, the
// sound library's menu voice, the menu controller with its coin label and
// the coins-shop panel, and the analytics log.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ads/AdManager.h"
#include "ads/AdsComponents.h"
#include "audio/AudioComponents.h"
#include "audio/AudioManager.h"
#include "host/HostComponents.h"
#include "host/Published.h"
#include "host/Scene.h"
#include "host/SceneObject.h"
#include "host/TestEngine.h"
#include "host/render/RenderComponents.h"
#include "host/ui/UiComponents.h"
#include "menu/MenuComponents.h"
#include "menu/StartUIManager.h"
#include "progress/GameControl.h"
#include "progress/ProgressComponents.h"
#include "progress/SceneOpener.h"
#include "shop/ShopComponents.h"

namespace bt::test {

struct AnalyticsEvent {
    std::string name;
    nlohmann::json params;
};

class ShopFixture : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterHostComponents();
        RegisterProgressComponents();
        RegisterUiComponents();
        RegisterRenderComponents();
        RegisterAudioComponents();
        RegisterAdsComponents();
        RegisterMenuComponents();
        RegisterShopComponents();
        // Static state outlives a single test, so the singletons and ad flags are cleared before
        // new components are created.
        GameControl::Instance.Reset();
        AudioManager::Instance.Reset();
        StartUIManager::Instance.Reset();
        AdManager::manager.Reset();
        AdManager::isLoaded = AdManager::isLoading = false;
        AdManager::isClicked = false;
        AdManager::configuredPackageType = -1;

        Scene& s = e.GetScene();
        SceneObject* o = s.CreateObject("GameControl");
        // Objects are wired while inactive, so that their fields are already set when activation
        // runs the start-up code.
        o->SetActive(false);
        gc = o->AddComponent<GameControl>();
        gc->startingCoins = 0;
        o->SetActive(true);

        auto table = std::make_shared<AudioSO>();
        for (const char* n : {"buyFX", "selectFX", "closePanelFX", "openPanelX"}) {
            auto clip = std::make_shared<AudioClip>(n, 48000, std::vector<float>(480, 0.1f));
            // Each clip goes both into the table and into the resources under its own name.
            table->AudioFXList.push_back({n, clip});
            e->GetResources().Add<const AudioClip>(n, clip);
        }
        e->GetResources().Add<const AudioSO>("AudioSO", table);
        SceneObject* audio = s.CreateObject("Audio");
        audio->SetActive(false);
        auto* am = audio->AddComponent<AudioManager>();
        am->menu = menuVoice = s.CreateObject("Menu", &audio->GetTransform())->AddComponent<AudioSource>();
        audio->SetActive(true);

        SceneObject* menu = s.CreateObject("Menu");
        menu->SetActive(false);
        menu->AddComponent<SceneOpener>();
        ui = menu->AddComponent<StartUIManager>();
        coinsShop = s.CreateObject("CoinsShop", &menu->GetTransform())->AddComponent<PanelAnimator>();
        ui->m_coinsShopAnimator = coinsShop;
        ui->m_optionsAnimator =
            s.CreateObject("Options", &menu->GetTransform())->AddComponent<PanelAnimator>();
        ui->m_closeAnimator = s.CreateObject("Close", &menu->GetTransform())->AddComponent<PanelAnimator>();
        ui->m_coinsText = coinsLabel = s.CreateObject("Coins", &menu->GetTransform())->AddComponent<Text>();
        menu->SetActive(true);
    }

    // The sound the menu voice was last given ("" for none).
    std::string MenuSound() const { return menuVoice->clip ? menuVoice->clip->Name() : std::string(); }
    // Lets a later MenuSound check see only what was played after this call.
    void ForgetMenuSound() { menuVoice->clip = nullptr; }

    std::vector<AnalyticsEvent> Events() {
        // Events still buffered would be absent from the file, so flush before reading it.
        e->Analytics().Flush();
        std::vector<AnalyticsEvent> out;
        std::ifstream in(e->Analytics().FilePath());
        for (std::string line; std::getline(in, line);) {
            const auto j = nlohmann::json::parse(line);
            out.push_back({j.value("name", ""), j.value("parameters", nlohmann::json::object())});
        }
        return out;
    }
    // Counts over the whole log, not since the previous call, so expected totals add up through a
    // test.
    int Count(const std::string& name) {
        int n = 0;
        for (const auto& ev : Events()) n += ev.name == name;
        return n;
    }
    // What the save file holds: a fresh read into the live store.
    void Reload() { gc->Load(); }

    // The pointers below refer to objects in this engine's scene and do not own them.
    TestEngine e;
    GameControl* gc = nullptr;
    AudioSource* menuVoice = nullptr;
    StartUIManager* ui = nullptr;
    PanelAnimator* coinsShop = nullptr;
    Text* coinsLabel = nullptr;
};

}  // namespace bt::test
