/*
 * Plays the game through synthetic controls, using what the main camera shows. Once per input
 * poll, Step refreshes its lists of scene objects when due, Look turns them into a Sight, and the
 * brain decides from that Sight and the weapon slots. Step then converts the movement to stick
 * directions and writes the controls. The brain can query walls and the block's edge through the
 * probe interface, which the same class implements. Handles and tracks persist between frames and
 * are dropped at each scene change.
 */
#include "autoplay/Autoplay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "arena/LevelManager.h"
#include "autoplay/AutoplayBrain.h"
#include "autoplay/AutoplayView.h"
#include "enemies/EnemyHealth.h"
#include "host/Engine.h"
#include "host/Handle.h"
#include "host/Layers.h"
#include "host/input/Screen.h"
#include "host/input/SyntheticInput.h"
#include "host/render/Camera.h"
#include "host/world/PhysicsSystem.h"
#include "pickups/Radio.h"
#include "player/PlayerHealth.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponManager.h"
#include "weapons/WeaponSelectButton.h"

namespace bt {

namespace {

// The player's own stream, apart from the gameplay and cosmetic ones.
constexpr uint64_t AUTOPLAY_STREAM = 0x6175746F706C6179ull;
// The scene is searched again at most this often for enemies and drops
// (pools are made at level start; a search walks every component).
constexpr int REFRESH_FRAMES = 30;
// Upper limit for tracked enemies and for drops. The lists are reserved to this size and cut off
// at it, so they do not grow during play.
constexpr size_t MAX_TRACKED = 1024;
// Eye height of what is looked at, and of the rays that feel for walls.
constexpr float LOOK_HEIGHT = 0.5f;
// Sideways distance of the two outer wall rays from the middle one.
constexpr float BODY_HALF_WIDTH = 0.35f;

// Flattens a world position or direction to the ground plane: world z becomes the second
// component.
glm::vec2 Ground(const glm::vec3& p) { return {p.x, p.z}; }

// The probe interface is inherited privately, so only this class can hand itself to the brain as a
// probe.
class ScenePlayer final : public Autoplay, public EngineSystem, private IWorldProbe {
public:
    // The engine and the synthetic input are kept by reference and used again in the destructor,
    // so both must outlive this object. Registering in the INPUT slot is what gets PollInput
    // called.
    ScenePlayer(Engine& engine, SyntheticInput& synthetic, uint64_t seed)
        : m_engine(engine), m_synthetic(synthetic), m_brain(seed ^ AUTOPLAY_STREAM), m_sight(new Sight()) {
        m_enemies.reserve(MAX_TRACKED);
        m_tracks.reserve(MAX_TRACKED);
        m_drops.reserve(MAX_TRACKED);
        m_radios.reserve(64);
        m_scratchEnemies.reserve(MAX_TRACKED);
        m_scratchColliders.reserve(4096);
        m_scratchRadios.reserve(64);
        m_engine.AddSystem(this, SystemSlot::INPUT);
    }

    ~ScenePlayer() override {
        m_engine.RemoveSystem(this);
        // The controls are let go, as a person's thumbs would.
        m_synthetic.Next().Stick(ControlStick::MOVE, glm::vec2(0.0f)).Stick(ControlStick::AIM, glm::vec2(0.0f)).Fire(false);
    }

    void PollInput() override { Step(); }
    void BeforeSceneUnload() override { Forget(); }
    void AfterSceneLoad() override { Forget(); }

private:
    // What is remembered of one enemy between frames; m_tracks[i] belongs to m_enemies[i].
    struct Track {
        glm::vec2 position{0.0f};
        glm::vec2 velocity{0.0f};
        bool seen = false;  // in view last frame
    };
    struct Drop {
        Handle<SceneObject> object;
        DropKind kind = DropKind::COIN;
    };

    // Drops everything that refers to the scene and makes the next Step search again. The brain,
    // the clock and the last written controls carry over.
    void Forget() {
        m_enemies.clear();
        m_tracks.clear();
        m_drops.clear();
        m_radios.clear();
        m_player = Handle<SceneObject>();
        m_levelManager = Handle<LevelManager>();
        m_refreshIn = 0;
    }

    void Refresh() {
        Scene& scene = m_engine.GetScene();
        // The player is looked up again only when it is gone or inactive.
        if (!m_player || !m_player->ActiveInHierarchy()) {
            SceneObject* p = scene.FindWithTag("Player");
            m_player = p;
        }
        if (!m_levelManager) {
            LevelManager* lm = scene.FindObjectOfType<LevelManager>(true);
            m_levelManager = lm;
        }
        m_scratchEnemies.clear();
        scene.FindObjectsOfType<EnemyHealth>(m_scratchEnemies, true);
        if (m_scratchEnemies.size() > MAX_TRACKED) m_scratchEnemies.resize(MAX_TRACKED);
        // Kept in place for the ones already known, so their motion carries on.
        for (size_t i = 0; i < m_scratchEnemies.size(); ++i) {
            // Matching is by position in the list. If A, B, C becomes A, C, then A keeps its
            // track, C takes place 1 with a fresh one, and the resize below cuts the third place.
            EnemyHealth* e = m_scratchEnemies[i];
            if (i < m_enemies.size() && m_enemies[i].Get() == e) continue;
            if (i < m_enemies.size()) {
                m_enemies[i] = Handle<EnemyHealth>(e);
                m_tracks[i] = Track{};
            } else {
                m_enemies.push_back(Handle<EnemyHealth>(e));
                m_tracks.push_back(Track{});
            }
        }
        // Both lists are resized together, since Look indexes the tracks by enemy.
        m_enemies.resize(m_scratchEnemies.size());
        m_tracks.resize(m_scratchEnemies.size());

        // Drops are the pickups' trigger volumes, known by their tags.
        m_scratchColliders.clear();
        scene.FindObjectsOfType<Collider>(m_scratchColliders, true);
        // Drops carry no state from frame to frame, so their list is simply rebuilt.
        m_drops.clear();
        for (Collider* c : m_scratchColliders) {
            if (m_drops.size() >= MAX_TRACKED) break;
            const std::string& tag = c->Owner()->Tag();
            DropKind kind;
            if (tag == "Coin") kind = DropKind::COIN;
            else if (tag == "Health") kind = DropKind::HEALTH;
            else if (tag == "Ammo") kind = DropKind::AMMO;
            else continue;
            m_drops.push_back(Drop{Handle<SceneObject>(c->Owner()), kind});
        }
        m_scratchRadios.clear();
        scene.FindObjectsOfType<Radio>(m_scratchRadios, true);
        m_radios.clear();
        for (Radio* r : m_scratchRadios) {
            // Stopping at the reserved capacity keeps the list from reallocating.
            if (m_radios.size() >= m_radios.capacity()) break;
            m_radios.push_back(Handle<Radio>(r));
        }
    }

    // What the main camera shows now.
    void Look(float dt) {
        Sight& s = *m_sight;
        s.Clear();
        s.time = m_clock;
        SceneObject* player = m_player.Get();
        const Camera* cam = Camera::Main();
        // Without a player or a camera the sight stays as Clear left it, apart from the time; a
        // dead player ends the same way below.
        if (player == nullptr || !player->ActiveInHierarchy() || cam == nullptr) return;
        const PlayerHealth* health = player->GetComponent<PlayerHealth>();
        if (health != nullptr && health->m_isDead) return;
        s.playerAlive = true;
        s.player = Ground(player->GetTransform().Position());
        // The player's own position serves as the muzzle unless the active weapon has a barrel
        // end.
        s.muzzle = s.player;
        if (const WeaponManager* weapons = WeaponManager::Instance.Get()) {
            if (const Weapon* w = weapons->m_ActiveWeapon.Get(); w != nullptr && w->BarrelEnd) {
                s.muzzle = Ground(w->BarrelEnd->GetTransform().Position());
            }
        }
        // The check avoids a division by zero, and the clamp keeps the share within 0..1: 150 of
        // 100 counts as 1.
        if (health != nullptr && health->m_startingHealth > 0.0f)
            s.playerHealth = std::clamp(health->Health() / health->m_startingHealth, 0.0f, 1.0f);
        const glm::vec2 screen(static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height()));
        for (size_t i = 0; i < m_enemies.size(); ++i) {
            Track& t = m_tracks[i];
            const EnemyHealth* e = m_enemies[i].Get();
            // Tested every frame, because up to 30 frames can pass between searches and an enemy
            // may die or be switched off meanwhile.
            const bool alive = e != nullptr && e->Owner()->ActiveInHierarchy() && !e->m_IsDead;
            const glm::vec3 p = alive ? e->Owner()->GetTransform().Position() : glm::vec3(0.0f);
            if (!alive || !OnScreen(*cam, p + glm::vec3(0.0f, LOOK_HEIGHT, 0.0f), screen)) {
                // Motion starts afresh when the enemy comes back into view; otherwise the way it
                // moved unseen would count as one frame's speed.
                t.seen = false;
                continue;
            }
            const glm::vec2 g = Ground(p);
            // Motion as the eye follows it: smoothed over a few frames.
            const glm::vec2 v = t.seen && dt > 0.0f ? (g - t.position) / dt : glm::vec2(0.0f);
            // An enemy first seen has zero velocity. If it then moves at a steady 2 units per
            // second, the estimate goes 0.6, 1.02, 1.31 and so on towards 2.
            t.velocity = t.seen ? t.velocity * 0.7f + v * 0.3f : glm::vec2(0.0f);
            t.position = g;
            t.seen = true;
            s.AddEnemy(SeenEnemy{g, t.velocity});
        }
        for (const Drop& d : m_drops) {
            const SceneObject* o = d.object.Get();
            if (o == nullptr || !o->ActiveInHierarchy()) continue;
            const glm::vec3 p = o->GetTransform().Position();
            if (OnScreen(*cam, p + glm::vec3(0.0f, LOOK_HEIGHT, 0.0f), screen)) s.AddDrop(SeenDrop{Ground(p), d.kind});
        }
        for (const Handle<Radio>& h : m_radios) {
            const Radio* r = h.Get();
            // A collected radio is left out even while its object is still active.
            if (r == nullptr || !r->Owner()->ActiveInHierarchy() || r->Collected()) continue;
            const glm::vec3 p = r->Owner()->GetTransform().Position();
            if (OnScreen(*cam, p + glm::vec3(0.0f, LOOK_HEIGHT, 0.0f), screen))
                s.AddDrop(SeenDrop{Ground(p), DropKind::RADIO});
        }
    }

    // Describes the three weapon buttons to the brain and notes the button pointers, which Step
    // needs to carry out a press.
    WeaponSlots ReadWeapons() {
        WeaponSlots w;
        const WeaponManager* wm = WeaponManager::Instance.Get();
        if (wm == nullptr) return w;
        // The order sets the slot numbers: primary 0, secondary 1, special 2. The brain's press
        // value indexes the same order.
        const std::array<const Handle<WeaponSelectButton>*, WeaponSlots::COUNT> buttons = {
            &wm->m_primaryWeaponSelectButton, &wm->m_SecondaryWeaponSelectButton, &wm->m_SpecialWeaponSelectButton};
        const WeaponSelectButton* active = wm->m_ActiveWeaponButton.Get();
        for (int i = 0; i < WeaponSlots::COUNT; ++i) {
            const WeaponSelectButton* b = buttons[static_cast<size_t>(i)]->Get();
            m_buttonNames[static_cast<size_t>(i)] = b;
            // A missing button or weapon leaves its slot at the defaults.
            if (b == nullptr) continue;
            const Weapon* weapon = b->m_Weapon.Get();
            if (weapon == nullptr) continue;
            WeaponSlots::Slot& slot = w.slots[static_cast<size_t>(i)];
            slot.present = b->Owner()->ActiveInHierarchy();
            slot.loaded = b->HasAmmo(weapon->ammoUsage);
            // Share of the starting ammo that is left, for example 30 of 120 gives 0.25; a
            // starting ammo of zero gives 0 instead of a division by zero.
            slot.fraction = b->m_startingAmmo > 0.0f ? b->GetAmmoLeft() / b->m_startingAmmo : 0.0f;
            if (b == active) w.active = i;
        }
        return w;
    }

    // The movement stick is read relative to the camera: "up" walks along
    // the camera's up laid flat on the ground, "right" along its right.
    glm::vec2 MoveStick(glm::vec2 world) const {
        if (world == glm::vec2(0.0f)) return world;
        const Camera* cam = Camera::Main();
        if (cam == nullptr) return world;
        const Transform& t = cam->Owner()->GetTransform();
        glm::vec2 up = Ground(t.Up());
        // A camera that looks level has an up vector with no ground part, so its forward direction
        // takes that place.
        if (glm::length(up) < 1e-6f) up = Ground(t.Forward());
        const glm::vec2 right = Ground(t.Right());
        if (glm::length(up) < 1e-6f || glm::length(right) < 1e-6f) return world;
        up = glm::normalize(up);
        // world = stick.x * right + stick.y * up, solved for the stick.
        const float det = right.x * up.y - up.x * right.y;
        // When right and up are parallel on the ground the equations have no single solution, so
        // the direction is passed on unchanged.
        if (std::abs(det) < 1e-6f) return world;
        // Cramer's rule for the two unknowns. With right = (0, -1) and up = (1, 0), det is 1 and a
        // world direction of (1, 0) gives the stick (0, 1), which is straight up.
        glm::vec2 stick((world.x * up.y - up.x * world.y) / det, (right.x * world.y - world.x * right.y) / det);
        const float len = glm::length(stick);
        // Only the direction is kept: a solved stick is pushed to full length.
        return len > 1e-6f ? stick / len : glm::vec2(0.0f);
    }

    void Step() {
        // Unscaled time keeps the clock and the decisions going when game time is slowed or
        // stopped.
        float dt = m_engine.Time().UnscaledDeltaTime();
        // Written as a negation so that NaN also falls back to the configured step.
        if (!(dt > 0.0f)) dt = m_engine.Options().fixedRealDeltaTime;
        // A long hitch counts as at most a tenth of a second.
        dt = std::min(dt, 0.1f);
        m_clock += dt;
        // A search runs every 30th frame, but every frame while there is no player, so a newly
        // spawned one is found at once.
        if (--m_refreshIn <= 0 || !m_player) {
            Refresh();
            m_refreshIn = REFRESH_FRAMES;
        }
        // The order matters: Look fills the sight that See takes in, and ReadWeapons fills the
        // buttons that a press below refers to.
        Look(dt);
        m_brain.See(*m_sight);
        const WeaponSlots weapons = ReadWeapons();
        const AutoplayControls c = m_brain.Decide(weapons, *this, m_sight->player, dt);
        const glm::vec2 move = MoveStick(c.move);
        // The controls stay until set again: only changes are written.
        if (move != m_move || c.aim != m_aim || c.fire != m_fire || !m_written) {
            m_synthetic.Next().Stick(ControlStick::MOVE, move).Stick(ControlStick::AIM, c.aim).Fire(c.fire);
            m_move = move;
            m_aim = c.aim;
            m_fire = c.fire;
            m_written = true;
        }
        // A negative value means no press. Presses are sent each time they are asked for, unlike
        // the sticks and fire, and go by the name of the button's object.
        if (c.press >= 0) {
            if (const WeaponSelectButton* b = m_buttonNames[static_cast<size_t>(c.press)])
                m_synthetic.Next().Press(b->Owner()->Name());
        }
    }

    // IWorldProbe: buildings and walls by ray, the block by its layout.
    float FreeDistance(glm::vec2 from, glm::vec2 direction, float maxDistance) const override {
        const PhysicsSystem* physics = PhysicsSystem::Current();
        if (physics == nullptr) return maxDistance;
        // Built on the first call and reused for every later ray.
        static const uint32_t mask = Layers::GetMask({"Obstruction", "Scenery"});
        const glm::vec3 dir(direction.x, 0.0f, direction.y);
        // Perpendicular to the direction on the ground and just as long, so the ray offsets hold
        // only for a direction of unit length.
        const glm::vec3 side(-direction.y, 0.0f, direction.x);
        float free = maxDistance;
        // Three parallel rays cover the width of the body and the nearest hit counts. If the
        // middle is clear for 5 units but one side hits at 1.2, the result is 1.2.
        for (float offset : {0.0f, -BODY_HALF_WIDTH, BODY_HALF_WIDTH}) {
            const glm::vec3 origin = glm::vec3(from.x, LOOK_HEIGHT, from.y) + side * offset;
            if (auto hit = physics->Raycast(origin, dir, maxDistance, mask)) free = std::min(free, hit->distance);
        }
        return free;
    }

    float EdgeDistance(glm::vec2 position) const override {
        const LevelManager* lm = m_levelManager.Get();
        // With no level layout there is no edge to keep away from.
        if (lm == nullptr) return std::numeric_limits<float>::max();
        // In the level's own space the turned grid lies along the axes again, so the edge test
        // needs only x and z.
        const glm::vec3 local = lm->GetTransform().InverseTransformPoint(glm::vec3(position.x, 0.0f, position.y));
        // The ground reaches half a crossing beyond the outer crossings.
        const float half = lm->m_crossingLenght * (static_cast<float>(lm->m_mapRadius) + 0.5f);
        // Distance to the nearest side of the square, negative outside it. With a crossing length
        // of 20 and a radius of 2, half is 50, and a local point at x = 30, z = -42 is 8 from the
        // edge.
        return half - std::max(std::abs(local.x), std::abs(local.z));
    }

    Engine& m_engine;
    SyntheticInput& m_synthetic;
    AutoplayBrain m_brain;
    std::unique_ptr<Sight> m_sight;
    float m_clock = 0.0f;
    int m_refreshIn = 0;

    Handle<SceneObject> m_player;
    Handle<LevelManager> m_levelManager;
    std::vector<Handle<EnemyHealth>> m_enemies;
    std::vector<Track> m_tracks;
    std::vector<Drop> m_drops;
    std::vector<Handle<Radio>> m_radios;
    // Search buffers kept to reuse their memory. Their raw pointers are read only within Refresh;
    // what has to last is stored as handles.
    std::vector<EnemyHealth*> m_scratchEnemies;
    std::vector<Collider*> m_scratchColliders;
    std::vector<Radio*> m_scratchRadios;
    // The weapon buttons as read this frame (used within the frame only).
    std::array<const WeaponSelectButton*, WeaponSlots::COUNT> m_buttonNames{};

    // The controls last written. m_written forces the first write even if the wanted values equal
    // these defaults.
    glm::vec2 m_move{0.0f};
    glm::vec2 m_aim{0.0f};
    bool m_fire = false;
    bool m_written = false;
};

}  // namespace

// The caller owns the player: it acts from construction on, and destroying it takes it out of the
// engine and releases the controls.
std::unique_ptr<Autoplay> StartAutoplay(Engine& engine, SyntheticInput& synthetic, uint64_t seed) {
    return std::make_unique<ScenePlayer>(engine, synthetic, seed);
}

}  // namespace bt
