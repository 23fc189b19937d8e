/*
 * Health and armor are written through SetHealth and SetArmor, which clamp against the starting
 * amounts and refresh bar and number, so InitializeHealth has to store those amounts first. Zero
 * health leads from SetHealth to OnDead, which posts PLAYER_DEAD; m_isDead blocks a repeat until a
 * continue after death clears it. Damage, pickups and continues all go through the same setters.
 */
#include "player/PlayerHealth.h"

#include <algorithm>
#include <string>

#include "audio/AudioManager.h"
#include "core/Statics.h"
#include "enemies/NumberText.h"
#include "host/animation/Animator.h"

namespace bt {

void PlayerHealth::Reflect(Fields<PlayerHealth>& f) {
    f.Field("m_healthSlider", &PlayerHealth::m_healthSlider)
        .Required()
        .Field("m_healthTex", &PlayerHealth::m_healthTex)
        .Required()
        .Field("m_armorSlider", &PlayerHealth::m_armorSlider)
        .Required()
        .Field("armorText", &PlayerHealth::armorText)
        .Required()
        .Field("m_DamagePanelAnim", &PlayerHealth::m_DamagePanelAnim)
        .Required();
}

void PlayerHealth::OnCreate() { m_animator = GetComponent<Animator>(); }

void PlayerHealth::OnFirstFrame() {
    if (EventManager* bus = EventManager::Instance.Get()) {
        bus->AddListener(EVENT_TYPE::HEALTH_PICKEDUP, BindOnEvent(this));
        bus->AddListener(EVENT_TYPE::CONTINUE_GAME, BindOnEvent(this));
    }
}

void PlayerHealth::SetHealth(float value) {
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow.
    m_health = std::clamp(value, 0.0f, std::max(0.0f, m_startingHealth));
    if (m_healthSlider) m_healthSlider->fillAmount = m_startingHealth > 0.0f ? m_health / m_startingHealth : 0.0f;
    if (m_healthTex) WriteWholeText(m_healthTex->text, m_health);
    if (m_health <= 0.0f && !m_isDead) OnDead();
}

void PlayerHealth::SetArmor(float value) {
    m_armor = std::clamp(value, 0.0f, std::max(0.0f, m_startingArmor));
    if (m_armorSlider) m_armorSlider->fillAmount = m_startingArmor > 0.0f ? m_armor / m_startingArmor : 0.0f;
    if (armorText) WriteWholeText(armorText->text, m_armor);
}

void PlayerHealth::InitializeHealth(float health, float armor) {
    m_startingHealth = health;
    m_startingArmor = armor;
    SetHealth(health);
    if (armor != 0.0f) {
        SetArmor(armor);
    } else if (m_armorSlider) {
        m_armorSlider->Owner()->SetActive(false);
    }
}

void PlayerHealth::TakeDamage(float damage, SceneObject* /*damager*/) {
    // With armor 30, a hit of 20 leaves armor 10 and health as it was; a hit of 50 takes 20 from
    // health and empties the armor.
    const float a = m_armor;
    if (a >= damage) {
        SetArmor(a - damage);
    } else if (a > 0.0f) {
        SetHealth(m_health - (damage - a));
        SetArmor(0.0f);
    } else {
        SetHealth(m_health - damage);
    }
    if (AudioManager::Instance) AudioManager::Instance->PlayPlayerFX(std::string(Statics::TAKE_DAMAGE_FX), false);
    if (m_DamagePanelAnim) m_DamagePanelAnim->Play("Damage", 0, -1.0f);
}

void PlayerHealth::OnDead() {
    if (m_animator != nullptr) {
        // The weapon number must be read before 0 overwrites it; a continue after death puts it
        // back.
        m_lastWeaponInt = m_animator->GetInteger("WeaponType_int");
        m_animator->SetInteger("WeaponType_int", 0);
    }
    // Set before the notification goes out, so that a listener writing zero health again cannot
    // start a second death.
    m_isDead = true;
    if (m_animator != nullptr) {
        m_animator->SetBool("Death_b", true);
        m_animator->SetInteger("DeathType_int", 1);
    }
    if (EventManager* bus = EventManager::Instance.Get()) bus->PostNotification(EVENT_TYPE::PLAYER_DEAD, this, m_health);
}

void PlayerHealth::OnEvent(EVENT_TYPE Event_Type, Component* Sender, const EventParam& Param) {
    switch (Event_Type) {
        case EVENT_TYPE::HEALTH_PICKEDUP: {
            if (m_health >= m_startingHealth) break;  // full: the pickup stays
            if (AudioManager::Instance) AudioManager::Instance->PlayPlayerFX(std::string(Statics::HEALTH_COLLECT_FX), false);
            const float* amount = std::get_if<float>(&Param);
            // SetHealth caps the sum: 90 of 100 plus 25 ends at 100. A parameter that is not a
            // float heals nothing.
            SetHealth(m_health + (amount != nullptr ? *amount : 0.0f));
            if (Sender != nullptr) Sender->Owner()->SetActive(false);
            break;
        }
        case EVENT_TYPE::CONTINUE_GAME: {
            const bool* byDeath = std::get_if<bool>(&Param);
            // Only a continue that carries true refills the health; others leave it as it stands.
            if (byDeath == nullptr || !*byDeath) break;
            SetHealth(m_startingHealth);
            m_isDead = false;
            if (m_animator != nullptr) m_animator->SetInteger("WeaponType_int", m_lastWeaponInt);
            break;
        }
        default: break;
    }
}

}  // namespace bt
