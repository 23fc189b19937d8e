#pragma once
// A small level for the player tests: the enemy test world (engine, physics,
// animation, the game's templates, the bus) with a ground, the main camera,
// the three sticks, the progress store and the shipped Player template with
// a HUD for its health, as the level scene places it.

#include <string>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "enemies/EnemyTestWorld.h"
#include "host/animation/Animator.h"
#include "host/input/Screen.h"
#include "host/render/Camera.h"
#include "host/ui/UiComponents.h"
#include "host/world/PhysicsSystem.h"
#include "player/JoystickFire.h"
#include "player/JoystickMove.h"
#include "player/JoystickRotate.h"
#include "player/PlayerAim.h"
#include "player/PlayerController.h"
#include "player/PlayerHealth.h"
#include "player/PositionAdjust.h"
#include "progress/GameControl.h"
#include "weapons/WeaponComponents.h"

namespace bt::test {

// Reads the body's velocity in every physics step right after the player's
// controller set it and before the world step changes it (it is created
// after the player, so its step runs after the controller's).
class VelocityProbe : public Component {
public:
    Handle<Rigidbody> body;
    glm::vec3 velocity{0.0f};
    int steps = 0;

protected:
    void OnPhysicsStep() override {
        if (Rigidbody* b = body.Get()) velocity = b->Velocity();
        ++steps;
    }
};

struct PlayerSetupOptions {
    int health = 0, armor = 0, speed = 0;  // upgrade levels bought
    bool camera = true;
    glm::vec3 cameraEuler{63.0f, 0.0f, 0.0f};  // the level's camera looks down the +z axis
    std::string characterMesh;                 // the shop's active character, "" for none
};

class PlayerWorld {
public:
    explicit PlayerWorld(const PlayerSetupOptions& o = {}) {
        Screen::SetSize(1280, 720);
        RegisterUiComponents();
        RegisterWeaponComponents();  // the character carries its firing
        EXPECT_EQ(w.error, "");

        store = Scene().CreateObject("GameControl")->AddComponent<GameControl>();
        store->SetUpgrade(Statics::HEALTH_UPGRADE, o.health);
        store->SetUpgrade(Statics::ARMOR_UPGRADE, o.armor);
        store->SetUpgrade(Statics::SPEED_UPGRADE, o.speed);
        store->characterStats.activeCharacterMesh = o.characterMesh;

        if (o.camera) {
            SceneObject* cam = Scene().CreateObject("Main Camera");
            cam->GetTransform().SetPosition(glm::vec3(0, 30, -15));
            cam->GetTransform().SetRotation(EulerDegrees(o.cameraEuler));
            cam->AddComponent<Camera>()->SetMain(true);
        }
        AddBox(glm::vec3(0, -0.5f, 0), glm::vec3(80, 1, 80), "Ground");

        move = Scene().CreateObject("MoveStick")->AddComponent<JoystickMove>();
        aimStick = Scene().CreateObject("AimStick")->AddComponent<JoystickRotate>();
        fire = Scene().CreateObject("FireControl")->AddComponent<JoystickFire>();

        const nlohmann::json objects = nlohmann::json::parse(R"([
          {"name": "HUD", "components": [{"type": "Canvas"}], "children": [
            {"name": "HealthBar", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
            {"name": "HealthText", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
            {"name": "ArmorBar", "components": [{"type": "RectTransform"}, {"type": "Image"}], "children": [
              {"name": "ArmorText", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]},
            {"name": "DamagePanel", "components": [{"type": "Animator", "fields": {"controller": "DamagePanel"}}]}]},
          {"template": "Player", "name": "Player", "position": [0, 0, 0], "components": [
            {"type": "PlayerHealth", "fields": {
              "m_healthSlider": {"ref": "HUD/HealthBar"}, "m_healthTex": {"ref": "HUD/HealthText"},
              "m_armorSlider": {"ref": "HUD/ArmorBar"}, "armorText": {"ref": "HUD/ArmorBar/ArmorText"},
              "m_DamagePanelAnim": {"ref": "HUD/DamagePanel"}}}]}
        ])");
        buildError = Scene().BuildFromJson(objects, "player-test.json");
        EXPECT_EQ(buildError, "");
        player = Scene().Find("Player");
        if (player == nullptr) return;
        controller = player->GetComponent<PlayerController>();
        body = player->GetComponent<Rigidbody>();
        animator = player->GetComponent<Animator>();
        aim = player->GetComponent<PlayerAim>();
        adjust = player->GetComponent<PositionAdjust>();
        health = player->GetComponent<PlayerHealth>();
        probe = Scene().CreateObject("Probe")->AddComponent<VelocityProbe>();
        probe->body = body;
        Frames(1);  // first frames: the sticks' radius, the controller's camera and upgrades
    }

    bt::Scene& Scene() { return w.Scene(); }
    Engine& E() { return w.E(); }
    void Frames(int n) { w.Frames(n); }
    void Seconds(float s) { Frames(static_cast<int>(s * 60.0f + 0.5f)); }
    // Runs frames until the next physics step has run.
    void Step() {
        const int before = probe->steps;
        while (probe->steps == before) Frames(1);
    }

    // Holds a stick at (h, v) in output units (full deflection = R = 90).
    static void Hold(JoystickMove* stick, float h, float v) {
        stick->_h = h * stick->_r / stick->R;
        stick->_v = v * stick->_r / stick->R;
    }
    void Move(float h, float v) { Hold(move, h, v); }
    void AimAt(float h, float v) { Hold(aimStick, h, v); }
    void HoldFire(bool held) { fire->_fire = held; }

    void Post(EVENT_TYPE e, const EventParam& p = {}) { w.bus->PostNotification(e, health, p); }

    SceneObject* AddBox(glm::vec3 at, glm::vec3 size, const char* layer) { return w.AddBox(at, size, layer); }

    Transform& Part(std::string_view path) { return *player->GetTransform().Find(path); }
    glm::vec3 Position() const { return player->GetTransform().Position(); }
    glm::vec3 Facing() const { return player->GetTransform().Forward(); }

    EnemyWorld w;
    GameControl* store = nullptr;
    JoystickMove* move = nullptr;
    JoystickRotate* aimStick = nullptr;
    JoystickFire* fire = nullptr;
    std::string buildError;
    SceneObject* player = nullptr;
    PlayerController* controller = nullptr;
    Rigidbody* body = nullptr;
    Animator* animator = nullptr;
    PlayerAim* aim = nullptr;
    PositionAdjust* adjust = nullptr;
    PlayerHealth* health = nullptr;
    VelocityProbe* probe = nullptr;
};

// Signed turn of a direction about world up from +z, degrees (+ towards +x).
inline float YawDegrees(glm::vec3 d) { return glm::degrees(std::atan2(d.x, d.z)); }

}  // namespace bt::test
