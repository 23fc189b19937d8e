// A level's mix as it leaves the mixer: 20 seconds of a real level with
// about 300 zombies round the built-in player, captured in place of the
// speaker. No sample may come near full scale, the horde must not keep the
// master limiter at work (its growls are thinned before the limiter), and
// the positional sounds must make the two channels differ. With BT_MIX_WAV
// set to a file name the capture is written there to be listened to.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <glm/geometric.hpp>

#include "app/LevelRun.h"
#include "audio/MixStats.h"
#include "enemies/EnemyManager.h"
#include "host/SceneObject.h"
#include "host/Transform.h"
#include "host/audio/AudioDevice.h"
#include "host/audio/AudioSource.h"
#include "host/render/Camera.h"

namespace bt {
namespace {

constexpr int ZOMBIES = 300;
constexpr int FRAMES = 1200;               // 20 s at the fixed 60 frames a second
constexpr float MINUS_1_DBFS = 0.891251f;  // 10^(-1/20)

TEST(LevelMix, TwentySecondsOfAHordeStayUnderMinusOneDbfsInStereo) {
    test::LevelRun run(1, true, "Downtown 1");
    ASSERT_TRUE(run.error.empty()) << run.error;
    auto capture = std::make_unique<CaptureAudioDevice>();
    CaptureAudioDevice* dev = capture.get();
    run.engine->Audio().SetDevice(std::move(capture));
    run.Play(2);  // the director has its spawn points and the player
    EnemyManager* director = EnemyManager::Instance.Get();
    ASSERT_NE(director, nullptr);
    ASSERT_FALSE(director->m_spawnPointsList.empty());
    ASSERT_FALSE(director->EnemiesNormal.empty());
    SceneObject* player = director->m_playerTransform.Get();
    ASSERT_NE(player, nullptr);
    // The horde at once, every kind, spread over the level's spawn points.
    int spawned = 0;
    for (int i = 0; i < ZOMBIES; ++i) {
        const bool special = !director->EnemiesSpecial.empty() && i % 5 == 4;
        const auto& kinds = special ? director->EnemiesSpecial : director->EnemiesNormal;
        const Template* kind = kinds[static_cast<size_t>(i / 5) % kinds.size()].m_EnemyPolledObj.Object;
        SceneObject* point =
            director->m_spawnPointsList[static_cast<size_t>(i) % director->m_spawnPointsList.size()].Get();
        ASSERT_NE(point, nullptr);
        spawned += director->Spawn(&point->GetTransform(), kind, player, !special) ? 1 : 0;
    }
    ASSERT_GE(spawned, ZOMBIES * 9 / 10);
    dev->Clear();
    float mostReduction = 0.0f;
    int limitedFrames = 0;  // frames the limiter took more than 1 dB off
    for (int f = 0; f < FRAMES; ++f) {
        run.Play(1);
        const float db = run.engine->Audio().Stats().limiterReductionDb;
        mostReduction = std::max(mostReduction, db);
        limitedFrames += db > 1.0f ? 1 : 0;
    }

    // The music plays, and the mix listens from the camera the player sees through.
    SceneObject* drums = run.engine->GetScene().FindByPath("Music/Drums 1");
    ASSERT_NE(drums, nullptr);
    ASSERT_NE(drums->GetComponent<AudioSource>(), nullptr);
    EXPECT_TRUE(drums->GetComponent<AudioSource>()->IsPlaying());
    const Camera* camera = Camera::Main();
    ASSERT_NE(camera, nullptr);
    ASSERT_TRUE(run.engine->Audio().Listener().has_value());
    const glm::vec3 ear = run.engine->Audio().Listener()->position;
    const glm::vec3 eye = camera->GetTransform().Position();
    EXPECT_LT(glm::length(ear - eye), 0.5f);  // at most one frame's camera move apart

    const std::vector<float>& s = dev->Samples();
    const test::MixStats m = test::MeasureMix(s);
    if (const char* wav = std::getenv("BT_MIX_WAV")) {
        EXPECT_TRUE(test::WriteWav(wav, s, dev->SampleRate()));
        std::printf(
            "mix: %zu frames, peak %.4f (%.2f dBFS), RMS %.4f (%.2f dBFS), clipped %zu, L/R correlation "
            "%.4f, L-R RMS %.5f; limiter at most %.1f dB, over 1 dB in %d of %d frames\n",
            m.frames, m.peak, m.PeakDb(), m.rms, m.RmsDb(), m.clipped, m.correlation, m.differenceRms,
            mostReduction, limitedFrames, FRAMES);
    }
    ASSERT_GE(m.frames, static_cast<size_t>(dev->SampleRate()) * 19);  // the whole 20 s were mixed
    EXPECT_GT(m.rms, 1e-3) << "the level is silent";
    EXPECT_LE(m.peak, MINUS_1_DBFS);
    EXPECT_EQ(m.clipped, 0u);
    EXPECT_LT(limitedFrames, FRAMES / 50) << "the limiter took more than 1 dB off in 2% of the frames or more";
    EXPECT_GT(m.differenceRms, 0.01 * m.rms)
        << "left and right are the same: are the zombies' voices spatial?";
    EXPECT_LT(m.correlation, 0.999);
}

}  // namespace
}  // namespace bt
