#include "app/EnemyBench.h"
#include "app/GameSetup.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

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
#include "host/Layers.h"
#include "host/Scene.h"
#include "host/render/RenderComponents.h"
#include "host/world/NavigationSystem.h"
#include "host/world/PhysicsSystem.h"
#include "host/world/WorldSetup.h"
#include "player/PlayerHealth.h"

#include "app/AllocationCounter.h"

namespace bt {

namespace {

struct Sample {
    double frameMs = 0.0;
    double crowdMs = 0.0;
};

struct PhaseMeans {
    std::array<double, static_cast<size_t>(FramePhase::COUNT)> ms{};
};

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const double pos = q * static_cast<double>(v.size() - 1);
    const auto lo = static_cast<size_t>(std::floor(pos));
    const size_t hi = std::min(v.size() - 1, lo + 1);
    return v[lo] + (v[hi] - v[lo]) * (pos - static_cast<double>(lo));
}

void RegisterEverything() { RegisterAllComponents(); }

// One run with n enemies; "" or the reason it could not be set up.
std::string RunOne(const EnemyBenchOptions& o, int n, std::vector<Sample>& samples, double& allocationsPerFrame,
                   PhaseMeans& phases) {
    EngineOptions eo;
    eo.headless = true;
    eo.seed = o.seed;
    eo.assetDir = o.assetDir;
    eo.profile = true;
    Engine engine(eo);
    WorldSystems world;
    std::string err = CreateWorldSystems(engine, world);
    if (!err.empty()) return err;
    err = RegisterSoundResources(engine, o.assetDir / "audio" / "sounds.json");
    if (!err.empty()) return err;
    err = engine.Templates().LoadDirectory(o.assetDir / "templates");
    if (!err.empty()) return err;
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
    SceneObject* player = scene.CreateObject("Player");
    player->SetTag("Player");
    player->SetLayer(Layers::NameToLayer("Player"));
    auto* health = player->AddComponent<PlayerHealth>();
    health->InitializeHealth(1e12f, 0.0f);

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
    for (int k = 0; k < 3; ++k) {
        const Template* t = engine.Templates().Find(kinds[k]);
        if (t == nullptr) return std::string("no template '") + kinds[k] + "'";
        director->EnemiesNormal.push_back(EnemyInit{PoolObject{t, std::max(1, (n + 2 - k) / 3)}, n});
    }
    dm->SetActive(true);
    SceneObject* po = scene.CreateObject("ObjectPooler");
    po->SetActive(false);
    po->AddComponent<ObjectPooler>()->m_willGrow = false;
    po->SetActive(true);

    engine.RunFrame();  // pools are made, the block is laid out, the navmesh is built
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

    for (int f = 0; f < o.warmupFrames; ++f) engine.RunFrame();
    samples.clear();
    samples.reserve(static_cast<size_t>(o.frames));
    const auto phasesBefore = engine.PhaseSeconds();
    const uint64_t before = AllocationCount();
    uint64_t outside = 0;
    for (int f = 0; f < o.frames; ++f) {
        const auto t0 = std::chrono::steady_clock::now();
        engine.RunFrame();
        const auto t1 = std::chrono::steady_clock::now();
        const uint64_t a0 = AllocationCount();
        Sample s;
        s.frameMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
        s.crowdMs = NavigationSystem::Current()->LastCrowdMs();
        samples.push_back(s);
        outside += AllocationCount() - a0;  // nothing here allocates, but be exact
    }
    allocationsPerFrame = static_cast<double>(AllocationCount() - before - outside) / std::max(1, o.frames);
    for (size_t i = 0; i < phases.ms.size(); ++i) {
        phases.ms[i] = (engine.PhaseSeconds()[i] - phasesBefore[i]) * 1000.0 / std::max(1, o.frames);
    }
    return {};
}

}  // namespace

int RunEnemyBench(const EnemyBenchOptions& options, std::ostream& out, std::ostream& err) {
    RegisterEverything();
    nlohmann::ordered_json j;
    j["results"] = nlohmann::json::array();
    std::vector<double> logN, logMs;
    for (int n : options.counts) {
        if (n <= 0 || n > 2000) {
            err << "blocktide: enemy counts must be between 1 and 2000\n";
            return 2;
        }
        std::vector<Sample> samples;
        double allocations = 0.0;
        PhaseMeans phases;
        const std::string e = RunOne(options, n, samples, allocations, phases);
        if (!e.empty()) {
            err << "blocktide: " << e << "\n";
            return 1;
        }
        std::vector<double> frame, crowd;
        for (const Sample& s : samples) {
            frame.push_back(s.frameMs);
            crowd.push_back(s.crowdMs);
        }
        nlohmann::ordered_json r;
        r["enemies"] = n;
        r["frameMedianMs"] = Percentile(frame, 0.5);
        r["frameP99Ms"] = Percentile(frame, 0.99);
        r["crowdMedianMs"] = Percentile(crowd, 0.5);
        r["allocationsPerFrame"] = allocations;
        nlohmann::ordered_json p;
        for (size_t i = 0; i < phases.ms.size(); ++i) p[FramePhaseName(static_cast<FramePhase>(i))] = phases.ms[i];
        r["phaseMeanMs"] = p;
        j["results"].push_back(r);
        logN.push_back(std::log(static_cast<double>(n)));
        logMs.push_back(std::log(std::max(1e-6, Percentile(frame, 0.5))));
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
