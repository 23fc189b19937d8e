// The built-in player's decisions on hand-made sights: it aims at the nearest
// zombie no faster than its turn rate, acts only on what it saw a reaction
// time ago, walks away from zombies without walking into walls, fetches drops
// only when it is safe, and changes weapon when the one in hand runs dry.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

#include <glm/geometric.hpp>

#include "autoplay/AutoplayBrain.h"

namespace bt {
namespace {

constexpr float DT = 1.0f / 60.0f;
constexpr float PI = 3.14159265358979f;

float Degrees(float radians) { return radians * 180.0f / PI; }
float AngleBetween(glm::vec2 a, glm::vec2 b) {
    return Degrees(std::acos(std::clamp(glm::dot(glm::normalize(a), glm::normalize(b)), -1.0f, 1.0f)));
}

// Open ground, optionally with one straight wall x = wallX (blocking walks
// that cross it), inside a block whose edge is far away.
class FlatWorld : public IWorldProbe {
public:
    std::optional<float> wallX;
    float halfSize = 1000.0f;

    float FreeDistance(glm::vec2 from, glm::vec2 dir, float maxDistance) const override {
        if (!wallX || std::abs(dir.x) < 1e-6f) return maxDistance;
        const float t = (*wallX - from.x) / dir.x;
        return t >= 0.0f ? std::min(t, maxDistance) : maxDistance;
    }
    float EdgeDistance(glm::vec2 p) const override { return halfSize - std::max(std::abs(p.x), std::abs(p.y)); }
};

WeaponSlots PistolOnly() {
    WeaponSlots w;
    w.slots[0] = {true, true, 1.0f};
    w.active = 0;
    return w;
}

// Feeds the same scene every frame and decides, like the system does.
struct Player {
    explicit Player(AutoplaySettings s = {}, uint64_t seed = 7) : brain(seed, s), sight(std::make_unique<Sight>()) {}
    AutoplayBrain brain;
    std::unique_ptr<Sight> sight;
    FlatWorld world;
    WeaponSlots weapons = PistolOnly();
    float time = 0.0f;

    AutoplayControls Frame() {
        time += DT;
        sight->time = time;
        brain.See(*sight);
        return brain.Decide(weapons, world, sight->player, DT);
    }
    AutoplayControls Frames(int n) {
        AutoplayControls c;
        for (int i = 0; i < n; ++i) c = Frame();
        return c;
    }
    void Show(glm::vec2 player, std::initializer_list<glm::vec2> zombies) {
        sight->Clear();
        sight->playerAlive = true;
        sight->player = player;
        for (glm::vec2 z : zombies) sight->AddEnemy(SeenEnemy{z, glm::vec2(0.0f)});
    }
};

AutoplaySettings Exact() {
    AutoplaySettings s;
    s.aimErrorDegrees = 0.0f;
    return s;
}

TEST(AutoplayBrainTest, AimsAtTheNearestZombieTurningNoFasterThanItsRate) {
    struct Case {
        glm::vec2 nearest;
        float turnRate;
    };
    // The aim starts along +z (90 degrees); targets from a small to a half turn.
    const Case cases[] = {
        {{0.0f, -6.0f}, 360.0f}, {{-6.0f, 0.0f}, 360.0f}, {{6.0f, 0.5f}, 180.0f}, {{-4.0f, -4.0f}, 720.0f}};
    for (const Case& c : cases) {
        AutoplaySettings s = Exact();
        s.turnDegreesPerSecond = c.turnRate;
        Player p(s);
        // A farther zombie along the starting aim must not be the target.
        p.Show({0.0f, 0.0f}, {glm::vec2(0.0f, 15.0f), c.nearest});
        float previous = p.brain.AimAngle();
        const float maxStep = c.turnRate * DT + 1e-3f;
        bool reached = false;
        for (int i = 0; i < 120 && !reached; ++i) {
            const AutoplayControls out = p.Frame();
            const float step = std::abs(Degrees(std::remainder(p.brain.AimAngle() - previous, 2.0f * PI)));
            EXPECT_LE(step, maxStep) << "turn rate " << c.turnRate << " frame " << i;
            previous = p.brain.AimAngle();
            // While the aim swings round it holds fire with the stick at rest.
            if (out.aim == glm::vec2(0.0f)) continue;
            EXPECT_NEAR(glm::length(out.aim), 1.0f, 1e-4f);
            reached = AngleBetween(out.aim, c.nearest) < 0.5f;
        }
        EXPECT_TRUE(reached) << "target (" << c.nearest.x << ", " << c.nearest.y << ")";
        // Once on target it stays there.
        EXPECT_LT(AngleBetween(p.Frames(10).aim, c.nearest), 0.5f);
    }
}

TEST(AutoplayBrainTest, AimingErrorStaysWithinItsBound) {
    AutoplaySettings s;
    s.aimErrorDegrees = 5.0f;
    Player p(s, 99);
    p.Show({0.0f, 0.0f}, {glm::vec2(8.0f, 0.0f)});
    p.Frames(60);
    float largest = 0.0f;
    for (int i = 0; i < 600; ++i) largest = std::max(largest, AngleBetween(p.Frame().aim, {1.0f, 0.0f}));
    EXPECT_LE(largest, 5.0f + 0.01f);
    EXPECT_GT(largest, 0.5f);  // a person is not exact
}

TEST(AutoplayBrainTest, ReactsOnlyAfterItsReactionTime) {
    for (float reaction : {0.2f, 0.5f}) {
        AutoplaySettings s = Exact();
        s.reactionSeconds = reaction;
        Player p(s);
        // Nothing in view for a while, then a zombie appears close by.
        p.Show({0.0f, 0.0f}, {});
        p.Frames(30);
        p.Show({0.0f, 0.0f}, {glm::vec2(3.0f, 0.0f)});
        const float appeared = p.time + DT;
        int framesBlind = 0;
        AutoplayControls out;
        while ((out = p.Frame()).aim == glm::vec2(0.0f) && out.move == glm::vec2(0.0f) && framesBlind < 600)
            ++framesBlind;
        const float reactedAfter = p.time - appeared;
        EXPECT_NEAR(reactedAfter, reaction, DT * 1.01f) << "reaction " << reaction;
        ASSERT_NE(p.brain.Acted(), nullptr);
        EXPECT_EQ(p.brain.Acted()->enemyCount, 1u);
    }
}

TEST(AutoplayBrainTest, WalksAwayFromAZombieAndAroundAWall) {
    struct Case {
        glm::vec2 zombie;
        std::optional<float> wallX;
        const char* what;
    };
    const Case cases[] = {
        {{3.0f, 0.0f}, std::nullopt, "zombie east"},
        {{0.0f, -4.0f}, std::nullopt, "zombie south"},
        {{-2.5f, 2.5f}, std::nullopt, "zombie north-west"},
        // Straight away is into a wall a step behind: it slips along the wall.
        {{3.0f, 0.0f}, -1.2f, "wall behind"},
    };
    for (const Case& c : cases) {
        Player p(Exact());
        p.world.wallX = c.wallX;
        p.Show({0.0f, 0.0f}, {c.zombie});
        const AutoplayControls out = p.Frames(20);
        ASSERT_GT(glm::length(out.move), 0.5f) << c.what;
        const glm::vec2 toZombie = glm::normalize(c.zombie);
        EXPECT_LT(glm::dot(out.move, toZombie), 0.05f) << c.what;
        if (c.wallX) {
            EXPECT_GE(p.world.FreeDistance({0.0f, 0.0f}, out.move, 3.5f), 1.0f) << c.what;
        } else {
            EXPECT_LT(AngleBetween(out.move, -toZombie), 50.0f) << c.what;
        }
    }
}

TEST(AutoplayBrainTest, StaysAwayFromTheBlocksEdgeWhenItCan) {
    Player p(Exact());
    p.world.halfSize = 20.0f;
    // Near the east edge with a zombie to the west: not out through the edge.
    p.Show({17.0f, 0.0f}, {glm::vec2(13.0f, 0.0f)});
    const AutoplayControls out = p.Frames(20);
    ASSERT_GT(glm::length(out.move), 0.5f);
    EXPECT_LT(out.move.x, 0.75f);
    EXPECT_GT(std::abs(out.move.y), 0.5f);
}

TEST(AutoplayBrainTest, FetchesDropsOnlyWhenNoZombieIsClose) {
    struct Case {
        DropKind kind;
        glm::vec2 zombie;
        bool fetch;
    };
    const Case cases[] = {
        {DropKind::COIN, {40.0f, 40.0f}, true},
        {DropKind::COIN, {-6.0f, 0.0f}, false},
        // The radio is worth a little more risk.
        {DropKind::RADIO, {-6.0f, 0.0f}, true},
        {DropKind::RADIO, {-3.0f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        Player p(Exact());
        p.Show({0.0f, 0.0f}, {c.zombie});
        p.sight->AddDrop(SeenDrop{{0.0f, 8.0f}, c.kind});
        const AutoplayControls out = p.Frames(20);
        const bool towards = glm::length(out.move) > 0.5f && AngleBetween(out.move, {0.0f, 1.0f}) < 30.0f;
        EXPECT_EQ(towards, c.fetch) << "kind " << static_cast<int>(c.kind) << " zombie at " << c.zombie.x;
    }
}

TEST(AutoplayBrainTest, ChangesWeaponWhenTheOneInHandRunsDry) {
    struct Case {
        WeaponSlots weapons;
        int press;  // expected press, -1 for none
        const char* what;
    };
    WeaponSlots dryPistolLoadedSpecial;
    dryPistolLoadedSpecial.slots[0] = {true, false, 0.0f};
    dryPistolLoadedSpecial.slots[2] = {true, true, 0.1f};
    dryPistolLoadedSpecial.active = 0;
    WeaponSlots drySpecial;
    drySpecial.slots[0] = {true, true, 0.5f};
    drySpecial.slots[1] = {true, true, 0.6f};
    drySpecial.slots[2] = {true, false, 0.0f};
    drySpecial.active = 2;
    WeaponSlots allDry;
    allDry.slots[0] = {true, false, 0.0f};
    allDry.slots[1] = {true, false, 0.0f};
    allDry.active = 1;
    WeaponSlots pistolAndLoadedRifle;
    pistolAndLoadedRifle.slots[0] = {true, true, 1.0f};
    pistolAndLoadedRifle.slots[1] = {true, true, 0.8f};
    pistolAndLoadedRifle.active = 0;
    const Case cases[] = {
        {dryPistolLoadedSpecial, 2, "dry pistol, special loaded"},
        {drySpecial, 1, "dry special: the secondary before the pistol"},
        {allDry, -1, "nothing loaded"},
        {pistolAndLoadedRifle, 1, "pistol while the rifle has ammunition"},
        {PistolOnly(), -1, "pistol only"},
    };
    for (const Case& c : cases) {
        Player p(Exact());
        p.weapons = c.weapons;
        p.Show({0.0f, 0.0f}, {glm::vec2(0.0f, 9.0f)});
        int pressed = -1;
        int presses = 0;
        int firstFrame = -1;
        for (int i = 0; i < 50; ++i) {
            const AutoplayControls out = p.Frame();
            if (out.press < 0) continue;
            if (firstFrame < 0) firstFrame = i;
            pressed = out.press;
            ++presses;
        }
        EXPECT_EQ(pressed, c.press) << c.what;
        // One press, not a press every frame while the game switches.
        if (c.press >= 0) {
            EXPECT_EQ(presses, 1) << c.what;
            // Not before it has seen the button run dry.
            EXPECT_GE(static_cast<float>(firstFrame + 1) * DT, 0.2f - 1e-3f) << c.what;
        }
    }
}

TEST(AutoplayBrainTest, HoldsFireWhenThereIsNothingToHit) {
    struct Case {
        std::optional<glm::vec2> zombie;
        bool held;
        const char* what;
    };
    const Case cases[] = {
        {std::nullopt, true, "nothing in view"},
        // Far behind the starting aim: held while the aim swings round.
        {glm::vec2(0.0f, -12.0f), true, "aim still turning"},
        {glm::vec2(0.0f, 12.0f), false, "on target"},
        // Close by, a person shoots while still turning.
        {glm::vec2(0.0f, -3.0f), false, "turning, but the zombie is close"},
    };
    for (const Case& c : cases) {
        Player p(Exact());
        if (c.zombie) {
            p.Show({0.0f, 0.0f}, {*c.zombie});
        } else {
            p.Show({0.0f, 0.0f}, {});
        }
        AutoplayControls out = p.Frames(13);  // just reacted
        EXPECT_EQ(out.fire, c.held) << c.what;
        // Holding fire takes the aim stick at rest; shooting needs it set.
        EXPECT_EQ(out.aim == glm::vec2(0.0f), c.held) << c.what;
    }
}

TEST(AutoplayBrainTest, DoesNothingWhileThePlayerIsDeadOrUnseen) {
    Player p(Exact());
    p.Show({0.0f, 0.0f}, {glm::vec2(2.0f, 0.0f)});
    p.sight->playerAlive = false;
    const AutoplayControls out = p.Frames(60);
    EXPECT_EQ(out.move, glm::vec2(0.0f));
    EXPECT_EQ(out.aim, glm::vec2(0.0f));
    EXPECT_FALSE(out.fire);
    EXPECT_EQ(out.press, -1);
}

}  // namespace
}  // namespace bt
