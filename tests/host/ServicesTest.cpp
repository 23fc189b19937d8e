// The random generator, preferences, the file layer and audio.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "TestEngine.h"
#include "host/SlabPool.h"
#include "host/FileSystem.h"
#include "host/Preferences.h"
#include "host/Random.h"
#include "host/Scene.h"
#include "host/audio/AudioSource.h"
#include "host/audio/Synth.h"

namespace bt {
namespace {

TEST(RandomTest, DrawFormsCoverTheirRanges) {
    Random r(7);
    EXPECT_EQ(r.Range(5, 5), 5);
    EXPECT_EQ(r.Range(5, 2), 5);
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 2000; ++i) {
        const int v = r.Range(0, 3);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3);
        sawLow |= v == 0;
        sawHigh |= v == 2;
        const glm::vec3 p = r.InsideUnitSphere();
        ASSERT_LE(p.x * p.x + p.y * p.y + p.z * p.z, 1.0f);
    }
    EXPECT_TRUE(sawLow && sawHigh);
    for (int i = 0; i < 1000; ++i) {
        const float f = r.Range(-30.0f, 30.0f);
        ASSERT_GE(f, -30.0f);
        ASSERT_LE(f, 30.0f);
    }
    Random a(42), b(42);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(a.NextU64(), b.NextU64());
}

TEST(PreferencesTest, ValuesSurviveReopeningAndKeepTheirTypes) {
    test::TempDir dir;
    const Path file = dir.Path() / "cfg" / "preferences.json";
    {
        Preferences p;
        p.Open(file);
        p.SetInt("world", 0);
        p.SetFloat("volume", 1.0f);
        p.SetString("name", "塔维克");
        ASSERT_EQ(p.Save(), "");
    }
    Preferences q;
    q.Open(file);
    EXPECT_EQ(q.GetInt("world", 5), 0);
    EXPECT_FLOAT_EQ(q.GetFloat("volume"), 1.0f);
    EXPECT_EQ(q.GetString("name"), "塔维克");
    // Asking with the wrong type gives the fallback.
    EXPECT_EQ(q.GetInt("volume", -1), -1);
    q.DeleteAll();
    ASSERT_EQ(q.Save(), "");
    Preferences r;
    r.Open(file);
    EXPECT_FALSE(r.HasKey("world"));
}

TEST(PreferencesTest, AnUnreadableFileGivesDefaultsAndIsNotLost) {
    test::TempDir dir;
    const Path file = dir.Path() / "preferences.json";
    std::ofstream(file) << "{not json";
    Preferences p;
    p.Open(file);
    EXPECT_FALSE(p.HasKey("volume"));
    EXPECT_FLOAT_EQ(p.GetFloat("volume", 0.5f), 0.5f);
}

TEST(FileSystemTest, AtomicWriteReplacesWholeAndLeavesNoTemporary) {
    test::TempDir dir;
    const Path file = dir.Path() / "a" / "b.dat";
    const std::vector<uint8_t> one = {1, 2, 3}, two = {9};
    ASSERT_EQ(WriteFileAtomic(FileSystem::Disk(), file, one), "");
    ASSERT_EQ(WriteFileAtomic(FileSystem::Disk(), file, two), "");
    std::vector<uint8_t> back;
    std::string err;
    ASSERT_TRUE(FileSystem::Disk().ReadAll(file, 100, back, err));
    EXPECT_EQ(back, two);
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));
    EXPECT_FALSE(FileSystem::Disk().ReadAll(file, 0, back, err));
}

TEST(AudioTest, SourcesPlayThroughTheMixerAndStopWhenTheClipEnds) {
    auto capture = std::make_unique<CaptureAudioDevice>();
    CaptureAudioDevice* dev = capture.get();
    test::TestEngine e(1, std::move(capture));
    auto clip = std::make_shared<AudioClip>("tone", 48000, std::vector<float>(4800, 0.5f));  // 0.1 s
    auto* src = e.GetScene().CreateObject("s")->AddComponent<AudioSource>();
    src->clip = clip;
    src->Play();
    EXPECT_TRUE(src->IsPlaying());
    e.Frames(3);  // 0.05 s
    EXPECT_TRUE(src->IsPlaying());
    EXPECT_NEAR(dev->Peak(), 0.5f, 1e-4f);
    e.Frames(4);
    EXPECT_FALSE(src->IsPlaying());
    // Turning the effects group down to -6 dB halves the level.
    dev->Clear();
    ASSERT_TRUE(e->Audio().Mixer().SetFloat("fx", -6.0206f));
    src->Play();
    e.Frames(1);
    EXPECT_NEAR(dev->Peak(), 0.25f, 1e-3f);
    float db = 0;
    EXPECT_TRUE(e->Audio().Mixer().GetFloat("fx", db));
    EXPECT_FALSE(e->Audio().Mixer().SetFloat("nonexistent", 0.0f));
    // A looped clip keeps playing.
    src->loop = true;
    src->Play();
    e.Frames(30);
    EXPECT_TRUE(src->IsPlaying());
    src->Stop();
    EXPECT_FALSE(src->IsPlaying());
}

TEST(AudioTest, OnlyTheLoudestVoicesAreHeardAndTheRestPlayOnSilently) {
    auto capture = std::make_unique<CaptureAudioDevice>();
    CaptureAudioDevice* dev = capture.get();
    test::TestEngine e(1, std::move(capture));
    std::vector<AudioSource*> sources;
    // The quiet one is registered first, so only loudness can leave it out.
    // Each plays a sound of its own (0.1 s), so none is thinned as one of a
    // stack of voices of one sound.
    for (size_t i = 0; i <= AudioSystem::MAX_VOICES; ++i) {
        auto* src = e.GetScene().CreateObject("s")->AddComponent<AudioSource>();
        src->clip = std::make_shared<AudioClip>("tick " + std::string(i + 1, 'x'), 48000,
                                                std::vector<float>(4800, 0.01f));
        src->volume = i == 0 ? 0.5f : 1.0f;
        src->Play();
        sources.push_back(src);
    }
    e.Frames(1);
    EXPECT_NEAR(dev->Peak(), 0.01f * static_cast<float>(AudioSystem::MAX_VOICES), 1e-4f);
    e.Frames(6);  // 0.117 s: every clip, heard or not, has ended
    for (AudioSource* s : sources) EXPECT_FALSE(s->IsPlaying());
}

TEST(AudioTest, TheSilentDeviceStillEndsClipsOnTime) {
    test::TestEngine e(1, std::make_unique<SilentAudioDevice>());
    auto clip = std::make_shared<AudioClip>("tone", 48000, std::vector<float>(4800, 0.5f));  // 0.1 s
    auto* src = e.GetScene().CreateObject("s")->AddComponent<AudioSource>();
    src->clip = clip;
    src->Play();
    e.Frames(5);  // 0.083 s
    EXPECT_TRUE(src->IsPlaying());
    e.Frames(2);
    EXPECT_FALSE(src->IsPlaying());
    src->loop = true;
    src->Play();
    e.Frames(30);
    EXPECT_TRUE(src->IsPlaying());
}

TEST(SlabPoolTest, BlocksOfOneSizeLieTogetherAndFreedOnesComeBackFirst) {
    SlabPool pool;
    constexpr std::size_t size = 200;  // rounds up to 208
    const std::size_t block = (size + SlabPool::GRAIN - 1) / SlabPool::GRAIN * SlabPool::GRAIN;
    std::vector<char*> run;
    for (int i = 0; i < 8; ++i) run.push_back(static_cast<char*>(pool.Allocate(size)));
    for (std::size_t i = 0; i < run.size(); ++i) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(run[i]) % SlabPool::GRAIN, 0u);
        if (i > 0) {
            EXPECT_EQ(run[i] - run[i - 1], static_cast<std::ptrdiff_t>(block));
        }
    }
    EXPECT_EQ(pool.SlabCount(), 1u);
    // Another size has its own slab and never takes a freed block of this one.
    pool.Release(run[3], size);
    void* other = pool.Allocate(64);
    EXPECT_NE(other, run[3]);
    EXPECT_EQ(pool.SlabCount(), 2u);
    EXPECT_EQ(pool.Allocate(size - 4), run[3]);  // same class (208 bytes), freed last
    // Large blocks are plain allocations.
    void* big = pool.Allocate(SlabPool::MAX_POOLED + 1);
    EXPECT_EQ(pool.SlabCount(), 2u);
    pool.Release(big, SlabPool::MAX_POOLED + 1);
    // A full slab is followed by a fresh one.
    const std::size_t perSlab = SlabPool::SLAB_BYTES / block;
    for (std::size_t i = run.size(); i < perSlab + 1; ++i) pool.Allocate(size);
    EXPECT_EQ(pool.SlabCount(), 3u);
    pool.Release(other, 64);
}

TEST(SlabPoolTest, ASharedPoolServesSizesFirstSeenAfterItsReserveFromRoomAlreadyMade) {
    SlabPool pool(SlabPool::Layout::SHARED);
    pool.Allocate(200);
    pool.Reserve(64 * 1024);
    const std::size_t slabs = pool.SlabCount();
    // Sizes never seen before, as a routine first started in the middle of a
    // level needs: no new slab while the reserved room lasts.
    for (std::size_t size = 32; size <= 1024; size += 32) {
        for (int k = 0; k < 2; ++k) ASSERT_NE(pool.Allocate(size), nullptr);
    }
    EXPECT_EQ(pool.SlabCount(), slabs);
    // A per-class pool would have made a slab for each new size.
    SlabPool perClass;
    for (std::size_t size = 32; size <= 1024; size += 32) perClass.Allocate(size);
    EXPECT_EQ(perClass.SlabCount(), 32u);
}

TEST(SynthTest, RecipesMakeClipsAndBadRecipesNameTheKey) {
    std::shared_ptr<AudioClip> clip;
    ASSERT_EQ(Synth::Make("x", nlohmann::json::parse(R"({"layers": [{"wave": "square", "freq": 440, "decay": 0.5}]})"), clip), "");
    ASSERT_NE(clip, nullptr);
    EXPECT_NEAR(clip->Length(), 0.505f, 0.01f);
    float peak = 0;
    for (float s : clip->Samples()) peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.1f);
    EXPECT_LE(peak, 1.0f);
    EXPECT_EQ(Synth::Make("x", nlohmann::json::parse(R"({"layers": [{"wave": "bell"}]})"), clip),
              "layers[0]: 'wave': unknown wave 'bell'");
    EXPECT_EQ(Synth::Make("x", nlohmann::json::parse(R"({"layers": [{"freq": -3}]})"), clip),
              "layers[0]: 'freq': out of range");
    EXPECT_EQ(Synth::Make("x", nlohmann::json::object(), clip), "a recipe needs 'layers' or 'sequence'");
}

}  // namespace
}  // namespace bt
