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
    }
    OnEvent Rec(std::string name) {
        return [this, name](EVENT_TYPE ev, Component* s, const EventParam& p) {
            calls.push_back(name + ":" + std::to_string(static_cast<int>(ev)));
            lastSender = s;
            lastParam = p;
        };
    }
    test::TestEngine e;
    SceneObject* busObject = nullptr;
    EventManager* bus = nullptr;
    Sender* sender = nullptr;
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
    bus->AddListener(EVENT_TYPE::WIN, [this](EVENT_TYPE, Component*, const EventParam&) {
        calls.push_back("first");
        if (calls.size() == 1) bus->AddListener(EVENT_TYPE::WIN, Rec("added"));
    });
    bus->AddListener(EVENT_TYPE::WIN, Rec("second"));
    bus->PostNotification(EVENT_TYPE::WIN, sender);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second:22", "added:22"}));
}

TEST_F(EventManagerTest, NestedPostingRunsToCompletionFirst) {
    bus->AddListener(EVENT_TYPE::ENEMY_DEAD, [this](EVENT_TYPE, Component*, const EventParam&) {
        calls.push_back("E1");
        bus->PostNotification(EVENT_TYPE::PLAYER_DEAD, sender);
    });
    bus->AddListener(EVENT_TYPE::ENEMY_DEAD, Rec("E2"));
    bus->AddListener(EVENT_TYPE::PLAYER_DEAD, Rec("F1"));
    bus->AddListener(EVENT_TYPE::PLAYER_DEAD, Rec("F2"));
    bus->PostNotification(EVENT_TYPE::ENEMY_DEAD, sender);
    EXPECT_EQ(calls, (std::vector<std::string>{"E1", "F1:14", "F2:14", "E2:8"}));
}

TEST_F(EventManagerTest, ManyListenersAddedDuringDispatchDoNotBreakIt) {
    // Growth that would move a vector's storage under the running listener.
    bus->AddListener(EVENT_TYPE::WIN, [this](EVENT_TYPE, Component*, const EventParam&) {
        for (int i = 0; i < 100; ++i) bus->AddListener(EVENT_TYPE::WIN, [](EVENT_TYPE, Component*, const EventParam&) {});
        calls.push_back("grew");
    });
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

}  // namespace
}  // namespace bt
