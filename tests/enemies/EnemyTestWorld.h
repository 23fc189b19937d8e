/*
 * Builds a headless engine from the shipped data and lets a test put a level together piece by
 * piece. The constructor registers the component types, loads sounds and templates and creates the
 * event bus; the Add functions then create the player, the director with its pool, and scenery,
 * and keep pointers to the parts tests touch. Check the error text first, then add what the test
 * needs, and run a frame before taking enemies from the pool. Fake shooting and blast components
 * stand in for the weapons, so damage is set directly. Posted events are recorded in maps that
 * tests read after acting.
 */
#pragma once
// A small level for the enemy tests: an engine with physics, navigation,
// animation and particles, the game's templates and the enemy animation,
// the bus, the pool, a director, a player and a counter of posted events.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "audio/AudioComponents.h"
#include "audio/SoundLibrary.h"
#include "core/CoreComponents.h"
#include "core/EventManager.h"
#include "core/GameManager.h"
#include "core/ObjectPooler.h"
#include "core/ScoreManager.h"
#include "core/TimeController.h"
#include "enemies/EnemyComponents.h"
#include "enemies/EnemyHealth.h"
#include "enemies/EnemyLinks.h"
#include "enemies/EnemyManager.h"
#include "enemies/EnemyMovement.h"
#include "enemies/PowerUpManagerEnemy.h"
#include "host/HostComponents.h"
#include "host/Layers.h"
#include "host/Scene.h"
#include "host/TestEngine.h"
#include "host/animation/AnimationSystem.h"
#include "host/particles/ParticleSimulation.h"
#include "presentation/PresentationComponents.h"
#include "host/render/RenderComponents.h"
#include "host/world/NavigationSystem.h"
#include "host/world/PhysicsSystem.h"
#include "host/world/WorldSetup.h"
#include "player/PlayerComponents.h"
#include "player/PlayerHealth.h"

namespace bt::test {

// The player's firing as the enemies read it, with settable values.
class FakeShooting : public Component, public IPlayerShooting {
public:
    static void Reflect(Fields<FakeShooting>&) {}
    // Two separate values: weapon hits and burn ticks use this one, blasts use weaponDamage. A
    // test has to set the one its kind of damage reads.
    float damage = 10.0f;
    float weaponDamage = 100.0f;
    WEAPON_TYPE type = WEAPON_TYPE::PISTOL;
    float ShootingDamage() const override { return damage; }
    float CurrentWeaponDamage() const override { return weaponDamage; }
    WEAPON_TYPE CurrentWeaponType() const override { return type; }
    SceneObject* CurrentWeaponObject() const override { return nullptr; }
};

// A rocket's blast source with a radius.
class FakeBlast : public Component, public IBlastSource {
public:
    float radius = 5.0f;
    float ExplosionRadius() const override { return radius; }
};

// Built from the source directory fixed at compile time, so the tests find the shipped data from
// any working directory.
inline Path DataDir() { return Path(BT_SOURCE_DIR) / "data"; }

class EnemyWorld {
public:
    explicit EnemyWorld(uint64_t seed = 1) {
        EngineOptions o;
        o.headless = true;
        o.seed = seed;
        // Data and config go to the temporary directory, while assets are read from the source
        // tree.
        o.dataDir = dir.Path() / "data";
        o.configDir = dir.Path() / "config";
        o.assetDir = DataDir();
        engine = std::make_unique<Engine>(o);
        // Component types are registered before the templates load, since templates name their
        // components by type.
        RegisterHostComponents();
        RegisterAudioComponents();
        RegisterCoreComponents();
        RegisterAnimationComponents();
        RegisterParticleComponents();
        RegisterRenderComponents();
        RegisterEnemyComponents();
        RegisterPlayerComponents();
        RegisterPresentationComponents();
        ComponentRegistry::Global().Register<FakeShooting>("FakeShooting");
        Engine& e = *engine;
        // The first step that fails leaves its message and the later ones are skipped. A
        // constructor cannot return it, so it is kept in error for tests to compare with "".
        std::string err = CreateWorldSystems(e, world);
        if (err.empty()) err = RegisterSoundResources(e, DataDir() / "audio" / "sounds.json");
        if (err.empty()) err = e.Templates().LoadDirectory(DataDir() / "templates");
        error = err;
        bus = Scene().CreateObject("EventManager")->AddComponent<EventManager>();
    }

    bt::Scene& Scene() { return engine->GetScene(); }
    Engine& E() { return *engine; }

    // Static scenery on a layer: a box centred at `at`.
    SceneObject* AddBox(glm::vec3 at, glm::vec3 size, const char* layer) {
        SceneObject* o = Scene().CreateObject("Box");
        o->SetLayer(Layers::NameToLayer(layer));
        // Kept inactive while it is set up, so that activation finds the final size, static flag
        // and position.
        o->SetActive(false);
        auto* c = o->AddComponent<Collider>();
        c->size = size;
        c->isStatic = true;
        o->GetTransform().SetPosition(at);
        o->SetActive(true);
        return o;
    }

    // Ground, navmesh baker and a player at the origin.
    SceneObject* AddGroundAndPlayer(float halfSize = 40.0f) {
        SceneObject* ground = Scene().CreateObject("Ground");
        ground->SetLayer(Layers::NameToLayer("Ground"));
        ground->SetActive(false);
        auto* c = ground->AddComponent<Collider>();
        c->size = glm::vec3(halfSize * 2, 1, halfSize * 2);
        // The box is 1 thick and its centre lies 0.5 below the object, so its top is at y = 0,
        // where the player stands. With a halfSize of 40 it covers 80 by 80.
        c->center = glm::vec3(0, -0.5f, 0);
        c->isStatic = true;
        ground->AddComponent<NavMeshBaker>();
        ground->SetActive(true);
        return AddPlayer();
    }
    SceneObject* AddPlayer(glm::vec3 at = glm::vec3(0.0f)) {
        // Sets player, health and shooting, which stay null until this call. A second call would
        // point them at the new player.
        player = Scene().CreateObject("Player");
        player->SetTag("Player");
        player->SetLayer(Layers::NameToLayer("Player"));
        player->GetTransform().SetPosition(at);
        health = player->AddComponent<PlayerHealth>();
        health->InitializeHealth(100.0f, 0.0f);
        shooting = player->AddComponent<FakeShooting>();
        return player;
    }
    // Game manager, score and time, as a level has them.
    void AddLevelServices() {
        gameManager = Scene().CreateObject("GameManager")->AddComponent<GameManager>();
        Scene().CreateObject("ScoreManager")->AddComponent<ScoreManager>();
        Scene().CreateObject("TimeController")->AddComponent<TimeController>();
    }
    // A director configured by configure() before its creation step, its
    // spawn points, then the drop manager and the pool.
    template <typename F>
    EnemyManager* AddDirector(const std::vector<glm::vec3>& spawnPoints, F&& configure, bool poolGrows = true,
                              const std::vector<PowerUp>& drops = {}) {
        SceneObject* points = Scene().CreateObject("SpawnPoints");
        for (size_t i = 0; i < spawnPoints.size(); ++i) {
            SceneObject* p = Scene().CreateObject("Point" + std::to_string(i), &points->GetTransform());
            p->GetTransform().SetPosition(spawnPoints[i]);
        }
        SceneObject* o = Scene().CreateObject("EnemyManager");
        // The director stays inactive until configure() has filled it, so its creation step sees
        // the spawn points and enemy lists. The drop manager and the pool below follow the same
        // pattern.
        o->SetActive(false);
        director = o->AddComponent<EnemyManager>();
        director->m_spawnPointsParent = points;
        configure(*director);
        o->SetActive(true);
        SceneObject* d = Scene().CreateObject("Drops");
        d->SetActive(false);
        dropManager = d->AddComponent<PowerUpManagerEnemy>();
        dropManager->m_powerUpList = drops;
        d->SetActive(true);
        SceneObject* po = Scene().CreateObject("Pool");
        po->SetActive(false);
        pool = po->AddComponent<ObjectPooler>();
        // With growing off, the pool is held to the copies it was given; a pool of one then makes
        // each spawn reuse the same enemy.
        pool->m_willGrow = poolGrows;
        po->SetActive(true);
        // No frame has run yet, so a caller can still adjust the drop manager, as the level
        // scenario does.
        return director;
    }
    const Template* T(const std::string& name) { return E().Templates().Find(name); }

    // Counts every posting of the events asked for (after the first frame).
    void CountEvents(std::initializer_list<EVENT_TYPE> events) {
        for (EVENT_TYPE ev : events) {
            // The callback captures this world by address, so the world must stay where it is
            // while the bus can still post.
            bus->AddListener(ev, OnEvent(bus, [this](EVENT_TYPE e, Component* sender, const EventParam& p) {
                posted[e] += 1;
                lastSender[e] = sender;
                lastParam[e] = p;
            }));
        }
    }
    void Frames(int n) {
        // Tests reckon 60 frames to a second of real time: 6 frames are 0.1 s, 30 are half a
        // second.
        for (int i = 0; i < n; ++i) engine->RunFrame();
    }
    // Living (active) copies of the pool with this tag.
    int Active(const std::string& tag) {
        std::vector<SceneObject*> out;
        // Searches the whole scene, so an object with this tag that did not come from the pool is
        // counted too.
        Scene().FindObjectsWithTag(tag, out);
        return static_cast<int>(out.size());
    }

    // Members are destroyed in reverse order, so the engine goes before the directory it was
    // given.
    TempDir dir;
    std::unique_ptr<Engine> engine;
    WorldSystems world;
    std::string error;
    // These pointers own nothing. The objects belong to the engine's scene, and each pointer is
    // null until the function that creates its object has run.
    EventManager* bus = nullptr;
    SceneObject* player = nullptr;
    PlayerHealth* health = nullptr;
    FakeShooting* shooting = nullptr;
    GameManager* gameManager = nullptr;
    EnemyManager* director = nullptr;
    PowerUpManagerEnemy* dropManager = nullptr;
    ObjectPooler* pool = nullptr;
    // Reading a missing key gives 0, so a test can expect no posting before the first one. An
    // event never passed to CountEvents also reads 0.
    std::map<EVENT_TYPE, int> posted;
    std::map<EVENT_TYPE, Component*> lastSender;
    std::map<EVENT_TYPE, EventParam> lastParam;
};

}  // namespace bt::test
