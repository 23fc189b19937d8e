#pragma once
// The engine: owns the scene, time, routines, resources, audio and the
// platform services, and runs the frame loop (RunFrame).

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/AnalyticsService.h"
#include "host/FileSystem.h"
#include "host/GameTime.h"
#include "host/Preferences.h"
#include "host/Random.h"
#include "host/Resources.h"
#include "host/Routine.h"
#include "host/Scene.h"
#include "host/SceneRegistry.h"
#include "host/Template.h"
#include "host/audio/AudioSystem.h"

namespace bt {

// A subsystem that plugs into fixed places of the frame (physics, navigation,
// animation, particles, tweens, input, rendering). Every hook is optional.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    // Step 1 of the frame: finished background work (ad network callbacks).
    virtual void DeliverBackgroundWork(float /*unscaledDeltaTime*/) {}
    virtual void PollInput() {}
    virtual void PhysicsStep(float /*stepSeconds*/) {}
    virtual void AfterPhysicsStep() {}  // deliver contacts and triggers
    virtual void LateSystems(float /*deltaTime*/, float /*unscaledDeltaTime*/) {}
    virtual void Render() {}
    virtual void BeforeSceneUnload() {}
    virtual void AfterSceneLoad() {}
};

// Where a system sits in the frame. Within each phase of RunFrame the systems
// run in the order of this list, whatever order they were added in; this is
// the one table of that order (see Engine.cpp, RunFrame).
enum class SystemSlot {
    SERVICES,    // platform services (the ad network) deliver their callbacks
    INPUT,       // devices or the synthetic source feed the input state
    UI,          // pointer events reach canvases, buttons and sticks
    PHYSICS,     // fixed steps, then contacts and triggers
    ANIMATION,   // animators: states, root motion, animation events
    NAVIGATION,  // crowd update, agents written back
    PARTICLES,   // particle simulation and its collisions
    PARTICLE_DRAW,  // particles handed to the draw lists
    TWEENS,      // moves and shakes, completion callbacks
    RENDER,      // the frame drawn (windowed only)
    OTHER,       // tests' own systems, after the engine's
};

// The phases of one frame, for the profile.
enum class FramePhase {
    BACKGROUND_WORK,
    INPUT,
    FIRST_FRAME,
    PHYSICS,
    FRAME,
    ROUTINES,
    SYSTEMS,
    LATE_FRAME,
    END_OF_FRAME,
    RENDER,
    COUNT
};
const char* FramePhaseName(FramePhase p);

// The run's cosmetic random streams (see Engine::CosmeticRng).
// SERVICES is for draws of the outside services (the user id of an ad
// request), which are neither gameplay nor look.
enum class CosmeticStream { PARTICLES, TWEENS, SOUND, DRESSING, CAMERA, SERVICES, COUNT };

struct EngineOptions {
    bool headless = true;
    uint64_t seed = 0;
    Path dataDir;    // persistent data folder
    Path configDir;  // preferences
    Path assetDir;   // data/ of the game
    bool profile = false;
    // Real seconds per frame in headless runs.
    float fixedRealDeltaTime = 1.0f / 60.0f;
};

class Engine {
public:
    explicit Engine(EngineOptions options, std::unique_ptr<AudioDevice> audio = nullptr);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine of this run; null when none exists.
    static Engine* Current();

    const EngineOptions& Options() const { return m_options; }
    // Per-phase timings on or off (the F3 overlay turns them on).
    void SetProfile(bool on) { m_options.profile = on; }
    GameTime& Time() { return m_time; }
    Scene& GetScene() { return *m_scene; }
    SceneRegistry& Scenes() { return m_scenes; }
    TemplateLibrary& Templates() { return m_templates; }
    Resources& GetResources() { return m_resources; }
    // The gameplay stream: spawns, drops, radios, damage rolls. Gameplay draws
    // come only from here, so a run's play is a pure function of its seed.
    Random& Rng() { return m_random; }
    // Cosmetic streams, each seeded from the run's seed and its own index:
    // particles, tween jitter, sound choice and non-colliding dressing draw
    // here, so adding a spark never changes the horde of a seed.
    Random& CosmeticRng(CosmeticStream stream) { return m_cosmetic[static_cast<size_t>(stream)]; }
    Preferences& Prefs() { return m_prefs; }
    AudioSystem& Audio() { return *m_audio; }
    RoutineScheduler& Routines() { return m_routines; }
    FileSystem& Files() { return *m_files; }
    void SetFileSystem(FileSystem* fs) { m_files = fs; }
    // The persistent data folder (created on first use).
    const Path& PersistentDataPath() const { return m_options.dataDir; }
    // Custom events, appended to "analytics.jsonl" in the data folder by a
    // writer thread; also AnalyticsService::Current() while this engine runs.
    AnalyticsService& Analytics() { return *m_analytics; }

    // Adds a system at its slot of the frame (see SystemSlot); systems of one
    // slot keep the order they were added in.
    void AddSystem(EngineSystem* system, SystemSlot slot);
    void RemoveSystem(EngineSystem* system);

    // Loads a scene now (start-up, tests); "" or the error line.
    std::string LoadScene(const std::string& name);
    // Starts a background load replacing the current scene.
    std::shared_ptr<SceneLoad> LoadSceneAsync(const std::string& name);

    // One frame; see Engine.cpp for the order. realSeconds is the real time
    // since the previous frame (headless runs pass the fixed frame time).
    void RunFrame(float realSeconds);
    void RunFrame() { RunFrame(m_options.fixedRealDeltaTime); }

    // Queues work for the main thread (from any thread); run at the start of
    // the next frame, unless its owner is gone by then. Take the owner's
    // handle on the main thread, when the work is started, and hand it on.
    void PostToMainThread(Handle<Object> owner, std::function<void()> work);

    void Quit() { m_quit = true; }
    bool QuitRequested() const { return m_quit; }

    // Set when a scene load failed on bad data; the program stops on it.
    const std::string& FatalError() const { return m_fatal; }

    // Summed seconds per phase when profiling.
    const std::array<double, static_cast<size_t>(FramePhase::COUNT)>& PhaseSeconds() const { return m_phaseSeconds; }
    uint64_t ProfiledFrames() const { return m_profiledFrames; }
    // Number of physics steps run so far.
    uint64_t PhysicsSteps() const { return m_physicsSteps; }

private:
    void SwitchScene(SceneLoad& load);
    void AdvanceLoads();
    std::string BuildScene(const std::string& name, const nlohmann::json* prepared);
    bool PrepareScene(const std::string& name, nlohmann::json& out, std::string& err);
    void Mark(FramePhase phase);

    EngineOptions m_options;
    GameTime m_time;
    RoutineScheduler m_routines;
    SceneRegistry m_scenes;
    TemplateLibrary m_templates;
    Resources m_resources;
    Random m_random;
    std::array<Random, static_cast<size_t>(CosmeticStream::COUNT)> m_cosmetic;
    Preferences m_prefs;
    std::unique_ptr<AudioSystem> m_audio;
    FileSystem* m_files = &FileSystem::Disk();
    std::unique_ptr<Scene> m_scene;
    std::unique_ptr<AnalyticsService> m_analytics;
    struct SlottedSystem {
        EngineSystem* system;
        SystemSlot slot;
    };
    std::vector<SlottedSystem> m_slotted;  // sorted by slot
    std::vector<EngineSystem*> m_systems;  // the same, in frame order
    std::vector<std::shared_ptr<SceneLoad>> m_loads;
    std::mutex m_queueMutex;
    struct PostedWork {
        Handle<Object> owner;
        std::function<void()> work;
    };
    std::vector<PostedWork> m_queue;
    std::vector<PostedWork> m_running;
    double m_physicsAccumulator = 0.0;
    uint64_t m_physicsSteps = 0;
    bool m_quit = false;
    std::string m_fatal;
    std::array<double, static_cast<size_t>(FramePhase::COUNT)> m_phaseSeconds{};
    std::chrono::steady_clock::time_point m_phaseStart;
    uint64_t m_profiledFrames = 0;
};

}  // namespace bt
