#include "host/Engine.h"

#include <algorithm>
#include <cassert>
#include "host/FramePool.h"
#include "host/JsonFile.h"
#include "host/Log.h"

namespace bt {

namespace {
Engine* g_current = nullptr;
constexpr int MAX_PHYSICS_STEPS_PER_FRAME = 8;
}  // namespace

const char* FramePhaseName(FramePhase p) {
    switch (p) {
        case FramePhase::BACKGROUND_WORK: return "backgroundWork";
        case FramePhase::INPUT: return "input";
        case FramePhase::FIRST_FRAME: return "firstFrame";
        case FramePhase::PHYSICS: return "physics";
        case FramePhase::FRAME: return "frame";
        case FramePhase::ROUTINES: return "routines";
        case FramePhase::SYSTEMS: return "systems";
        case FramePhase::LATE_FRAME: return "lateFrame";
        case FramePhase::END_OF_FRAME: return "endOfFrame";
        case FramePhase::RENDER: return "render";
        case FramePhase::COUNT: break;
    }
    return "?";
}

Engine::Engine(EngineOptions options, std::unique_ptr<AudioDevice> audio)
    : m_options(std::move(options)), m_random(m_options.seed) {
    assert(g_current == nullptr && "one engine at a time");
    g_current = this;
    // Each cosmetic stream gets a seed of its own, derived from the run's seed
    // so that two runs of one seed draw the same sparks too.
    for (size_t i = 0; i < m_cosmetic.size(); ++i) {
        m_cosmetic[i].Seed(m_options.seed ^ (0xC05E71C5ull * (i + 1) << 17) ^ (i + 1));
    }
    if (!audio) audio = std::make_unique<SilentAudioDevice>();
    m_audio = std::make_unique<AudioSystem>(std::move(audio));
    m_scene = std::make_unique<Scene>(this);
    m_analytics = std::make_unique<AnalyticsService>(AnalyticsOptions{.folder = m_options.dataDir});
    AnalyticsService::SetCurrent(m_analytics.get());
    if (!m_options.configDir.empty()) m_prefs.Open(m_options.configDir / "preferences.json", m_files);
    m_queue.reserve(16);
    m_running.reserve(16);
}

Engine::~Engine() {
    m_prefs.Save();
    m_scene->DestroyAll();
    m_routines.Clear();
    m_scene.reset();
    // Everything accepted is written before the writer ends.
    AnalyticsService::SetCurrent(nullptr);
    m_analytics.reset();
    g_current = nullptr;
}

Engine* Engine::Current() { return g_current; }

void Engine::AddSystem(EngineSystem* system, SystemSlot slot) {
    auto at = std::upper_bound(m_slotted.begin(), m_slotted.end(), slot,
                               [](SystemSlot s, const SlottedSystem& e) { return s < e.slot; });
    m_slotted.insert(at, SlottedSystem{system, slot});
    m_systems.clear();
    for (const SlottedSystem& e : m_slotted) m_systems.push_back(e.system);
}

void Engine::RemoveSystem(EngineSystem* system) {
    std::erase_if(m_slotted, [system](const SlottedSystem& e) { return e.system == system; });
    std::erase(m_systems, system);
}

void Engine::PostToMainThread(Handle<Object> owner, std::function<void()> work) {
    std::lock_guard lock(m_queueMutex);
    m_queue.push_back(PostedWork{owner, std::move(work)});
}

void Engine::Mark(FramePhase phase) {
    if (!m_options.profile) return;
    const auto now = std::chrono::steady_clock::now();
    m_phaseSeconds[static_cast<size_t>(phase)] += std::chrono::duration<double>(now - m_phaseStart).count();
    m_phaseStart = now;
}

// One frame, in this order:
//  1. deliver finished background work (HTTP replies, ad callbacks);
//  2. poll input, UI pointer events and sticks (systems' PollInput);
//  3. first-frame steps of components that have not had one, in creation order;
//  4. physics: as many fixed steps as scaled time has accrued (capped), each
//     physics-step callbacks, then the world step, then trigger and particle
//     contacts (delivered after the step, never from inside it);
//  5. every-frame callbacks;
//  6. timed routines and scheduled operations that are due;
//  7. animators, navigation crowd, particles, tweens (systems' LateSystems);
//  8. after-all-updates callbacks;
//  9. deferred destruction; preferences written; a finished scene load
//     switches scenes here (the scene-loaded step runs after the new scene's
//     components are created and before their first frame);
// 10. render (windowed only), and the frame's sound.
void Engine::RunFrame(float realSeconds) {
    if (m_options.profile) m_phaseStart = std::chrono::steady_clock::now();
    m_time.BeginFrame(realSeconds);
    m_routines.SetClock(m_time.FrameCount(), m_time.Time(), m_time.RealTime());

    {  // 1
        std::lock_guard lock(m_queueMutex);
        m_running.swap(m_queue);
    }
    for (PostedWork& w : m_running) {
        if (w.owner) w.work();  // dropped when its owner is gone
    }
    m_running.clear();
    for (EngineSystem* s : m_systems) s->DeliverBackgroundWork(m_time.UnscaledDeltaTime());
    Mark(FramePhase::BACKGROUND_WORK);

    for (EngineSystem* s : m_systems) s->PollInput();  // 2
    Mark(FramePhase::INPUT);

    m_scene->RunFirstFrames();  // 3
    Mark(FramePhase::FIRST_FRAME);

    // 4. The accumulator holds scaled seconds not yet simulated.
    m_physicsAccumulator += m_time.DeltaTime();
    int steps = 0;
    const double step = m_time.FixedDeltaTime();
    while (m_physicsAccumulator >= step && steps < MAX_PHYSICS_STEPS_PER_FRAME) {
        m_time.SetInPhysicsStep(true);
        m_scene->RunPhysicsStep();
        for (EngineSystem* s : m_systems) s->PhysicsStep(static_cast<float>(step));
        for (EngineSystem* s : m_systems) s->AfterPhysicsStep();
        m_time.SetInPhysicsStep(false);
        m_physicsAccumulator -= step;
        ++steps;
        ++m_physicsSteps;
    }
    if (steps == MAX_PHYSICS_STEPS_PER_FRAME && m_physicsAccumulator > step) m_physicsAccumulator = 0.0;
    Mark(FramePhase::PHYSICS);

    m_scene->RunFrame();  // 5
    Mark(FramePhase::FRAME);

    m_routines.Tick();  // 6
    Mark(FramePhase::ROUTINES);

    for (EngineSystem* s : m_systems) s->LateSystems(m_time.DeltaTime(), m_time.UnscaledDeltaTime());  // 7
    Mark(FramePhase::SYSTEMS);

    m_scene->RunLateFrame();  // 8
    Mark(FramePhase::LATE_FRAME);

    m_scene->FlushDestroyed();  // 9
    if (m_prefs.Dirty()) m_prefs.Save();
    AdvanceLoads();
    Mark(FramePhase::END_OF_FRAME);

    if (!m_options.headless) {  // 10
        for (EngineSystem* s : m_systems) s->Render();
    }
    m_audio->Update(realSeconds);
    Mark(FramePhase::RENDER);
    if (m_options.profile) ++m_profiledFrames;
}

bool Engine::PrepareScene(const std::string& name, nlohmann::json& out, std::string& err) {
    const SceneRegistry::Entry* e = m_scenes.Find(name);
    if (e == nullptr) {
        err = "unknown scene '" + name + "'";
        return false;
    }
    if (e->build) {
        out = nullptr;
        return true;
    }
    if (!ReadJsonFile(e->file, out, err)) return false;
    if (!out.is_object()) {
        err = e->file.string() + ": expected a JSON object";
        return false;
    }
    if (!out.contains("objects")) {
        err = e->file.string() + ": needs \"objects\"";
        return false;
    }
    return true;
}

std::string Engine::BuildScene(const std::string& name, const nlohmann::json* prepared) {
    const SceneRegistry::Entry* e = m_scenes.Find(name);
    if (e == nullptr) return "unknown scene '" + name + "'";
    m_scene->SetIdentity(name, m_scenes.BuildIndex(name));
    if (e->build) return e->build(*m_scene);
    nlohmann::json local;
    if (prepared == nullptr || prepared->is_null()) {
        std::string err;
        if (!PrepareScene(name, local, err)) return err;
        prepared = &local;
    }
    if (prepared->contains("physicsStep")) {
        const auto& s = (*prepared)["physicsStep"];
        if (!s.is_number() || s.get<double>() <= 0.0) return e->file.string() + ": 'physicsStep' must be > 0";
        m_time.SetFixedDeltaTime(s.get<float>());
    }
    return m_scene->BuildFromJson((*prepared)["objects"], e->file.string());
}

std::string Engine::LoadScene(const std::string& name) {
    if (!m_scenes.Has(name)) return "unknown scene '" + name + "'";
    for (EngineSystem* s : m_systems) s->BeforeSceneUnload();
    m_scene->UnloadNonPersistent();
    std::string err = BuildScene(name, nullptr);
    if (!err.empty()) return err;
    for (EngineSystem* s : m_systems) s->AfterSceneLoad();
    m_scene->NotifySceneLoaded();
    FramePool::Reserve(FramePool::LEVEL_RESERVE_BYTES);
    return {};
}

std::shared_ptr<SceneLoad> Engine::LoadSceneAsync(const std::string& name) {
    auto load = std::make_shared<SceneLoad>(name);
    if (!m_scenes.Has(name)) {
        // Fails at once and leaves a pending load alone.
        load->error = "unknown scene '" + name + "'";
        Log::Error("cannot load scene: " + load->error);
        return load;
    }
    // The newest request wins: one still pending (held back by its caller,
    // perhaps for ever) is superseded and never switches.
    for (const auto& pending : m_loads) pending->MarkSuperseded();
    m_loads.clear();
    m_loads.push_back(load);
    return load;
}

// Background loading runs in steps at the end of each frame: reading the
// file, then parsing and checking it. Each step raises the progress; the
// switch waits for activation to be allowed.
void Engine::AdvanceLoads() {
    if (m_loads.empty()) return;
    auto load = m_loads.front();
    if (!load->error.empty()) {
        m_loads.erase(m_loads.begin());
        return;
    }
    if (load->step == 0) {
        load->step = 1;
        load->SetProgress(0.45f);
        return;
    }
    if (load->step == 1) {
        std::string err;
        if (!PrepareScene(load->SceneName(), load->prepared, err)) {
            load->error = err;
            m_fatal = err;
            Log::Error("cannot load scene: " + err);
            m_loads.erase(m_loads.begin());
            return;
        }
        load->step = 2;
        load->SetProgress(0.9f);
        return;
    }
    if (!load->allowSceneActivation) return;
    m_loads.erase(m_loads.begin());
    SwitchScene(*load);
}

void Engine::SwitchScene(SceneLoad& load) {
    // Loads started by the old scene are dropped with it.
    for (const auto& pending : m_loads) pending->MarkSuperseded();
    m_loads.clear();
    for (EngineSystem* s : m_systems) s->BeforeSceneUnload();
    m_scene->UnloadNonPersistent();
    std::string err = BuildScene(load.SceneName(), &load.prepared);
    if (!err.empty()) {
        m_fatal = err;
        Log::Error("cannot load scene: " + err);
        return;
    }
    for (EngineSystem* s : m_systems) s->AfterSceneLoad();
    m_scene->NotifySceneLoaded();
    // Routines first started later in the level take their frames from here.
    FramePool::Reserve(FramePool::LEVEL_RESERVE_BYTES);
    load.MarkDone();
}

}  // namespace bt
