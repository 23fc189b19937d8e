#pragma once
// Runs tweens: moves and shakes of scene objects over time, after the
// frame's timed routines. One per engine; Tween's static operations reach
// the current one.
//
// A tween waits its delay, takes its start placement when the delay is over,
// runs for its time in game time (or real time with "ignoretimescale"),
// lands exactly on its end (a shake back on its start) and then calls its
// completion once, after every tween of the frame has moved. Starting a move
// on an object that is already moving replaces the older move (the same for
// shakes); a move and a shake can run together. Tweens of an inactive object
// wait; those of a destroyed object are dropped without completion. A
// completion carries its owner (the callable's owner, or the component or
// object the operation is called on) and is dropped when the owner is gone,
// also when an earlier completion of the same frame destroyed it.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "host/Engine.h"
#include "host/Handle.h"
#include "host/Reflection.h"
#include "host/tween/Easing.h"
#include "host/tween/TweenArgs.h"

namespace bt {

enum class TweenKind { MOVE, SHAKE };

// The outcome of starting a tween: its id, or 0 and the reason.
struct TweenStart {
    uint64_t id = 0;
    std::string error;
    explicit operator bool() const { return id != 0; }
};

class TweenSystem : public EngineSystem {
public:
    static constexpr float DEFAULT_TIME = 1.0f;
    static constexpr EaseType DEFAULT_EASE = EaseType::EASE_OUT_EXPO;

    // Adds itself to the engine and becomes the current tween system.
    explicit TweenSystem(Engine& engine);
    ~TweenSystem() override;
    TweenSystem(const TweenSystem&) = delete;
    TweenSystem& operator=(const TweenSystem&) = delete;

    static TweenSystem* Current();

    TweenStart Start(TweenKind kind, SceneObject& target, const TweenArgs& args);
    // Ends tweens without their completion.
    void Stop(const SceneObject& target);
    void Stop(const SceneObject& target, TweenKind kind);
    void Stop(uint64_t id);
    void StopByName(std::string_view name);
    bool IsTweening(const SceneObject& target) const;
    bool IsRunning(uint64_t id) const;
    size_t ActiveCount() const { return m_tweens.size(); }

    void LateSystems(float deltaTime, float unscaledDeltaTime) override;

private:
    struct Completion {
        std::string operation;
        Handle<SceneObject> object;     // the operation's receivers: one of these,
        Handle<Component> component;    // fixed when the tween starts
        OpArg arg;
        std::function<void()> callback;
        Handle<Object> callbackOwner;  // the callback runs only while it lives
    };
    struct Record {
        uint64_t id = 0;
        TweenKind kind = TweenKind::MOVE;
        Handle<SceneObject> target;
        std::string name;
        float time = DEFAULT_TIME;
        float delay = 0.0f;
        double delayElapsed = 0.0;
        double elapsed = 0.0;
        float speed = 0.0f;  // units per second instead of time, when > 0
        EaseType ease = DEFAULT_EASE;
        bool realTime = false;
        bool local = false;
        bool started = false;
        bool done = false;
        glm::vec3 from{0.0f};
        glm::vec3 to{0.0f};
        bool axisSet[3] = {false, false, false};  // x, y, z given one by one
        Handle<SceneObject> toObject;
        std::vector<glm::vec3> path;
        glm::vec3 amount{0.0f};
        Completion completion;
    };

    std::string Parse(TweenKind kind, const TweenArgs& args, Record& r) const;
    void Begin(Record& r, SceneObject& target);
    void Apply(Record& r, SceneObject& target, float progress);
    void Complete(Completion& c);

    Engine& m_engine;
    std::vector<Record> m_tweens;
    std::vector<Completion> m_due;
    uint64_t m_nextId = 1;
};

}  // namespace bt
