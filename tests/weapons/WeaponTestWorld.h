#pragma once
// A small level for the weapon tests: the enemy test world (engine, physics,
// the game's templates, bus) plus the progress store with a loadout, the three
// HUD weapon buttons, the catalogue, a player with the real firing component
// and its hands, the aim stick and fire control, and the pool.

#include <array>
#include <string>

#include "enemies/EnemyTestWorld.h"
#include "player/JoystickFire.h"
#include "player/JoystickRotate.h"
#include "player/PlayerComponents.h"
#include "progress/GameControl.h"
#include "weapons/Bullet.h"
#include "weapons/PlayerShooting.h"
#include "pickups/PickupComponents.h"
#include "weapons/WeaponComponents.h"
#include "weapons/WeaponManager.h"
#include "weapons/WeaponSelectButton.h"

namespace bt::test {

struct Loadout {
    std::string primary, secondary, special;
    std::array<int32_t, 3> boost{0, 0, 0};  // ammo boost levels per slot
};

class WeaponWorld {
public:
    explicit WeaponWorld(const Loadout& loadout, uint64_t seed = 1) : w(seed) {
        RegisterWeaponComponents();
        RegisterPlayerComponents();
        RegisterPickupComponents();  // the flame stream sets scenery on fire
        SceneObject* store = Scene().CreateObject("GameControl");
        gameControl = store->AddComponent<GameControl>();
        gameControl->PrimaryWeapon = loadout.primary;
        gameControl->SecondaryWeapon = loadout.secondary;
        gameControl->SpecialWeapon = loadout.special;
        gameControl->SetUpgrade(Statics::AMMO_PRIMARY_UPGRADE, loadout.boost[0]);
        gameControl->SetUpgrade(Statics::AMMO_SECONDARY_UPGRADE, loadout.boost[1]);
        gameControl->SetUpgrade(Statics::AMMO_SPECIAL_UPGRADE, loadout.boost[2]);

        // The player, firing from the origin along the ground.
        player = Scene().CreateObject("Player");
        player->SetTag("Player");
        player->SetLayer(Layers::NameToLayer("Player"));
        player->SetActive(false);
        SceneObject* right = Scene().CreateObject("RightHand", &player->GetTransform());
        right->GetTransform().SetLocalPosition(glm::vec3(0.3f, 1.2f, 0.0f));
        SceneObject* left = Scene().CreateObject("LeftHand", &player->GetTransform());
        left->GetTransform().SetLocalPosition(glm::vec3(-0.3f, 1.2f, 0.0f));
        shooting = player->AddComponent<PlayerShooting>();
        shooting->m_rightHandTransform = right;
        shooting->m_leftHandTransform = left;
        player->SetActive(true);

        for (size_t i = 0; i < 3; ++i) {
            buttons[i] = Scene().CreateObject("WeaponButton" + std::to_string(i))->AddComponent<WeaponSelectButton>();
        }
        aim = Scene().CreateObject("AimStick")->AddComponent<JoystickRotate>();
        fire = Scene().CreateObject("FireControl")->AddComponent<JoystickFire>();

        SceneObject* m = Scene().CreateObject("WeaponManager");
        m->SetActive(false);
        manager = m->AddComponent<WeaponManager>();
        manager->m_primaryWeaponSelectButton = buttons[0];
        manager->m_SecondaryWeaponSelectButton = buttons[1];
        manager->m_SpecialWeaponSelectButton = buttons[2];
        m->SetActive(true);

        SceneObject* po = Scene().CreateObject("Pool");
        po->SetActive(false);
        pool = po->AddComponent<ObjectPooler>();
        po->SetActive(true);
    }
    ~WeaponWorld() { WeaponManager::Instance.Reset(); }

    bt::Scene& Scene() { return w.Scene(); }
    Engine& E() { return w.E(); }
    void Frames(int n, float seconds = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) w.engine->RunFrame(seconds);
    }
    // Runs the level's first frames: pools built, starting weapon in hand.
    void Start() { Frames(3); }

    // Holds the aim stick at (h, v) in output units (full deflection = R).
    void Aim(float h, float v) {
        aim->_h = h * aim->_r / aim->R;
        aim->_v = v * aim->_r / aim->R;
    }
    void HoldFire(bool held) { fire->_fire = held; }

    SceneObject* AddBox(glm::vec3 at, glm::vec3 size, const char* layer) { return w.AddBox(at, size, layer); }
    // An enemy that stands still: a capsule on the enemy layer with health.
    EnemyHealth* AddEnemy(glm::vec3 at, int32_t health = 1000) {
        if (enemyTemplate == nullptr) {
            nlohmann::json j = {
                {"name", "Enemy Target"},
                {"tag", "Enemy Target"},
                {"layer", "Enemy"},
                {"components",
                 {{{"type", "Collider"}, {"fields", {{"shape", 2}, {"center", {0, 0.95, 0}}, {"radius", 0.35}, {"height", 1.9}}}},
                  {{"type", "EnemyHealth"}, {"fields", {{"m_MaxHealth", health}, {"m_EnemyValue", 1.0}}}}}}};
            enemyTemplate = E().Templates().Add("Enemy Target", j);
        }
        SceneObject* o = Scene().Instantiate(*enemyTemplate, at, glm::quat(1, 0, 0, 0));
        auto* h = o->GetComponent<EnemyHealth>();
        h->ResetEnemy();
        return h;
    }
    std::vector<Bullet*> ActiveBullets() {
        std::vector<Bullet*> out;
        Scene().FindObjectsOfType<Bullet>(out, false);
        return out;
    }

    EnemyWorld w;
    GameControl* gameControl = nullptr;
    SceneObject* player = nullptr;
    PlayerShooting* shooting = nullptr;
    std::array<WeaponSelectButton*, 3> buttons{};
    JoystickRotate* aim = nullptr;
    JoystickFire* fire = nullptr;
    WeaponManager* manager = nullptr;
    ObjectPooler* pool = nullptr;
    const Template* enemyTemplate = nullptr;
};

}  // namespace bt::test
