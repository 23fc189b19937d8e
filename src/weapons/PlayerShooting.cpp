/*
 * Turns aim, ammunition and the weapon in hand into shots. Events bring in the weapon and the
 * button that holds its ammunition; AssignWeapon picks a Shoot and StopShoot pair by weapon type,
 * and HandleShooting works out m_dir and runs Shoot while there is an aim. The Shoot methods do
 * their own pacing, so a call is not yet a shot. Ray weapons find their target here but leave the
 * damage to the bullet's arrival, and projectiles are given m_shooter so that they can raise
 * m_hits.
 */
#include "weapons/PlayerShooting.h"
#include "weapons/ShotCounted.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "audio/AudioManager.h"
#include "core/ObjectPooler.h"
#include "core/Statics.h"
#include "host/Engine.h"
#include "host/Layers.h"
#include "host/Scene.h"
#include "host/world/PhysicsSystem.h"
#include "player/JoystickFire.h"
#include "player/JoystickRotate.h"
#include "weapons/Bullet.h"
#include "weapons/BulletSniper.h"
#include "weapons/RocketDamage.h"
#include "weapons/WeaponManager.h"

namespace bt {

void PlayerShooting::Reflect(Fields<PlayerShooting>& f) {
    f.Field("m_rightHandTransform", &PlayerShooting::m_rightHandTransform).Required()
        .Field("m_leftHandTransform", &PlayerShooting::m_leftHandTransform).Required()
        .Operation("ReleaseArrow", &PlayerShooting::ReleaseArrow);
}

void PlayerShooting::OnCreate() {
    m_animator = GetComponent<Animator>();
    m_shootableMask = Layers::GetMask({"Shootable", "Enemy", "Obstruction"});
}

void PlayerShooting::OnFirstFrame() {
    m_canShoot = true;
    if (EventManager* bus = EventManager::Instance.Get()) {
        // These are the five events OnEvent has a case for; a new case there needs its event in
        // this list too.
        for (EVENT_TYPE e : {EVENT_TYPE::WEAPON_PICKED_UP, EVENT_TYPE::WEAPON_CHANGED, EVENT_TYPE::PLAYER_DEAD,
                             EVENT_TYPE::CONTINUE_GAME, EVENT_TYPE::GAME_PAUSED}) {
            bus->AddListener(e, BindOnEvent(this));
        }
    }
}

void PlayerShooting::OnFrame() {
    if (m_Weapon && m_canShoot) HandleShooting();
}

float PlayerShooting::DeltaTime() const { return GetScene().GetEngine().Time().DeltaTime(); }

void PlayerShooting::SetShootBool(bool value) {
    if (Animator* a = m_animator.Get()) a->SetBool("Shoot_b", value);
}

bool PlayerShooting::ButtonHasAmmo(float amount) const {
    const WeaponSelectButton* b = m_weaponSelectButton.Get();
    // With no button chosen there is no ammunition, so weapons that check it cannot fire.
    return b != nullptr && b->HasAmmo(amount);
}

void PlayerShooting::ButtonTakeAmmo(float amount) {
    if (WeaponSelectButton* b = m_weaponSelectButton.Get()) b->TakeAmmo(amount);
}

void PlayerShooting::OnEvent(EVENT_TYPE Event_Type, Component* Sender, const EventParam& /*Param*/) {
    switch (Event_Type) {
        case EVENT_TYPE::WEAPON_PICKED_UP:
            if (Sender != nullptr) AssignWeapon(Sender->Owner()->GetComponent<Weapon>());
            break;
        case EVENT_TYPE::WEAPON_CHANGED:
            if (auto* button = dynamic_cast<WeaponSelectButton*>(Sender)) {
                // The old button shrinks before the new one grows, so the same button sent twice
                // still ends up highlighted.
                if (WeaponSelectButton* previous = m_weaponSelectButton.Get()) previous->GetTransform().SetLocalScale(glm::vec3(1.0f));
                m_weaponSelectButton = button;
                button->GetTransform().SetLocalScale(glm::vec3(HIGHLIGHT_SCALE));
            }
            break;
        case EVENT_TYPE::PLAYER_DEAD:
            if (StopShoot != nullptr) (this->*StopShoot)();
            // Blocks OnFrame until CONTINUE_GAME. A pause, below, only stops the current shot and
            // leaves this flag alone.
            m_canShoot = false;
            break;
        case EVENT_TYPE::CONTINUE_GAME: m_canShoot = true; break;
        case EVENT_TYPE::GAME_PAUSED:
            if (StopShoot != nullptr) (this->*StopShoot)();
            break;
        default: break;
    }
}

void PlayerShooting::AssignWeapon(Weapon* newWeapon) {
    if (newWeapon == nullptr) return;
    // Cleared first because a weapon type that sets no pair, such as GRANATE, must not keep the
    // previous weapon's methods. Callers test both pointers for null.
    Shoot = nullptr;
    StopShoot = nullptr;
    SetShootBool(false);
    WeaponManager* manager = WeaponManager::Instance.Get();
    if (manager != nullptr) {
        // Must run before m_ActiveWeapon is overwritten below. Assigning the weapon already in
        // hand does not switch it off.
        if (Weapon* previous = manager->m_ActiveWeapon.Get(); previous != nullptr && previous != newWeapon) {
            previous->Owner()->SetActive(false);
        }
    }
    m_Weapon = newWeapon;
    SceneObject* hand = newWeapon->weaponType == WEAPON_TYPE::BOW_EXPLODING ? m_leftHandTransform.Get()
                                                                           : m_rightHandTransform.Get();
    if (hand != nullptr) newWeapon->GetTransform().SetParent(&hand->GetTransform(), true);
    m_effect = newWeapon->Effect;
    Damage = newWeapon->Damage;
    if (manager != nullptr) manager->m_ActiveWeapon = newWeapon;
    // Set again only for the electric gun, so another weapon does not hold on to the old one.
    m_electricGun.Reset();
    switch (newWeapon->weaponType) {
        case WEAPON_TYPE::MINIGUN:
            Shoot = &PlayerShooting::ShootBasic;
            // The minigun fires like a pistol but needs the stop that also silences the looped
            // weapon sound.
            StopShoot = &PlayerShooting::StopFlameThrowerAndMinigun;
            break;
        case WEAPON_TYPE::PISTOL:
        case WEAPON_TYPE::ASSAULT_RIFLE:
        case WEAPON_TYPE::SHOOTGUN:
            Shoot = &PlayerShooting::ShootBasic;
            StopShoot = &PlayerShooting::StopRaycastBullet;
            break;
        case WEAPON_TYPE::RPG:
            Shoot = &PlayerShooting::ShootSniperAndRPG;
            StopShoot = &PlayerShooting::StopRPG;
            break;
        case WEAPON_TYPE::SNIPER_RIFLE:
            Shoot = &PlayerShooting::ShootSniperAndRPG;
            StopShoot = &PlayerShooting::StopRaycastBullet;
            break;
        case WEAPON_TYPE::FLAME_THROWER:
            Shoot = &PlayerShooting::ShootFlameThrower;
            StopShoot = &PlayerShooting::StopFlameThrowerAndMinigun;
            break;
        case WEAPON_TYPE::ELECTRIC_GUN:
            Shoot = &PlayerShooting::ShootElectricGun;
            StopShoot = &PlayerShooting::StopElectricGun;
            m_electricGun = newWeapon->GetComponent<ElectricGun>();
            break;
        case WEAPON_TYPE::BOW_EXPLODING:
            Shoot = &PlayerShooting::ShootBow;
            StopShoot = &PlayerShooting::StopBow;
            break;
        case WEAPON_TYPE::GRANATE: break;  // held, never fired
    }
}

void PlayerShooting::HandleShooting() {
    const JoystickFire* fireControl = JoystickFire::instance.Get();
    const bool fire = fireControl != nullptr && fireControl->Fire();
    if (m_Weapon->weaponType == WEAPON_TYPE::FLAME_THROWER) {
        // The stream burns fuel every frame, held fire or not.
        const float use = m_Weapon->ammoUsage * DeltaTime();
        // Charged before the test, so the test looks at what is left after this frame. A usage of
        // 5 and a frame of 0.02 s take 0.1.
        ButtonTakeAmmo(use);
        if (!ButtonHasAmmo(use)) {
            if (StopShoot != nullptr) (this->*StopShoot)();
            return;
        }
    }
    const JoystickRotate* aim = JoystickRotate::instance.Get();
    const float h = aim != nullptr ? aim->H() : 0.0f;
    const float v = aim != nullptr ? aim->V() : 0.0f;
    // The aim stick at rest (both axes zero) fires along world +z unless the
    // fire control holds fire; otherwise the shot follows the stick.
    if (h == 0.0f && v == 0.0f) {
        m_dir = fire ? glm::vec3(0.0f) : glm::vec3(0.0f, 0.0f, 1.0f);
    } else {
        // Unit length, so how far the stick is pushed does not matter: (0.3, 0.4) becomes (0.6,
        // 0.8).
        m_dir = glm::normalize(glm::vec3(h, 0.0f, v));
    }
    // The zero vector means no shot. Shoot is not called then, so the interval timer it advances
    // stands still too.
    if (m_dir == glm::vec3(0.0f)) {
        SetShootBool(false);
        return;
    }
    if (Shoot != nullptr) (this->*Shoot)();
}

void PlayerShooting::RestartEffect() {
    if (ParticleSystem* fx = m_effect.Get()) {
        fx->Owner()->SetActive(true);
        fx->Stop();
        fx->Play();
    }
}

void PlayerShooting::ShootBasic() {
    timeToShoot += DeltaTime();
    // Lowered on each call and raised again only by the call that fires, so a run of calls gives a
    // short pulse per shot.
    SetShootBool(false);
    if (timeToShoot < m_Weapon->interval) return;
    if (!ButtonHasAmmo(m_Weapon->ammoUsage)) {
        m_Weapon->PlayEmptySound();
        // StopRaycastBullet also zeroes the timer, so for weapons that use it the empty sound
        // comes once per interval.
        if (StopShoot != nullptr) (this->*StopShoot)();
        return;
    }
    ButtonTakeAmmo(m_Weapon->ammoUsage);
    RestartEffect();
    SetShootBool(true);
    // Time past the interval is dropped: at an interval of 0.1 s with 0.04 s frames the timer
    // reads 0.04, 0.08, 0.12, fires on the third frame and starts again from 0.
    timeToShoot = 0.0f;
    m_Weapon->PlaySound();
    RaycastBullets(m_dir);
    // One per shot whatever the bullet count, while m_hits rises for each bullet that lands on a
    // living enemy, so a weapon with several bullets can score more hits than shots.
    m_shotsFired += 1;
}

void PlayerShooting::RaycastBullets(glm::vec3 dir) {
    RaycastBulletSingle(false, dir);
    // Starts at 1 because the first bullet went straight along the aim: a count of 5 gives one
    // straight and four scattered, and a count of 0 still fires one.
    for (int32_t i = 1; i < m_Weapon->bulletCount; ++i) RaycastBulletSingle(true, dir);
}

void PlayerShooting::RaycastBulletSingle(bool randomize, glm::vec3 dir) {
    if (randomize) dir = RandomizeDir(dir);
    RaycastToDiection(glm::normalize(dir));
}

glm::vec3 PlayerShooting::RandomizeDir(glm::vec3 dir) {
    // The spread grows with the bullet count, so 6 bullets scatter twice as wide as 3.
    const float a = static_cast<float>(m_Weapon->bulletCount) * SPREAD_PER_PELLET;
    Random& rng = GetScene().GetEngine().Rng();
    const float u1 = rng.Range(-a, a);
    const float u2 = rng.Range(-a, a);
    // Height is zeroed to keep the shot level. The result is not of unit length;
    // RaycastBulletSingle normalises it.
    return glm::vec3(dir.x + u1, 0.0f, dir.z + u2);
}

void PlayerShooting::RaycastToDiection(glm::vec3 dir) {
    const SceneObject* muzzle = m_Weapon->BarrelEnd.Get();
    const PhysicsSystem* physics = PhysicsSystem::Current();
    if (muzzle != nullptr && physics != nullptr) {
        if (auto hit = physics->Raycast(muzzle->GetTransform().Position(), dir, RAY_LENGTH, m_shootableMask)) {
            EnemyHealth* enemy = nullptr;
            // The collider may sit on a child of the enemy, hence the search through its parents.
            // A tagged object without an EnemyHealth is treated as scenery.
            if (hit->object != nullptr && IsEnemyTag(hit->object->Tag())) enemy = hit->object->GetComponentInParent<EnemyHealth>();
            InstantiateBulletRaycast(dir, hit->point, enemy);
            return;
        }
    }
    // Nothing was struck, or there is no muzzle or physics to cast with: the zero target lets the
    // bullet fly until its range or lifetime ends.
    InstantiateBulletRaycast(dir, glm::vec3(0.0f), nullptr);
}

void PlayerShooting::InstantiateBulletRaycast(glm::vec3 dir, glm::vec3 target, EnemyHealth* enemy) {
    SceneObject* spawned = InstantiateProjectile(m_Weapon->projectile, dir);
    if (spawned == nullptr) return;
    if (auto* bullet = spawned->GetComponent<Bullet>()) bullet->Initialize(dir, target, enemy, false);
}

SceneObject* PlayerShooting::InstantiateProjectile(const Template* projectile, glm::vec3 dir) {
    if (projectile == nullptr || !ObjectPooler::Instance) return nullptr;
    SceneObject* copy = ObjectPooler::Instance->GetPooledObject(projectile);
    if (copy == nullptr) return nullptr;
    const SceneObject* muzzle = m_Weapon ? m_Weapon->BarrelEnd.Get() : nullptr;
    const glm::vec3 at = muzzle != nullptr ? muzzle->GetTransform().Position() : GetTransform().Position();
    copy->GetTransform().SetPositionAndRotation(at, glm::quatLookAtLH(glm::normalize(dir), glm::vec3(0, 1, 0)));
    // Marked at each launch, since Bullet and BulletSniper drop their shooter when disabled. It
    // comes before activation, like the placing, so the copy wakes at the muzzle and already
    // credited.
    MarkAsShooter(*copy);
    copy->SetActive(true);
    return copy;
}

void PlayerShooting::MarkAsShooter(SceneObject& projectile) {
    if (auto* counted = projectile.GetComponent<ShotCounted>()) counted->m_shooter = this;
}

// Paced like ShootBasic, but one projectile goes out along m_dir with no ray cast and no
// Initialize, so finding what it hits is left to the projectile.
void PlayerShooting::ShootSniperAndRPG() {
    timeToShoot += DeltaTime();
    SetShootBool(false);
    if (timeToShoot < m_Weapon->interval) return;
    if (!ButtonHasAmmo(m_Weapon->ammoUsage)) {
        m_Weapon->PlayEmptySound();
        return;
    }
    ButtonTakeAmmo(m_Weapon->ammoUsage);
    RestartEffect();
    SetShootBool(true);
    InstantiateProjectile(m_Weapon->projectile, m_dir);
    timeToShoot = 0.0f;
    m_Weapon->PlaySound();
    m_shotsFired += 1;
}

void PlayerShooting::ShootFlameThrower() {
    ParticleSystem* fx = m_effect.Get();
    if (fx != nullptr && fx->IsPlaying()) {
        m_streamTime += DeltaTime();
        if (m_Weapon->interval > 0.0f && m_streamTime >= m_Weapon->interval) {
            // Subtracts instead of zeroing, so the remainder counts on: at an interval of 0.5,
            // 0.51 becomes 0.01. A burning stream counts as a further shot per interval this way.
            m_streamTime -= m_Weapon->interval;
            m_shotsFired += 1;
        }
        return;
    }
    // A new stream counts as a shot at once and starts the effect and the sound; the return above
    // keeps both from restarting while it burns.
    m_streamTime = 0.0f;
    m_shotsFired += 1;
    if (fx != nullptr) {
        fx->Owner()->SetActive(true);
        fx->Play();
    }
    m_Weapon->PlaySound();
}

void PlayerShooting::ShootElectricGun() {
    ElectricGun* gun = m_electricGun.Get();
    // The gun's own IsShooting takes the place of the interval timer here.
    if (gun == nullptr || gun->IsShooting || !ButtonHasAmmo(m_Weapon->ammoUsage)) return;
    RestartEffect();
    gun->Shoot(m_Weapon->Damage);
    m_shotsFired += 1;
    // Shoot resets the gun's count at its start, so this adds the current discharge only.
    m_hits += gun->m_enemiesHit;
    // A discharge that strikes nothing costs nothing.
    if (gun->HasTarget()) ButtonTakeAmmo(m_Weapon->ammoUsage);
}

// Only raises the draw flag. The arrow leaves in ReleaseArrow, an operation called by name, and
// ammunition and timer are spent there.
void PlayerShooting::ShootBow() {
    timeToShoot += DeltaTime();
    if (timeToShoot >= m_Weapon->interval && ButtonHasAmmo(m_Weapon->ammoUsage)) SetShootBool(true);
}

void PlayerShooting::ReleaseArrow() {
    if (!m_Weapon || m_Weapon->weaponType != WEAPON_TYPE::BOW_EXPLODING) return;
    // Checked again because the timer, ammunition or aim may have changed since ShootBow raised
    // the flag.
    if (timeToShoot < m_Weapon->interval || !ButtonHasAmmo(m_Weapon->ammoUsage) || m_dir == glm::vec3(0.0f)) return;
    ButtonTakeAmmo(m_Weapon->ammoUsage);
    InstantiateProjectile(m_Weapon->projectile, m_dir);
    timeToShoot = 0.0f;
    SetShootBool(false);
    m_Weapon->PlaySound();
    m_shotsFired += 1;
}

void PlayerShooting::StopEffect() {
    SetShootBool(false);
    if (ParticleSystem* fx = m_effect.Get(); fx != nullptr && fx->IsPlaying()) {
        fx->Stop();
        fx->Owner()->SetActive(false);
    }
}

void PlayerShooting::StopRaycastBullet() {
    // A stopped weapon must wait a full interval before its next shot.
    timeToShoot = 0.0f;
    StopEffect();
    SetShootBool(false);
}

// Unlike StopRaycastBullet, this leaves the launch effect to run on.
void PlayerShooting::StopRPG() {
    timeToShoot = 0.0f;
    SetShootBool(false);
}

void PlayerShooting::StopFlameThrowerAndMinigun() {
    StopEffect();
    SetShootBool(false);
    if (AudioManager* audio = AudioManager::Instance.Get()) {
        // A looping sound does not end by itself, so it is stopped along with the effect.
        if (AudioSource* looped = audio->loopedWeapon.Get()) looped->Stop();
    }
}

// IsShooting stays set until the gun's scheduled StopShooting, so a new discharge cannot start
// before then.
void PlayerShooting::StopElectricGun() {
    StopEffect();
    if (ElectricGun* gun = m_electricGun.Get()) gun->DisableBolts();
}

// Keeps timeToShoot, so the bow need not wait out its interval again after a stop.
void PlayerShooting::StopBow() { SetShootBool(false); }

}  // namespace bt
