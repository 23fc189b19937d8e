// The event bus: order, re-entrancy, clearing after scene loads, singleton.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CoreComponents.h"
#include "core/EventManager.h"
#include "host/Scene.h"
#include "host/TestEngine.h"

namespace bt {
namespace {

class Sender : public Component {};

class EventManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterCoreComponents();
        busObject = e.GetScene().CreateObject("Bus");
        busObject->AddComponent<EventManager>();
        bus = EventManager::Instance.Get();
        sender = e.GetScene().CreateObject("Sender")->AddComponent<Sender>();
        owner = e.GetScene().CreateObject("Owner")->AddComponent<Sender>();
    }
    // A recording listener owned by `by` (the fixture's owner by default).
    OnEvent Rec(std::string name, Component* by = nullptr) {
        return OnEvent(by != nullptr ? by : owner, [this, name](EVENT_TYPE ev, Component* s, const EventParam& p) {
            calls.push_back(name + ":" + std::to_string(static_cast<int>(ev)));
            lastSender = s;
            lastParam = p;
        });
    }
    OnEvent Owned(OnEvent::Function f) { return OnEvent(owner, std::move(f)); }
    test::TestEngine e;
    SceneObject* busObject = nullptr;
    EventManager* bus = nullptr;
    Sender* sender = nullptr;
    Sender* owner = nullptr;
    std::vector<std::string> calls;
    Component* lastSender = nullptr;
    EventParam lastParam;
};

TEST_F(EventManagerTest, PostingWithoutListenersDoesNothing) {
    bus->PostNotification(EVENT_TYPE::WIN, sender);
    EXPECT_TRUE(bus->Listeners.empty());
}

TEST_F(EventManagerTest, ListenersRunInOrderAndTwiceWhenAddedTwice) {
    bus->AddListener(EVENT_TYPE::ENEMY_DEAD, Rec("a"));
    bus->AddListener(EVENT_TYPE::ENEMY_DEAD, Rec("b"));
    bus->AddListener(EVENT_TYPE::ENEMY_DEAD, Rec("a"));
    bus->PostNotification(EVENT_TYPE::ENEMY_DEAD, sender, 12.5f, 99);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:8", "b:8", "a:8"}));
    EXPECT_EQ(lastSender, sender);
    // Param arrives; Param2 never does.
    ASSERT_TRUE(std::holds_alternative<float>(lastParam));
    EXPECT_FLOAT_EQ(std::get<float>(lastParam), 12.5f);
}

TEST_F(EventManagerTest, AListenerAddedDuringDispatchRunsInTheSameDispatchLast) {
    bus->AddListener(EVENT_TYPE::WIN, Owned([this](EVENT_TYPE, Component*, const EventParam&) {
        calls.push_back("first");
        if (calls.size() == 1) bus->AddListener(EVENT_TYPE::WIN, Rec("added"));
    }));
    bus->AddListener(EVENT_TYPE::WIN, Rec("second"));
    bus->PostNotification(EVENT_TYPE::WIN, sender);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second:22", "added:22"}));
}

TEST_F(EventManagerTest, NestedPostingRunsToCompletionFirst) {
    bus->AddListener(EVENT_TYPE::ENEMY_DEAD, Owned([this](EVENT_TYPE, Component*, const EventParam&) {
        calls.push_back("E1");
        bus->PostNotification(EVENT_TYPE::PLAYER_DEAD, sender);
    }));
    bus->AddListener(EVENT_TYPE::ENEMY_DEAD, Rec("E2"));
    bus->AddListener(EVENT_TYPE::PLAYER_DEAD, Rec("F1"));
    bus->AddListener(EVENT_TYPE::PLAYER_DEAD, Rec("F2"));
    bus->PostNotification(EVENT_TYPE::ENEMY_DEAD, sender);
    EXPECT_EQ(calls, (std::vector<std::string>{"E1", "F1:14", "F2:14", "E2:8"}));
}

TEST_F(EventManagerTest, ManyListenersAddedDuringDispatchDoNotBreakIt) {
    // Growth that would move a vector's storage under the running listener.
    bus->AddListener(EVENT_TYPE::WIN, Owned([this](EVENT_TYPE, Component*, const EventParam&) {
        for (int i = 0; i < 100; ++i) bus->AddListener(EVENT_TYPE::WIN, Owned([](EVENT_TYPE, Component*, const EventParam&) {}));
        calls.push_back("grew");
    }));
    bus->PostNotification(EVENT_TYPE::WIN, sender);
    EXPECT_EQ(calls, std::vector<std::string>{"grew"});
    EXPECT_EQ(bus->Listeners[EVENT_TYPE::WIN].size(), 101u);
}

TEST_F(EventManagerTest, RemoveRedundanciesDropsOnlyEmptyLists) {
    bus->AddListener(EVENT_TYPE::WIN, Rec("a"));
    bus->Listeners[EVENT_TYPE::DEAD];  // an empty list
    bus->AddListener(EVENT_TYPE::GAME_INIT, OnEvent{});
    bus->RemoveRedundancies();
    EXPECT_EQ(bus->Listeners.size(), 1u);
    EXPECT_EQ(bus->Listeners.count(EVENT_TYPE::WIN), 1u);
    bus->RemoveEvent(EVENT_TYPE::WIN);
    EXPECT_TRUE(bus->Listeners.empty());
}

TEST_F(EventManagerTest, SceneLoadClearsEveryListenerAndASecondBusRemovesItself) {
    e->Scenes().RegisterBuilder("Level", [](Scene& s) {
        s.CreateObject("SecondBus")->AddComponent<EventManager>();
        return std::string();
    });
    bus->AddListener(EVENT_TYPE::WIN, Rec("a"));
    ASSERT_EQ(e->LoadScene("Level"), "");
    EXPECT_EQ(EventManager::Instance.Get(), bus);
    EXPECT_TRUE(bus->Listeners.empty());
    bus->PostNotification(EVENT_TYPE::WIN, sender);
    EXPECT_TRUE(calls.empty());
    // The second bus removed its component but kept its object.
    SceneObject* second = e.GetScene().Find("SecondBus");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetComponent<EventManager>(), nullptr);
    EXPECT_NE(e.GetScene().Find("Bus"), nullptr);
}

// Listeners owned by components that are destroyed before the bus forgets
// them: the entry must be skipped, never called (the owner's memory may be
// gone; AddressSanitizer reports a call into it).
class Subscriber : public Component {
public:
    std::vector<std::string>* calls = nullptr;
    void OnEvent(EVENT_TYPE e, Component*, const EventParam&) { calls->push_back(Owner()->Name() + ":" + std::to_string(static_cast<int>(e))); }
};

// Posts WEAPON_PICKED_UP when it is enabled, as a weapon does on activation.
class PostsOnEnable : public Component {
protected:
    void OnEnable() override {
        if (EventManager* bus = EventManager::Instance.Get()) bus->PostNotification(EVENT_TYPE::WEAPON_PICKED_UP, this, 3);
    }
};

TEST_F(EventManagerTest, ASubscriberDestroyedMidSceneIsSkippedAndDropped) {
    auto* gone = e.GetScene().CreateObject("Gone")->AddComponent<Subscriber>();
    auto* stays = e.GetScene().CreateObject("Stays")->AddComponent<Subscriber>();
    gone->calls = stays->calls = &calls;
    bus->AddListener(EVENT_TYPE::ENEMY_DEAD, BindOnEvent(gone));
    bus->AddListener(EVENT_TYPE::ENEMY_DEAD, BindOnEvent(stays));
    e.GetScene().Destroy(gone->Owner());
    e->RunFrame();  // the end of the frame frees it
    bus->PostNotification(EVENT_TYPE::ENEMY_DEAD, sender, 1.0f);
    EXPECT_EQ(calls, std::vector<std::string>{"Stays:8"});
    bus->RemoveRedundancies();
    EXPECT_EQ(bus->Listeners[EVENT_TYPE::ENEMY_DEAD].size(), 1u);
}

TEST_F(EventManagerTest, AnEventPostedWhileTheNextSceneIsBuiltNeverReachesTheOldScene) {
    // The old scene's subscriber is freed before the new scene's components
    // are created, and the bus clears its lists only after that.
    e->Scenes().RegisterBuilder("First", [this](Scene& s) {
        auto* sub = s.CreateObject("OldSubscriber")->AddComponent<Subscriber>();
        sub->calls = &calls;
        bus->AddListener(EVENT_TYPE::WEAPON_PICKED_UP, BindOnEvent(sub));
        return std::string();
    });
    e->Scenes().RegisterBuilder("Second", [](Scene& s) {
        s.CreateObject("Weapon")->AddComponent<PostsOnEnable>();
        return std::string();
    });
    e.GetScene().MarkPersistent(owner->Owner());
    ASSERT_EQ(e->LoadScene("First"), "");
    bus->AddListener(EVENT_TYPE::WEAPON_PICKED_UP, Rec("persistent"));  // an owner that survives the load
    // LoadScene clears the lists after building: re-register the old one.
    auto* old = e.GetScene().Find("OldSubscriber")->GetComponent<Subscriber>();
    bus->AddListener(EVENT_TYPE::WEAPON_PICKED_UP, BindOnEvent(old));
    ASSERT_EQ(e->LoadScene("Second"), "");
    EXPECT_EQ(calls, std::vector<std::string>{"persistent:5"});
}

}  // namespace
}  // namespace bt
