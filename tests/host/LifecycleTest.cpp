// Lifecycle order, activation, destruction and handles.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "TestEngine.h"
#include "host/Scene.h"

namespace bt {
namespace {

std::vector<std::string>* g_log = nullptr;

// Records every lifecycle moment with the object's name.
class Probe : public Component {
public:
    static void Reflect(Fields<Probe>&) {}
    std::string Tag() const { return Owner()->Name(); }
    void Rec(const char* what) {
        if (g_log) g_log->push_back(Tag() + ":" + what);
    }
    std::function<void(Probe&)> onFirstFrame;
    std::function<void(Probe&)> onFrame;

protected:
    void OnCreate() override { Rec("create"); }
    void OnEnable() override { Rec("enable"); }
    void OnFirstFrame() override {
        Rec("first");
        if (onFirstFrame) onFirstFrame(*this);
    }
    void OnPhysicsStep() override { Rec("physics"); }
    void OnFrame() override {
        Rec("frame");
        if (onFrame) onFrame(*this);
    }
    void OnLateFrame() override { Rec("late"); }
    void OnDisable() override { Rec("disable"); }
    void OnDestroyed() override { Rec("destroyed"); }
    void OnSceneLoaded(int) override { Rec("loaded"); }
};

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { g_log = &log; }
    void TearDown() override { g_log = nullptr; }
    std::vector<std::string> log;
    test::TestEngine e;
};

TEST_F(LifecycleTest, OneFrameRunsTheMomentsInOrder) {
    e->Time().SetFixedDeltaTime(1.0f / 60.0f);
    SceneObject* a = e.GetScene().CreateObject("a");
    a->AddComponent<Probe>();
    EXPECT_EQ(log, (std::vector<std::string>{"a:create", "a:enable"}));
    log.clear();
    e.Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:first", "a:physics", "a:frame", "a:late"}));
    log.clear();
    e.Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:physics", "a:frame", "a:late"}));
}

TEST_F(LifecycleTest, InactiveObjectWaitsForActivationBeforeCreation) {
    SceneObject* a = e.GetScene().CreateObject("a");
    a->SetActive(false);
    a->AddComponent<Probe>();
    e.Frames(2);
    EXPECT_TRUE(log.empty());
    a->SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"a:create", "a:enable"}));
    a->SetActive(false);
    a->SetActive(true);
    e.Frames(1);
    // Created once; first frame once, on the first frame it is active.
    EXPECT_EQ(std::count(log.begin(), log.end(), "a:create"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "a:first"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "a:disable"), 1);
}

TEST_F(LifecycleTest, DeactivatingAParentDisablesChildrenAndSkipsTheirFrames) {
    SceneObject* p = e.GetScene().CreateObject("p");
    SceneObject* c = e.GetScene().CreateObject("c", &p->GetTransform());
    c->AddComponent<Probe>();
    e.Frames(1);
    log.clear();
    p->SetActive(false);
    EXPECT_FALSE(c->ActiveInHierarchy());
    EXPECT_TRUE(c->ActiveSelf());
    e.Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"c:disable"}));
}

TEST_F(LifecycleTest, ObjectsMadeDuringAFrameStartOnTheNextFrame) {
    e->Time().SetFixedDeltaTime(1.0f / 60.0f);
    SceneObject* a = e.GetScene().CreateObject("a");
    auto* p = a->AddComponent<Probe>();
    bool made = false;
    p->onFrame = [&](Probe& self) {
        if (made) return;
        made = true;
        self.GetScene().CreateObject("b")->AddComponent<Probe>();
    };
    e.Frames(1);
    // b is created inside a's frame step but gets no frame step of its own yet.
    EXPECT_EQ(log, (std::vector<std::string>{"a:create", "a:enable", "a:first", "a:physics", "a:frame",
                                             "b:create", "b:enable", "a:late"}));
    log.clear();
    e.Frames(1);
    EXPECT_EQ(log[0], "b:first");
}

// A component whose class has no per-frame moments of its own.
class Quiet : public Component {
public:
    static void Reflect(Fields<Quiet>&) {}
};

TEST_F(LifecycleTest, PerFrameCallsKeepCreationOrderAsQuietAndDestroyedComponentsLeave) {
    e->Time().SetFixedDeltaTime(1.0f / 60.0f);
    Scene& s = e.GetScene();
    SceneObject* a = s.CreateObject("a");
    a->AddComponent<Probe>();
    s.CreateObject("q1")->AddComponent<Quiet>();
    SceneObject* b = s.CreateObject("b");
    auto* pb = b->AddComponent<Probe>();
    s.CreateObject("q2")->AddComponent<Quiet>();
    SceneObject* c = s.CreateObject("c");
    c->AddComponent<Probe>();
    e.Frames(2);
    log.clear();
    // b destroys c at once in its frame step and adds d, which waits a frame.
    pb->onFrame = [&](Probe& self) {
        self.onFrame = nullptr;
        s.DestroyImmediate(c);
        s.CreateObject("d")->AddComponent<Probe>();
    };
    e.Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:physics", "b:physics", "c:physics", "a:frame", "b:frame",
                                             "c:disable", "c:destroyed", "d:create", "d:enable", "a:late",
                                             "b:late"}));
    log.clear();
    e.Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"d:first", "a:physics", "b:physics", "d:physics", "a:frame",
                                             "b:frame", "d:frame", "a:late", "b:late", "d:late"}));
}

// A component that sleeps (its object inactive, or itself disabled) leaves
// the per-frame calls and comes back in its place in creation order. Woken
// inside a pass, it is called by that pass when it comes after the component
// that woke it, otherwise from the next pass; woken between frames, from the
// next frame on. Destroyed while asleep, it is simply gone.
TEST_F(LifecycleTest, SleepingComponentsComeBackInTheirPlaceInCreationOrder) {
    enum class Sleep { OBJECT, COMPONENT };
    struct Case {
        const char* name;
        Sleep sleep;
        const char* waker;  // "a" or "c" wakes b in its frame step; "" between frames
        std::vector<std::string> wakeFrame;
    };
    const std::vector<std::string> allThree = {"a:physics", "b:physics", "c:physics", "a:frame", "b:frame",
                                               "c:frame",   "a:late",    "b:late",    "c:late"};
    const std::vector<std::string> byEarlier = {"a:physics", "c:physics", "a:frame", "b:enable", "b:frame",
                                                "c:frame",   "a:late",    "b:late",  "c:late"};
    const std::vector<std::string> byLater = {"a:physics", "c:physics", "a:frame", "c:frame",
                                              "b:enable",  "a:late",    "b:late",  "c:late"};
    const Case cases[] = {
        {"object woken by an earlier component", Sleep::OBJECT, "a", byEarlier},
        {"object woken by a later component", Sleep::OBJECT, "c", byLater},
        {"object woken between frames", Sleep::OBJECT, "", allThree},
        {"component woken by an earlier component", Sleep::COMPONENT, "a", byEarlier},
        {"component woken by a later component", Sleep::COMPONENT, "c", byLater},
        {"component woken between frames", Sleep::COMPONENT, "", allThree},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        test::TestEngine& engine = e;
        engine->Time().SetFixedDeltaTime(1.0f / 60.0f);
        Scene& s = engine.GetScene();
        s.DestroyAll();
        Probe* a = s.CreateObject("a")->AddComponent<Probe>();
        Probe* b = s.CreateObject("b")->AddComponent<Probe>();
        Probe* c = s.CreateObject("c")->AddComponent<Probe>();
        auto setAwake = [&](bool awake) {
            if (k.sleep == Sleep::OBJECT) {
                b->Owner()->SetActive(awake);
            } else {
                b->SetEnabled(awake);
            }
        };
        engine.Frames(2);
        setAwake(false);
        engine.Frames(3);  // several passes without b
        log.clear();
        const std::string waker = k.waker;
        if (waker.empty()) {
            setAwake(true);
            log.clear();
        } else {
            Probe* w = waker == "a" ? a : c;
            w->onFrame = [&](Probe& self) {
                self.onFrame = nullptr;
                setAwake(true);
            };
        }
        engine.Frames(1);
        EXPECT_EQ(log, k.wakeFrame);
        log.clear();
        engine.Frames(1);
        EXPECT_EQ(log, allThree);

        // Asleep again, then destroyed: it is never called again.
        setAwake(false);
        engine.Frames(1);
        s.DestroyImmediate(b->Owner());
        log.clear();
        engine.Frames(2);
        EXPECT_EQ(log, (std::vector<std::string>{"a:physics", "c:physics", "a:frame", "c:frame", "a:late", "c:late",
                                                 "a:physics", "c:physics", "a:frame", "c:frame", "a:late",
                                                 "c:late"}));
    }
}

// A whole pool woken at once, in any order, is called in creation order,
// interleaved with the components that stayed awake: woken between frames,
// from the next frame on; woken by a component in the middle of the frame
// pass, those behind the waker in that very pass and those before it from
// the next. One that wakes during the pass and is put back to sleep, or
// destroyed, before its turn is not called.
TEST_F(LifecycleTest, AWokenPoolIsCalledInCreationOrderWhateverOrderItWakesIn) {
    enum class Order { ASCENDING, DESCENDING, STRIDED };
    struct Case {
        const char* name;
        Order order;
        bool duringPass;
    };
    const Case cases[] = {
        {"ascending, between frames", Order::ASCENDING, false},
        {"descending, between frames", Order::DESCENDING, false},
        {"strided, between frames", Order::STRIDED, false},
        {"ascending, during the pass", Order::ASCENDING, true},
        {"descending, during the pass", Order::DESCENDING, true},
        {"strided, during the pass", Order::STRIDED, true},
    };
    constexpr int N = 24;
    constexpr int WAKER = N / 2;  // the awake component in the middle wakes them
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Scene& s = e.GetScene();
        s.DestroyAll();
        // Awake "aI" and sleeping "pI" alternate in creation order.
        std::vector<Probe*> awake, pool;
        for (int i = 0; i < N; ++i) {
            awake.push_back(s.CreateObject("a" + std::to_string(i))->AddComponent<Probe>());
            pool.push_back(s.CreateObject("p" + std::to_string(i))->AddComponent<Probe>());
        }
        e.Frames(1);
        for (Probe* p : pool) p->Owner()->SetActive(false);
        e.Frames(2);
        std::vector<int> wakeOrder;
        for (int i = 0; i < N; ++i) wakeOrder.push_back(i);
        if (k.order == Order::DESCENDING) std::reverse(wakeOrder.begin(), wakeOrder.end());
        if (k.order == Order::STRIDED) {
            wakeOrder.clear();
            for (int start = 0; start < 5; ++start) {
                for (int i = (start * 3) % 5; i < N; i += 5) wakeOrder.push_back(i);
            }
        }
        ASSERT_EQ(wakeOrder.size(), static_cast<size_t>(N));
        auto wakeAll = [&] {
            for (int i : wakeOrder) pool[static_cast<size_t>(i)]->Owner()->SetActive(true);
        };
        // Expected frame calls of the frame in which they wake.
        std::vector<std::string> expected;
        for (int i = 0; i < N; ++i) {
            expected.push_back("a" + std::to_string(i) + ":frame");
            const bool called = !k.duringPass || i >= WAKER;  // p_WAKER comes right after the waker
            if (called) expected.push_back("p" + std::to_string(i) + ":frame");
        }
        bool woken = false;
        if (k.duringPass) {
            awake[WAKER]->onFrame = [&](Probe&) {
                if (woken) return;
                woken = true;
                wakeAll();
            };
        } else {
            wakeAll();
        }
        auto frameCalls = [&] {
            std::vector<std::string> calls;
            for (const std::string& line : log) {
                if (line.ends_with(":frame")) calls.push_back(line);
            }
            return calls;
        };
        log.clear();
        e.Frames(1);
        EXPECT_EQ(frameCalls(), expected);
        // From the next frame on, everyone in creation order.
        std::vector<std::string> all;
        for (int i = 0; i < N; ++i) {
            all.push_back("a" + std::to_string(i) + ":frame");
            all.push_back("p" + std::to_string(i) + ":frame");
        }
        log.clear();
        e.Frames(2);
        std::vector<std::string> twice = all;
        twice.insert(twice.end(), all.begin(), all.end());
        EXPECT_EQ(frameCalls(), twice);
    }

    // Woken behind the running component, then asleep again or destroyed
    // before its turn: that pass does not call it, and the next pass calls
    // the one that sleeps no more.
    Scene& s = e.GetScene();
    s.DestroyAll();
    Probe* a = s.CreateObject("a")->AddComponent<Probe>();
    Probe* b = s.CreateObject("b")->AddComponent<Probe>();
    Probe* c = s.CreateObject("c")->AddComponent<Probe>();
    Probe* d = s.CreateObject("d")->AddComponent<Probe>();
    e.Frames(1);
    b->Owner()->SetActive(false);
    c->Owner()->SetActive(false);
    d->Owner()->SetActive(false);
    e.Frames(1);
    bool woken = false;
    a->onFrame = [&](Probe&) {
        if (woken) return;
        woken = true;
        d->Owner()->SetActive(true);
        c->Owner()->SetActive(true);
        b->Owner()->SetActive(true);
        c->Owner()->SetActive(false);
        s.DestroyImmediate(d->Owner());
    };
    log.clear();
    e.Frames(1);
    auto calls = [&](const char* what) {
        std::vector<std::string> out;
        for (const std::string& line : log) {
            if (line.ends_with(what)) out.push_back(line);
        }
        return out;
    };
    EXPECT_EQ(calls(":frame"), (std::vector<std::string>{"a:frame", "b:frame"}));
    c->Owner()->SetActive(true);
    log.clear();
    e.Frames(1);
    EXPECT_EQ(calls(":frame"), (std::vector<std::string>{"a:frame", "b:frame", "c:frame"}));
    EXPECT_EQ(calls(":late"), (std::vector<std::string>{"a:late", "b:late", "c:late"}));
}

TEST_F(LifecycleTest, DestructionIsDeferredAndHandlesEmpty) {
    SceneObject* a = e.GetScene().CreateObject("a");
    SceneObject* child = e.GetScene().CreateObject("child", &a->GetTransform());
    auto* probe = child->AddComponent<Probe>();
    Handle<SceneObject> ha = a;
    Handle<Probe> hp = probe;
    e.Frames(1);
    log.clear();
    e.GetScene().Destroy(a);
    EXPECT_TRUE(ha);
    EXPECT_TRUE(log.empty());
    e.Frames(1);
    EXPECT_FALSE(ha);
    EXPECT_FALSE(hp);
    // The child's frame still ran in the frame of the request.
    EXPECT_EQ(log, (std::vector<std::string>{"child:physics", "child:frame", "child:late", "child:disable",
                                             "child:destroyed"}));
}

TEST_F(LifecycleTest, ObjectsDestroyedAtOnceLeaveCountsAndFindsStraightAway) {
    Scene& s = e.GetScene();
    const size_t before = s.ObjectCount();
    std::vector<SceneObject*> made;
    for (int i = 0; i < 50; ++i) {
        SceneObject* o = s.CreateObject("m" + std::to_string(i));
        o->SetTag("Crowd");
        s.CreateObject("child", &o->GetTransform());
        made.push_back(o);
    }
    EXPECT_EQ(s.ObjectCount(), before + 100);
    for (int i = 0; i < 50; i += 2) s.DestroyImmediate(made[static_cast<size_t>(i)]);
    // Gone for every finder and count at once, while their memory lasts the frame.
    EXPECT_EQ(s.ObjectCount(), before + 50);
    EXPECT_EQ(s.Find("m0"), nullptr);
    EXPECT_EQ(s.Find("m1"), made[1]);
    std::vector<SceneObject*> crowd;
    s.FindObjectsWithTag("Crowd", crowd);
    EXPECT_EQ(crowd.size(), 25u);
    e.Frames(1);
    EXPECT_EQ(s.ObjectCount(), before + 50);
    s.DestroyAll();
    EXPECT_EQ(s.ObjectCount(), 0u);
}

TEST_F(LifecycleTest, FindingByTypeTagAndName) {
    SceneObject* a = e.GetScene().CreateObject("a");
    a->SetTag("Player");
    SceneObject* b = e.GetScene().CreateObject("b", &a->GetTransform());
    auto* probe = b->AddComponent<Probe>();
    EXPECT_EQ(e.GetScene().FindWithTag("Player"), a);
    EXPECT_EQ(e.GetScene().Find("b"), b);
    EXPECT_EQ(e.GetScene().FindObjectOfType<Probe>(), probe);
    EXPECT_EQ(a->GetComponentInChildren<Probe>(), probe);
    EXPECT_EQ(b->GetComponentInParent<Probe>(), probe);
    b->SetActive(false);
    EXPECT_EQ(e.GetScene().FindObjectOfType<Probe>(), nullptr);
    EXPECT_EQ(e.GetScene().FindObjectOfType<Probe>(true), probe);
    EXPECT_EQ(a->GetComponentInChildren<Probe>(), nullptr);
    EXPECT_EQ(a->GetComponentInChildren<Probe>(true), probe);
    EXPECT_EQ(e.GetScene().Find("b"), nullptr);
}

// An interface beside Component, found through a search by type.
class Counted {
public:
    virtual ~Counted() = default;
    int id = 0;
};
class CountedProbe : public Probe, public Counted {};

// Searches by type keep what they matched and look only at what was attached
// since: every attach and destruction must still show in the next search,
// and so must an object's activity, which the kept matches do not record.
TEST_F(LifecycleTest, SearchesByTypeSeeEveryAttachDestroyAndActivation) {
    Scene& s = e.GetScene();
    auto ids = [&](bool includeInactive) {
        std::vector<Counted*> found;
        s.FindObjectsOfType<Counted>(found, includeInactive);
        std::vector<int> out;
        for (Counted* c : found) out.push_back(c->id);
        return out;
    };
    auto make = [&](int id) {
        auto* p = s.CreateObject("n" + std::to_string(id))->AddComponent<CountedProbe>();
        p->id = id;
        return p;
    };
    CountedProbe* one = make(1);
    SceneObject* plain = s.CreateObject("plain");
    plain->AddComponent<Probe>();
    CountedProbe* two = make(2);
    EXPECT_EQ(ids(false), (std::vector<int>{1, 2}));
    EXPECT_EQ(s.FindObjectOfType<Counted>(), static_cast<Counted*>(one));

    CountedProbe* three = make(3);
    EXPECT_EQ(ids(false), (std::vector<int>{1, 2, 3})) << "attached after the first search";

    one->Owner()->SetActive(false);
    EXPECT_EQ(ids(false), (std::vector<int>{2, 3}));
    EXPECT_EQ(ids(true), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(s.FindObjectOfType<Counted>(), static_cast<Counted*>(two));
    EXPECT_EQ(s.FindObjectOfType<Counted>(true), static_cast<Counted*>(one));

    s.DestroyImmediate(two);
    EXPECT_EQ(ids(true), (std::vector<int>{1, 3})) << "destroyed at once";
    s.Destroy(three->Owner());
    EXPECT_EQ(ids(true), (std::vector<int>{1, 3})) << "a deferred destruction waits for the frame's end";
    e.Frames(1);
    EXPECT_EQ(ids(true), (std::vector<int>{1}));
    EXPECT_EQ(s.FindObjectOfType<Counted>(), nullptr);

    // Destroying what no search found, then attaching: only the new one shows.
    s.DestroyImmediate(plain);
    make(5);
    EXPECT_EQ(ids(true), (std::vector<int>{1, 5}));

    s.DestroyAll();
    EXPECT_TRUE(ids(true).empty());
    make(4);
    EXPECT_EQ(ids(false), (std::vector<int>{4}));
}

TEST_F(LifecycleTest, SceneLoadKeepsPersistentObjectsAndTellsEveryone) {
    e->Scenes().RegisterBuilder("One", [](Scene& s) {
        s.CreateObject("one")->AddComponent<Probe>();
        return std::string();
    });
    e->Scenes().RegisterBuilder("Two", [](Scene& s) {
        s.CreateObject("two")->AddComponent<Probe>();
        return std::string();
    });
    ASSERT_EQ(e->LoadScene("One"), "");
    SceneObject* keeper = e.GetScene().CreateObject("keeper");
    keeper->AddComponent<Probe>();
    e.GetScene().MarkPersistent(keeper);
    e.Frames(1);
    log.clear();
    auto load = e->LoadSceneAsync("Two");
    load->allowSceneActivation = false;
    for (int i = 0; i < 10; ++i) e.Frames(1);
    EXPECT_FLOAT_EQ(load->Progress(), 0.9f);
    EXPECT_FALSE(load->IsDone());
    EXPECT_NE(e.GetScene().Find("one"), nullptr);
    log.clear();
    load->allowSceneActivation = true;
    e.Frames(1);
    EXPECT_TRUE(load->IsDone());
    EXPECT_EQ(e.GetScene().Name(), "Two");
    EXPECT_EQ(e.GetScene().Find("one"), nullptr);
    EXPECT_NE(e.GetScene().Find("keeper"), nullptr);
    // Old objects go, new ones are created, then everyone hears of the load;
    // first frames come after that.
    const std::vector<std::string> tail(log.end() - 6, log.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"one:disable", "one:destroyed", "two:create", "two:enable",
                                              "keeper:loaded", "two:loaded"}));
    log.clear();
    e.Frames(1);
    EXPECT_EQ(log.front(), "two:first");
}

TEST_F(LifecycleTest, ANewLoadSupersedesOneHeldBackAndAnUnknownSceneLeavesItAlone) {
    for (const char* name : {"One", "Two", "Three"}) {
        e->Scenes().RegisterBuilder(name, [name](Scene& s) {
            s.CreateObject(std::string(name) + "-object");
            return std::string();
        });
    }
    auto held = e->LoadSceneAsync("Two");
    held->allowSceneActivation = false;  // nobody ever releases it
    e.Frames(5);
    auto unknown = e->LoadSceneAsync("Nowhere");
    EXPECT_FALSE(unknown->error.empty());
    EXPECT_FALSE(held->Superseded());
    auto next = e->LoadSceneAsync("Three");
    EXPECT_TRUE(held->Superseded());
    held->allowSceneActivation = true;  // too late: it never switches
    e.Frames(5);
    EXPECT_TRUE(next->IsDone());
    EXPECT_FALSE(held->IsDone());
    EXPECT_EQ(e.GetScene().Name(), "Three");
    EXPECT_EQ(e.GetScene().Find("Two-object"), nullptr);
}

// Removes itself when created, as a second copy of a singleton does.
class RemovesItself : public Component {
protected:
    void OnCreate() override {
        if (g_log) g_log->push_back(Owner()->Name() + ":removes itself");
        GetScene().DestroyImmediate(this);
    }
};

TEST_F(LifecycleTest, AComponentRemovingItselfOnActivationDoesNotSkipTheNext) {
    SceneObject* a = e.GetScene().CreateObject("a");
    a->SetActive(false);
    a->AddComponent<RemovesItself>();
    a->AddComponent<Probe>();
    a->SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"a:removes itself", "a:create", "a:enable"}));
    EXPECT_EQ(a->Components().size(), 1u);
}

TEST_F(LifecycleTest, HandlesOfADestroyedObjectStayEmptyWhenItsSlotIsReused) {
    SceneObject* a = e.GetScene().CreateObject("a");
    Handle<SceneObject> ha(a);
    const uint32_t slot = a->Slot();
    e.GetScene().DestroyImmediate(a);
    EXPECT_FALSE(ha);
    // The freed slot goes to the next object; the old handle must not see it.
    SceneObject* b = e.GetScene().CreateObject("b");
    EXPECT_EQ(b->Slot(), slot);
    EXPECT_FALSE(ha);
    EXPECT_EQ(Handle<SceneObject>(b).Get(), b);
    // A handle made from a dead object's pointer is empty too.
    e.GetScene().DestroyImmediate(b);
    EXPECT_FALSE(Handle<SceneObject>(b));
}

TEST_F(LifecycleTest, WorkPostedToTheMainThreadIsDroppedWhenItsOwnerIsGone) {
    Probe* kept = e.GetScene().CreateObject("kept")->AddComponent<Probe>();
    Probe* gone = e.GetScene().CreateObject("gone")->AddComponent<Probe>();
    int ran = 0;
    const Handle<Object> keptOwner(kept), goneOwner(gone);
    std::thread worker([&] {
        e->PostToMainThread(keptOwner, [&ran] { ran += 1; });
        e->PostToMainThread(goneOwner, [&ran] { ran += 10; });
    });
    worker.join();
    e.GetScene().DestroyImmediate(gone->Owner());
    e.Frames(1);
    EXPECT_EQ(ran, 1);
}

TEST_F(LifecycleTest, TransformPlacementFollowsParents) {
    SceneObject* p = e.GetScene().CreateObject("p");
    SceneObject* c = e.GetScene().CreateObject("c", &p->GetTransform());
    p->GetTransform().SetPosition({10, 0, 0});
    p->GetTransform().SetRotation(EulerDegrees({0, 90, 0}));
    c->GetTransform().SetLocalPosition({0, 0, 1});
    const glm::vec3 w = c->GetTransform().Position();
    EXPECT_NEAR(w.x, 11.0f, 1e-5f);
    EXPECT_NEAR(w.z, 0.0f, 1e-5f);
    // Re-parenting to the root keeps the world placement.
    c->GetTransform().SetParent(nullptr, true);
    EXPECT_NEAR(c->GetTransform().Position().x, 11.0f, 1e-5f);
    EXPECT_NEAR(c->GetTransform().Forward().x, 1.0f, 1e-5f);
}

}  // namespace
}  // namespace bt
