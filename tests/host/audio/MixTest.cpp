// Positional sound, stacking and resampling in the mixer: a spatial source
// is panned by its place in the camera's view with equal power and fades
// with distance; many voices of one sound are thinned while a few, and
// other sounds, keep their level; a clip at another rate keeps its pitch
// and comes out smooth.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "host/SceneObject.h"
#include "host/TestEngine.h"
#include "host/Transform.h"
#include "host/audio/AudioSource.h"
#include "host/audio/AudioSystem.h"

namespace bt {
namespace {

struct Level {
    float left, right;
};

// The level each channel settles at for one spatial source of a constant
// 0.25 clip at `at`, heard from a camera at the origin looking along +Z.
Level Heard(const glm::vec3& at, bool spatial = true) {
    auto capture = std::make_unique<CaptureAudioDevice>();
    CaptureAudioDevice* dev = capture.get();
    test::TestEngine e(1, std::move(capture));
    e->Audio().SetListener(AudioListener{});
    SceneObject* o = e.GetScene().CreateObject("voice");
    o->GetTransform().SetPosition(at);
    auto* src = o->AddComponent<AudioSource>();
    src->clip = std::make_shared<AudioClip>("dc", 48000, std::vector<float>(48000, 0.25f));
    src->spatial = spatial;
    src->Play();
    e.Frames(10);
    const auto& s = dev->Samples();
    return {s[s.size() - 2], s[s.size() - 1]};
}

TEST(SpatialMix, ASourceIsPannedByItsPlaceInTheView) {
    const float edge = 20.0f * std::tan(25.0f * std::numbers::pi_v<float> / 180.0f) * 16.0f / 9.0f;
    const Level plain = Heard({-10.0f, 0.0f, 20.0f}, false);
    EXPECT_FLOAT_EQ(plain.left, 0.25f);
    EXPECT_FLOAT_EQ(plain.right, 0.25f);
    // In the middle a spatial source sounds as an unpanned one.
    const Level mid = Heard({0.0f, 0.0f, 20.0f});
    EXPECT_NEAR(mid.left, 0.25f, 1e-5f);
    EXPECT_NEAR(mid.right, 0.25f, 1e-5f);
    struct Case {
        float x;
        float z;
    };
    // Left of the middle, near the left edge, at it, past it, behind the camera.
    for (const Case c : {Case{-5.0f, 20.0f}, Case{-0.8f * edge, 20.0f}, Case{-edge, 20.0f},
                         Case{-1.5f * edge, 20.0f}, Case{-2.0f, -5.0f}}) {
        SCOPED_TRACE(::testing::Message() << "x " << c.x << " z " << c.z);
        const Level l = Heard({c.x, 0.0f, c.z});
        const Level r = Heard({-c.x, 0.0f, c.z});
        EXPECT_GT(l.left, l.right);
        // Mirrored, the channels swap.
        EXPECT_NEAR(l.left, r.right, 1e-5f);
        EXPECT_NEAR(l.right, r.left, 1e-5f);
        // Equal power: the power of the two channels is that of the middle.
        EXPECT_NEAR(l.left * l.left + l.right * l.right, 2.0f * 0.25f * 0.25f, 1e-5f);
    }
    // Further left is further to the left.
    EXPECT_GT(Heard({-0.8f * edge, 0.0f, 20.0f}).left, Heard({-5.0f, 0.0f, 20.0f}).left);
    // At the edge of the view and past it only one channel is heard.
    EXPECT_NEAR(Heard({edge, 0.0f, 20.0f}).left, 0.0f, 1e-5f);
    EXPECT_NEAR(Heard({-1.5f * edge, 0.0f, 20.0f}).right, 0.0f, 1e-5f);
}

TEST(SpatialMix, DistantSourcesAreQuieterAndFarOnesSilent) {
    const Level near = Heard({0.0f, 0.0f, 30.0f});
    const Level twice = Heard({0.0f, 0.0f, 80.0f});  // twice the full-level distance of 40 m
    const Level far = Heard({0.0f, 0.0f, 200.0f});
    EXPECT_NEAR(near.left, 0.25f, 1e-5f);
    EXPECT_NEAR(twice.left, 0.125f, 1e-4f);
    EXPECT_NEAR(twice.right, 0.125f, 1e-4f);
    EXPECT_EQ(far.left, 0.0f);
    // Without a camera to listen from, spatial sources are heard unpanned.
    auto capture = std::make_unique<CaptureAudioDevice>();
    CaptureAudioDevice* dev = capture.get();
    test::TestEngine e(1, std::move(capture));
    SceneObject* o = e.GetScene().CreateObject("voice");
    o->GetTransform().SetPosition({-30.0f, 0.0f, 5.0f});
    auto* src = o->AddComponent<AudioSource>();
    src->clip = std::make_shared<AudioClip>("dc", 48000, std::vector<float>(48000, 0.25f));
    src->spatial = true;
    src->Play();
    e.Frames(5);
    EXPECT_FLOAT_EQ(dev->Samples()[dev->Samples().size() - 2], dev->Samples().back());
}

// A 1 kHz sine recorded at `rate` (starting off zero, so that a loop's seam
// shows), played into 48 kHz.
std::vector<float> Resampled(int rate, bool loop) {
    test::TestEngine e;
    auto* src = e.GetScene().CreateObject("voice")->AddComponent<AudioSource>();
    // A whole number of periods, so a loop repeats the sine exactly.
    std::vector<float> clip(static_cast<size_t>(rate / 10));
    for (size_t i = 0; i < clip.size(); ++i) {
        clip[i] = std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(i) / rate + 1.0);
    }
    src->clip = std::make_shared<AudioClip>("sine", rate, std::move(clip));
    src->loop = loop;
    src->Play();
    std::vector<float> out(2 * 24000, 0.0f);  // 0.5 s; 0.1 s without the loop
    for (size_t at = 0; at < 24000 && src->IsPlaying(); at += 800)
        src->MixInto(out.data() + 2 * at, 800, 48000, {});
    return out;
}

TEST(Resampling, AClipAtAnotherRateKeepsItsPitchWithoutSteps) {
    for (const int rate : {22050, 44100, 96000}) {
        for (const bool loop : {false, true}) {
            SCOPED_TRACE(::testing::Message() << rate << " Hz" << (loop ? ", looped" : ""));
            const std::vector<float> out = Resampled(rate, loop);
            const size_t frames = loop ? 24000 : 4800 - 4;  // a clip that ends fades into silence
            int rising = 0;
            float worst = 0.0f;
            for (size_t i = 0; i < frames; ++i) {
                const double ideal =
                    std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(i) / 48000.0 + 1.0);
                worst = std::max(worst, static_cast<float>(std::abs(out[2 * i] - ideal)));
                if (i > 0 && out[2 * (i - 1)] < 0.0f && out[2 * i] >= 0.0f) ++rising;
            }
            // 1 kHz: one rising zero crossing per millisecond.
            EXPECT_NEAR(rising, static_cast<int>(frames / 48), 1);
            // Holding each sample would leave steps of up to 2 pi 1000 / rate
            // (0.28 at 22050 Hz); interpolating leaves about a twentieth.
            EXPECT_LT(worst, 0.015f);
        }
    }
}

// The level both channels settle at for unpanned voices each playing a
// constant clip at its level; voices naming the same clip share it.
float Stacked(const std::vector<std::pair<std::string, float>>& voices) {
    auto capture = std::make_unique<CaptureAudioDevice>();
    CaptureAudioDevice* dev = capture.get();
    test::TestEngine e(1, std::move(capture));
    std::vector<std::shared_ptr<AudioClip>> clips;
    for (const auto& [name, level] : voices) {
        std::shared_ptr<AudioClip> clip;
        for (const auto& c : clips) {
            if (c->Name() == name) clip = c;
        }
        if (!clip) clip = clips.emplace_back(std::make_shared<AudioClip>(name, 48000, std::vector<float>(48000, 1.0f)));
        auto* src = e.GetScene().CreateObject(name)->AddComponent<AudioSource>();
        src->clip = clip;
        src->volume = level;
        src->Play();
    }
    e.Frames(10);
    const auto& s = dev->Samples();
    EXPECT_FLOAT_EQ(s[s.size() - 2], s[s.size() - 1]);
    return s[s.size() - 1];
}

std::vector<std::pair<std::string, float>> Voices(const std::string& name, int n, float level) {
    return std::vector<std::pair<std::string, float>>(static_cast<size_t>(n), {name, level});
}

std::vector<std::pair<std::string, float>> operator+(std::vector<std::pair<std::string, float>> a,
                                                     const std::vector<std::pair<std::string, float>>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(StackedVoices, ManyVoicesOfOneSoundAreThinnedAFewAndOtherSoundsKeepTheirLevel) {
    constexpr float A = 0.05f;
    const float free = AudioSystem::SAME_SOUND_VOICES;
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, float>> voices;
        float level;
    };
    const Case cases[] = {
        {"one zombie", Voices("zombieGrowl1", 1, A), A},
        {"a few of one clip", Voices("zombieGrowl1", 3, A), 3 * A},
        // n equal voices sum to the power of `free` of them: sqrt(free n) A.
        {"a horde of one clip", Voices("zombieGrowl1", 12, A), std::sqrt(free * 12) * A},
        {"a horde over the takes of one sound",
         Voices("zombieGrowl1", 4, A) + Voices("zombieGrowl2", 4, A) + Voices("zombieGrowl3", 4, A),
         std::sqrt(free * 12) * A},
        {"a shot over the horde", Voices("zombieGrowl2", 12, A) + Voices("pistolFX", 1, 0.3f),
         std::sqrt(free * 12) * A + 0.3f},
        {"twelve different sounds",
         Voices("pistolFX", 1, A) + Voices("AK47FX", 1, A) + Voices("buyFX", 1, A) + Voices("selectFX", 1, A) +
             Voices("musicDrums", 1, A) + Voices("musicBass", 1, A) + Voices("explosionFX", 1, A) +
             Voices("radioFX", 1, A) + Voices("emptyClipFX", 1, A) + Voices("coinCollectFX", 1, A) +
             Voices("takeDamageFX", 1, A) + Voices("enemyBirthFX", 1, A),
         12 * A},
        // A near zombie over faint far ones: their power is small beside it.
        {"one loud among faint ones", Voices("zombieGrowl1", 1, 4 * A) + Voices("zombieGrowl3", 8, 0.2f * A),
         4 * A + 8 * 0.2f * A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(Stacked(c.voices), c.level, 1e-4f);
    }
}

}  // namespace
}  // namespace bt

namespace bt {
namespace {

// A mix walks only the sources that play: a pool of silent ones costs it
// nothing, and a source leaves the walk however it stops, on a device that
// is heard and on one that discards its output (headless).
TEST(PlayingSources, OnlyPlayingSourcesAreWalkedAndEachWayOfStoppingLetsGo) {
    enum class Stop { CLIP_ENDS, STOP_CALL, DEACTIVATED, DESTROYED };
    const struct Case {
        const char* what;
        Stop how;
    } cases[] = {{"clip ends", Stop::CLIP_ENDS},
                 {"stopped", Stop::STOP_CALL},
                 {"object deactivated", Stop::DEACTIVATED},
                 {"object destroyed", Stop::DESTROYED}};
    for (const bool heard : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.what << (heard ? ", heard" : ", discarded"));
            auto capture = std::make_unique<CaptureAudioDevice>();
            CaptureAudioDevice* dev = capture.get();
            test::TestEngine e(1, heard ? std::unique_ptr<AudioDevice>(std::move(capture))
                                        : std::make_unique<SilentAudioDevice>());
            AudioSystem& audio = e->Audio();
            auto clip = std::make_shared<AudioClip>("dc", 48000, std::vector<float>(4800, 0.25f));  // 0.1 s
            std::vector<AudioSource*> pool;
            for (int i = 0; i < 50; ++i) {
                auto* s = e.GetScene().CreateObject("voice")->AddComponent<AudioSource>();
                s->clip = clip;
                pool.push_back(s);
            }
            EXPECT_EQ(audio.SourceCount(), 50u);
            e.Frames(2);
            EXPECT_EQ(audio.PlayingCount(), 0u);

            AudioSource* voice = pool[17];
            voice->Play();
            voice->Play();  // playing again starts over, listed once
            e.Frames(1);
            EXPECT_EQ(audio.PlayingCount(), 1u);
            EXPECT_TRUE(voice->IsPlaying());
            if (heard) {
                EXPECT_NEAR(dev->Samples().back(), 0.25f, 1e-4f);
            }

            switch (c.how) {
                case Stop::CLIP_ENDS: e.Frames(30); break;
                case Stop::STOP_CALL: voice->Stop(); break;
                case Stop::DEACTIVATED: voice->Owner()->SetActive(false); break;
                case Stop::DESTROYED: e.GetScene().Destroy(voice->Owner()); break;
            }
            e.Frames(2);
            EXPECT_EQ(audio.PlayingCount(), 0u);
            if (heard) {
                EXPECT_EQ(dev->Samples().back(), 0.0f);
            }
            EXPECT_EQ(audio.SourceCount(), c.how == Stop::DESTROYED ? 49u : 50u);

            // Another source of the pool plays and is heard; the first can
            // play again where it still exists.
            pool[3]->Play();
            if (c.how != Stop::DESTROYED) {
                if (c.how == Stop::DEACTIVATED) voice->Owner()->SetActive(true);
                voice->Play();
            }
            e.Frames(1);
            EXPECT_EQ(audio.PlayingCount(), c.how == Stop::DESTROYED ? 1u : 2u);
            if (heard) {
                EXPECT_NEAR(dev->Samples().back(), c.how == Stop::DESTROYED ? 0.25f : 0.5f, 1e-4f);
            }
        }
    }
}

}  // namespace
}  // namespace bt
