// Enemy locomotion states, the strike, the drop roll and the patrol guard.

#include <gtest/gtest.h>

#include "EnemyTestWorld.h"
#include "enemies/EnemyAttack.h"
#include "enemies/StatePatternEnemy.h"
#include "host/animation/Animator.h"
#include "pickups/PickupComponents.h"

namespace bt::test {
namespace {

// Runs enemies and a patrol guard in a small world and checks their states, strikes, drops and use
// of random streams. The fixture adds a player and a director whose one enemy template fills the
// pool, and Place takes a copy, aims it at the player and waits out its birth. Tests then move
// objects or post events, run frames and read the state back. Frames are 1/60 s, so each wait is
// chosen to outlast the interval it covers. Random streams are compared through copies, which
// leaves the engine's own untouched.
class EnemyBehaviourTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A world that failed to load would make the later checks meaningless, so setup stops
        // here.
        ASSERT_EQ(w.error, "");
        w.AddPlayer();
        nlohmann::json j = {
            {"name", "Enemy Mover"},
            {"tag", "Enemy Mover"},
            {"components",
             {{{"type", "Animator"}, {"fields", {{"controller", "Zombie"}}}},
              {{"type", "EnemyHealth"}, {"fields", {{"m_MaxHealth", 100}, {"m_EnemyValue", 1.0}}}},
              {{"type", "EnemyMovement"},
               {"fields", {{"m_chaseDistance", 4.0}, {"m_attackDistance", 1.0}, {"m_walkInterval", 0.5}, {"m_chaseInterval", 0.25},
                           {"m_attackInterval", 0.3}, {"m_walkSpeed", 0.5}, {"m_chaseSpeed", 1.0}}}},
              {{"type", "EnemyAttack"}, {"fields", {{"damage", 10.0}}}}}}};
        mover = w.E().Templates().Add("Enemy Mover", j);
        // The pool takes its enemies from the director's list, so the template must be registered
        // before the director is added. The next frame builds the three copies.
        w.AddDirector({{20, 0, 0}}, [&](EnemyManager& d) { d.EnemiesNormal = {EnemyInit{PoolObject{mover, 3}, 10}}; });
        w.Frames(1);
    }
    // An enemy at x, targeting the player at the origin, past its birth wait.
    EnemyMovement* Place(float x) {
        SceneObject* o = w.pool->GetPooledObject(mover);
        auto* m = o->GetComponent<EnemyMovement>();
        // Target, health and position are set while the copy is inactive, so its start on
        // activation already sees the right distance.
        m->m_Target = w.player;
        o->GetComponent<EnemyHealth>()->ResetEnemy();
        o->GetTransform().SetPosition(glm::vec3(x, 0, 0));
        o->SetActive(true);
        w.Frames(70);  // the birth routine waits up to 1 s
        return m;
    }
    EnemyWorld w;
    const Template* mover = nullptr;
};

TEST_F(EnemyBehaviourTest, StateFollowsTheDistanceWithOneStateAtTheChaseBoundary) {
    struct Case {
        float x;
        AI_STATE state;
    };
    // Chase distance 4, attack reach 1 (no agent, so no stopping distance).
    // The first case is the copy's first activation, whose double birth ends
    // at the first change of state.
    const Case cases[] = {{4.0f, AI_STATE::CHASE}, {10.0f, AI_STATE::IDLE}, {3.0f, AI_STATE::CHASE}, {0.5f, AI_STATE::ATTACK}};
    for (const Case& c : cases) {
        EnemyMovement* m = Place(c.x);
        EXPECT_EQ(m->m_AIstate, c.state) << "at " << c.x;
        // More than one running routine would mean that two states drive the enemy at once.
        EXPECT_EQ(w.E().Routines().RunningCount(m), 1) << "exactly one state routine at " << c.x;
        w.Frames(60);
        EXPECT_EQ(m->m_AIstate, c.state) << "stays at " << c.x;
        EXPECT_EQ(w.E().Routines().RunningCount(m), 1);
        // 1000 damage is far above the maximum of 100, so this enemy is dead before the next case
        // takes a copy.
        m->Owner()->GetComponent<EnemyHealth>()->TakeDamage(1000.0f, nullptr);
    }
}

TEST_F(EnemyBehaviourTest, LeavingRangeStepsBackOneStateAtTheNextCheck) {
    EnemyMovement* m = Place(0.5f);
    ASSERT_EQ(m->m_AIstate, AI_STATE::ATTACK);
    auto* anim = m->Owner()->GetComponent<Animator>();
    EXPECT_TRUE(anim->GetBool("Attack_b"));
    // From 0.5 to 3 leaves the attack reach of 1 but stays within the chase distance of 4.
    m->Owner()->GetTransform().SetPosition(glm::vec3(3, 0, 0));
    w.Frames(1);
    EXPECT_EQ(m->m_AIstate, AI_STATE::ATTACK) << "not at once";
    // Attack checks come every 0.3 s, or 18 frames, so 20 frames hold at least one.
    w.Frames(20);
    EXPECT_EQ(m->m_AIstate, AI_STATE::CHASE);
    // Now beyond the chase distance of 4. Chase checks come every 0.25 s, or 15 frames, so 20 are
    // enough again.
    m->Owner()->GetTransform().SetPosition(glm::vec3(8, 0, 0));
    w.Frames(20);
    EXPECT_EQ(m->m_AIstate, AI_STATE::IDLE);
    EXPECT_FALSE(anim->GetBool("Chase_b"));
    EXPECT_TRUE(m->m_isAttacking) << "never cleared once set";
}

TEST_F(EnemyBehaviourTest, PlayerDeathFreezesEnemiesInAnIdlePose) {
    EnemyMovement* m = Place(3.0f);
    w.bus->PostNotification(EVENT_TYPE::PLAYER_DEAD, w.health, 0.0f);
    // No frame has run since the event, so the routines must stop inside the notification itself.
    EXPECT_EQ(w.E().Routines().RunningCount(m), 0);
    auto* anim = m->Owner()->GetComponent<Animator>();
    EXPECT_TRUE(anim->GetBool("Idle_b"));
    // The idle pose is picked at random from 1 to 3, so only the range can be checked.
    EXPECT_GE(anim->GetInteger("Idle_int"), 1);
    EXPECT_LE(anim->GetInteger("Idle_int"), 3);
    w.bus->PostNotification(EVENT_TYPE::CONTINUE_GAME, w.bus, true);
    // 200 frames are about 3.3 s, longer than the longest delay.
    w.Frames(200);  // 1 to 2.5 s later it walks again
    EXPECT_EQ(w.E().Routines().RunningCount(m), 1);
    EXPECT_FALSE(anim->GetBool("Idle_b"));
}

TEST_F(EnemyBehaviourTest, StrikeLandsOnlyInRangeAndGoesThroughArmor) {
    EnemyMovement* m = Place(0.5f);
    // Armor of 5 takes half of the 10 damage and the other 5 go through to health: 100 - 5 = 95.
    w.health->InitializeHealth(100.0f, 5.0f);
    auto* attack = m->Owner()->GetComponent<EnemyAttack>();
    attack->GiveDamage();
    EXPECT_FLOAT_EQ(w.health->Armor(), 0.0f);
    EXPECT_FLOAT_EQ(w.health->Health(), 95.0f);
    // The enemy is not moved; the strike goes by this flag, so clearing it is enough to make the
    // blow miss.
    m->m_InAttackingRange = false;  // the target left range before the strike moment
    attack->GiveDamage();
    EXPECT_FLOAT_EQ(w.health->Health(), 95.0f);
}

// Effects must not draw from the gameplay stream, or showing blood would change what later
// gameplay rolls give.
TEST_F(EnemyBehaviourTest, BloodAndSplatterDrawOnlyFromTheParticleStream) {
    EnemyMovement* m = Place(0.5f);
    auto* attack = m->Owner()->GetComponent<EnemyAttack>();
    auto* health = m->Owner()->GetComponent<EnemyHealth>();
    attack->m_BloodObj = w.T("Blood Hit");
    health->m_SplattEffectObj = w.T("Blood Splatt");
    ASSERT_NE(attack->m_BloodObj, nullptr);
    ASSERT_NE(health->m_SplattEffectObj, nullptr);
    w.health->InitializeHealth(1000.0f, 0.0f);
    // Copies of the generators as they stand before the strike, to be compared with their state
    // afterwards.
    const Random play = w.E().Rng();
    const Random particles = w.E().CosmeticRng(CosmeticStream::PARTICLES);
    attack->GiveDamage();
    health->TakeDamage(1.0f, nullptr);  // not lethal: a splatter
    ASSERT_FALSE(health->m_IsDead);
    EXPECT_FLOAT_EQ(w.health->Health(), 990.0f);
    // Draws are made on copies, so the comparison itself moves neither stream. Equal next values
    // mean that nothing was drawn in between.
    Random playNow = w.E().Rng(), playBefore = play;
    EXPECT_EQ(playNow.NextU64(), playBefore.NextU64()) << "the gameplay stream was not drawn from";
    Random particlesNow = w.E().CosmeticRng(CosmeticStream::PARTICLES), particlesBefore = particles;
    EXPECT_NE(particlesNow.NextU64(), particlesBefore.NextU64());
}

TEST(EnemyGrowlTest, HowOftenAZombieGrowlsLeavesTheGameplayStreamAlone) {
    // Two runs of one seed that differ only in the growl interval end with
    // the gameplay stream in the same state.
    auto run = [](glm::vec2 growlRange, Random& sound) {
        EnemyWorld w;
        // The lambda returns a value, where the ASSERT macros of gtest cannot be used, so these
        // checks are EXPECT.
        EXPECT_EQ(w.error, "");
        w.AddPlayer();
        const Template* walker = w.T("Enemy Walker");
        EXPECT_NE(walker, nullptr);
        w.AddDirector({{20, 0, 0}}, [&](EnemyManager& d) { d.EnemiesNormal = {EnemyInit{PoolObject{walker, 2}, 10}}; });
        w.Frames(1);
        SceneObject* o = w.pool->GetPooledObject(walker);
        auto* m = o->GetComponent<EnemyMovement>();
        m->m_Target = w.player;
        m->m_idleSoundTimeRange = growlRange;
        o->GetComponent<EnemyHealth>()->ResetEnemy();
        // Far from the player at the origin, so that the two runs do not turn into fights.
        o->GetTransform().SetPosition(glm::vec3(30, 0, 0));
        o->SetActive(true);
        // Four seconds hold many growls at 0.05 to 0.1 s apart, but none at 1000 s or more.
        w.Frames(240);
        // The world ends with the lambda, so both streams are handed out as copies.
        sound = w.E().CosmeticRng(CosmeticStream::SOUND);
        return w.E().Rng();
    };
    Random oftenSound, rarelySound;
    Random often = run({0.05f, 0.1f}, oftenSound);
    Random rarely = run({1000.0f, 2000.0f}, rarelySound);
    EXPECT_EQ(often.NextU64(), rarely.NextU64());
    EXPECT_NE(oftenSound.NextU64(), rarelySound.NextU64()) << "the growls did draw";
}

// One zombie passes through three phases: alive, dead but still active, and born again. In each,
// the sound stream shows whether it growled.
TEST(EnemyGrowlTest, ADeadZombieNeverGrowlsAndOneBornAgainGrowlsOnItsTimer) {
    EnemyWorld w;
    ASSERT_EQ(w.error, "");
    w.AddPlayer();
    const Template* walker = w.T("Enemy Walker");
    ASSERT_NE(walker, nullptr);
    w.AddDirector({{20, 0, 0}}, [&](EnemyManager& d) { d.EnemiesNormal = {EnemyInit{PoolObject{walker, 2}, 10}}; });
    w.Frames(1);
    SceneObject* o = w.pool->GetPooledObject(walker);
    auto* m = o->GetComponent<EnemyMovement>();
    auto* health = o->GetComponent<EnemyHealth>();
    m->m_Target = w.player;
    // Set before activation, so the very first wait already uses the short range.
    m->m_idleSoundTimeRange = {0.05f, 0.1f};  // a growl every few frames while alive
    health->ResetEnemy();
    o->GetTransform().SetPosition(glm::vec3(30, 0, 0));
    o->SetActive(true);
    // 90 frames go beyond the birth wait of up to 1 s, so the first phase starts with a zombie
    // that is fully alive.
    w.Frames(90);
    ASSERT_NE(m->m_AIstate, AI_STATE::ATTACK);
    // The next draw of a copy of the sound stream tells whether it moved on.
    const auto soundDraws = [&] {
        Random copy = w.E().CosmeticRng(CosmeticStream::SOUND);
        return copy.NextU64();
    };
    struct Phase {
        const char* name;
        bool dead;
        bool growls;
    };
    const Phase phases[] = {{"alive", false, true}, {"dead, still updated", true, false}, {"born again", false, true}};
    for (const Phase& p : phases) {
        SCOPED_TRACE(p.name);
        if (p.dead) {
            // The flag is set directly, without lethal damage, so the object stays active and
            // keeps being updated. Silence must then come from the flag alone.
            health->m_IsDead = true;
        } else if (health->m_IsDead) {
            // Rebirth follows the pool's order: deactivate, reset the health, activate. The first
            // phase skips both branches, as the zombie is neither dead nor due to die.
            o->SetActive(false);
            health->ResetEnemy();
            o->SetActive(true);
        }
        const uint64_t before = soundDraws();
        w.Frames(60);  // a second: far more than the longest wait between growls
        EXPECT_EQ(soundDraws() != before, p.growls);
    }
}

TEST_F(EnemyBehaviourTest, AttackAnimationDeliversTheStrike) {
    EnemyMovement* m = Place(0.5f);
    ASSERT_EQ(m->m_AIstate, AI_STATE::ATTACK);
    w.health->InitializeHealth(100.0f, 0.0f);
    // At 10 damage a strike, one leaves 90 and two leave 80, which sets the bounds below.
    w.Frames(61);  // one length of the attack clip: one strike, two at most
    EXPECT_LE(w.health->Health(), 90.0f);
    EXPECT_GE(w.health->Health(), 80.0f);
}

// The walking speed handed to the agent comes from the walk clip's root
// motion, whether or not the animator is seen (a headless run sees nothing).
TEST_F(EnemyBehaviourTest, AgentSpeedFollowsRootMotion) {
    // The agent starts with speed 0, so any speed measured later must have been handed to it by
    // the enemy's movement. The culling mode is the one that could hold back an unseen animator.
    nlohmann::json j = {
        {"name", "Enemy Walker Probe"},
        {"components",
         {{{"type", "Animator"}, {"fields", {{"controller", "Zombie"}, {"cullingMode", "cullUpdateTransforms"}}}},
          {{"type", "NavMeshAgent"}, {"fields", {{"speed", 0.0}}}},
          {{"type", "EnemyHealth"}, {"fields", {{"m_MaxHealth", 100}}}},
          {{"type", "EnemyMovement"},
           {"fields", {{"m_chaseDistance", 4.0}, {"m_walkInterval", 0.5}, {"m_walkSpeed", 0.5}, {"m_movementMultiplier", 1.0}}}}}}};
    // Made directly from the template instead of the pool, so no director has to list it.
    SceneObject* o = w.Scene().Instantiate(*w.E().Templates().Add("Enemy Walker Probe", j), glm::vec3(30, 0, 0),
                                           glm::quat(1, 0, 0, 0));
    ASSERT_NE(o, nullptr);
    o->GetComponent<EnemyMovement>()->m_Target = w.player;
    NavMeshAgent* agent = o->GetComponent<NavMeshAgent>();
    w.Frames(90);  // born, walking
    // Averaged over 120 frames, two seconds of walking, because root motion need not be even
    // within a step.
    double sum = 0.0;
    for (int f = 0; f < 120; ++f) {
        w.Frames(1);
        sum += agent->speed;
    }
    EXPECT_GT(sum / 120.0, 0.05) << "the walk clip moves the enemy";
}

// The drop roll draws from 101 values: 100 still fails on a draw of 100.
TEST_F(EnemyBehaviourTest, DropRollUsesOneHundredAndOneValues) {
    const Template* coin = w.T("Coin Pickup");
    ASSERT_NE(coin, nullptr);
    struct Case {
        int32_t probability;
        int minDrops, maxDrops;
    };
    // A multiple of 101, so each value is expected 100 times. Probability 100 should then fail
    // about 100 times, with 40 to 200 allowed, and probability 50 should succeed about 5000 times.
    const int rolls = 10100;
    // 0 never drops and 101 always does, so these two have exact counts; the others allow for
    // chance.
    const Case cases[] = {{0, 0, 0}, {101, rolls, rolls}, {100, rolls - 200, rolls - 40}, {50, 4500, 5500}};
    for (const Case& c : cases) {
        w.dropManager->m_powerUpList = {PowerUp{coin, c.probability, 1}};
        int drops = 0;
        for (int i = 0; i < rolls; ++i) drops += w.dropManager->ChoosePowerUp() != nullptr ? 1 : 0;
        EXPECT_GE(drops, c.minDrops) << "p " << c.probability;
        EXPECT_LE(drops, c.maxDrops) << "p " << c.probability;
    }
    // With nothing to choose from, the roll returns null.
    w.dropManager->m_powerUpList.clear();
    EXPECT_EQ(w.dropManager->ChoosePowerUp(), nullptr);
}

TEST_F(EnemyBehaviourTest, EveryDeathRollsOnceAndDropsAboveTheEnemy) {
    RegisterPickupComponents();  // the drop is the game's coin
    const Template* coin = w.T("Coin Pickup");
    // Probability 101 beats all possible draws, so each death must give a coin.
    w.dropManager->m_powerUpList = {PowerUp{coin, 101, 1}};
    // Placed on opposite sides, so that each coin can be matched to its enemy by position.
    EnemyMovement* a = Place(10.0f);
    EnemyMovement* b = Place(-10.0f);
    a->Owner()->GetComponent<EnemyHealth>()->TakeDamage(1000.0f, nullptr);
    b->Owner()->GetComponent<EnemyHealth>()->TakeDamage(1000.0f, nullptr);
    std::vector<SceneObject*> coins;
    w.Scene().FindObjectsWithTag("Coin", coins);
    // No frame has run since the damage, so the drops are made within TakeDamage. A second roll
    // for either death would give more than two coins.
    ASSERT_EQ(coins.size(), 2u);
    // One unit above the enemy, which died at a height of 0.
    EXPECT_EQ(coins[0]->GetTransform().Position(), glm::vec3(10, 1, 0));
    EXPECT_EQ(coins[1]->GetTransform().Position(), glm::vec3(-10, 1, 0));
}

TEST_F(EnemyBehaviourTest, GuardPatrolsChasesOnSightAndSearchesWhenItLosesThePlayer) {
    // The player stands behind the guard, then in front of it.
    SceneObject* body = w.player;
    // The player is switched off while the collider gets its shape, so it becomes active with the
    // final values.
    body->SetActive(false);
    auto* col = body->AddComponent<Collider>();
    col->shape = Collider::Shape::SPHERE;
    col->radius = 0.5f;
    col->center = glm::vec3(0, 1, 0);
    body->SetActive(true);
    SceneObject* g = w.Scene().CreateObject("Guard");
    g->SetActive(false);
    // The eyes are a child of the guard and turn with it. At height 1 they are level with the
    // centre of the player's collider.
    SceneObject* eyes = w.Scene().CreateObject("Eyes", &g->GetTransform());
    eyes->GetTransform().SetLocalPosition(glm::vec3(0, 1, 0));
    auto* guard = g->AddComponent<StatePatternEnemy>();
    guard->eyes = eyes;
    guard->sightRange = 20.0f;
    guard->fieldOfViewDegrees = 60.0f;
    // Chasing lasts 0.5 s, or 30 frames, and searching 1 s, or 60. The waits of 40 and 70 frames
    // below each outlast one of them.
    guard->chasingTime = 0.5f;
    guard->serchingDuration = 1.0f;
    guard->searchingTurnSpeed = 90.0f;
    g->GetTransform().SetPosition(glm::vec3(0, 0, -5));
    // Looks along -z while the player at the origin lies along +z, directly behind.
    g->GetTransform().SetRotation(glm::quatLookAtLH(glm::vec3(0, 0, -1), glm::vec3(0, 1, 0)));
    g->SetActive(true);
    w.Frames(3);
    EXPECT_EQ(guard->currentState, guard->patrolState.get()) << "behind the guard: not seen";
    // Turned to face the player, 5 units away and well inside the sight range of 20.
    g->GetTransform().SetRotation(glm::quatLookAtLH(glm::vec3(0, 0, 1), glm::vec3(0, 1, 0)));
    w.Frames(3);
    EXPECT_EQ(guard->currentState, guard->chaseState.get());
    EXPECT_EQ(guard->chaseTarget.Get(), w.player);
    // From z = -5 this is 195 units away, so the guard loses sight and falls back to searching.
    w.player->GetTransform().SetPosition(glm::vec3(0, 0, -200));  // out of sight range
    w.Frames(40);
    EXPECT_EQ(guard->currentState, guard->alertState.get());
    // The search finds nobody and runs out, which sends the guard back to its patrol.
    w.Frames(70);
    EXPECT_EQ(guard->currentState, guard->patrolState.get());
}

// A fire control as the guard hears it, published the way the HUD's is.
class HeldFire : public Component, public IFireControl {
public:
    bool held = false;
    bool Fire() const override { return held; }

protected:
    // Published on creation, so the control can be found as soon as AddComponent returns.
    void OnCreate() override { IFireControl::Publish(this); }
};

// A guard at z = -5 facing away from the player at the origin, who is out
// of its view until it turns round; a fire control on the HUD.
class GuardHearingTest : public EnemyBehaviourTest {
protected:
    void SetUp() override {
        // Builds the world, player and director that the steps below rely on.
        EnemyBehaviourTest::SetUp();
        SceneObject* body = w.player;
        body->SetActive(false);
        auto* col = body->AddComponent<Collider>();
        col->shape = Collider::Shape::SPHERE;
        col->radius = 0.5f;
        col->center = glm::vec3(0, 1, 0);
        body->SetActive(true);
        fire = w.Scene().CreateObject("Fire")->AddComponent<HeldFire>();
        SceneObject* g = w.Scene().CreateObject("Guard");
        g->SetActive(false);
        SceneObject* eyes = w.Scene().CreateObject("Eyes", &g->GetTransform());
        eyes->GetTransform().SetLocalPosition(glm::vec3(0, 1, 0));
        guard = g->AddComponent<StatePatternEnemy>();
        guard->eyes = eyes;
        guard->sightRange = 20.0f;
        guard->fieldOfViewDegrees = 30.0f;
        // Chasing for 5 s and searching for 10 s outlast the frames these tests run, so neither
        // state can time out before it is checked.
        guard->chasingTime = 5.0f;
        guard->serchingDuration = 10.0f;
        guard->searchingTurnSpeed = 90.0f;
        guard->hearingDistance = 8.0f;
        g->GetTransform().SetPosition(glm::vec3(0, 0, -5));
        g->GetTransform().SetRotation(glm::quatLookAtLH(glm::vec3(0, 0, -1), glm::vec3(0, 1, 0)));
        g->SetActive(true);
        w.Frames(2);
        // The tests start from an unaware guard; one that had already seen the player would make
        // them pass or fail for the wrong reason.
        ASSERT_EQ(guard->currentState, guard->patrolState.get());
    }
    HeldFire* fire = nullptr;
    StatePatternEnemy* guard = nullptr;
};

TEST_F(GuardHearingTest, FireHeldWithinHearingRangeAlertsTheGuardWhichTurnsAndGivesChase) {
    fire->held = true;
    // One frame is enough to hear the shot, and too short to turn round and see the player.
    w.Frames(1);
    EXPECT_EQ(guard->currentState, guard->alertState.get()) << "heard, not yet seen";
    // Fire is released so that the chase has to come from sight, not from more noise.
    fire->held = false;
    // Searching turns it round at 90 degrees a second until the player is in view.
    w.Frames(150);
    EXPECT_EQ(guard->currentState, guard->chaseState.get());
    EXPECT_EQ(guard->chaseTarget.Get(), w.player);
}

TEST_F(GuardHearingTest, TheGuardHearsNothingBeyondItsRangeOrWhenNobodyFires) {
    struct Case {
        float playerZ;  // guard at -5, hearing distance 8
        bool held;
        bool alerted;
    };
    // The guard stands at z = -5, so 2.9 is 7.9 units away and heard, while 3.1 is 8.1 and not. At
    // 0 the player is in range but silent.
    const Case cases[] = {{0.0f, false, false}, {2.9f, true, true}, {3.1f, true, false}};
    for (const Case& c : cases) {
        // Undoes the alert of an earlier case, since the guard would still be searching when the
        // next one begins.
        guard->currentState = guard->patrolState.get();
        w.player->GetTransform().SetPosition(glm::vec3(0, 0, c.playerZ));
        fire->held = c.held;
        w.Frames(3);
        EXPECT_EQ(guard->currentState == guard->alertState.get(), c.alerted) << c.playerZ << " held " << c.held;
        // Released before the next case moves the player, so no noise carries over.
        fire->held = false;
    }
}

}  // namespace
}  // namespace bt::test
