// The object pool: search by tag, growth, reuse, shared tags and sources.

#include <gtest/gtest.h>

#include "core/CoreComponents.h"
#include "core/ObjectPooler.h"
#include "host/Scene.h"
#include "host/TestEngine.h"

namespace bt {
namespace {

// Checks how an ObjectPooler builds its lists and hands out copies. Stub components act as the
// sources: Drops lists drop entries, Enemies lists normal and special ones, and EffectUser names
// what a pooled template or scene object takes while playing. A test fills the stubs first and
// then calls MakePool, whose one frame lets the pooler build. m_polledObjList holds the entries
// and m_listOfLists their copies, matched by index. GetPooledObject returns an inactive copy and
// leaves activating it to the caller, which is what marks it as taken.
class Drops : public Component, public IDropPoolSource {
public:
    std::vector<PoolObject> list;
    const std::vector<PoolObject>& DropPoolObjects() const override { return list; }
};
class Enemies : public Component, public IEnemyPoolSource {
public:
    std::vector<PoolObject> normal, special;
    // Appends instead of assigning, because out may already hold entries from other sources that
    // must survive.
    void NormalEnemyPoolObjects(std::vector<PoolObject>& out) const override { out.insert(out.end(), normal.begin(), normal.end()); }
    void SpecialEnemyPoolObjects(std::vector<PoolObject>& out) const override { out.insert(out.end(), special.begin(), special.end()); }
};

// An effect user: every copy of a pooled template carrying it, and every one
// in the scene, names what it takes from the pool while playing.
class EffectUser : public Component, public IPoolUser {
public:
    static void Reflect(Fields<EffectUser>&) {}
    // Shared by all instances, so copies made from a template need no setup of their own. It
    // outlives a test, so a test that fills it must also clear it.
    static inline std::vector<PoolObject> names;
    // A non-empty list here replaces the shared names for this instance; an empty one falls back
    // to them.
    std::vector<PoolObject> own;
    void PooledTemplates(std::vector<PoolObject>& out) const override {
        const auto& list = own.empty() ? names : own;
        out.insert(out.end(), list.begin(), list.end());
    }
};

// Supplies a fresh engine with five templates for each test. None is pooled until a source lists
// it or a request asks for it.
class ObjectPoolerTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterCoreComponents();
        coin = e->Templates().Add("Coin", nlohmann::json::parse(R"({"name": "Coin", "tag": "Coin"})"));
        // Carries the same tag as Coin under another name, for the check that pools are found by
        // tag.
        coin2 = e->Templates().Add("Coin2", nlohmann::json::parse(R"({"name": "Coin2", "tag": "Coin"})"));
        walker = e->Templates().Add("Walker", nlohmann::json::parse(R"({"name": "Walker", "tag": "Enemy Walker"})"));
        boss = e->Templates().Add("Boss", nlohmann::json::parse(R"({"name": "Boss", "tag": "Enemy Boss"})"));
        fx = e->Templates().Add("Fx", nlohmann::json::parse(R"({"name": "Fx", "tag": "Fx"})"));
    }
    // Sources must be in the scene before this call, since the pooler reads them during the frame
    // run here. The growth flag is likewise set before that frame.
    ObjectPooler* MakePool(bool grow) {
        SceneObject* o = e.GetScene().CreateObject("Pool");
        auto* p = o->AddComponent<ObjectPooler>();
        p->m_willGrow = grow;
        e.Frames(1);
        return p;
    }
    test::TestEngine e;
    const Template *coin, *coin2, *walker, *boss, *fx;
};

// Expected effect count: 4 strikers naming 2 effects each, plus 3 for the scene's own user, gives
// 11.
TEST_F(ObjectPoolerTest, EffectPoolsAreSizedFromTheirUsersAtLevelStart) {
    // The component type must be known by name before a template that mentions it is instantiated.
    ComponentRegistry::Global().Register<EffectUser>("TestEffectUser");
    const Template* striker = e->Templates().Add(
        "Striker", nlohmann::json::parse(R"({"name": "Striker", "tag": "Enemy Striker",
                                             "components": [{"type": "TestEffectUser"}]})"));
    EffectUser::names = {PoolObject{fx, 2}};
    auto* drops = e.GetScene().CreateObject("Drops")->AddComponent<Drops>();
    drops->list = {PoolObject{coin, 3}};
    auto* enemies = e.GetScene().CreateObject("Enemies")->AddComponent<Enemies>();
    enemies->normal = {PoolObject{striker, 4}};
    // A user of the scene itself: three more effects, and fewer coins than
    // the configured pool already has.
    e.GetScene().CreateObject("Director")->AddComponent<EffectUser>()->own = {PoolObject{fx, 3}, PoolObject{coin, 1}};
    // Growth is off, so a pool sized too small would show up as a null copy below.
    ObjectPooler* pool = MakePool(false);
    // Coins, strikers and effects. The director's single coin is covered by the 3 already
    // configured, so it adds neither a list nor a copy.
    ASSERT_EQ(pool->m_listOfLists.size(), 3u);
    EXPECT_EQ(pool->m_listOfLists[0].size(), 3u) << "coins";
    EXPECT_EQ(pool->m_polledObjList[2].Object, fx);
    EXPECT_EQ(pool->m_listOfLists[2].size(), 4u * 2u + 3u);
    // Play takes them all without making anything.
    for (int i = 0; i < 11; ++i) {
        SceneObject* copy = pool->GetPooledObject(fx);
        ASSERT_NE(copy, nullptr) << i;
        // Without this the copy would count as free and the next turn would get the same one.
        copy->SetActive(true);
    }
    // The twelfth request finds all 11 copies active. The tag already has a list, so no default
    // pool is made for it either.
    EXPECT_EQ(pool->GetPooledObject(fx), nullptr);
    EXPECT_EQ(pool->m_listOfLists.size(), 3u);
    EXPECT_EQ(pool->m_listOfLists[2].size(), 11u);
    // Clears the shared list so that the next test's effect users name nothing.
    EffectUser::names.clear();
}

// Entries follow the order drops, normal enemies, special enemies, and the lists of copies use the
// same indices.
TEST_F(ObjectPoolerTest, PoolsAreBuiltFromTheSourcesInOrder) {
    auto* drops = e.GetScene().CreateObject("Drops")->AddComponent<Drops>();
    drops->list = {PoolObject{coin, 3}};
    auto* enemies = e.GetScene().CreateObject("Enemies")->AddComponent<Enemies>();
    enemies->normal = {PoolObject{walker, 4}};
    enemies->special = {PoolObject{boss, 2}};
    ObjectPooler* pool = MakePool(false);
    ASSERT_EQ(pool->m_polledObjList.size(), 3u);
    EXPECT_EQ(pool->m_polledObjList[0].Object, coin);
    EXPECT_EQ(pool->m_polledObjList[1].Object, walker);
    EXPECT_EQ(pool->m_polledObjList[2].Object, boss);
    ASSERT_EQ(pool->m_listOfLists.size(), 3u);
    EXPECT_EQ(pool->m_listOfLists[1].size(), 4u);
    // Copies wait inactive at the origin and already carry their template's tag.
    for (const auto& copy : pool->m_listOfLists[1]) {
        EXPECT_FALSE(copy->ActiveSelf());
        EXPECT_EQ(copy->Tag(), "Enemy Walker");
        EXPECT_EQ(copy->GetTransform().Position(), glm::vec3(0.0f));
    }
    SceneObject* b = pool->GetPooledObject(boss);
    EXPECT_EQ(b, pool->m_listOfLists[2][0].Get());
    // A successful search leaves the index of the list it found, here 2 for the boss.
    EXPECT_EQ(pool->listIndex, 2);
}

TEST_F(ObjectPoolerTest, AnUnknownTagMakesAPoolOfFiveAndReturnsItsFirstCopy) {
    ObjectPooler* pool = MakePool(false);
    // Remembered because making a pool on demand must not move listIndex, unlike finding an
    // existing one.
    const int before = pool->listIndex;
    SceneObject* a = pool->GetPooledObject(fx);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(pool->m_listOfLists.size(), 1u);
    EXPECT_EQ(pool->m_listOfLists[0].size(), 5u);
    EXPECT_EQ(pool->m_polledObjList[0].Count, 5);
    EXPECT_EQ(pool->listIndex, before);
    EXPECT_FALSE(a->ActiveSelf());
    // Still inactive: the same copy again.
    EXPECT_EQ(pool->GetPooledObject(fx), a);
}

TEST_F(ObjectPoolerTest, GrowthByOneCopyPerRequestOrNone) {
    for (bool grow : {true, false}) {
        SCOPED_TRACE(grow);
        ObjectPooler* pool = MakePool(grow);
        // The first request makes the default five copies, and activating each result uses them
        // all up.
        for (int i = 0; i < 5; ++i) pool->GetPooledObject(fx)->SetActive(true);
        SceneObject* extra = pool->GetPooledObject(fx);
        if (grow) {
            ASSERT_NE(extra, nullptr);
            EXPECT_EQ(pool->m_listOfLists[0].size(), 6u);
            // Taking the sixth copy leaves none free, so the next request has to add a seventh.
            extra->SetActive(true);
            pool->GetPooledObject(fx);
            EXPECT_EQ(pool->m_listOfLists[0].size(), 7u);
        } else {
            EXPECT_EQ(extra, nullptr);
            EXPECT_EQ(pool->m_listOfLists[0].size(), 5u);
        }
        // Both passes share one engine, so the first pooler and its copies must go before the
        // second is made. The copies are scene objects destroyed one by one, and the frame at the
        // end completes the removal.
        e.GetScene().Destroy(pool->Owner());
        for (auto& list : pool->m_listOfLists) {
            for (auto& h : list) e.GetScene().Destroy(h.Get());
        }
        e.Frames(1);
    }
}

TEST_F(ObjectPoolerTest, AFreedCopyComesBackBeforeLaterOnesAndTagsSharePools) {
    ObjectPooler* pool = MakePool(true);
    SceneObject* first = pool->GetPooledObject(coin);
    first->SetActive(true);
    SceneObject* second = pool->GetPooledObject(coin);
    EXPECT_NE(second, first);
    second->SetActive(true);
    // Deactivating is all it takes to give a copy back. The search runs from the front of the
    // list, so this one is found before any later free copy.
    first->SetActive(false);
    EXPECT_EQ(pool->GetPooledObject(coin), first);
    // Coin2 shares the tag: it gets copies of Coin from the same pool.
    SceneObject* shared = pool->GetPooledObject(coin2);
    // The copy was never activated after the last request, so the request for Coin2 gets the very
    // same object.
    EXPECT_EQ(shared, first);
    EXPECT_EQ(shared->Name(), "Coin");
    EXPECT_EQ(pool->m_listOfLists.size(), 1u);
}

}  // namespace
}  // namespace bt
