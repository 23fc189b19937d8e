#include "app/EnemyBench.h"
#include "app/GameSetup.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include <glm/trigonometric.hpp>
#include <nlohmann/json.hpp>

#include "arena/LevelManager.h"
#include "audio/AudioComponents.h"
#include "audio/SoundLibrary.h"
#include "core/CoreComponents.h"
#include "core/EventManager.h"
#include "core/ObjectPooler.h"
#include "enemies/EnemyComponents.h"
#include "enemies/EnemyManager.h"
#include "enemies/EnemyMovement.h"
#include "host/HostComponents.h"
#include "host/JsonFile.h"
#include "host/Layers.h"
#include "host/Scene.h"
#include "host/animation/AnimationSystem.h"
#include "host/navigation/DetourCrowdReference.h"
#include "host/navigation/NavCrowd.h"
#include "host/particles/ParticleSimulation.h"
#include "host/render/RenderComponents.h"
#include "host/tween/TweenSystem.h"
#include "host/world/NavigationSystem.h"
#include "host/world/PhysicsSystem.h"
#include "host/world/WorldSetup.h"
#include "player/JoystickRotate.h"
#include "player/PlayerHealth.h"
#include "progress/GameControl.h"
#include "weapons/Bullet.h"
#include "weapons/PlayerShooting.h"
#include "weapons/WeaponManager.h"
#include "weapons/WeaponSelectButton.h"

#include "app/AllocationCounter.h"
#include "app/TempFolder.h"

namespace bt {

namespace {

struct Sample {
    double frameMs = 0.0;
    double crowdMs = 0.0;
    double agentsMs = 0.0;  // the agents taking over the crowd's results
};

struct PhaseMeans {
    std::array<double, static_cast<size_t>(FramePhase::COUNT)> ms{};
};

// The world's systems, each timed on its own: the stages of the systems
// phase (and the physics steps), so a row shows where its frame goes.
enum class Stage : size_t { PHYSICS, ANIMATION, NAVIGATION, PARTICLES, TWEENS, COUNT };
constexpr const char* STAGE_NAMES[] = {"physics", "animation", "navigation", "particles", "tweens"};

// Stands in for one system at its slot and times what it does.
class TimedSystem final : public EngineSystem {
public:
    TimedSystem(Engine& engine, EngineSystem* inner, SystemSlot slot) : m_engine(engine), m_inner(inner) {
        m_engine.RemoveSystem(m_inner);
        m_engine.AddSystem(this, slot);
    }
    ~TimedSystem() override { m_engine.RemoveSystem(this); }
    TimedSystem(const TimedSystem&) = delete;
    TimedSystem& operator=(const TimedSystem&) = delete;

    void PollInput() override { m_inner->PollInput(); }
    void PhysicsStep(float stepSeconds) override {
        const auto t0 = Clock::now();
        m_inner->PhysicsStep(stepSeconds);
        m_seconds += Seconds(t0);
    }
    void AfterPhysicsStep() override {
        const auto t0 = Clock::now();
        m_inner->AfterPhysicsStep();
        m_seconds += Seconds(t0);
    }
    void LateSystems(float deltaTime, float unscaledDeltaTime) override {
        const auto t0 = Clock::now();
        m_inner->LateSystems(deltaTime, unscaledDeltaTime);
        m_seconds += Seconds(t0);
    }
    void Render() override { m_inner->Render(); }
    void BeforeSceneUnload() override { m_inner->BeforeSceneUnload(); }
    void AfterSceneLoad() override { m_inner->AfterSceneLoad(); }

    double TotalSeconds() const { return m_seconds; }

private:
    using Clock = std::chrono::steady_clock;
    static double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }
    Engine& m_engine;
    EngineSystem* m_inner;
    double m_seconds = 0.0;
};

// What one row measured.
struct RowResult {
    std::vector<Sample> samples;
    double allocationsPerFrame = 0.0;
    PhaseMeans phases;
    std::array<double, static_cast<size_t>(Stage::COUNT)> stageMs{};
    // Firing rows only.
    double liveProjectilesMean = 0.0;
    int liveProjectilesMax = 0;
    double shotsPerSecond = 0.0;
    double hitsPerSecond = 0.0;
    int64_t projectilePoolGrowth = 0;
    int enemiesAtEnd = 0;
    // How the warm-up ended.
    int warmupFrames = 0;
    const char* closedIn = "fixed";
    double meanDistance = 0.0;  // m, enemies to the player when measuring starts
    // Rows without firing: the reference crowds' update times.
    std::vector<double> bareCrowdMs;
    std::vector<double> detourCrowdMs;
};

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const double pos = q * static_cast<double>(v.size() - 1);
    const auto lo = static_cast<size_t>(std::floor(pos));
    const size_t hi = std::min(v.size() - 1, lo + 1);
    return v[lo] + (v[hi] - v[lo]) * (pos - static_cast<double>(lo));
}

// The 99th percentile of each frame over the median of the 31 frames round
// it (fewer at the ends): a spike of the game's own stands out against its
// neighbours, while a slow stretch of the machine moves the median with it.
double LocalP99Ratio(const std::vector<double>& frames) {
    constexpr size_t HALF = 15;
    std::vector<double> ratios;
    ratios.reserve(frames.size());
    std::vector<double> window;
    window.reserve(2 * HALF + 1);
    for (size_t i = 0; i < frames.size(); ++i) {
        const size_t lo = i >= HALF ? i - HALF : 0;
        const size_t hi = std::min(frames.size(), i + HALF + 1);
        window.assign(frames.begin() + static_cast<std::ptrdiff_t>(lo), frames.begin() + static_cast<std::ptrdiff_t>(hi));
        const double median = Percentile(window, 0.5);
        ratios.push_back(median > 0.0 ? frames[i] / median : 1.0);
    }
    return Percentile(ratios, 0.99);
}

// Mean distance on the ground from the live enemies to the player.
double MeanDistance(const Scene& scene, const SceneObject& player) {
    std::vector<EnemyMovement*> movers;
    scene.FindObjectsOfType<EnemyMovement>(movers);
    if (movers.empty()) return 0.0;
    const glm::vec3 p = player.GetTransform().Position();
    double sum = 0.0;
    for (const EnemyMovement* m : movers) {
        const glm::vec3 d = m->GetTransform().Position() - p;
        sum += std::sqrt(static_cast<double>(d.x) * d.x + static_cast<double>(d.z) * d.z);
    }
    return sum / static_cast<double>(movers.size());
}

// The crowd of the level's agents as they stand now, all going for `target`,
// driven alone on the same mesh by `Crowd` (NavCrowd or Detour's own):
// update times of `frames` updates after `warmup` untimed ones.
template <typename Crowd>
std::vector<double> TimeReferenceCrowd(Crowd& crowd, const std::vector<NavMeshAgent*>& agents, glm::vec3 target,
                                       int warmup, int frames, float dt) {
    for (NavMeshAgent* a : agents) {
        const auto id = crowd.AddAgent(a->NextPosition(), a->Params());
        if (id >= 0) crowd.SetDestination(id, target);
    }
    std::vector<double> ms;
    ms.reserve(static_cast<size_t>(std::max(0, frames)));
    for (int f = 0; f < warmup; ++f) crowd.Update(dt);
    for (int f = 0; f < frames; ++f) {
        const auto t0 = std::chrono::steady_clock::now();
        crowd.Update(dt);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    return ms;
}

void RegisterEverything() { RegisterAllComponents(); }

// The HUD's pause button calls the level controller, which a firing row has
// none of: it is left out wherever it stands under `o`.
void DropPauseButton(nlohmann::json& o) {
    if (!o.contains("children") || !o["children"].is_array()) return;
    auto& children = o["children"];
    for (size_t i = children.size(); i-- > 0;) {
        if (children[i].is_object() && children[i].value("name", "") == "PauseButton") {
            children.erase(i);
        } else {
            DropPauseButton(children[i]);
        }
    }
}

// The base level's objects that make the player of a firing row: the sound
// library, the "Player" template with the HUD its health shows on, the
// on-screen controls (sticks, fire control, weapon buttons) and the weapon
// manager that loads the loadout into those buttons.
std::string BuildFiringPlayer(Scene& scene, const std::filesystem::path& assetDir) {
    const Path worldsFile = assetDir / "levels" / "worlds.json";
    nlohmann::json worlds;
    std::string err;
    if (!ReadJsonFile(worldsFile, worlds, err)) return err;
    if (!worlds.contains("base") || !worlds["base"].is_string()) return worldsFile.string() + ": needs \"base\"";
    const Path baseFile = assetDir / worlds["base"].get<std::string>();
    nlohmann::json base;
    if (!ReadJsonFile(baseFile, base, err)) return err;
    if (!base.is_object() || !base.contains("objects") || !base["objects"].is_array()) {
        return baseFile.string() + ": needs \"objects\"";
    }
    const char* wanted[] = {"AudioManager", "Player", "HUD", "Controls", "WeaponManager"};
    nlohmann::json objects = nlohmann::json::array();
    for (const char* name : wanted) {
        const nlohmann::json* found = nullptr;
        for (const auto& o : base["objects"]) {
            if (!o.is_object()) continue;
            if (o.value("name", "") == name || (!o.contains("name") && o.value("template", "") == name)) found = &o;
        }
        if (found == nullptr) return baseFile.string() + ": the base level has no object '" + name + "'";
        objects.push_back(*found);
    }
    for (auto& o : objects) DropPauseButton(o);
    return scene.BuildFromJson(objects, baseFile.string());
}

// The live pellets and their shooter in a firing row, and what the driver
// does before each frame: refill the shotgun and turn the aim stick.
struct FiringDriver {
    Handle<WeaponSelectButton> button;
    Handle<PlayerShooting> shooting;
    std::vector<Handle<Bullet>> bullets;
    float aimDegrees = 0.0f;
    float sweepDegreesPerSecond = 0.0f;

    void BeforeFrame(float dt) {
        // Infinite ammunition: the button is filled back up through its own operation.
        if (WeaponSelectButton* b = button.Get()) b->GetAmmo(b->GetAmmoUsed());
        aimDegrees = std::fmod(aimDegrees + sweepDegreesPerSecond * dt, 360.0f);
        if (JoystickRotate* aim = JoystickRotate::instance.Get(); aim != nullptr && aim->_r > 0.0f) {
            const float a = glm::radians(aimDegrees);
            aim->SetHAndF(aim->centerPos + glm::vec2(std::cos(a), std::sin(a)) * aim->_r);
        }
    }
    int LiveProjectiles() const {
        int live = 0;
        for (const Handle<Bullet>& h : bullets) {
            if (const Bullet* b = h.Get(); b != nullptr && b->Owner()->ActiveInHierarchy()) ++live;
        }
        return live;
    }
};

// One row with n enemies, the player firing or not; "" or the reason it
// could not be set up.
std::string RunOne(const EnemyBenchOptions& o, int n, bool firing, RowResult& result) {
    // The progress store of a firing row saves into a folder of the run's
    // own, never into the player's real progress; it outlives the engine.
    const TempFolder saves("blocktide-bench");
    if (!saves.Ok()) return saves.Error();
    EngineOptions eo;
    eo.headless = true;
    eo.seed = o.seed;
    eo.assetDir = o.assetDir;
    eo.dataDir = saves.Get();
    eo.profile = true;
    Engine engine(eo);
    WorldSystems world;
    std::string err = CreateWorldSystems(engine, world);
    if (!err.empty()) return err;
    err = RegisterSoundResources(engine, o.assetDir / "audio" / "sounds.json");
    if (!err.empty()) return err;
    err = engine.Templates().LoadDirectory(o.assetDir / "templates");
    if (!err.empty()) return err;
    std::array<std::unique_ptr<TimedSystem>, static_cast<size_t>(Stage::COUNT)> stages;
    stages[static_cast<size_t>(Stage::PHYSICS)] = std::make_unique<TimedSystem>(engine, world.physics.get(), SystemSlot::PHYSICS);
    stages[static_cast<size_t>(Stage::ANIMATION)] =
        std::make_unique<TimedSystem>(engine, world.animation.get(), SystemSlot::ANIMATION);
    stages[static_cast<size_t>(Stage::NAVIGATION)] =
        std::make_unique<TimedSystem>(engine, world.navigation.get(), SystemSlot::NAVIGATION);
    stages[static_cast<size_t>(Stage::PARTICLES)] =
        std::make_unique<TimedSystem>(engine, world.particles.get(), SystemSlot::PARTICLES);
    stages[static_cast<size_t>(Stage::TWEENS)] = std::make_unique<TimedSystem>(engine, world.tweens.get(), SystemSlot::TWEENS);
    Scene& scene = engine.GetScene();
    scene.CreateObject("EventManager")->AddComponent<EventManager>();

    // The city block, as a level lays it out.
    SceneObject* city = scene.CreateObject("City");
    city->SetActive(false);
    auto* lm = city->AddComponent<LevelManager>();
    lm->m_generateOnStart = true;
    lm->m_wallParent = scene.CreateObject("Walls", &city->GetTransform());
    for (const std::string& name : engine.Templates().Names()) {
        const Template* t = engine.Templates().Find(name);
        if (name.rfind("Crossing ", 0) == 0) lm->m_crossingPrefabList.push_back(t);
        if (name.rfind("Park ", 0) == 0 || name.rfind("Block ", 0) == 0) lm->m_centerPrefabList.push_back(t);
        if (name.rfind("Wall ", 0) == 0) lm->m_wallPrefabList.push_back(t);
    }
    city->SetActive(true);
    scene.CreateObject("NavMeshBaker")->AddComponent<NavMeshBaker>();

    // The player: never dies in a benchmark.
    SceneObject* player = nullptr;
    FiringDriver driver;
    const Template* projectile = nullptr;
    if (firing) {
        // The loadout is the shotgun alone, chosen before the weapon manager
        // is created, as the menu does.
        auto* store = scene.CreateObject("GameControl")->AddComponent<GameControl>();
        if (store->SaveErrors() != 0) return "the progress store could not write its fresh progress";
        store->PrimaryWeapon = "shotgun";
        store->SecondaryWeapon.clear();
        store->SpecialWeapon.clear();
        if (std::find(store->weapons.begin(), store->weapons.end(), "shotgun") == store->weapons.end()) {
            store->weapons.push_back("shotgun");
        }
        err = BuildFiringPlayer(scene, o.assetDir);
        if (!err.empty()) return err;
        player = scene.FindWithTag("Player");
        WeaponManager* weapons = WeaponManager::Instance.Get();
        WeaponSelectButton* button = weapons != nullptr ? weapons->m_primaryWeaponSelectButton.Get() : nullptr;
        Weapon* shotgun = button != nullptr ? button->m_Weapon.Get() : nullptr;
        if (player == nullptr || shotgun == nullptr) return "the weapon manager loaded no shotgun for the player";
        projectile = shotgun->projectile;
        if (projectile == nullptr) return "the shotgun has no projectile";
        shotgun->interval = o.fireInterval;
        driver.button = button;
        driver.shooting = player->GetComponent<PlayerShooting>();
        driver.sweepDegreesPerSecond = o.aimSweepDegreesPerSecond;
        if (!driver.shooting) return "the player has no PlayerShooting";
    } else {
        player = scene.CreateObject("Player");
        player->SetTag("Player");
        player->SetLayer(Layers::NameToLayer("Player"));
        player->AddComponent<PlayerHealth>();
    }
    auto* health = player->GetComponent<PlayerHealth>();
    if (health == nullptr) return "the player has no PlayerHealth";

    // Spawn points on a ring round the player, on the block's streets.
    const char* kinds[] = {"Enemy Walker", "Enemy Runner", "Enemy Fatty"};
    SceneObject* points = scene.CreateObject("SpawnPoints");
    Random& rng = engine.Rng();
    for (int i = 0; i < n; ++i) {
        const float angle = rng.Range(0.0f, 6.2831853f);
        const float radius = rng.Range(28.0f, 40.0f);
        SceneObject* p = scene.CreateObject("Point", &points->GetTransform());
        p->GetTransform().SetPosition(glm::vec3(std::cos(angle) * radius, 0.0f, std::sin(angle) * radius));
    }
    SceneObject* dm = scene.CreateObject("EnemyManager");
    dm->SetActive(false);
    auto* director = dm->AddComponent<EnemyManager>();
    director->m_spawnPointsParent = points;
    // No infestation ends the row: a horde held past the live cap would
    // otherwise end the game, and a player at game over stops firing.
    director->m_timeToGameOver = std::numeric_limits<float>::max();
    for (int k = 0; k < 3; ++k) {
        const Template* t = engine.Templates().Find(kinds[k]);
        if (t == nullptr) return std::string("no template '") + kinds[k] + "'";
        director->EnemiesNormal.push_back(EnemyInit{PoolObject{t, std::max(1, (n + 2 - k) / 3)}, n});
    }
    dm->SetActive(true);
    SceneObject* po = scene.CreateObject("ObjectPooler");
    po->SetActive(false);
    auto* pooler = po->AddComponent<ObjectPooler>();
    // A level's pool may grow; a firing row grows it too, so that a pool
    // sized too small shows as allocations rather than as lost shots. The
    // pellets' pool is made at level start, large enough for the stream.
    pooler->m_willGrow = firing;
    if (firing) pooler->m_polledObjList.push_back(PoolObject{projectile, std::max(1, o.projectilePool)});
    po->SetActive(true);

    engine.RunFrame();  // pools are made, the block is laid out, the navmesh is built
    // The player lives through the row: set after the first frame, in which
    // the player's own start sets its health from the progress store.
    health->InitializeHealth(1e12f, 0.0f);
    if (NavigationSystem::Current() == nullptr || NavigationSystem::Current()->Mesh() == nullptr) {
        return "the navigation mesh was not built";
    }
    // Every enemy at once, each at its own point, all chasing the player.
    for (int i = 0; i < n; ++i) {
        Transform* point = points->GetTransform().GetChild(i);
        director->Spawn(point, director->EnemiesNormal[static_cast<size_t>(i % 3)].m_EnemyPolledObj.Object, player, true);
    }
    std::vector<EnemyMovement*> movers;
    scene.FindObjectsOfType<EnemyMovement>(movers);
    for (EnemyMovement* m : movers) m->m_chaseDistance = 1000.0f;
    if (static_cast<int>(movers.size()) != n) return "the pool handed out " + std::to_string(movers.size()) + " enemies";
    if (firing) {
        // The crowd keeps its size under fire: every hit lands, none kills.
        std::vector<EnemyHealth*> healths;
        scene.FindObjectsOfType<EnemyHealth>(healths);
        for (EnemyHealth* h : healths) h->SetHealth(1e12f);
        std::vector<Bullet*> bullets;
        scene.FindObjectsOfType<Bullet>(bullets, true);
        for (Bullet* b : bullets) driver.bullets.emplace_back(b);
    }

    const float dt = eo.fixedRealDeltaTime;
    const int fixedWarmup = o.warmupFrames > 0 ? o.warmupFrames : 0;
    if (fixedWarmup > 0) {
        for (int f = 0; f < fixedWarmup; ++f) {
            if (firing) driver.BeforeFrame(dt);
            engine.RunFrame();
        }
        result.warmupFrames = fixedWarmup;
        result.closedIn = "fixed";
    } else {
        // Until the horde has closed in: the mean distance is looked at every
        // few frames, and its fall over the last window tells a packed horde.
        constexpr int LOOK_EVERY = 10;
        std::vector<double> means;
        result.closedIn = "limit";
        int f = 0;
        while (f < MAX_CLOSING_FRAMES) {
            for (int k = 0; k < LOOK_EVERY; ++k, ++f) {
                if (firing) driver.BeforeFrame(dt);
                engine.RunFrame();
            }
            means.push_back(MeanDistance(scene, *player));
            if (means.back() < CLOSED_IN_DISTANCE) {
                result.closedIn = "near";
                break;
            }
            constexpr size_t WINDOW_LOOKS = CLOSED_IN_WINDOW / LOOK_EVERY;
            if (means.size() > WINDOW_LOOKS && means[means.size() - 1 - WINDOW_LOOKS] - means.back() < CLOSED_IN_SETTLE) {
                result.closedIn = "settled";
                break;
            }
        }
        result.warmupFrames = f;
    }
    result.meanDistance = MeanDistance(scene, *player);
    if (firing && (!driver.shooting || !driver.shooting->m_Weapon)) return "the player took no weapon into the hand";
    const PlayerShooting* shootingBefore = driver.shooting.Get();
    const int32_t shotsBefore = shootingBefore != nullptr ? shootingBefore->m_shotsFired : 0;
    const int32_t hitsBefore = shootingBefore != nullptr ? shootingBefore->m_hits : 0;
    const size_t poolBefore = firing ? pooler->PoolSizeOf(projectile) : 0;
    std::vector<Sample>& samples = result.samples;
    samples.clear();
    samples.reserve(static_cast<size_t>(o.frames));
    const auto phasesBefore = engine.PhaseSeconds();
    std::array<double, static_cast<size_t>(Stage::COUNT)> stagesBefore{};
    for (size_t i = 0; i < stages.size(); ++i) stagesBefore[i] = stages[i]->TotalSeconds();
    const uint64_t before = AllocationCount();
    uint64_t outside = 0;
    int64_t liveSum = 0;
    for (int f = 0; f < o.frames; ++f) {
        uint64_t a0 = AllocationCount();
        if (firing) driver.BeforeFrame(dt);
        outside += AllocationCount() - a0;
        const auto t0 = std::chrono::steady_clock::now();
        engine.RunFrame();
        const auto t1 = std::chrono::steady_clock::now();
        a0 = AllocationCount();
        Sample s;
        s.frameMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
        s.crowdMs = NavigationSystem::Current()->LastCrowdMs();
        s.agentsMs = NavigationSystem::Current()->LastAgentsMs();
        samples.push_back(s);
        if (firing) {
            const int live = driver.LiveProjectiles();
            liveSum += live;
            result.liveProjectilesMax = std::max(result.liveProjectilesMax, live);
        }
        outside += AllocationCount() - a0;  // the bench's own work is not the frame's
    }
    const int frames = std::max(1, o.frames);
    result.allocationsPerFrame = static_cast<double>(AllocationCount() - before - outside) / frames;
    for (size_t i = 0; i < result.phases.ms.size(); ++i) {
        result.phases.ms[i] = (engine.PhaseSeconds()[i] - phasesBefore[i]) * 1000.0 / frames;
    }
    for (size_t i = 0; i < stages.size(); ++i) {
        result.stageMs[i] = (stages[i]->TotalSeconds() - stagesBefore[i]) * 1000.0 / frames;
    }
    if (firing) {
        const double seconds = static_cast<double>(frames) * dt;
        const PlayerShooting* shooting = driver.shooting.Get();
        result.liveProjectilesMean = static_cast<double>(liveSum) / frames;
        result.shotsPerSecond = shooting != nullptr ? (shooting->m_shotsFired - shotsBefore) / seconds : 0.0;
        result.hitsPerSecond = shooting != nullptr ? (shooting->m_hits - hitsBefore) / seconds : 0.0;
        result.projectilePoolGrowth =
            static_cast<int64_t>(pooler->PoolSizeOf(projectile)) - static_cast<int64_t>(poolBefore);
        // A firing row in which nobody fired measured something else.
        if (result.shotsPerSecond <= 0.0) return "the player fired no shot in the measured frames";
    }
    movers.clear();
    scene.FindObjectsOfType<EnemyMovement>(movers);
    result.enemiesAtEnd = static_cast<int>(movers.size());

    if (!firing) {
        // The reference crowds take over the horde where it stands.
        const navigation::NavMesh& mesh = *NavigationSystem::Current()->Mesh();
        std::vector<NavMeshAgent*> agents;
        scene.FindObjectsOfType<NavMeshAgent>(agents);
        std::erase_if(agents, [](const NavMeshAgent* a) { return !a->IsOnNavMesh(); });
        const glm::vec3 target = player->GetTransform().Position();
        const int capacity = std::max(1, static_cast<int>(agents.size()));
        {
            navigation::NavCrowd bare(mesh, capacity);
            result.bareCrowdMs = TimeReferenceCrowd(bare, agents, target, o.referenceWarmupFrames, o.frames, dt);
        }
        float widest = 0.0f;
        for (const NavMeshAgent* a : agents) widest = std::max(widest, a->Params().Radius);
        navigation::DetourCrowdReference detour(mesh, capacity, widest);
        if (!detour.IsValid()) return "Detour's crowd could not be made";
        result.detourCrowdMs = TimeReferenceCrowd(detour, agents, target, o.referenceWarmupFrames, o.frames, dt);
    }
    return {};
}

}  // namespace

int RunEnemyBench(const EnemyBenchOptions& options, std::ostream& out, std::ostream& err) {
    RegisterEverything();
    nlohmann::ordered_json j;
    j["results"] = nlohmann::json::array();
    std::vector<double> logN, logMs;
    struct Row {
        int n;
        bool firing;
    };
    std::vector<Row> rows;
    for (int n : options.counts) rows.push_back(Row{n, false});
    for (int n : options.fireCounts) rows.push_back(Row{n, true});
    for (const Row& row : rows) {
        if (row.n <= 0 || row.n > EnemyBenchOptions::MAX_ENEMIES) {
            err << "blocktide: enemy counts must be between 1 and " << EnemyBenchOptions::MAX_ENEMIES << "\n";
            return 2;
        }
    }
    for (const Row& row : rows) {
        RowResult result;
        const std::string e = RunOne(options, row.n, row.firing, result);
        if (!e.empty()) {
            err << "blocktide: " << e << "\n";
            return 1;
        }
        std::vector<double> frame, crowd, agents;
        for (const Sample& s : result.samples) {
            frame.push_back(s.frameMs);
            crowd.push_back(s.crowdMs);
            agents.push_back(s.agentsMs);
        }
        nlohmann::ordered_json r;
        r["enemies"] = row.n;
        r["firing"] = row.firing;
        r["warmupFrames"] = result.warmupFrames;
        r["closedIn"] = result.closedIn;
        r["meanDistanceM"] = result.meanDistance;
        r["frameMedianMs"] = Percentile(frame, 0.5);
        r["frameP99Ms"] = Percentile(frame, 0.99);
        r["frameP99LocalRatio"] = LocalP99Ratio(frame);
        r["crowdMedianMs"] = Percentile(crowd, 0.5);
        r["navigationAgentsMedianMs"] = Percentile(agents, 0.5);
        if (!row.firing) {
            r["bareCrowdMedianMs"] = Percentile(result.bareCrowdMs, 0.5);
            r["detourCrowdMedianMs"] = Percentile(result.detourCrowdMs, 0.5);
        }
        r["allocationsPerFrame"] = result.allocationsPerFrame;
        nlohmann::ordered_json p;
        for (size_t i = 0; i < result.phases.ms.size(); ++i) {
            p[FramePhaseName(static_cast<FramePhase>(i))] = result.phases.ms[i];
        }
        r["phaseMeanMs"] = p;
        nlohmann::ordered_json st;
        for (size_t i = 0; i < result.stageMs.size(); ++i) st[STAGE_NAMES[i]] = result.stageMs[i];
        r["systemMeanMs"] = st;
        r["enemiesAtEnd"] = result.enemiesAtEnd;
        if (row.firing) {
            r["liveProjectilesMean"] = result.liveProjectilesMean;
            r["liveProjectilesMax"] = result.liveProjectilesMax;
            r["shotsPerSecond"] = result.shotsPerSecond;
            r["hitsPerSecond"] = result.hitsPerSecond;
            r["projectilePoolGrowth"] = result.projectilePoolGrowth;
        } else {
            logN.push_back(std::log(static_cast<double>(row.n)));
            logMs.push_back(std::log(std::max(1e-6, Percentile(frame, 0.5))));
        }
        j["results"].push_back(r);
    }
    // Least-squares slope of log(frame ms) over log(N).
    double exponent = 0.0;
    if (logN.size() >= 2) {
        double mx = 0, my = 0;
        for (size_t i = 0; i < logN.size(); ++i) {
            mx += logN[i];
            my += logMs[i];
        }
        mx /= static_cast<double>(logN.size());
        my /= static_cast<double>(logN.size());
        double sxy = 0, sxx = 0;
        for (size_t i = 0; i < logN.size(); ++i) {
            sxy += (logN[i] - mx) * (logMs[i] - my);
            sxx += (logN[i] - mx) * (logN[i] - mx);
        }
        exponent = sxx > 0 ? sxy / sxx : 0.0;
    }
    j["exponent"] = exponent;
    out << j.dump(2) << "\n";
    return 0;
}

}  // namespace bt
