#pragma once
// The player's health and armor. Armor takes damage first; health falls only
// by what armor cannot take. Keeps the HUD bars and numbers current, plays
// the hurt sound and the damage panel, puts the character into its death
// pose and announces the death once, heals from health pickups and restores
// the player after a continue.

#include <cstdint>

#include "core/EventManager.h"
#include "enemies/ITakeDamage.h"
#include "host/Component.h"
#include "host/Reflection.h"
#include "host/ui/Image.h"
#include "host/ui/Text.h"

namespace bt {

class Animator;

class PlayerHealth : public Component, public ITakeDamage {
public:
    static void Reflect(Fields<PlayerHealth>& f);

    // The bars are images whose fill amount shows the value (0..1).
    Handle<Image> m_healthSlider;
    Handle<Text> m_healthTex;
    Handle<Image> m_armorSlider;
    Handle<Text> armorText;
    Handle<Animator> m_DamagePanelAnim;
    Animator* m_animator = nullptr;
    bool m_isDead = false;
    float m_health = 0.0f;
    float m_startingHealth = 0.0f;
    float m_startingArmor = 0.0f;
    int32_t m_lastWeaponInt = 0;
    float m_armor = 0.0f;

    // Properties: writing clamps, updates the bar and the label.
    float Health() const { return m_health; }
    void SetHealth(float value);
    float Armor() const { return m_armor; }
    void SetArmor(float value);

    void InitializeHealth(float health, float armor);
    void TakeDamage(float damage, SceneObject* damager) override;
    void OnDead();
    void OnEvent(EVENT_TYPE Event_Type, Component* Sender, const EventParam& Param);

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
};

}  // namespace bt
