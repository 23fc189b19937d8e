#pragma once
// Takes the camera rig away from the player to a special power-up as it
// appears, shakes it there while a label shows the power-up's name, and
// brings it back; all in real time, so slow motion and the pause do not
// stretch the three seconds it takes.

#include <glm/vec3.hpp>

#include "camera/CameraFollow.h"
#include "core/EventManager.h"
#include "host/Component.h"
#include "host/Reflection.h"
#include "host/SceneObject.h"
#include "host/ui/Text.h"

namespace bt {

class CameraFly : public Component {
public:
    static void Reflect(Fields<CameraFly>& f);

    Handle<Text> m_WeaponNameText;
    Handle<SceneObject> m_weaponTextObj;
    Handle<CameraFollow> m_cameraFollow;
    Handle<SceneObject> m_player;
    Handle<SceneObject> m_powerUpTransform;
    glm::vec3 m_OffsetToPowerUp{0.0f};
    glm::vec3 m_offsetToPlayer{0.0f};

    void OnEvent(EVENT_TYPE Event_Type, Component* Sender, const EventParam& Param);
    void SetText(SceneObject& powerUp);
    void OnPowerUpApear(SceneObject& powerUp);
    void MoveToPowerUp();
    void Shake();
    void MoveToPlayer();
    void EnableCameraFollow();

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
};

}  // namespace bt
