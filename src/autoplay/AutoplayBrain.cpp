#include "autoplay/AutoplayBrain.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

namespace bt {

namespace {

constexpr float PI = 3.14159265358979f;

float WrapAngle(float a) {
    while (a > PI) a -= 2.0f * PI;
    while (a < -PI) a += 2.0f * PI;
    return a;
}

float Radians(float degrees) { return degrees * PI / 180.0f; }

glm::vec2 UnitOrZero(glm::vec2 v) {
    const float len = glm::length(v);
    return len > 1e-5f ? v / len : glm::vec2(0.0f);
}

// How the score of a walking direction weighs its parts.
constexpr float THREAT_RANGE = 20.0f;      // enemies farther than this are ignored
constexpr float MUZZLE_REACH = 2.0f;       // a muzzle nearer the player than this is a gun in the hands
constexpr float BODY_RADIUS = 0.7f;        // a strike lands about this near
constexpr float EDGE_MARGIN = 10.0f;       // nearer the block's edge than this costs
constexpr float EDGE_WEIGHT = 0.01f;
constexpr float OPENNESS_WEIGHT = 0.3f;    // prefer directions with room ahead
constexpr float KEEP_GOING_WEIGHT = 0.03f; // prefer the direction already walked
constexpr float GOAL_WEIGHT = 0.4f;
constexpr float AVOID_WEIGHT = 0.6f;
constexpr float MOVE_THRESHOLD = 0.05f;    // walking must beat standing by this much
constexpr float STUCK_INTERVAL = 0.5f;
constexpr float STUCK_DISTANCE = 0.5f;
constexpr float AVOID_SECONDS = 1.0f;
constexpr float WEAPON_PRESS_PAUSE = 1.0f;
constexpr float SWITCH_UP_FRACTION = 0.25f;
constexpr float DROP_RANGE = 30.0f;
constexpr float HOLD_FIRE_DEGREES = 8.0f;   // aim farther off its target than this holds fire
constexpr float HOLD_FIRE_DISTANCE = 5.0f;  // unless the target is this near

}  // namespace

AutoplayBrain::AutoplayBrain(uint64_t seed, AutoplaySettings settings)
    : m_settings(settings), m_random(seed), m_history(HISTORY) {}

void AutoplayBrain::See(const Sight& sight) {
    m_history[m_next] = sight;
    m_next = (m_next + 1) % HISTORY;
    m_count = std::min(m_count + 1, HISTORY);
    m_now = sight.time;
}

const Sight* AutoplayBrain::Delayed(float now) const {
    // The newest sight that is at least one reaction time old.
    for (size_t i = 1; i <= m_count; ++i) {
        const Sight& s = m_history[(m_next + HISTORY - i) % HISTORY];
        if (now - s.time >= m_settings.reactionSeconds - 1e-3f) return &s;
    }
    return nullptr;
}

AutoplayControls AutoplayBrain::Decide(const WeaponSlots& weapons, const IWorldProbe& probe, glm::vec2 player,
                                       float dt) {
    AutoplayControls out;
    m_acted = Delayed(m_now);
    // The weapon buttons are read as they show now: the thumb is on them.
    if (m_acted == nullptr || !m_acted->playerAlive) {
        m_aimHeld = false;
        m_lastMove = glm::vec2(0.0f);
        m_dryFor = 0.0f;
        return out;
    }
    const Sight& s = *m_acted;
    const bool dry = weapons.active >= 0 && !weapons.slots[static_cast<size_t>(weapons.active)].loaded;
    m_dryFor = dry ? m_dryFor + dt : 0.0f;
    out.press = ChooseWeapon(weapons, m_now);
    Aim(s, dt, out);
    out.move = ChooseMove(s, probe, player);
    // Nothing to shoot at, or the aim still swinging towards a target that
    // is not yet close: hold fire (the aim stick at rest, the fire control
    // held) rather than spend ammunition on nothing.
    if (!m_aimHeld || (m_aimOff > Radians(HOLD_FIRE_DEGREES) && m_targetDistance > HOLD_FIRE_DISTANCE)) {
        out.aim = glm::vec2(0.0f);
        out.fire = true;
    }
    return out;
}

void AutoplayBrain::Aim(const Sight& s, float dt, AutoplayControls& out) {
    const float lead = m_settings.reactionSeconds * m_settings.leadFactor;
    float best = std::numeric_limits<float>::max();
    glm::vec2 target(0.0f);
    for (uint32_t i = 0; i < s.enemyCount; ++i) {
        const glm::vec2 p = s.enemies[i].position + s.enemies[i].velocity * lead;
        const float d = glm::length(p - s.player);
        if (d < best) {
            best = d;
            target = p;
        }
    }
    if (best == std::numeric_limits<float>::max() || best < 1e-3f) {
        m_aimHeld = false;
        return;
    }
    if (m_now >= m_nextAimError) {
        m_aimError = Radians(m_random.Range(-m_settings.aimErrorDegrees, m_settings.aimErrorDegrees));
        m_nextAimError = m_now + m_settings.aimErrorSeconds;
    }
    // From the muzzle when there is a gun in the hands, unless the target is
    // so close that the gun is past it.
    const bool inHand = glm::distance(s.muzzle, s.player) < MUZZLE_REACH;
    const glm::vec2 fromMuzzle = target - s.muzzle;
    const glm::vec2 to =
        inHand && glm::dot(fromMuzzle, target - s.player) > 0.0f ? fromMuzzle : target - s.player;
    const float wanted = std::atan2(to.y, to.x) + m_aimError;
    const float turn = WrapAngle(wanted - m_aimAngle);
    const float maxTurn = Radians(m_settings.turnDegreesPerSecond) * dt;
    m_aimAngle = WrapAngle(m_aimAngle + std::clamp(turn, -maxTurn, maxTurn));
    m_aimOff = std::abs(WrapAngle(wanted - m_aimAngle));
    m_targetDistance = best;
    out.aim = glm::vec2(std::cos(m_aimAngle), std::sin(m_aimAngle));
    m_aimHeld = true;
}

const SeenDrop* AutoplayBrain::ChooseGoal(const Sight& s, float nearestEnemy) const {
    const SeenDrop* goal = nullptr;
    float bestCost = DROP_RANGE;
    for (uint32_t i = 0; i < s.dropCount; ++i) {
        const SeenDrop& d = s.drops[i];
        float cost = glm::length(d.position - s.player);
        if (d.kind == DropKind::RADIO) {
            // The air raid clears the block: worth a risk.
            if (nearestEnemy < m_settings.safeDistance * 0.5f) continue;
            cost -= 15.0f;
        } else {
            if (nearestEnemy < m_settings.safeDistance) continue;
            if (d.kind == DropKind::HEALTH) cost -= (1.0f - s.playerHealth) * 15.0f;
        }
        if (cost < bestCost) {
            bestCost = cost;
            goal = &d;
        }
    }
    return goal;
}

float AutoplayBrain::ScoreMove(const Sight& s, const IWorldProbe& probe, glm::vec2 player, glm::vec2 dir,
                               const SeenDrop* goal) const {
    float score = 0.0f;
    float step = 0.0f;
    if (dir != glm::vec2(0.0f)) {
        const float reach = m_settings.lookAhead + 1.0f;
        const float free = probe.FreeDistance(player, dir, reach);
        if (free < 1.0f) return -1000.0f + free;
        step = std::min(m_settings.lookAhead, free - 0.6f);
        score -= OPENNESS_WEIGHT * (1.0f - free / reach);
        score += KEEP_GOING_WEIGHT * glm::dot(dir, m_lastMove);
        if (m_now < m_avoidUntil) score -= AVOID_WEIGHT * std::max(0.0f, glm::dot(dir, m_avoid));
        if (goal != nullptr) score += GOAL_WEIGHT * glm::dot(dir, UnitOrZero(goal->position - player));
    }
    const glm::vec2 p = player + dir * step;
    // Enemies where they are likely to be now, seen a reaction time ago.
    const float lead = m_settings.reactionSeconds * m_settings.leadFactor;
    for (uint32_t i = 0; i < s.enemyCount; ++i) {
        const glm::vec2 e = s.enemies[i].position + s.enemies[i].velocity * lead;
        const float d = glm::length(p - e);
        if (d > THREAT_RANGE) continue;
        const float gap = std::max(d - BODY_RADIUS, 0.25f);
        score -= 1.0f / (gap * gap);
    }
    const float edge = probe.EdgeDistance(p);
    if (edge < EDGE_MARGIN) score -= EDGE_WEIGHT * (EDGE_MARGIN - edge) * (EDGE_MARGIN - edge);
    return score;
}

glm::vec2 AutoplayBrain::ChooseMove(const Sight& s, const IWorldProbe& probe, glm::vec2 player) {
    // Walking but not getting anywhere: that direction is blocked.
    if (m_now >= m_stuckCheckAt) {
        if (m_lastMove != glm::vec2(0.0f) && glm::length(player - m_stuckFrom) < STUCK_DISTANCE) {
            m_avoid = m_lastMove;
            m_avoidUntil = m_now + AVOID_SECONDS;
        }
        m_stuckFrom = player;
        m_stuckCheckAt = m_now + STUCK_INTERVAL;
    }
    float nearest = std::numeric_limits<float>::max();
    for (uint32_t i = 0; i < s.enemyCount; ++i) nearest = std::min(nearest, glm::length(s.enemies[i].position - s.player));
    const SeenDrop* goal = ChooseGoal(s, nearest);
    const float stay = ScoreMove(s, probe, player, glm::vec2(0.0f), nullptr);
    float best = stay;
    glm::vec2 bestDir(0.0f);
    for (int i = 0; i < DIRECTIONS; ++i) {
        const float a = 2.0f * PI * static_cast<float>(i) / static_cast<float>(DIRECTIONS);
        const glm::vec2 dir(std::cos(a), std::sin(a));
        const float score = ScoreMove(s, probe, player, dir, goal);
        if (score > best) {
            best = score;
            bestDir = dir;
        }
    }
    // Calm and nothing to fetch: stand and shoot unless walking is clearly better.
    const bool calm = nearest > m_settings.kiteDistance && goal == nullptr;
    if (best - stay < MOVE_THRESHOLD || (calm && best - stay < 4.0f * MOVE_THRESHOLD)) bestDir = glm::vec2(0.0f);
    m_lastMove = bestDir;
    return bestDir;
}

int AutoplayBrain::ChooseWeapon(const WeaponSlots& weapons, float now) {
    if (weapons.active < 0 || now < m_nextPressAt) return -1;
    const auto slot = [&](int i) { return weapons.slots[static_cast<size_t>(i)]; };
    int want = -1;
    if (m_dryFor >= m_settings.reactionSeconds) {
        // Out of ammunition: the strongest other weapon that still has some.
        for (int i = WeaponSlots::COUNT - 1; i >= 0 && want < 0; --i)
            if (i != weapons.active && slot(i).present && slot(i).loaded) want = i;
    } else if (weapons.active == 0) {
        // The pistol in hand while a better weapon has ammunition again.
        for (int i = WeaponSlots::COUNT - 1; i > 0 && want < 0; --i)
            if (slot(i).present && slot(i).loaded && slot(i).fraction >= SWITCH_UP_FRACTION) want = i;
    }
    if (want >= 0) m_nextPressAt = now + WEAPON_PRESS_PAUSE;
    return want;
}

}  // namespace bt
