#pragma once
// Timed routines: C++20 coroutines owned by a component and stepped by the
// engine once per frame.
//
//   Routine Blink() {
//       co_await WaitSeconds{0.5f};      // game time
//       co_await WaitRealSeconds{0.5f};  // real time, ignores the time scale
//       co_await WaitFrame{};            // the next frame
//       co_await StartRoutine(Other());  // until that routine has finished
//   }
//
// Starting a routine runs it up to its first wait inside the starting call. A
// routine that waits for another one resumes in the same frame in which the
// other one finishes. A routine that was stopped never finishes, so whatever
// waited for it waits until it is stopped itself. Stopping a component's
// routines, destroying the component or deactivating its object ends them.

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/Handle.h"

namespace bt {

class Component;
class RoutineScheduler;
struct RoutineState;

struct WaitSeconds {
    float seconds = 0.0f;
};
struct WaitRealSeconds {
    float seconds = 0.0f;
};
struct WaitFrame {};

// A flag set by whoever finishes some outside work (an HTTP reply handed
// back to the main thread); a routine that waits on it resumes in the
// routine step of the first frame that finds it set. Main thread only.
//
// The signal must outlive the wait: keep what holds it in a local of the
// waiting routine (a shared_ptr the completion also holds), so it lives as
// long as the routine's frame:
//   auto reply = std::make_shared<Reply>();  // Reply has a RoutineSignal done
//   client.Get(url, Owner(), [reply](const HttpResult& r) { ...; reply->done.set = true; });
//   co_await WaitSignal{&reply->done};
// (The awaited value is kept trivial on purpose: GCC 12 destroys a
// non-trivial temporary of a co_await expression twice.)
struct RoutineSignal {
    bool set = false;
};
struct WaitSignal {
    const RoutineSignal* signal = nullptr;
};

class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::shared_ptr<RoutineState> s) : m_state(std::move(s)) {}
    bool IsDone() const;      // finished normally
    bool IsRunning() const;   // neither finished nor stopped
    bool Valid() const { return m_state != nullptr; }
    const std::shared_ptr<RoutineState>& State() const { return m_state; }

private:
    std::shared_ptr<RoutineState> m_state;
};

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        void await_suspend(Handle h) noexcept;
        void await_resume() const noexcept {}
    };

    struct WaitAwaiter {
        bool ready;
        bool await_ready() const noexcept { return ready; }
        void await_suspend(std::coroutine_handle<>) const noexcept {}
        void await_resume() const noexcept {}
    };

    struct promise_type {
        // Frames come from the routine pool.
        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size) noexcept;
        std::shared_ptr<RoutineState> state;
        Routine get_return_object();
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;

        WaitAwaiter await_transform(WaitSeconds w);
        WaitAwaiter await_transform(WaitRealSeconds w);
        WaitAwaiter await_transform(WaitFrame w);
        WaitAwaiter await_transform(WaitSignal w);
        WaitAwaiter await_transform(const RoutineHandle& other);
    };

    Routine() = default;
    explicit Routine(std::shared_ptr<RoutineState> s) : m_state(std::move(s)) {}
    Routine(Routine&& o) noexcept : m_state(std::move(o.m_state)) {}
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();  // destroys a routine that was never started

    std::shared_ptr<RoutineState> Release() { return std::move(m_state); }

private:
    std::shared_ptr<RoutineState> m_state;
};

enum class RoutineWait { NONE, GAME_SECONDS, REAL_SECONDS, FRAME, ROUTINE, SIGNAL };

struct RoutineState {
    Routine::Handle handle;
    RoutineScheduler* scheduler = nullptr;
    Component* owner = nullptr;
    Handle<Component> ownerHandle;
    RoutineWait wait = RoutineWait::NONE;
    double waitUntil = 0.0;
    uint64_t waitFrame = 0;
    std::shared_ptr<RoutineState> awaited;
    const RoutineSignal* signal = nullptr;  // in the routine's own frame
    std::vector<RoutineState*> waiters;
    uint64_t order = 0;      // start order: routines due in one frame resume in it
    uint32_t slot = 0;       // index in the scheduler's list of routines
    bool queued = false;     // has an entry in a time queue
    bool polled = false;     // on the list looked at every frame (frame and signal waits)
    bool endListed = false;  // on the list of ended routines the scheduler lets go
    bool finished = false;
    bool stopped = false;
    int running = 0;

    void DestroyFrame();
    ~RoutineState();
};

// Steps routines and scheduled operations. One per engine.
//
// A frame touches only what can be due: routines waiting on game or real
// time sit in one queue each, ordered by wake time, and only those whose
// time has come are taken out; routines waiting for a frame or a signal are
// on a list looked at every frame; routines waiting for another routine are
// woken by it. The routines due in one frame resume in start order.
class RoutineScheduler {
public:
    RoutineScheduler();
    ~RoutineScheduler();

    // Clock the waits compare against; set by the engine every frame.
    void SetClock(uint64_t frame, double gameTime, double realTime) {
        m_frame = frame;
        m_gameTime = gameTime;
        m_realTime = realTime;
    }
    uint64_t Frame() const { return m_frame; }
    double GameTime() const { return m_gameTime; }
    double RealTime() const { return m_realTime; }

    RoutineHandle Start(Component* owner, Routine routine);
    void Stop(const std::shared_ptr<RoutineState>& state);
    void StopAll(Component* owner);
    int RunningCount(const Component* owner) const;
    // The owner is going away: its routines no longer name it.
    void ForgetOwner(Component* owner);

    void Schedule(Component* owner, std::string name, float seconds, std::function<void()> call);
    // Room for this many scheduled operations at once (level start).
    void ReserveInvocations(size_t count) { m_invocations.reserve(count); }
    void CancelAll(const Component* owner);
    bool IsInvoking(const Component* owner) const;

    // Resumes every routine whose wait is over, then runs due operations.
    void Tick();
    // Drops everything (engine shutdown).
    void Clear();
    size_t LiveRoutines() const { return m_routines.size(); }

    static void Resume(RoutineState& s);

    // Entry of a time queue: ordered by wake time, then start order.
    struct Timed {
        double due;
        uint64_t order;
        RoutineState* state;
    };
    // A routine on a list walked in start order.
    struct Listed {
        uint64_t order;
        RoutineState* state;
    };

private:
    friend class Routine;
    enum TimeQueue { GAME_QUEUE = 0, REAL_QUEUE = 1 };

    bool Ready(const RoutineState& s) const;
    void Compact();
    void StopState(RoutineState& s);
    // Resumes a routine whose wait is over, or stops it if its owner is gone.
    void Wake(RoutineState& s);
    // Called from a routine's own awaits; `seconds` is the wait's length.
    void WaitOnTime(RoutineState& s, TimeQueue q, float seconds);
    void WaitPolled(RoutineState& s);
    void Ended(RoutineState& s);
    void PushTimed(TimeQueue q, const Timed& e);
    Timed PopTimed(TimeQueue q);
    void TakeDue(TimeQueue q, double now);
    void TakeDueEntry(const Timed& e, double now);
    void GrowLanes(size_t room);

    // Waits of one length begun frame after frame end in the order they
    // began: such waits (a zombie's chase step every quarter second) go to a
    // lane of that length, a ring in wake order that is taken from its
    // front, instead of the heap. A wait of a length no lane has, or one that
    // would end before the lane's last (the clock went back), goes to the
    // heap. A lane has the room of the list of routines, so it never fills.
    struct Lane {
        float seconds = 0.0f;     // the length of its waits, while it holds any
        std::vector<Timed> ring;  // ring.size() is its room
        size_t head = 0;
        size_t count = 0;
    };
    static constexpr size_t LANES = 4;

    struct Invocation {
        Component* owner;
        Handle<Component> ownerHandle;
        std::string name;
        double due;
        std::function<void()> call;
        bool cancelled;
    };

    std::vector<std::shared_ptr<RoutineState>> m_routines;  // every routine held, in no order
    std::vector<Timed> m_timed[2];          // waits on game time, on real time
    Lane m_lanes[2][LANES];                 // the same, of lengths seen over and over
    std::vector<Listed> m_polled;           // frame and signal waits
    std::vector<Listed> m_polling;          // the polled list being walked by Tick
    std::vector<Listed> m_due;              // timed waits over this frame, in start order
    std::vector<Timed> m_notYet;            // taken from a queue but begun this very frame
    std::vector<RoutineState*> m_ended;     // finished or stopped, to let go in Compact
    std::vector<Invocation> m_invocations;
    uint64_t m_nextOrder = 1;
    uint64_t m_frame = 0;
    double m_gameTime = 0.0;
    double m_realTime = 0.0;
    double m_nextInvocationDue = 0.0;  // no scheduled operation is due before this
    bool m_ticking = false;
    bool m_invocationsEnded = false;
};

}  // namespace bt
