// The speaker's queue and its device, against a fake output with its own
// clock: steady play never starves and drops nothing, a stall is counted
// as an underrun without leaving its sound queued as latency, a removed
// device is reopened when one comes back, and a device missing when the
// game starts is used once one is plugged in.

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <vector>
#include <memory>
#include <string>

#include "host/Log.h"
#include "host/SceneObject.h"
#include "host/TestEngine.h"
#include "host/audio/AudioSource.h"
#include "host/audio/AudioSystem.h"
#include "host/sdlaudio/SdlAudioDevice.h"

namespace bt {
namespace {

// Plays its queue in blocks of 512 frames on a clock the test moves; a
// block it cannot fill once it has been given sound is played short
// (starved).
struct FakeOutput final : AudioOutput {
    struct State {
        double now = 0.0;
        int rate = 48000;
        bool present = true;  // a device to open is there
        bool open = false;
        bool lost = false;
        bool paused = false;
        bool fed = false;  // given sound since opening or resuming
        size_t queued = 0, maxQueued = 0;
        uint64_t queuedTotal = 0, played = 0, starvedBlocks = 0;
        double clock = 0.0;  // frames owed to the device
        int opens = 0;
        int attempts = 0;  // calls to Open, failed ones too
    };
    explicit FakeOutput(State& s) : st(s) {}
    State& st;
    int Open(std::string& err) override {
        ++st.attempts;
        if (!st.present) {
            err = "no device";
            return 0;
        }
        st.open = true;
        st.lost = false;
        st.paused = false;
        st.fed = false;
        st.queued = 0;
        ++st.opens;
        return st.rate;
    }
    void Close() override { st.open = false; }
    bool Lost() const override { return st.lost; }
    size_t BufferFrames() const override { return 512; }
    size_t QueuedFrames() const override { return st.queued; }
    void Queue(const float*, size_t frames) override {
        EXPECT_TRUE(st.open);
        st.fed = true;
        st.queued += frames;
        st.queuedTotal += frames;
        st.maxQueued = std::max(st.maxQueued, st.queued);
    }
    void Pause(bool p) override {
        st.paused = p;
        if (p) {
            st.queued = 0;
            st.fed = false;
        }
    }
    double Seconds() const override { return st.now; }
};

struct Rig {
    FakeOutput::State st;
    std::unique_ptr<AudioSystem> audio;
    SdlAudioDevice* device = nullptr;
    std::string err;  // why no device opened at start
    explicit Rig(bool devicePresent = true) {
        st.present = devicePresent;
        auto d = SdlAudioDevice::Open(std::make_unique<FakeOutput>(st), err);
        EXPECT_EQ(d->Connected(), devicePresent) << err;
        device = d.get();
        audio = std::make_unique<AudioSystem>(std::move(d));
    }
    // One game frame of dt seconds: the device plays, then the game mixes.
    void Frame(double dt) {
        st.now += dt;
        if (st.open && !st.paused && !st.lost) {
            st.clock += dt * st.rate;
            while (st.clock >= 512.0) {
                st.clock -= 512.0;
                if (st.fed && st.queued < 512) ++st.starvedBlocks;
                const size_t take = std::min<size_t>(st.queued, 512);
                st.queued -= take;
                st.played += take;
            }
        }
        audio->Update(static_cast<float>(dt));
    }
    void Frames(double seconds, double dt) {
        for (double t = 0.0; t < seconds; t += dt) Frame(dt);
    }
};

TEST(SpeakerQueue, SteadyPlayKeepsTheQueueFullWithoutDroppingOrPilingUp) {
    for (const double dt : {1.0 / 60.0, 1.0 / 144.0, 1.0 / 30.0}) {
        SCOPED_TRACE(::testing::Message() << 1.0 / dt << " frames a second");
        Rig r;
        r.Frames(0.2, dt);  // starting up
        const uint64_t playedBefore = r.st.played;
        r.Frames(10.0, dt);
        EXPECT_EQ(r.st.starvedBlocks, 0u);
        EXPECT_EQ(r.device->Underruns(), 0u);
        EXPECT_EQ(r.device->DroppedFrames(), 0u);
        // All ten seconds were played, and everything mixed was queued.
        EXPECT_NEAR(static_cast<double>(r.st.played - playedBefore), 10.0 * 48000, 48000 * dt + 1024);
        EXPECT_EQ(r.st.queuedTotal, r.st.played + r.st.queued);
        // The queue stays short: the cushion and a frame.
        EXPECT_LE(r.st.maxQueued, r.device->TargetFrames() + static_cast<size_t>(48000 * dt) + 1);
        EXPECT_LE(r.device->TargetFrames(), static_cast<size_t>(std::max(0.05, 2.2 * dt) * 48000));
    }
}

TEST(SpeakerQueue, AStallIsCountedAndItsLateSoundDoesNotPileUp) {
    Rig r;
    r.Frames(1.0, 1.0 / 60.0);
    ASSERT_EQ(r.device->Underruns(), 0u);
    r.Frame(0.3);  // the game stalls longer than the queue lasts
    EXPECT_EQ(r.device->Underruns(), 1u);
    EXPECT_GT(r.st.starvedBlocks, 0u);
    // The stall's sound is cut to the cushion instead of lagging 0.3 s behind.
    EXPECT_LE(r.st.queued, r.device->TargetFrames());
    EXPECT_GT(r.device->DroppedFrames(), 0u);
    EXPECT_LT(r.device->DroppedFrames(), static_cast<uint64_t>(0.3 * 48000));
    const uint64_t starved = r.st.starvedBlocks, dropped = r.device->DroppedFrames();
    r.Frames(3.0, 1.0 / 60.0);
    EXPECT_EQ(r.device->Underruns(), 1u);
    EXPECT_EQ(r.st.starvedBlocks, starved);
    EXPECT_EQ(r.device->DroppedFrames(), dropped);
}

TEST(SpeakerQueue, FramesTooLongForTheCushionLengthenItUntilItHolds) {
    // 10 frames a second: each frame outlasts the usual cushion.
    Rig r;
    r.Frames(2.0, 0.1);
    EXPECT_GT(r.device->Underruns(), 0u);
    const uint64_t underruns = r.device->Underruns(), starved = r.st.starvedBlocks;
    r.Frames(10.0, 0.1);
    EXPECT_EQ(r.device->Underruns(), underruns);
    EXPECT_EQ(r.st.starvedBlocks, starved);
    EXPECT_LE(r.device->TargetFrames(), static_cast<size_t>(SdlAudioDevice::MAX_LATENCY * 48000));
}

TEST(SpeakerQueue, AGameClockAheadOfTheDeviceDoesNotGrowTheLatency) {
    // Fixed 1/60 s steps that really take 1/66 s: 10% more sound than played.
    Rig r;
    for (int i = 0; i < 600; ++i) {
        r.st.now += 1.0 / 66.0;
        r.st.clock += 48000.0 / 66.0;
        while (r.st.clock >= 512.0) {
            r.st.clock -= 512.0;
            r.st.queued -= std::min<size_t>(r.st.queued, 512);
        }
        r.audio->Update(1.0f / 60.0f);
    }
    EXPECT_LE(r.st.maxQueued, 2 * r.device->TargetFrames() + 800);  // twice the cushion and a frame
    EXPECT_EQ(r.device->Underruns(), 0u);
}

TEST(SpeakerQueue, ARemovedDeviceIsReopenedWhenOneReturns) {
    Rig r;
    r.Frames(0.5, 1.0 / 60.0);
    ASSERT_TRUE(r.device->Connected());
    r.st.lost = true;  // unplugged: the device stops, and there is none to open
    r.st.present = false;
    r.Frames(3.0, 1.0 / 60.0);
    EXPECT_FALSE(r.device->Connected());
    EXPECT_FALSE(r.st.open);
    // Meanwhile the mixer keeps time, unheard.
    EXPECT_NEAR(static_cast<double>(r.device->DroppedFrames()), 3.0 * 48000, 1600);
    // Paused meanwhile (the window lost focus), it comes back when play resumes.
    r.audio->SetPaused(true);
    r.st.present = true;  // a device returns, at another rate
    r.st.rate = 44100;
    r.Frames(2.0, 1.0 / 60.0);
    r.audio->SetPaused(false);
    r.Frames(SdlAudioDevice::RETRY_SECONDS + 0.1, 1.0 / 60.0);
    EXPECT_TRUE(r.device->Connected());
    EXPECT_FALSE(r.st.paused);
    r.Frames(1.0, 1.0 / 60.0);
    EXPECT_EQ(r.device->SampleRate(), 44100);
    EXPECT_EQ(r.device->Reopens(), 1u);
    EXPECT_GT(r.st.queued, 0u);
    EXPECT_EQ(r.st.starvedBlocks, 0u);
    EXPECT_EQ(r.device->Underruns(), 0u);
}

TEST(SpeakerQueue, ADeviceMissingAtStartIsUsedOncePluggedIn) {
    std::vector<std::string> lines;
    const int sink = Log::AddSink([&](LogLevel, std::string_view line) { lines.emplace_back(line); });
    Rig r(false);  // no output when the game starts
    EXPECT_FALSE(r.err.empty());
    r.Frames(5.0, 1.0 / 60.0);
    EXPECT_FALSE(r.device->Connected());
    // Tried now and then, not every frame; the mix runs on time, unheard.
    EXPECT_LE(r.st.attempts, 1 + static_cast<int>(5.0 / SdlAudioDevice::RETRY_SECONDS) + 1);
    EXPECT_GE(r.st.attempts, static_cast<int>(5.0 / SdlAudioDevice::RETRY_SECONDS));
    EXPECT_NEAR(static_cast<double>(r.device->DroppedFrames()), 5.0 * 48000, 1600);
    EXPECT_EQ(r.st.queuedTotal, 0u);
    r.st.present = true;  // headphones plugged in, at their own rate
    r.st.rate = 44100;
    r.Frames(SdlAudioDevice::RETRY_SECONDS + 0.1, 1.0 / 60.0);
    EXPECT_TRUE(r.device->Connected());
    EXPECT_EQ(r.device->Reopens(), 1u);
    const uint64_t dropped = r.device->DroppedFrames();
    r.Frames(2.0, 1.0 / 60.0);
    EXPECT_EQ(r.device->SampleRate(), 44100);
    EXPECT_EQ(r.device->DroppedFrames(), dropped);
    EXPECT_GT(r.st.queued, 0u);
    EXPECT_EQ(r.st.starvedBlocks, 0u);
    EXPECT_EQ(r.device->Underruns(), 0u);
    Log::RemoveSink(sink);
    const auto opened = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("sound device opened") != std::string::npos;
    });
    EXPECT_EQ(opened, 1) << "one line when the late device opens";
}

// What the game hears does not hang on a device: a clip ends on the same
// frame, and the mix (its limiter) works the same, with a speaker that has
// no device as with one that records it.
TEST(SpeakerQueue, ClipsRunTheSameWithoutADevice) {
    struct Heard {
        bool playing;
        float time, reductionDb;
    };
    // One engine at a time: each run keeps what the game saw of its clip.
    auto run = [](std::unique_ptr<AudioDevice> device) {
        test::TestEngine e(1, std::move(device));
        auto* src = e.GetScene().CreateObject("voice")->AddComponent<AudioSource>();
        src->clip = std::make_shared<AudioClip>("blip", 22050, std::vector<float>(11025, 1.5f));  // 0.5 s, over full scale
        src->Play();
        std::vector<Heard> heard;
        for (int f = 0; f < 60; ++f) {
            e.Frames(1);
            heard.push_back({src->IsPlaying(), src->Time(), e->Audio().Stats().limiterReductionDb});
        }
        return heard;
    };
    FakeOutput::State st;
    st.present = false;
    std::string err;
    const std::vector<Heard> absent = run(SdlAudioDevice::Open(std::make_unique<FakeOutput>(st), err));
    EXPECT_FALSE(st.open);
    const std::vector<Heard> recorded = run(std::make_unique<CaptureAudioDevice>());
    ASSERT_EQ(absent.size(), recorded.size());
    int ended = -1;
    float mostReduction = 0.0f;
    for (size_t f = 0; f < absent.size(); ++f) {
        SCOPED_TRACE(::testing::Message() << "frame " << f);
        EXPECT_EQ(absent[f].playing, recorded[f].playing);
        EXPECT_FLOAT_EQ(absent[f].time, recorded[f].time);
        EXPECT_FLOAT_EQ(absent[f].reductionDb, recorded[f].reductionDb);
        mostReduction = std::max(mostReduction, absent[f].reductionDb);
        if (ended < 0 && !absent[f].playing) ended = static_cast<int>(f);
    }
    EXPECT_NEAR(ended, 30, 1) << "the clip ran its half second";
    EXPECT_GT(mostReduction, 1.0f) << "the speaker without a device still mixed";
}

// The real SDL output: a driver that cannot start leaves an unconnected
// speaker that takes the game's sound and drops it; SDL's dummy driver opens.
TEST(SdlSpeaker, StartsUnconnectedWithoutAnOutputAndOpensOnADriverThatWorks) {
    struct Case {
        const char* driver;
        bool connected;
    };
    for (const Case c : {Case{"no-such-driver", false}, Case{"dummy", true}}) {
        SCOPED_TRACE(c.driver);
        ::setenv("SDL_AUDIODRIVER", c.driver, 1);
        std::string err;
        {
            std::unique_ptr<SdlAudioDevice> d = SdlAudioDevice::Open(err);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->Connected(), c.connected);
            EXPECT_EQ(err.empty(), c.connected) << err;
            EXPECT_GT(d->SampleRate(), 0);
            const std::vector<float> frame(2 * 800, 0.1f);
            d->Submit(frame.data(), 800);
            EXPECT_EQ(d->DroppedFrames(), c.connected ? 0u : 800u);
        }
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    ::unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace bt
