// The options: what a start restores from the preference store, and what
// each widget stores and sets on the mixer.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/Engine.h"
#include "host/Preferences.h"
#include "host/audio/AudioMixer.h"
#include "host/audio/AudioSystem.h"
#include "host/ui/Slider.h"
#include "host/ui/Toggle.h"
#include "menu/MenuFixture.h"
#include "menu/OptionsManager.h"

namespace bt {
namespace {

// Builds on the menu fixture because the options start music on its audio manager, whose music
// voice the tests inspect.
class OptionsTest : public test::MenuFixture {
protected:
    void SetUp() override {
        test::MenuFixture::SetUp();
        // Cleared after the base set-up, so nothing stored during it counts as a saved setting.
        e->Prefs().DeleteAll();
    }

    // The options panel, created as a scene creates it; its first frame restores.
    OptionsManager* MakeOptions() {
        Scene& s = e.GetScene();
        SceneObject* o = s.CreateObject("Options panel");
        // The manager must find its slider and toggles assigned when it starts, so the panel is
        // activated last.
        o->SetActive(false);
        auto* slider = s.CreateObject("Volume", &o->GetTransform())->AddComponent<Slider>();
        // The volumes used in the tests, from -20 to 0, lie inside this range, so the slider can
        // hold each of them unchanged.
        slider->minValue = -40.0f;
        slider->maxValue = 0.0f;
        auto* music = s.CreateObject("Music", &o->GetTransform())->AddComponent<Toggle>();
        auto* fx = s.CreateObject("FX", &o->GetTransform())->AddComponent<Toggle>();
        auto* opt = o->AddComponent<OptionsManager>();
        opt->m_volumeSlider = slider;
        opt->m_musicToggle = music;
        opt->m_fxToggle = fx;
        // The widgets call back as the scene wires them.
        slider->onValueChanged.AddListener(
            [opt](const OpArg& v) { opt->ChangeMasterVolume(std::get<float>(v)); });
        // The argument is a variant, and std::get throws if it holds another type. The captured
        // raw pointer is fine because the toggles are children of the panel that owns the manager.
        music->onValueChanged.AddListener([opt](const OpArg& v) { opt->MusicSwitch(std::get<bool>(v)); });
        fx->onValueChanged.AddListener([opt](const OpArg& v) { opt->FXSwitch(std::get<bool>(v)); });
        o->SetActive(true);
        // Empties the music voice before the first frame, so a clip found there afterwards was
        // started by the restore and not left from an earlier round.
        audio->music->Stop();
        audio->music->clip = nullptr;
        e.Frames(1);
        return opt;
    }
    float Level(const char* parameter) {
        // A value no test expects, so a failed read also shows up in the caller's comparison. The
        // failed check names the parameter and lets the test go on.
        float db = 1234.0f;
        EXPECT_TRUE(e->Audio().Mixer().GetFloat(parameter, db)) << parameter;
        return db;
    }
};

TEST_F(OptionsTest, AStartRestoresTheStoredSettings) {
    struct Case {
        const char* name;
        // An empty optional means the key is never written, which is a different case from a
        // stored 0.
        std::optional<float> volume, music, fx;
        float expectMaster;
        bool expectMusicOn, expectFxOn;
    };
    // In the last row -0.5 and 3 are not 0, so both switches are expected off and both levels at
    // -80.
    const Case cases[] = {
        {"first start", std::nullopt, std::nullopt, std::nullopt, 0.0f, true, true},
        {"music off", -12.0f, -80.0f, 0.0f, -12.0f, false, true},
        {"effects off", -3.0f, 0.0f, -80.0f, -3.0f, true, false},
        {"any other value is off", 0.0f, -0.5f, 3.0f, 0.0f, false, false},
    };
    for (const Case& c : cases) {
        // The rounds share one engine, so values of the previous row would otherwise fill keys
        // this row leaves out.
        e->Prefs().DeleteAll();
        if (c.volume) e->Prefs().SetFloat("volume", *c.volume);
        if (c.music) e->Prefs().SetFloat("music", *c.music);
        if (c.fx) e->Prefs().SetFloat("fx", *c.fx);
        OptionsManager* opt = MakeOptions();
        const float musicLevel = c.expectMusicOn ? 0.0f : -80.0f;
        const float fxLevel = c.expectFxOn ? 0.0f : -80.0f;
        EXPECT_EQ(Level("volume master"), c.expectMaster) << c.name;
        EXPECT_EQ(Level("volume music"), musicLevel) << c.name;
        EXPECT_EQ(Level("volume fx"), fxLevel) << c.name;
        // Ambient sound has no setting of its own here; it is expected to follow the effects
        // level.
        EXPECT_EQ(Level("volume ambient"), fxLevel) << c.name;
        EXPECT_EQ(opt->m_volumeSlider->Value(), c.expectMaster) << c.name;
        EXPECT_EQ(opt->m_musicToggle->IsOn(), c.expectMusicOn) << c.name;
        EXPECT_EQ(opt->m_fxToggle->IsOn(), c.expectFxOn) << c.name;
        // The start also writes back what it settled on: on a first start 0 is stored for all
        // three keys, and a music value of -0.5 becomes -80. The default 99 would reveal a missing
        // key.
        EXPECT_EQ(e->Prefs().GetFloat("volume", 99.0f), c.expectMaster) << c.name;
        EXPECT_EQ(e->Prefs().GetFloat("music", 99.0f), musicLevel) << c.name;
        EXPECT_EQ(e->Prefs().GetFloat("fx", 99.0f), fxLevel) << c.name;
        const bool musicStarted = audio->music->clip != nullptr && audio->music->clip->Name() == "music";
        EXPECT_EQ(musicStarted, c.expectMusicOn) << c.name;
        if (musicStarted) {
            EXPECT_TRUE(audio->music->loop) << c.name;
        }
        // Removes the panel with its widgets, and runs a frame, before the next round builds
        // another.
        opt->Owner()->GetScene().Destroy(opt->Owner());
        e.Frames(1);
    }
}

TEST_F(OptionsTest, TheWidgetsStoreWhatTheNextStartRestores) {
    OptionsManager* opt = MakeOptions();
    // Setting the toggle fires its listener, which calls MusicSwitch(false); the store and the
    // mixer are both checked right after.
    opt->m_musicToggle->SetIsOn(false);  // the player switches music off
    EXPECT_EQ(e->Prefs().GetFloat("music", 99.0f), -80.0f);
    EXPECT_EQ(Level("volume music"), -80.0f);
    opt->m_volumeSlider->SetValue(-20.0f);
    EXPECT_EQ(e->Prefs().GetFloat("volume", 99.0f), -20.0f);
    EXPECT_EQ(Level("volume master"), -20.0f);
    opt->m_fxToggle->SetIsOn(false);
    EXPECT_EQ(Level("volume fx"), -80.0f);
    EXPECT_EQ(Level("volume ambient"), -80.0f);
    EXPECT_EQ(e->Prefs().GetFloat("fx", 99.0f), -80.0f);

    // Only the panel is replaced while the engine and its preferences stay, so the second manager
    // can learn the values from the store alone.
    opt->Owner()->GetScene().Destroy(opt->Owner());
    e.Frames(1);
    OptionsManager* again = MakeOptions();
    EXPECT_FALSE(again->m_musicToggle->IsOn());
    EXPECT_FALSE(again->m_fxToggle->IsOn());
    EXPECT_EQ(again->m_volumeSlider->Value(), -20.0f);
    EXPECT_EQ(audio->music->clip, nullptr);  // music stays off: nothing started
}

}  // namespace
}  // namespace bt
