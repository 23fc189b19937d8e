#pragma once
// The decisions of the built-in player, apart from the scene: what it saw
// goes in (one Sight a frame), the controls it would give come out. It acts
// on what it saw a reaction time ago, turns its aim at a limited rate and
// aims with a small error that wanders, so it plays like a person.
//
// Positions and directions are on the ground: x is world x, y is world z.

#include <array>
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "host/Random.h"

namespace bt {

struct SeenEnemy {
    glm::vec2 position{0.0f};
    glm::vec2 velocity{0.0f};
};

enum class DropKind : int32_t { COIN, HEALTH, AMMO, RADIO };

struct SeenDrop {
    glm::vec2 position{0.0f};
    DropKind kind = DropKind::COIN;
};

// What the screen showed in one frame.
struct Sight {
    static constexpr size_t MAX_ENEMIES = 256;
    static constexpr size_t MAX_DROPS = 64;

    float time = 0.0f;  // real seconds since the player started
    bool playerAlive = false;
    glm::vec2 player{0.0f};
    // Where the shots leave the gun in hand (the player's position without
    // one): a person aims the gun, not the body, at what they shoot.
    glm::vec2 muzzle{0.0f};
    float playerHealth = 1.0f;  // fraction of full health
    std::array<SeenEnemy, MAX_ENEMIES> enemies{};
    uint32_t enemyCount = 0;
    std::array<SeenDrop, MAX_DROPS> drops{};
    uint32_t dropCount = 0;

    void Clear() {
        playerAlive = false;
        enemyCount = 0;
        dropCount = 0;
    }
    void AddEnemy(const SeenEnemy& e) {
        if (enemyCount < MAX_ENEMIES) enemies[enemyCount++] = e;
    }
    void AddDrop(const SeenDrop& d) {
        if (dropCount < MAX_DROPS) drops[dropCount++] = d;
    }
};

// The three HUD weapon buttons as they show now (primary, secondary, special).
struct WeaponSlots {
    static constexpr int COUNT = 3;
    struct Slot {
        bool present = false;
        bool loaded = false;      // enough ammunition for one more shot
        float fraction = 0.0f;    // ammunition left of the starting amount
    };
    std::array<Slot, COUNT> slots{};
    int active = -1;  // the slot in hand; -1 when none
};

// The walls and the block's edge, asked about from where the player is now.
class IWorldProbe {
public:
    virtual ~IWorldProbe() = default;
    // How far the character can walk from `from` along the unit `direction`
    // before something solid is in the way, up to maxDistance.
    virtual float FreeDistance(glm::vec2 from, glm::vec2 direction, float maxDistance) const = 0;
    // How far `position` lies inside the block's edge (negative outside).
    virtual float EdgeDistance(glm::vec2 position) const = 0;
};

// The controls of one frame.
struct AutoplayControls {
    glm::vec2 move{0.0f};  // wanted walking direction on the ground, length <= 1
    glm::vec2 aim{0.0f};   // the aim stick on the ground; zero: at rest
    bool fire = false;     // the fire control held (with the aim at rest: holds fire)
    int press = -1;        // a weapon slot whose button to press, or -1
};

struct AutoplaySettings {
    float reactionSeconds = 0.2f;
    float turnDegreesPerSecond = 360.0f;
    // Largest aiming error; a new one is drawn every aimErrorSeconds.
    float aimErrorDegrees = 4.0f;
    float aimErrorSeconds = 0.4f;
    // Part of an enemy's motion during the reaction time that is allowed for.
    float leadFactor = 0.7f;
    // Nearer than this an enemy makes the player walk away.
    float kiteDistance = 11.0f;
    // Drops are fetched while no enemy is nearer than this (the radio at
    // half of it).
    float safeDistance = 9.0f;
    // How far ahead a walking direction is judged.
    float lookAhead = 2.5f;
};

class AutoplayBrain {
public:
    static constexpr size_t HISTORY = 64;  // sights kept, enough for the reaction time at 300 frames/s
    static constexpr int DIRECTIONS = 16;

    explicit AutoplayBrain(uint64_t seed, AutoplaySettings settings = {});

    const AutoplaySettings& Settings() const { return m_settings; }

    // Records what the screen shows now; `sight.time` must not go back.
    void See(const Sight& sight);
    // The controls for now, from the sight one reaction time old. `player`
    // is where the character stands now (what walls are near it), `dt` the
    // real seconds since the last decision.
    AutoplayControls Decide(const WeaponSlots& weapons, const IWorldProbe& probe, glm::vec2 player, float dt);

    // The sight the last decision acted on; null before the first one was old enough.
    const Sight* Acted() const { return m_acted; }
    // The aim direction's angle on the ground (radians from world +x towards +z).
    float AimAngle() const { return m_aimAngle; }

private:
    const Sight* Delayed(float now) const;
    float ScoreMove(const Sight& s, const IWorldProbe& probe, glm::vec2 player, glm::vec2 dir, const SeenDrop* goal) const;
    glm::vec2 ChooseMove(const Sight& s, const IWorldProbe& probe, glm::vec2 player);
    void Aim(const Sight& s, float dt, AutoplayControls& out);
    int ChooseWeapon(const WeaponSlots& weapons, float now);
    const SeenDrop* ChooseGoal(const Sight& s, float nearestEnemy) const;

    AutoplaySettings m_settings;
    Random m_random;
    std::vector<Sight> m_history;  // a ring, made once
    size_t m_next = 0;
    size_t m_count = 0;
    const Sight* m_acted = nullptr;
    float m_now = 0.0f;

    float m_aimAngle = 1.5707964f;  // the character starts looking along +z
    bool m_aimHeld = false;
    float m_aimError = 0.0f;
    float m_nextAimError = 0.0f;
    float m_aimOff = 0.0f;          // how far the aim still is from where it wants to be
    float m_targetDistance = 0.0f;

    glm::vec2 m_lastMove{0.0f};
    // Not getting anywhere: the direction that failed is avoided for a while.
    glm::vec2 m_stuckFrom{0.0f};
    float m_stuckCheckAt = 0.0f;
    glm::vec2 m_avoid{0.0f};
    float m_avoidUntil = 0.0f;

    float m_dryFor = 0.0f;
    float m_nextPressAt = 0.0f;
};

}  // namespace bt
