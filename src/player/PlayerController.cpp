/*
 * OnPhysicsStep turns the movement stick into m_move, the body's velocity and the animator's
 * values; OnFrame reads m_move back as the facing direction when the aim stick rests. The handles
 * to the sibling components are filled in OnCreate, because OnFirstFrame already needs the health
 * component to hand over the upgrade values. Events about the player's death and the continue
 * switch m_stop, and while it is set both callbacks return before they touch anything.
 */
#include "player/PlayerController.h"

#include <glm/geometric.hpp>

#include "core/Statics.h"
#include "host/Engine.h"
#include "host/Scene.h"
#include "host/SceneObject.h"
#include "host/animation/Animator.h"
#include "host/render/Camera.h"
#include "host/world/PhysicsSystem.h"
#include "player/AimMath.h"
#include "player/JoystickFire.h"
#include "player/JoystickMove.h"
#include "player/JoystickRotate.h"
#include "player/PlayerHealth.h"
#include "progress/GameControl.h"

namespace bt {

namespace {
// Stick output in [-1, 1] per axis; a stick that is missing or has no
// reference radius reads as at rest.
glm::vec2 StickUnit(const JoystickMove* stick) {
    if (stick == nullptr || stick->R == 0.0f) return glm::vec2(0.0f);
    return glm::vec2(stick->H() / stick->R, stick->V() / stick->R);
}

// Dividing by a zero length would give NaN, which would pass on into the body's velocity and the
// animator.
glm::vec3 NormalizedOrZero(glm::vec3 v) {
    const float len = glm::length(v);
    return len > 0.0f ? v / len : glm::vec3(0.0f);
}
}  // namespace

void PlayerController::Reflect(Fields<PlayerController>& f) {
    f.Field("Aim", &PlayerController::Aim)
        .Required()
        .Field("m_runSpeed", &PlayerController::m_runSpeed)
        .Required()
        .Field("m_aimSpeed", &PlayerController::m_aimSpeed)
        .Required()
        .Field("m_rotationSpeed", &PlayerController::m_rotationSpeed)
        .Required();
}

void PlayerController::OnCreate() { GetReferences(); }

void PlayerController::GetReferences() {
    m_animator = GetComponent<Animator>();
    m_RB = GetComponent<Rigidbody>();
    m_playerhealth = GetComponent<PlayerHealth>();
}

void PlayerController::OnFirstFrame() {
    AddListenersToEvents();
    Initialize();
}

void PlayerController::AddListenersToEvents() {
    if (EventManager* bus = EventManager::Instance.Get()) {
        bus->AddListener(EVENT_TYPE::PLAYER_DEAD, BindOnEvent(this));
        bus->AddListener(EVENT_TYPE::CONTINUE_GAME, BindOnEvent(this));
    }
}

void PlayerController::Initialize() {
    Camera* cam = Camera::Main();
    m_camTransform = cam != nullptr ? cam->Owner() : nullptr;
    m_move = glm::vec3(0.0f);
    m_rotate = glm::vec3(0.0f);
    InitializePlayerUpgrades();
}

// Without a store the levels stay 0, which gives 100 health, no armor and a speed factor of 1.
// Each speed level adds a tenth, so level 3 gives 1.3.
void PlayerController::InitializePlayerUpgrades() {
    int32_t health = 0, armor = 0, speed = 0;
    if (const GameControl* store = GameControl::Instance.Get()) {
        health = store->GetUpgrade(Statics::HEALTH_UPGRADE);
        armor = store->GetUpgrade(Statics::ARMOR_UPGRADE);
        speed = store->GetUpgrade(Statics::SPEED_UPGRADE);
    }
    const float startingHealth = 100.0f + static_cast<float>(Statics::HEALTH_UPGRADE_AMOUNT * health);
    const float startingArmor = static_cast<float>(Statics::ARMOR_UPGRADE_AMOUNT * armor);
    if (PlayerHealth* h = m_playerhealth.Get()) h->InitializeHealth(startingHealth, startingArmor);
    m_characterStatsSpeed = 1.0f + 0.1f * static_cast<float>(speed);
}

void PlayerController::OnEvent(EVENT_TYPE Event_Type, Component* /*Sender*/, const EventParam& /*Param*/) {
    switch (Event_Type) {
        case EVENT_TYPE::PLAYER_DEAD: m_stop = true; break;
        case EVENT_TYPE::CONTINUE_GAME:
            // PlayerHealth::OnDead raises this flag. It is lowered here on every continue,
            // whatever parameter comes with the event.
            if (Animator* a = m_animator.Get()) a->SetBool("Death_b", false);
            m_stop = false;
            break;
        default: break;
    }
}

void PlayerController::OnPhysicsStep() {
    if (m_stop) return;
    const glm::vec2 stick = StickUnit(JoystickMove::instance.Get());
    glm::vec3 forwardPart, rightAxis;
    if (const SceneObject* cam = m_camTransform.Get()) {
        const Transform& t = cam->GetTransform();
        const glm::vec3 up = t.Up();
        // Dropping the height of the camera's up leaves the screen's up on the ground. A camera
        // looking towards +z and 60 degrees down has up (0, 0.5, 0.87), which flattens to (0, 0,
        // 0.87) and normalizes to (0, 0, 1).
        glm::vec3 flat(up.x, 0.0f, up.z);
        // A camera looking along the ground has its up straight up: then
        // "up the screen" is where it looks.
        if (glm::length(flat) < 1e-6f) flat = glm::vec3(t.Forward().x, 0.0f, t.Forward().z);
        // If neither vector has a ground part, the direction of an earlier step stays in use,
        // since a zero vector cannot be normalized.
        if (glm::length(flat) > 1e-6f) m_canForward = glm::normalize(flat);
        forwardPart = stick.y * m_canForward;
        rightAxis = t.Right();
    } else {
        forwardPart = stick.y * glm::vec3(0, 0, 1);
        rightAxis = glm::vec3(1, 0, 0);
    }
    m_move = forwardPart + stick.x * rightAxis;
    // Only longer vectors are cut: stick (1, 1) has length 1.41 and is brought to 1, while (0.3,
    // 0.4) keeps its 0.5.
    if (glm::length(m_move) > 1.0f) m_move = glm::normalize(m_move);

    const JoystickFire* fire = JoystickFire::instance.Get();
    if (fire != nullptr && fire->Fire()) {
        // Aiming needs both held fire and movement. Move gets m_move with its length, so a
        // half-pushed stick halves the forward and turn values but not the speed.
        m_isAiming = m_move != glm::vec3(0.0f);
        if (m_isAiming) Move(m_move);
    } else {
        m_isAiming = false;
    }

    Animator* animator = m_animator.Get();
    const glm::vec3 direction = NormalizedOrZero(m_move);
    // With root motion on, neither m_speed nor the velocity is written here. Otherwise a run speed
    // of 0.5 with two speed levels gives 0.5 x 1.2 x 10 = 6.
    if (animator == nullptr || !animator->ApplyRootMotion()) {
        m_speed = (m_isAiming ? m_aimSpeed : m_runSpeed) * m_characterStatsSpeed;
        // The whole velocity, its vertical part included.
        if (Rigidbody* rb = m_RB.Get()) rb->SetVelocity(direction * m_speed * 10.0f);
    }
    if (animator != nullptr) {
        animator->SetBool("Aim_b", m_isAiming);
        animator->SetFloat("Speed_f", glm::length(direction) * m_speed);
    }
}

void PlayerController::OnFrame() {
    if (m_stop) return;
    const JoystickRotate* aimStick = JoystickRotate::instance.Get();
    m_rotate = aimStick != nullptr ? glm::vec3(aimStick->H(), 0.0f, aimStick->V()) : glm::vec3(0.0f);
    if (m_rotate == glm::vec3(0.0f)) m_rotate = m_move;
    // Both sticks at rest: the identity, so an idle character faces world +z.
    const glm::quat target = aim::LookRotation(m_rotate);
    const float dt = GetScene().GetEngine().Time().DeltaTime();
    // The factor follows the frame time: a rotation speed of 10 at 0.02 seconds gives 0.2.
    const glm::quat rotation = aim::LerpRotation(GetTransform().Rotation(), target, dt * m_rotationSpeed);
    if (Rigidbody* rb = m_RB.Get()) rb->MoveRotation(rotation);
    if (SceneObject* aimObject = Aim.Get()) aimObject->GetTransform().SetRotation(rotation);
}

// The conversion has to come first, or the animator would get the amounts of an earlier step.
void PlayerController::Move(glm::vec3 move) {
    m_moveInput = move;
    ConvertMoveInput(move);
    UpdateAnimator();
}

// For a character turned to face world +x, a move of (1, 0, 0) becomes (0, 0, 1) in its own axes:
// forward 1, turn 0. A move towards world +z gives forward 0, turn -1.
void PlayerController::ConvertMoveInput(glm::vec3 move) {
    // The inverse of a direction's transform: rotation only.
    const glm::vec3 local = glm::inverse(GetTransform().Rotation()) * move;
    m_forwardAmount = local.z;
    m_turnAmount = local.x;
}

void PlayerController::UpdateAnimator() {
    if (Animator* a = m_animator.Get()) {
        a->SetFloat("Forward_f", m_forwardAmount);
        a->SetFloat("Turn_f", m_turnAmount);
    }
}

}  // namespace bt
