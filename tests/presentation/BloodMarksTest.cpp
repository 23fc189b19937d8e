// Blood marks: one per death under the body, a smaller one where a hard hit
// lands, held then faded to nothing, a pool that never grows (the oldest mark
// is taken), steady frames that allocate nothing, and no draw from the
// gameplay stream.

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/EventManager.h"
#include "core/HitMarks.h"
#include "host/Log.h"
#include "host/Published.h"
#include "host/Random.h"
#include "host/Scene.h"
#include "host/TestEngine.h"
#include "host/render/MeshRenderer.h"
#include "host/render/RenderComponents.h"
#include "presentation/BloodMarks.h"
#include "presentation/PresentationComponents.h"

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*))
    __attribute__((weak));

namespace bt {
namespace {

// Stands in for a dying zombie's health: the sender of ENEMY_DEAD.
class DyingEnemy : public Component {
public:
    static void Reflect(Fields<DyingEnemy>&) {}
};

constexpr float LIFT = 0.03f;
constexpr glm::vec4 MARK_COLOR{0.6f, 0.05f, 0.05f, 0.8f};

class BloodMarksTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterPresentationComponents();
        RegisterRenderComponents();
        ComponentRegistry::Global().Register<DyingEnemy>("DyingEnemy");
        bus = e.GetScene().CreateObject("EventManager")->AddComponent<EventManager>();
        mark = e->Templates().Add("Mark", nlohmann::json::parse(R"({"name": "Mark", "components": [
            {"type": "MeshRenderer", "fields": {"mesh": "zombie_blood_mark", "color": [0.6, 0.05, 0.05, 0.8]}}]})"));
        enemy = e.GetScene().CreateObject("Enemy")->AddComponent<DyingEnemy>();
    }

    BloodMarks* Make(int32_t poolSize, float hold = 4.0f, float fade = 6.0f) {
        SceneObject* o = e.GetScene().CreateObject("BloodMarks");
        o->SetActive(false);
        auto* m = o->AddComponent<BloodMarks>();
        m->m_markTemplate = mark;
        m->m_poolSize = poolSize;
        m->m_holdTime = hold;
        m->m_fadeTime = fade;
        m->m_lift = LIFT;
        o->SetActive(true);
        e.Frames(1);  // subscribed
        return m;
    }

    void Die(const glm::vec3& at) {
        enemy->GetTransform().SetPosition(at);
        bus->PostNotification(EVENT_TYPE::ENEMY_DEAD, enemy);
    }

    static const BloodMarks::Mark* At(const BloodMarks& m, const glm::vec3& ground) {
        for (const auto& k : m.Marks()) {
            const SceneObject* o = k.object.Get();
            if (k.showing && o && glm::length(o->GetTransform().Position() - (ground + glm::vec3(0, LIFT, 0))) < 1e-4f)
                return &k;
        }
        return nullptr;
    }

    test::TestEngine e;
    EventManager* bus = nullptr;
    const Template* mark = nullptr;
    DyingEnemy* enemy = nullptr;
};

TEST_F(BloodMarksTest, EachDeathLaysOneFlatUnshadowedMarkUnderTheBody) {
    BloodMarks* m = Make(8);
    ASSERT_EQ(m->Marks().size(), 8u);
    EXPECT_EQ(m->Showing(), 0);
    const glm::vec3 places[] = {{3, 0, -2}, {-7.5f, 0.15f, 4}, {0, 0, 0}};  // the second on a kerb
    for (const auto& p : places) Die(p);
    EXPECT_EQ(m->Showing(), 3);
    for (const auto& p : places) {
        SCOPED_TRACE(p.x);
        const BloodMarks::Mark* k = At(*m, p);
        ASSERT_NE(k, nullptr);
        const Transform& t = k->object.Get()->GetTransform();
        EXPECT_NEAR(t.Up().y, 1.0f, 1e-4f) << "lies flat";
        EXPECT_GE(t.LocalScale().x, m->m_sizeRange.x);
        EXPECT_LE(t.LocalScale().x, m->m_sizeRange.y);
        const MeshRenderer* r = k->renderer.Get();
        ASSERT_NE(r, nullptr);
        EXPECT_FALSE(r->CastShadows());
        EXPECT_FLOAT_EQ(r->Color().a, MARK_COLOR.a);
    }
    // A death posted without a sender lays nothing.
    bus->PostNotification(EVENT_TYPE::ENEMY_DEAD, nullptr);
    EXPECT_EQ(m->Showing(), 3);
}

TEST_F(BloodMarksTest, AHardHitLaysASmallerMarkWhereTheZombieStandsALightOneNone) {
    BloodMarks* m = Make(16);
    const float share = m->m_hardHitShare, factor = m->m_hitSizeFactor;
    ASSERT_LT(factor, 1.0f);
    struct Hit {
        float damage, fullHealth;
        bool marks;
    };
    const Hit hits[] = {
        {40.0f, 75.0f, true},                   // a shotgun blast on a walker
        {share * 75.0f, 75.0f, true},           // just hard enough
        {share * 75.0f - 0.5f, 75.0f, false},   // just too light
        {10.0f, 75.0f, false},                  // a pistol round
        {10.0f, 20.0f, true},                   // the same round on a weak zombie
        {40.0f, 300.0f, false},                 // the blast on a big one
        {5.0f, 0.0f, false},                    // no full health to share
        {0.0f, 75.0f, false},
    };
    int laid = 0;
    for (size_t i = 0; i < std::size(hits); ++i) {
        const Hit& h = hits[i];
        SCOPED_TRACE(::testing::Message() << h.damage << " of " << h.fullHealth);
        const glm::vec3 at{static_cast<float>(i) * 3.0f, 0.1f, -2.0f};
        m->EnemyHit(at, h.damage, h.fullHealth);
        laid += h.marks ? 1 : 0;
        EXPECT_EQ(m->Showing(), laid);
        const BloodMarks::Mark* k = At(*m, at);
        ASSERT_EQ(k != nullptr, h.marks);
        if (k == nullptr) continue;
        const float size = k->object.Get()->GetTransform().LocalScale().x;
        EXPECT_GE(size, factor * m->m_sizeRange.x - 1e-4f);
        EXPECT_LE(size, factor * m->m_sizeRange.y + 1e-4f);
    }
}

TEST_F(BloodMarksTest, EnemiesReachTheMarksThroughTheirSlotWhileTheLevelHasThem) {
    BloodMarks* m = Make(4);
    IHitMarks* marks = Published<IHitMarks>::Get();
    ASSERT_EQ(marks, static_cast<IHitMarks*>(m));
    marks->EnemyHit({1, 0, 1}, 50.0f, 75.0f);
    EXPECT_EQ(m->Showing(), 1);
    e.GetScene().Destroy(m->Owner());
    e.Frames(1);
    EXPECT_EQ(Published<IHitMarks>::Get(), nullptr) << "a level without marks goes without";
}

TEST_F(BloodMarksTest, HitMarksAndDeathMarksShareThePoolOldestFirst) {
    BloodMarks* m = Make(2);
    m->m_sizeRange = {1.0f, 1.2f};  // no hit mark is as large as a death's
    const glm::vec3 death{0, 0, 0}, hit1{5, 0, 0}, hit2{9, 0, 0};
    Die(death);
    e.Frames(2);
    m->EnemyHit(hit1, 50.0f, 75.0f);
    e.Frames(2);
    m->EnemyHit(hit2, 50.0f, 75.0f);  // takes the death's slot, the oldest
    EXPECT_EQ(m->GetTransform().ChildCount(), 2) << "the pool does not grow";
    EXPECT_EQ(At(*m, death), nullptr);
    const BloodMarks::Mark* newest = At(*m, hit2);
    const BloodMarks::Mark* older = At(*m, hit1);
    ASSERT_TRUE(newest && older);
    EXPECT_LT(newest->age, older->age);
    EXPECT_LE(newest->object.Get()->GetTransform().LocalScale().x, m->m_hitSizeFactor * m->m_sizeRange.y + 1e-4f);
    // A death on the reused slot lays a mark of full size again.
    Die(death);
    const BloodMarks::Mark* k = At(*m, death);
    ASSERT_NE(k, nullptr);
    EXPECT_GE(k->object.Get()->GetTransform().LocalScale().x, m->m_sizeRange.x - 1e-4f);
}

TEST_F(BloodMarksTest, AMarkHoldsThenFadesToNothingAndItsSlotIsTakenAgain) {
    BloodMarks* m = Make(1, 4.0f, 6.0f);
    Die({1, 0, 1});
    const BloodMarks::Mark& k = m->Marks()[0];
    SceneObject* o = k.object.Get();
    const MeshRenderer* r = k.renderer.Get();
    ASSERT_TRUE(o && r);
    struct Step {
        int frames;      // frames to run before looking (60 a second)
        float alpha;     // the share of the full alpha expected
        bool shown;
    };
    const Step steps[] = {
        {180, 1.0f, true},   // 3 s: held
        {240, 0.5f, true},   // 7 s: half way through the fade
        {150, 0.083f, true}, // 9.5 s: nearly gone
        {40, 0.0f, false},   // past 10 s: gone, its object hidden
    };
    for (const Step& s : steps) {
        e.Frames(s.frames);
        SCOPED_TRACE(k.age);
        EXPECT_EQ(o->ActiveSelf(), s.shown);
        EXPECT_EQ(k.showing, s.shown);
        if (s.shown) {
            EXPECT_NEAR(r->Color().a / MARK_COLOR.a, s.alpha, 0.02f);
        }
    }
    EXPECT_EQ(m->Showing(), 0);
    // The next death takes the same slot, at full strength again.
    Die({-4, 0, 6});
    EXPECT_EQ(k.object.Get(), o);
    EXPECT_TRUE(o->ActiveSelf());
    EXPECT_NE(At(*m, {-4, 0, 6}), nullptr);
    e.Frames(1);
    EXPECT_FLOAT_EQ(r->Color().a, MARK_COLOR.a);
}

TEST_F(BloodMarksTest, APoolThatIsAllShowingTakesItsOldestMark) {
    BloodMarks* m = Make(3);
    const Transform& root = m->GetTransform();
    const glm::vec3 places[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
    for (const auto& p : places) {
        Die(p);
        e.Frames(2);
    }
    EXPECT_EQ(root.ChildCount(), 3) << "the pool does not grow";
    EXPECT_EQ(m->Showing(), 3);
    EXPECT_EQ(At(*m, places[0]), nullptr);
    EXPECT_EQ(At(*m, places[1]), nullptr);
    for (int i = 2; i < 5; ++i) EXPECT_NE(At(*m, places[i]), nullptr) << i;
    // The marks laid latest are the youngest.
    const BloodMarks::Mark* newest = At(*m, places[4]);
    const BloodMarks::Mark* oldest = At(*m, places[2]);
    ASSERT_TRUE(newest && oldest);
    EXPECT_LT(newest->age, oldest->age);
}

// Counts the allocations of the thread that runs the frames; the engine's
// workers are not part of a frame.
std::atomic<bool> g_counting{false};
std::atomic<int> g_allocations{0};
pthread_t g_countedThread;
void CountAllocation(const volatile void*, size_t) {
    if (g_counting.load(std::memory_order_relaxed) && pthread_equal(pthread_self(), g_countedThread))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
}
void IgnoreFree(const volatile void*) {}

TEST_F(BloodMarksTest, SteadyFramesOfDyingZombiesAllocateNothing) {
    if (__sanitizer_install_malloc_and_free_hooks == nullptr) GTEST_SKIP() << "needs a sanitizer build";
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(CountAllocation, IgnoreFree) != 0;
    ASSERT_TRUE(installed);
    Log::SetDebugConsole(false);
    BloodMarks* m = Make(6, 0.5f, 0.5f);
    auto play = [&](int frames) {
        for (int f = 0; f < frames; ++f) {
            if (f % 7 == 0) Die({static_cast<float>(f % 13), 0, static_cast<float>(f % 5)});
            if (f % 5 == 0) m->EnemyHit({static_cast<float>(f % 11), 0, 1}, f % 2 == 0 ? 50.0f : 5.0f, 75.0f);
            e.Frames(1);
        }
    };
    play(240);  // every slot laid, faded and taken again
    g_allocations = 0;
    g_countedThread = pthread_self();
    g_counting = true;
    play(240);
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0);
    EXPECT_GT(m->Showing(), 0);
}

TEST_F(BloodMarksTest, MarksDrawOnlyFromACosmeticStream) {
    BloodMarks* m = Make(4);
    const Random gameplay = e->Rng();
    const Random dressing = e->CosmeticRng(CosmeticStream::DRESSING);
    for (int i = 0; i < 10; ++i) {
        Die({static_cast<float>(i), 0, 0});
        m->EnemyHit({static_cast<float>(i), 0, 2}, 60.0f, 75.0f);
        e.Frames(3);
    }
    Random before = gameplay;
    EXPECT_EQ(before.NextU64(), e->Rng().NextU64());
    Random dressingBefore = dressing;
    EXPECT_NE(dressingBefore.NextU64(), e->CosmeticRng(CosmeticStream::DRESSING).NextU64()) << "the marks did draw";
}

TEST_F(BloodMarksTest, ALevelWithoutTheMarkTemplateFailsToBuild) {
    const nlohmann::json objects = nlohmann::json::parse(R"([{"name": "BloodMarks", "components": [
        {"type": "BloodMarks", "fields": {"m_poolSize": 4}}]}])");
    const std::string error = e.GetScene().BuildFromJson(objects, "Level.json");
    EXPECT_NE(error.find("m_markTemplate"), std::string::npos) << error;
}

}  // namespace
}  // namespace bt
