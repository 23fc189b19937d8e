// The sound-effect library: voices, channels, duplicates, the shipped table.

#include <gtest/gtest.h>

#include "app/GameSetup.h"
#include "audio/AudioComponents.h"
#include "audio/AudioManager.h"
#include "audio/PlayRandomAudio.h"
#include "audio/SoundLibrary.h"
#include <set>
#include "core/Statics.h"
#include "host/Log.h"
#include "host/Scene.h"
#include "host/TestEngine.h"

namespace bt {
namespace {

// Checks how AudioManager looks up effects by name and hands them to its voices, how
// PlayRandomAudio draws a clip, and that the shipped table covers the game's names. The fixture
// registers a small table of constant-signal clips under "AudioSO" before Make creates the
// manager, and Make keeps raw pointers to the six player voices so that tests can see which one
// was taken. The last test stands outside the fixture and loads the real table into its own
// engine.
std::shared_ptr<AudioClip> Clip(const char* name, float seconds = 1.0f) {
    return std::make_shared<AudioClip>(name, 48000, std::vector<float>(static_cast<size_t>(48000 * seconds), 0.1f));
}

class AudioManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Instance is static and shared by all tests in the process, so each one starts from a
        // cleared one and Make's manager can take the place.
        AudioManager::Instance.Reset();
        RegisterAudioComponents();
        auto table = std::make_shared<AudioSO>();
        // buyFX is there twice on purpose, with clips that differ in name, so a test can tell
        // which entry was used. The order matters as well: pistolFX is expected at index 1.
        table->AudioFXList = {{"buyFX", Clip("buy-1")}, {"pistolFX", Clip("pistol")}, {"buyFX", Clip("buy-2")},
                              {"minigunFX", Clip("minigun")}};
        e->GetResources().Add<const AudioSO>("AudioSO", table);
    }
    AudioManager* Make() {
        SceneObject* root = e.GetScene().CreateObject("Audio");
        root->SetActive(false);  // wire the voices before creation
        auto* am = root->AddComponent<AudioManager>();
        auto voice = [&](const char* n) { return e.GetScene().CreateObject(n, &root->GetTransform())->AddComponent<AudioSource>(); };
        am->ambient = voice("Ambient");
        am->menu = voice("Menu");
        am->music = voice("Music");
        am->loopedWeapon = voice("Looped");
        // Pairs the six separate fields with indexes, so that voices[i] is the voice wired as
        // source i + 1.
        Handle<AudioSource>* slots[] = {&am->playerSources.source1, &am->playerSources.source2,
                                        &am->playerSources.source3, &am->playerSources.source4,
                                        &am->playerSources.source5, &am->playerSources.source6};
        for (int i = 0; i < 6; ++i) {
            *slots[i] = voice(("P" + std::to_string(i)).c_str());
            voices[i] = slots[i]->Get();
        }
        root->SetActive(true);
        return am;
    }
    test::TestEngine e;
    AudioSource* voices[6] = {};
};

TEST_F(AudioManagerTest, DuplicateNamesLogOnceAndTheFirstWins) {
    // The capture has to be in place before Make, as the duplicate is logged while the manager is
    // set up.
    LogCapture log;
    AudioManager* am = Make();
    EXPECT_EQ(log.Count("audio error"), 1);
    EXPECT_EQ(am->GetClip("buyFX")->Name(), "buy-1");
    EXPECT_EQ(AudioManager::StringToInt(am->m_FXDictionary, "pistolFX"), 1);
    EXPECT_EQ(AudioManager::StringToInt(am->m_FXDictionary, "nope"), -1);
    am->PlayMenu("buyFX", false);
    EXPECT_EQ(am->menu->clip->Name(), "buy-1");
}

TEST_F(AudioManagerTest, TheSeventhEffectCutsOffTheFirstVoice) {
    AudioManager* am = Make();
    // No frame runs in this test, so the one-second clips do not end on their own and all six
    // voices stay busy.
    for (int i = 0; i < 6; ++i) am->PlayPlayerFX("pistolFX", false);
    for (auto* v : voices) EXPECT_TRUE(v->IsPlaying());
    voices[0]->clip = nullptr;  // mark the first voice to see it replaced
    am->PlayPlayerFX("buyFX", false);
    EXPECT_EQ(voices[0]->clip->Name(), "buy-1");
    // A free voice later in the list is taken before cutting anything off.
    voices[3]->Stop();
    // Voice 3 is now the only idle one. Had the manager cut off a voice by order alone, the clip
    // of another voice would have changed; voice 0 is checked for that below.
    am->PlayPlayerFX("minigunFX", false);
    EXPECT_EQ(voices[3]->clip->Name(), "minigun");
    EXPECT_EQ(voices[0]->clip->Name(), "buy-1");
}

TEST_F(AudioManagerTest, LoopedWeaponKeepsItsClipAndUnknownNamesAreSilent) {
    AudioManager* am = Make();
    am->loopedWeapon->loop = true;
    am->PlayLoopedWeapon("minigunFX");
    // The loop already runs, so this second call must leave the clip of the first in place.
    am->PlayLoopedWeapon("pistolFX");
    EXPECT_EQ(am->loopedWeapon->clip->Name(), "minigun");
    am->PlayPlayerFX("", false);
    // No player effect was played before in this test, so voice 0 is the first that would have
    // been taken, and its clip is still null.
    EXPECT_FALSE(voices[0]->IsPlaying());
    EXPECT_EQ(voices[0]->clip, nullptr);
}

TEST_F(AudioManagerTest, ALaterLibraryRemovesItsObject) {
    AudioManager* first = Make();
    SceneObject* second = e.GetScene().CreateObject("Audio2");
    // This object is active, so the component comes up at once and finds the instance taken. The
    // object is looked for only after a frame, by which time it must be gone.
    second->AddComponent<AudioManager>();
    EXPECT_EQ(AudioManager::Instance.Get(), first);
    e.Frames(1);
    EXPECT_EQ(e.GetScene().Find("Audio2"), nullptr);
}

TEST_F(AudioManagerTest, PlayRandomAudioPlaysOnEveryEnable) {
    SceneObject* o = e.GetScene().CreateObject("Blood");
    o->SetActive(false);
    auto* src = o->AddComponent<AudioSource>();
    auto* r = o->AddComponent<PlayRandomAudio>();
    r->bloodAudioClips = {Clip("a"), Clip("b"), Clip("c")};
    std::set<std::string> heard;
    // With an even draw, the chance that one of three clips stays unheard in 30 rounds is about 3
    // * (2/3)^30, or 0.00002.
    for (int i = 0; i < 30; ++i) {
        o->SetActive(true);
        ASSERT_TRUE(src->IsPlaying());
        heard.insert(src->clip->Name());
        // Stopping the source makes the next round's IsPlaying prove a new start and not the tail
        // of the old one.
        src->Stop();
        o->SetActive(false);
    }
    EXPECT_EQ(heard.size(), 3u);
}

TEST_F(AudioManagerTest, ARandomClipIsASoundDrawNotAGameplayOne) {
    SceneObject* o = e.GetScene().CreateObject("Blood");
    o->SetActive(false);
    o->AddComponent<AudioSource>();
    o->AddComponent<PlayRandomAudio>()->bloodAudioClips = {Clip("a"), Clip("b")};
    // These are copies of the generators' state before the draw. If enabling the object leaves a
    // stream alone, its later copy yields the same next number; if it draws from the stream, the
    // numbers differ. Gameplay must stay in step, so that sounds cannot change what a seed
    // produces.
    Random play = e->Rng();
    Random sound = e->CosmeticRng(CosmeticStream::SOUND);
    o->SetActive(true);
    Random playNow = e->Rng(), soundNow = e->CosmeticRng(CosmeticStream::SOUND);
    EXPECT_EQ(playNow.NextU64(), play.NextU64());
    EXPECT_NE(soundNow.NextU64(), sound.NextU64());
}

TEST(ShippedSoundsTest, EveryNameTheGamePlaysIsInTheTable) {
    test::TestEngine e;
    EngineOptions o = e->Options();
    RegisterAllComponents();
    ASSERT_EQ(RegisterSoundResources(*e, Path(BT_SOURCE_DIR) / "data/audio/sounds.json"), "");
    auto table = e->GetResources().Load<const AudioSO>("AudioSO");
    ASSERT_NE(table, nullptr);
    std::set<std::string> names;
    for (const auto& fx : table->AudioFXList) {
        // The second member of insert's result is false when the name was already in the set, so
        // duplicates show up while the set is being filled for the check below.
        EXPECT_TRUE(names.insert(fx.audioName).second) << "duplicate " << fx.audioName;
        EXPECT_GT(fx.clip->Length(), 0.01f) << fx.audioName;
    }
    for (auto n : {Statics::PISTOL_FX, Statics::SHOTGUN_FX, Statics::M16_FX, Statics::MINIGUN_FX, Statics::RPG_FX,
                   Statics::SNIPER_RIFLE_FX, Statics::BOW_FX, Statics::FLAMETHROWE_FX, Statics::OPEN_PANEL_FX,
                   Statics::CLOSE_PANEL_FX, Statics::BUY_FX, Statics::SELECT_FX, Statics::AMMO_COLLECT_FX,
                   Statics::HEALTH_COLLECT_FX, Statics::COIN_COLLECT_FX, Statics::EMPTY_CLIP_FX,
                   Statics::TAKE_DAMAGE_FX, Statics::ENEMY_BIRTH_FX, Statics::BACKGROUND_MUSIC}) {
        EXPECT_EQ(names.count(std::string(n)), 1u) << n;
    }
}

}  // namespace
}  // namespace bt
