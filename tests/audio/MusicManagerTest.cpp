// The layered music: mood fades on the mixer, the level binding, and the
// shipped stems (loop length, headroom, the options' switches).

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "app/GameSetup.h"
#include "app/LevelRun.h"
#include "audio/MusicManager.h"
#include "audio/SoundLibrary.h"
#include "audio/mood/MusicMoodBinder.h"
#include "enemies/EnemyManager.h"
#include "host/Resources.h"
#include "host/Scene.h"
#include "host/TestEngine.h"
#include "host/audio/AudioMixer.h"
#include "host/audio/AudioSystem.h"
#include "host/audio/Synth.h"

namespace bt {
namespace {

// Mixer levels in decibels. The tests let the music code run frame by frame, 60 to a second, then
// read the levels back from the mixer and compare them exactly, so a fade has to finish by writing
// its target and not merely come near it. From OFF to FULL is 80 dB, which takes 2 s or 120 frames
// at the 40 dB per second used here.
constexpr float FULL = 0.0f;
constexpr float OFF = -80.0f;

// Stem parameters in TRACK order (BASS_1 .. ADDITIONS_1).
constexpr std::array<TRACK, 7> STEMS = {TRACK::BASS_1,  TRACK::DRUMS_1,  TRACK::GUITAR_1,   TRACK::BASS_2,
                                        TRACK::DRUMS_2, TRACK::GUITAR_2, TRACK::ADDITIONS_1};
using Levels = std::array<float, 7>;

// Levels of each mood: INTRO bass 1 + drums 1; MID bass 1, drums 2, guitar 1;
// DANGER additions, drums 2, bass 2, guitar 2.
constexpr Levels INTRO_LEVELS = {FULL, FULL, OFF, OFF, OFF, OFF, OFF};
constexpr Levels MID_LEVELS = {FULL, OFF, FULL, OFF, FULL, OFF, OFF};
// Indexed like STEMS. DANGER shares only DRUMS_2 with MID and no full stem with INTRO, so going
// from MID to DANGER must leave drums 2 at 0 dB while five other stems move.
constexpr Levels DANGER_LEVELS = {OFF, OFF, OFF, FULL, FULL, FULL, FULL};

std::string Param(TRACK t) {
    return std::string(MusicManager::TrackParameter(t));
}

// Googletest builds a new fixture for each test, so the engine, its mixer and the manager start
// afresh and no fade carries over from one test to the next.
class MusicTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The instance is static and outlives the engine of a test. It is cleared so that the
        // binder cannot find a wave manager of an earlier test; the test without a wave director
        // depends on this.
        EnemyManager::Instance.Reset();
        music = e.GetScene().CreateObject("Music")->AddComponent<MusicManager>();
        // Decibels per game second. The frame counts below are worked out from this value, so
        // changing it means changing them too.
        music->m_volumeChangeSpeed = 40.0f;
    }
    AudioMixer& Mixer() { return e->Audio().Mixer(); }
    float Level(TRACK t) {
        // A level no test expects: if a failed read leaves it untouched, it cannot pass for a real
        // one.
        float db = 12345.0f;
        EXPECT_TRUE(Mixer().GetFloat(Param(t), db)) << Param(t);
        return db;
    }
    Levels Stems() {
        Levels l{};
        for (size_t i = 0; i < STEMS.size(); ++i) l[i] = Level(STEMS[i]);
        return l;
    }
    // ASSERT_TRUE needs a function that returns void, and on failure it leaves only this helper;
    // the calling test is marked as failed but runs on.
    void SetStems(const Levels& l) {
        for (size_t i = 0; i < STEMS.size(); ++i) ASSERT_TRUE(Mixer().SetFloat(Param(STEMS[i]), l[i]));
    }
    test::TestEngine e;
    // Points at a component in the scene of e, so it is valid only as long as e lives.
    MusicManager* music = nullptr;
};

TEST_F(MusicTest, TracksNameTheirMixerParametersAndANewMixerPlaysTheIntro) {
    const std::vector<std::pair<int32_t, std::string>> names = {{0, "volume master"},
                                                                {1, "volume bass 1"},
                                                                {2, "volume drums 1"},
                                                                {3, "volume guitar 1"},
                                                                {4, "volume bass 2"},
                                                                {5, "volume drums 2"},
                                                                {6, "volume guitar 2"},
                                                                {7, "volume additions 1"},
                                                                {-1, ""},
                                                                {8, ""}};
    // The values -1 and 8 lie just outside the enum's 0 to 7. They must give an empty name, and
    // for them the mixer lookup is skipped.
    for (const auto& [value, name] : names) {
        EXPECT_EQ(MusicManager::TrackParameter(static_cast<TRACK>(value)), name) << value;
        float db = 0.0f;
        if (!name.empty()) {
            EXPECT_TRUE(Mixer().GetFloat(name, db)) << name;
        }
    }
    // No frame has run and the test has set no mood, so these are the starting values themselves
    // and not the end of a fade.
    EXPECT_EQ(Stems(), INTRO_LEVELS);
    EXPECT_EQ(music->m_currentMood, MUSIC_MOOD::INTRO);
}

TEST_F(MusicTest, EveryMoodChangeEndsAtTheTargetMoodsLevels) {
    struct Case {
        MUSIC_MOOD from;
        Levels start;
        MUSIC_MOOD to;
        Levels end;
    };
    // The first six rows are all the ordered pairs of the three moods. The last starts each stem
    // at -40, so a fade must also work from a level that is neither FULL nor OFF.
    const Case cases[] = {
        {MUSIC_MOOD::INTRO, INTRO_LEVELS, MUSIC_MOOD::MID, MID_LEVELS},
        {MUSIC_MOOD::INTRO, INTRO_LEVELS, MUSIC_MOOD::DANGER, DANGER_LEVELS},
        {MUSIC_MOOD::MID, MID_LEVELS, MUSIC_MOOD::DANGER, DANGER_LEVELS},
        {MUSIC_MOOD::DANGER, DANGER_LEVELS, MUSIC_MOOD::MID, MID_LEVELS},
        {MUSIC_MOOD::DANGER, DANGER_LEVELS, MUSIC_MOOD::INTRO, INTRO_LEVELS},
        {MUSIC_MOOD::MID, MID_LEVELS, MUSIC_MOOD::INTRO, INTRO_LEVELS},
        // Every stem half way: each one the target needs moves, up or down.
        {MUSIC_MOOD::INTRO, {-40, -40, -40, -40, -40, -40, -40}, MUSIC_MOOD::DANGER, DANGER_LEVELS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.from) * 10 + static_cast<int>(c.to));
        // Makes the starting mood current without a fade. Row six needs this: row five ends in
        // INTRO, and a change to the mood already current would start nothing. SetStems comes
        // after it because the last row's levels are not those of its mood.
        music->SetMoodLevels(c.from);
        SetStems(c.start);
        // A level that is no fade's target, so any write to the master would show in the last
        // check.
        ASSERT_TRUE(Mixer().SetFloat("volume master", -7.0f));
        music->ChangeMood(c.to);
        EXPECT_EQ(music->m_currentMood, c.to);
        e.Frames(1);
        // One frame moves a stem by 40 / 60, about 0.67 dB, so at this point no row can have
        // arrived.
        EXPECT_NE(Stems(), c.end) << "a mood change fades, it does not jump";
        // With the frame above this makes 131, against the 120 that a full 80 dB fade needs.
        e.Frames(130);  // a little over 2 s at 40 dB/s
        EXPECT_EQ(Stems(), c.end);
        EXPECT_EQ(Level(TRACK::MASTER), -7.0f) << "a mood change never touches the master";
    }
}

TEST_F(MusicTest, MoodChangesIssueTheirFadesInOrderDownsFirst) {
    using T = TRACK;
    struct Case {
        MUSIC_MOOD mood;
        std::vector<MusicManager::Fade> fades;
    };
    // Each of the three moods names all seven stems once, whatever mood came before, since
    // MoodFades is given only the target. Stems already at their level are sorted out later, when
    // VolumeUp and VolumeDown find nothing to do. Values outside the enum give an empty list.
    const Case cases[] = {
        {MUSIC_MOOD::DANGER,
         {{T::DRUMS_1, false},
          {T::BASS_1, false},
          {T::GUITAR_1, false},
          {T::ADDITIONS_1, true},
          {T::DRUMS_2, true},
          {T::BASS_2, true},
          {T::GUITAR_2, true}}},
        {MUSIC_MOOD::MID,
         {{T::ADDITIONS_1, false},
          {T::DRUMS_1, false},
          {T::BASS_2, false},
          {T::GUITAR_2, false},
          {T::BASS_1, true},
          {T::DRUMS_2, true},
          {T::GUITAR_1, true}}},
        {MUSIC_MOOD::INTRO,
         {{T::ADDITIONS_1, false},
          {T::DRUMS_2, false},
          {T::BASS_2, false},
          {T::GUITAR_1, false},
          {T::GUITAR_2, false},
          {T::BASS_1, true},
          {T::DRUMS_1, true}}},
        {static_cast<MUSIC_MOOD>(3), {}},
        {static_cast<MUSIC_MOOD>(-1), {}},
    };
    for (const Case& c : cases) {
        const auto fades = MusicManager::MoodFades(c.mood);
        // An assertion, not an expectation, because the loop below indexes both lists by the same
        // i.
        ASSERT_EQ(fades.size(), c.fades.size()) << static_cast<int>(c.mood);
        for (size_t i = 0; i < fades.size(); ++i) {
            EXPECT_EQ(fades[i].track, c.fades[i].track) << static_cast<int>(c.mood) << " #" << i;
            EXPECT_EQ(fades[i].up, c.fades[i].up) << static_cast<int>(c.mood) << " #" << i;
        }
    }
}

TEST_F(MusicTest, NoFadeStartsWhenNothingIsToMove) {
    // Unusual levels show any routine that would write them.
    const Levels odd = {-33, -44, -55, -66, -11, -22, -5};
    // The current mood again.
    music->m_currentMood = MUSIC_MOOD::MID;
    // None of these levels is FULL or OFF, so a single step of any fade would change at least one
    // of them.
    SetStems(odd);
    music->ChangeMood(MUSIC_MOOD::MID);
    e.Frames(5);
    EXPECT_EQ(Stems(), odd);
    // A mood outside 0..2 is stored, with no fade.
    music->ChangeMood(static_cast<MUSIC_MOOD>(7));
    EXPECT_EQ(static_cast<int32_t>(music->m_currentMood), 7);
    e.Frames(5);
    EXPECT_EQ(Stems(), odd);
    // A fade down on a parameter at or below its target, and up at or above.
    ASSERT_TRUE(Mixer().SetFloat("volume guitar 1", OFF));
    ASSERT_TRUE(Mixer().SetFloat("volume bass 1", FULL));
    // These three calls are made while the level is already at or past the target: guitar 1 at -80
    // for targets -80 and -70, bass 1 at 0 for target 0. Whether a fade is needed is decided at
    // the call.
    music->VolumeDown(OFF, "volume guitar 1");
    music->VolumeUp(FULL, "volume bass 1");
    music->VolumeDown(-70.0f, "volume guitar 1");
    // Moving both levels away afterwards brings out a fade that was started by mistake: it would
    // pull them from -30 by about 0.67 dB a frame.
    ASSERT_TRUE(Mixer().SetFloat("volume guitar 1", -30.0f));
    ASSERT_TRUE(Mixer().SetFloat("volume bass 1", -30.0f));
    e.Frames(5);
    EXPECT_EQ(Level(TRACK::GUITAR_1), -30.0f);
    EXPECT_EQ(Level(TRACK::BASS_1), -30.0f);
    // A parameter the mixer lacks reads as 0 dB: a fade up to 0 is not needed,
    // a fade down runs against nothing and harms nothing.
    music->VolumeUp(FULL, "volume kazoo");
    music->VolumeChange(FULL, static_cast<TRACK>(9), true);
    e.Frames(2);
    // Bass 1 and guitar 1 keep the -30 set above and the other five keep their odd levels, so the
    // calls for unknown parameters touched no stem.
    EXPECT_EQ(Stems(), (Levels{-30, -44, -30, -66, -11, -22, -5}));
}

TEST_F(MusicTest, AFadeTakesTwoGameSecondsAtFortyAndSlowsWithTheTimeScale) {
    struct Case {
        float timeScale;
        float seconds;  // real seconds from -80 to 0 dB
    };
    // The fade counts game seconds, so real time is 80 / (40 * timeScale): at 0.25 that is 80 / 10
    // = 8 s.
    for (const Case c : {Case{1.0f, 2.0f}, Case{0.5f, 4.0f}, Case{0.25f, 8.0f}}) {
        SCOPED_TRACE(c.timeScale);
        e->Time().SetTimeScale(c.timeScale);
        e.Frames(1);  // this frame's game seconds are the fade's first step
        ASSERT_TRUE(Mixer().SetFloat("volume additions 1", OFF));
        music->VolumeChange(FULL, TRACK::ADDITIONS_1, true);
        // The loop's limit of 2000 frames only stops a fade that never ends; the slowest case
        // needs about 480.
        int frames = 0;
        float previous = OFF;
        // The last step may overshoot before the end sets the target exactly.
        while (Level(TRACK::ADDITIONS_1) != FULL && frames < 2000) {
            e.Frames(1);
            ++frames;
            const float now = Level(TRACK::ADDITIONS_1);
            // Before the end each frame must raise the level, the first one included. The final
            // value is left out because a step may have overshot it, and then the level comes back
            // down to 0.
            if (now != FULL) {
                EXPECT_GT(now, previous);
            }
            previous = now;
        }
        // 120, 240 and 480 frames for the three time scales.
        const float expectedFrames = c.seconds * 60.0f;
        EXPECT_NEAR(static_cast<float>(frames), expectedFrames, 2.0f);
        // Half way through the same fade down, the level is half way.
        music->VolumeChange(OFF, TRACK::ADDITIONS_1, false);
        e.Frames(static_cast<int>(expectedFrames / 2.0f));
        // The tolerance is a little over two steps at normal speed, where a frame moves 0.67 dB,
        // and nine steps at a quarter of it.
        EXPECT_NEAR(Level(TRACK::ADDITIONS_1), -40.0f, 1.5f);
        e.Frames(static_cast<int>(expectedFrames / 2.0f) + 3);
        EXPECT_EQ(Level(TRACK::ADDITIONS_1), OFF);
    }
}

TEST_F(MusicTest, QuickMoodChangesEndAtTheLastMood) {
    // Up and down fades of the same stems run at once; the last mood wins as
    // soon as the older fades have ended.
    music->ChangeMood(MUSIC_MOOD::DANGER);
    // Half a second moves each fading stem by 20 dB, so the next mood change finds them all part
    // of the way.
    e.Frames(30);
    music->ChangeMood(MUSIC_MOOD::MID);
    e.Frames(10);
    music->ChangeMood(MUSIC_MOOD::INTRO);
    // 200 frames are enough for 133 dB at this speed, more than the 80 dB of a full fade, so the
    // fades of all three changes have ended.
    e.Frames(200);
    EXPECT_EQ(Stems(), INTRO_LEVELS);
}

// ---- the level binding -----------------------------------------------------

TEST(MusicMoodBinderTest, MoodForWaveAndInfestation) {
    struct Case {
        int32_t wave;
        bool infestation;
        int32_t midFrom;
        MUSIC_MOOD mood;
    };
    // Infestation wins over any wave number, and the wave given as midFrom already counts as MID.
    // The last row has wave 1 with midFrom 1, which shows that the threshold comes from the
    // argument and is not fixed at 3.
    const Case cases[] = {
        {0, false, 3, MUSIC_MOOD::INTRO}, {1, false, 3, MUSIC_MOOD::INTRO}, {2, false, 3, MUSIC_MOOD::INTRO},
        {3, false, 3, MUSIC_MOOD::MID},   {9, false, 3, MUSIC_MOOD::MID},   {1, true, 3, MUSIC_MOOD::DANGER},
        {5, true, 3, MUSIC_MOOD::DANGER}, {1, false, 1, MUSIC_MOOD::MID},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MusicMoodBinder::MoodFor(c.wave, c.infestation, c.midFrom), c.mood)
            << c.wave << " " << c.infestation << " " << c.midFrom;
    }
}

TEST_F(MusicTest, TheBinderFollowsTheWavesAndTheInfestationTimer) {
    // What a previous level left in the run's mixer.
    SetStems(DANGER_LEVELS);
    auto* waves = e.GetScene().CreateObject("EnemyManager")->AddComponent<EnemyManager>();
    // The binder is given no reference to the wave manager, so the test first makes sure that the
    // shared instance is the one it is about to steer.
    ASSERT_EQ(EnemyManager::Instance.Get(), waves);
    auto* binder = e.GetScene().CreateObject("Binder")->AddComponent<MusicMoodBinder>();
    binder->m_musicManager = music;
    waves->m_currentWave = 1;
    e.Frames(1);
    // A fade would have moved only about 0.67 dB in this one frame, so equal levels prove a direct
    // set.
    EXPECT_EQ(Stems(), INTRO_LEVELS) << "a level starts at the intro at once";
    EXPECT_EQ(music->m_currentMood, MUSIC_MOOD::INTRO);

    struct Step {
        int32_t wave;
        int infestation;  // 1 starts the timer, -1 stops it, 0 leaves it
        MUSIC_MOOD mood;
        Levels levels;
    };
    // The steps build on each other. In the fourth the timer started in the third is still
    // running, so reaching wave 4 does not end DANGER; only stopping it in the fifth lets the wave
    // decide again.
    const Step steps[] = {
        {2, 0, MUSIC_MOOD::INTRO, INTRO_LEVELS},   {3, 0, MUSIC_MOOD::MID, MID_LEVELS},
        {3, 1, MUSIC_MOOD::DANGER, DANGER_LEVELS}, {4, 0, MUSIC_MOOD::DANGER, DANGER_LEVELS},
        {4, -1, MUSIC_MOOD::MID, MID_LEVELS},
    };
    for (const Step& s : steps) {
        // Wave times ten plus the timer action: 31 is wave 3 with the timer starting, 39 is wave 4
        // with it stopping.
        SCOPED_TRACE(s.wave * 10 + s.infestation);
        waves->m_currentWave = s.wave;
        if (s.infestation > 0) waves->OnMaxEnemies();
        if (s.infestation < 0) waves->OnExitMaxEnemies();
        // One frame is enough for the binder to notice the change and switch the mood; the 130
        // frames after it are for the fade.
        e.Frames(1);
        EXPECT_EQ(music->m_currentMood, s.mood);
        e.Frames(130);
        EXPECT_EQ(Stems(), s.levels);
    }
    // A timer that starts before wave 3 goes back to the intro.
    waves->m_currentWave = 1;
    // The steps above ran on the component's default, which has to be 3 for them to pass. From
    // here on the test states the value itself.
    binder->m_midFromWave = 3;
    waves->OnMaxEnemies();
    e.Frames(1);
    EXPECT_EQ(music->m_currentMood, MUSIC_MOOD::DANGER);
    waves->OnExitMaxEnemies();
    e.Frames(1);
    EXPECT_EQ(music->m_currentMood, MUSIC_MOOD::INTRO);
}

TEST_F(MusicTest, WithoutAWaveDirectorTheBinderKeepsTheIntro) {
    auto* binder = e.GetScene().CreateObject("Binder")->AddComponent<MusicMoodBinder>();
    binder->m_musicManager = music;
    // SetUp cleared the shared instance and this test creates no EnemyManager, so the binder has
    // to get through its frames without one.
    e.Frames(10);
    EXPECT_EQ(music->m_currentMood, MUSIC_MOOD::INTRO);
    EXPECT_EQ(Stems(), INTRO_LEVELS);
}

// ---- the shipped stems -----------------------------------------------------

constexpr const char* STEM_NAMES[] = {"musicBass1",  "musicDrums1",  "musicGuitar1",   "musicBass2",
                                      "musicDrums2", "musicGuitar2", "musicAdditions1"};
// Runs parallel to STEM_NAMES and STEMS: the same index means the same stem in all three, so a
// change of order must be made in each.
constexpr const char* STEM_GROUPS[] = {"Bass 1",  "Drums 1",  "Guitar 1",   "Bass 2",
                                       "Drums 2", "Guitar 2", "Additions 1"};

TEST(MusicStemsTest, TheSevenStemsLoopAtOneLengthAndNeverClipTogether) {
    auto capture = std::make_unique<CaptureAudioDevice>();
    // Kept because the engine takes over the device on the next line. Moving the unique_ptr does
    // not move the device itself, so this pointer stays good while e lives.
    CaptureAudioDevice* dev = capture.get();
    test::TestEngine e(1, std::move(capture));
    RegisterAllComponents();
    ASSERT_EQ(RegisterSoundResources(*e, Path(BT_SOURCE_DIR) / "data/audio/sounds.json"), "");
    std::vector<AudioSource*> sources;
    size_t length = 0;
    for (size_t i = 0; i < 7; ++i) {
        auto clip = e->GetResources().Load<const AudioClip>(STEM_NAMES[i]);
        ASSERT_NE(clip, nullptr) << STEM_NAMES[i];
        if (i == 0) length = clip->SampleCount();
        // Each stem loops by itself, so one that was a single sample shorter would run further
        // ahead of the others with each pass.
        EXPECT_EQ(clip->SampleCount(), length) << STEM_NAMES[i] << " drifts out of step";
        EXPECT_EQ(clip->SampleRate(), 48000);
        SceneObject* o = e.GetScene().CreateObject(STEM_NAMES[i]);
        // Enabling the object is what starts playback, through playOnEnable. It is switched off
        // until the clip, loop and group are set, so that the source does not start without them.
        o->SetActive(false);
        auto* s = o->AddComponent<AudioSource>();
        s->clip = clip;
        s->loop = true;
        s->volume = 0.5f;
        s->playOnEnable = true;
        s->outputGroup = STEM_GROUPS[i];
        o->SetActive(true);
        sources.push_back(s);
    }
    // 8 bars of 4 beats are 32 beats of half a second, so 16 s or 768000 samples.
    EXPECT_EQ(length, 16u * 48000u) << "8 bars at 120 bpm";
    AudioMixer& mixer = e->Audio().Mixer();
    for (TRACK t : STEMS) ASSERT_TRUE(mixer.SetFloat(Param(t), FULL));
    // One pass and a bit of the loop with every stem at full level.
    e.Frames(17 * 60);
    for (auto* s : sources) EXPECT_TRUE(s->IsPlaying());
    ASSERT_GT(dev->Samples().size(), 16u * 48000u * 2u);
    // The lower bound keeps a silent or nearly silent mix from passing the clipping check below.
    EXPECT_GT(dev->Peak(), 0.3f);
    EXPECT_LT(dev->Peak(), 0.98f) << "the full mix clips";
    // The loop's seam is as smooth as the music inside it: the step from the
    // last sample to the first is no bigger than the largest step within.
    for (size_t i = 0; i < 7; ++i) {
        const auto& x = sources[i]->clip->Samples();
        float largest = 0.0f;
        // Finds the largest jump between neighbouring samples inside the clip, the measure for the
        // jump from its end back to its start.
        for (size_t k = 1; k < x.size(); ++k) largest = std::max(largest, std::abs(x[k] - x[k - 1]));
        EXPECT_LE(std::abs(x.front() - x.back()), largest) << STEM_NAMES[i];
    }
    // The options' music switch silences every stem; so does the master.
    for (const char* p : {"volume music", "volume master"}) {
        ASSERT_TRUE(mixer.SetFloat(p, OFF));
        // The voices fade out over a frame, and the limiter's look-ahead
        // delays that into the next one.
        e.Frames(2);
        dev->Clear();
        e.Frames(28);
        // Exactly zero: a gain of -80 dB would still let a ten-thousandth of the signal through,
        // so the mixer has to treat this level as full silence.
        EXPECT_EQ(dev->Peak(), 0.0f) << p;
        ASSERT_TRUE(mixer.SetFloat(p, FULL));
        dev->Clear();
        e.Frames(30);
        EXPECT_GT(dev->Peak(), 0.05f) << p;
    }
    // The effects switch leaves the music alone.
    ASSERT_TRUE(mixer.SetFloat("volume fx", OFF));
    ASSERT_TRUE(mixer.SetFloat("volume ambient", OFF));
    dev->Clear();
    e.Frames(30);
    EXPECT_GT(dev->Peak(), 0.05f);
}

TEST(MusicLevelTest, TheLevelsMusicStartsAtTheIntroAndTheBinderMovesIt) {
    test::LevelRun run(1, false);
    ASSERT_EQ(run.error, "");
    Engine& e = *run.engine;
    // A previous level's danger mix in the run's mixer.
    AudioMixer& mixer = e.Audio().Mixer();
    // Written before the level plays, so the check for INTRO_LEVELS further down also proves that
    // the start of the level replaces what was in the mixer.
    for (size_t i = 0; i < STEMS.size(); ++i) ASSERT_TRUE(mixer.SetFloat(Param(STEMS[i]), DANGER_LEVELS[i]));
    SceneObject* music = e.GetScene().FindByPath("Music");
    ASSERT_NE(music, nullptr);
    auto* manager = music->GetComponent<MusicManager>();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(e.GetScene().FindObjectOfType<MusicManager>(), manager) << "one music manager";
    EXPECT_EQ(manager->m_volumeChangeSpeed, 40.0f);
    // The binder the level data puts on the "Music" object.
    auto* binder = music->GetComponent<MusicMoodBinder>();
    ASSERT_NE(binder, nullptr);
    ASSERT_EQ(binder->m_musicManager.Get(), manager);
    run.Play(2);
    // Listed in the order of STEMS, because the loop below compares entry i with STEM_NAMES and
    // STEM_GROUPS.
    std::vector<Handle<AudioSource>> stems = {
        manager->m_bassSource1,  manager->m_drumsSource1,  manager->m_guitarSource1,  manager->m_bassSource2,
        manager->m_drumsSource2, manager->m_guitarSource2, manager->m_additionsSource};
    for (size_t i = 0; i < stems.size(); ++i) {
        AudioSource* s = stems[i].Get();
        ASSERT_NE(s, nullptr) << i;
        EXPECT_TRUE(s->IsPlaying() && s->loop) << i;
        EXPECT_EQ(s->clip->Name(), STEM_NAMES[i]);
        EXPECT_EQ(s->GroupIndex(), mixer.FindGroup(STEM_GROUPS[i]));
    }
    Levels levels{};
    const auto read = [&] {
        for (size_t i = 0; i < STEMS.size(); ++i) mixer.GetFloat(Param(STEMS[i]), levels[i]);
        return levels;
    };
    EXPECT_EQ(read(), INTRO_LEVELS);
    EnemyManager* waves = EnemyManager::Instance.Get();
    ASSERT_NE(waves, nullptr);
    waves->m_currentWave = 3;
    run.Play(130);
    EXPECT_EQ(manager->m_currentMood, MUSIC_MOOD::MID);
    EXPECT_EQ(read(), MID_LEVELS);
    // The infestation timer starts: danger.
    waves->OnMaxEnemies();
    run.Play(1);
    EXPECT_EQ(manager->m_currentMood, MUSIC_MOOD::DANGER);
}

TEST(MusicSynthTest, ALoopFoldsItsRingingTailOntoItsStart) {
    // One long note that starts just before the end of a one-second clip.
    const auto recipe = [](bool loop) {
        // Three rests of 0.25 s put the note at 0.75 s. With a length of 0.5 s it rings until 1.25
        // s, a quarter of a second past the end of the clip.
        nlohmann::json r = {
            {"duration", 1.0},
            {"sequence",
             {{{"voice", {{"wave", "sine"}, {"attack", 0.0}, {"decay", 0.5}, {"length", 0.5}}},
               {"step", 0.25},
               {"notes", {nullptr, nullptr, nullptr, 69}}}}}};
        if (loop) r["loop"] = true;
        return r;
    };
    std::shared_ptr<AudioClip> plain, looped;
    ASSERT_EQ(Synth::Make("plain", recipe(false), plain), "");
    ASSERT_EQ(Synth::Make("looped", recipe(true), looped), "");
    ASSERT_EQ(plain->SampleCount(), 48000u);
    // Looping must not lengthen the clip: the tail is mixed into the start instead of being added
    // at the end.
    ASSERT_EQ(looped->SampleCount(), 48000u);
    float plainHead = 0.0f, loopedHead = 0.0f;
    // 12000 samples are the first 0.25 s, well before the note begins. The plain clip must be
    // silent there, so whatever the looped one holds is the folded tail.
    for (size_t i = 0; i < 12000; ++i) {
        plainHead = std::max(plainHead, std::abs(plain->Samples()[i]));
        loopedHead = std::max(loopedHead, std::abs(looped->Samples()[i]));
    }
    EXPECT_EQ(plainHead, 0.0f);
    EXPECT_GT(loopedHead, 0.05f);
}

TEST(MusicSynthTest, SequenceRecipesAreChecked) {
    struct Case {
        nlohmann::json recipe;
        std::string error;  // "" for a good recipe
    };
    // A good recipe of three steps: a note, a rest and a chord. update() replaces keys of the same
    // name, so each case can spoil one setting and keep the rest valid.
    const auto seq = [](nlohmann::json extra) {
        nlohmann::json s = {{"step", 0.25}, {"notes", {60, nullptr, {60, 64, 67}}}};
        s.update(extra);
        return nlohmann::json{{"sequence", {s}}};
    };
    nlohmann::json loopNoLength = seq(nlohmann::json::object());
    loopNoLength["loop"] = true;
    // Two passes of three 0.25 s steps: the last chord starts at 1.25 s, after the 1.0 s loop has
    // ended.
    nlohmann::json loopTooLong = seq({{"repeat", 2}});  // 1.5 s of notes
    loopTooLong["loop"] = true;
    loopTooLong["duration"] = 1.0;
    nlohmann::json loopNotBool = seq(nlohmann::json::object());
    loopNotBool["loop"] = 1;
    // With a duration given, the type of 'loop' is the only thing left to complain about.
    loopNotBool["duration"] = 1.0;
    const auto none = nlohmann::json::object();
    // Make reports the first part of the recipe at fault by its place. The range 0 to 127 applies
    // to the note after transposing: 120 is valid by itself, but 120 + 12 = 132 is not. A null is
    // a rest between steps but not allowed inside a chord.
    const Case cases[] = {
        {seq(none), ""},
        {seq({{"sweep", 0.3}, {"transpose", -12}}), ""},
        {seq({{"sweep", 0.0}}), "sequence[0]: 'sweep': out of range"},
        {seq({{"notes", {60, "C4"}}}),
         "sequence[0]: notes must be MIDI numbers 0-127, null or arrays of them"},
        {seq({{"notes", {{60, nullptr}}}}),
         "sequence[0]: notes must be MIDI numbers 0-127, null or arrays of them"},
        {seq({{"notes", {120}}, {"transpose", 12}}),
         "sequence[0]: notes must be MIDI numbers 0-127, null or arrays of them"},
        {seq({{"voice", {{"cutoff", 5.0}}}}), "sequence[0].voice: 'cutoff': out of range"},
        {loopNoLength, "'loop': needs a 'duration'"},
        {loopNotBool, "'loop': expected true or false"},
        {loopTooLong, "'loop': a sound starts after the end of the loop"},
    };
    for (const Case& c : cases) {
        std::shared_ptr<AudioClip> clip;
        EXPECT_EQ(Synth::Make("t", c.recipe, clip), c.error) << c.recipe.dump();
    }
    // A chord sounds its three notes at once: louder than its first note alone.
    std::shared_ptr<AudioClip> single, chord;
    ASSERT_EQ(Synth::Make("s", {{"sequence", {{{"notes", {60}}}}}}, single), "");
    ASSERT_EQ(Synth::Make("c", {{"sequence", {{{"notes", {{60, 64, 67}}}}}}}, chord), "");
    float a = 0.0f, b = 0.0f;
    // Sums of squares, a measure of energy. Three notes of equal strength would give roughly three
    // times that of one, so 1.5 leaves room for differences, and two silent clips would fail
    // because the comparison is strict.
    for (float x : single->Samples()) a += x * x;
    for (float x : chord->Samples()) b += x * x;
    EXPECT_GT(b, 1.5f * a);
}

}  // namespace
}  // namespace bt
