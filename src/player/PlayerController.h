#pragma once
// Turns the two sticks into the character's motion. Every physics step the
// movement stick, read relative to the main camera, sets the rigid body's
// whole velocity: any deflection runs at full speed (the aim speed while
// the fire control is held and the character moves), no deflection stops
// it at once. Every frame the character turns towards the aim stick, or
// with the aim stick at rest towards where it moves (world +z when both
// rest). Feeds the animator, hands the bought health and armor upgrades to
// the health, and freezes while the player is dead.

#include <glm/vec3.hpp>

#include "core/EventManager.h"
#include "host/Component.h"
#include "host/Handle.h"
#include "host/Reflection.h"

namespace bt {

class Animator;
class PlayerHealth;
class Rigidbody;
class SceneObject;

class PlayerController : public Component {
public:
    static void Reflect(Fields<PlayerController>& f);

    // Given the character's rotation every frame (it carries the aim target).
    Handle<SceneObject> Aim;
    // The main camera's object, found on the first frame.
    Handle<SceneObject> m_camTransform;
    // On the character's own object.
    Handle<Animator> m_animator;
    Handle<Rigidbody> m_RB;
    Handle<PlayerHealth> m_playerhealth;

    // Configured. The body's velocity is speed x 10 metres per second.
    float m_runSpeed = 0.0f;
    float m_aimSpeed = 0.0f;
    // Facing lerp factor per second.
    float m_rotationSpeed = 0.0f;

    glm::vec3 m_moveInput{0.0f};
    // Movement of the current physics step, length <= 1.
    glm::vec3 m_move{0.0f};
    // Facing target direction of the current frame.
    glm::vec3 m_rotate{0.0f};
    // The camera's up direction on the ground (unit length).
    glm::vec3 m_canForward{0.0f, 0.0f, 1.0f};
    // Movement in the character's own axes (forward z, sideways x).
    float m_forwardAmount = 0.0f;
    float m_turnAmount = 0.0f;
    bool m_isAiming = false;
    float m_speed = 0.0f;
    float m_characterStatsSpeed = 1.0f;
    // Set while the player is dead: no input is handled.
    bool m_stop = false;

    void Move(glm::vec3 move);
    void ConvertMoveInput(glm::vec3 move);
    void UpdateAnimator();
    // Reads the bought health, armor and speed levels (missing: 0).
    void InitializePlayerUpgrades();
    void OnEvent(EVENT_TYPE Event_Type, Component* Sender, const EventParam& Param);

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnPhysicsStep() override;
    void OnFrame() override;

private:
    void GetReferences();
    void AddListenersToEvents();
    void Initialize();
};

}  // namespace bt
