/*
 * Runs the trip to a special power-up as a chain of tweens, where each completion callback starts
 * the next step: fly out, shake, fly back, resume following. CameraFollow is switched off for the
 * whole trip because it moves the same transform every late frame and would pull against the
 * tweens. Both flights aim at offsets measured from the player on the first frame, so the power-up
 * is framed as the player was.
 */
#include "camera/CameraFly.h"

#include "host/Scene.h"
#include "host/Transform.h"
#include "host/tween/Tween.h"

namespace bt {

void CameraFly::Reflect(Fields<CameraFly>& f) {
    f.Field("m_WeaponNameText", &CameraFly::m_WeaponNameText).Required()
        .Field("m_weaponTextObj", &CameraFly::m_weaponTextObj).Required()
        .Operation("MoveToPowerUp", &CameraFly::MoveToPowerUp)
        .Operation("Shake", &CameraFly::Shake)
        .Operation("MoveToPlayer", &CameraFly::MoveToPlayer)
        .Operation("EnableCameraFollow", &CameraFly::EnableCameraFollow);
}

void CameraFly::OnCreate() {
    m_cameraFollow = GetComponent<CameraFollow>();
    m_player = GetScene().FindWithTag("Player");
}

void CameraFly::OnFirstFrame() {
    if (SceneObject* player = m_player.Get()) {
        // The rig's starting place relative to the player sets the framing for both flights.
        // Without a player the offsets stay zero.
        m_OffsetToPowerUp = GetTransform().Position() - player->GetTransform().Position();
        m_offsetToPlayer = m_OffsetToPowerUp;
    }
    if (EventManager* bus = EventManager::Instance.Get()) {
        bus->AddListener(EVENT_TYPE::SPECIAL_POWERUP_POOLED, BindOnEvent(this));
        bus->AddListener(EVENT_TYPE::NORMAL_POWERUP_POOLED, BindOnEvent(this));
    }
}

void CameraFly::OnEvent(EVENT_TYPE Event_Type, Component*, const EventParam& Param) {
    // Normal power-ups are subscribed to as well, but they end here and start no flight.
    if (Event_Type != EVENT_TYPE::SPECIAL_POWERUP_POOLED) return;
    const auto* p = std::get_if<Handle<SceneObject>>(&Param);
    // Null when the event carries another type or the object is already gone; the camera then
    // keeps following undisturbed.
    SceneObject* powerUp = p != nullptr ? p->Get() : nullptr;
    if (powerUp == nullptr) return;
    SetText(*powerUp);
    OnPowerUpApear(*powerUp);
}

void CameraFly::SetText(SceneObject& powerUp) {
    if (Text* label = m_WeaponNameText.Get()) label->text = powerUp.Tag();
}

void CameraFly::OnPowerUpApear(SceneObject& powerUp) {
    // Stays off until EnableCameraFollow, so every path from here must reach the end of the chain.
    if (CameraFollow* follow = m_cameraFollow.Get()) follow->SetEnabled(false);
    m_powerUpTransform = &powerUp;
    MoveToPowerUp();
}

void CameraFly::MoveToPowerUp() {
    SceneObject* powerUp = m_powerUpTransform.Get();
    if (powerUp == nullptr) {
        // The power-up went before the flight began: go straight back.
        MoveToPlayer();
        return;
    }
    Tween::MoveTo(*Owner(), Tween::Hash("position", powerUp->GetTransform().Position() + m_OffsetToPowerUp, "easetype",
                                        std::string("easeInOutBack"), "oncomplete",
                                        TweenCallback{this, [this] { Shake(); }}, "ignoretimescale", true));
}

void CameraFly::Shake() {
    if (SceneObject* label = m_weaponTextObj.Get()) label->SetActive(true);
    Tween::ShakePosition(*Owner(), Tween::Hash("amount", glm::vec3(0.3f), "oncomplete",
                                               TweenCallback{this, [this] { MoveToPlayer(); }}, "ignoretimescale",
                                               true));
}

void CameraFly::MoveToPlayer() {
    // Sent as the return begins, not when the camera arrives.
    if (EventManager* bus = EventManager::Instance.Get()) bus->PostNotification(EVENT_TYPE::CAMERA_BACK, this);
    // Without a player the tween goes to where the rig already is, so its completion still
    // restores following. The target is read once; if the player moves meanwhile, CameraFollow
    // closes the gap afterwards.
    glm::vec3 target = GetTransform().Position();
    if (SceneObject* player = m_player.Get()) target = player->GetTransform().Position() + m_offsetToPlayer;
    Tween::MoveTo(*Owner(), Tween::Hash("position", target, "easetype", std::string("easeInOutBack"), "oncomplete",
                                        TweenCallback{this, [this] { EnableCameraFollow(); }}, "ignoretimescale",
                                        true));
}

void CameraFly::EnableCameraFollow() {
    if (CameraFollow* follow = m_cameraFollow.Get()) follow->SetEnabled(true);
    if (SceneObject* label = m_weaponTextObj.Get()) label->SetActive(false);
}

}  // namespace bt
