#include "host/Routine.h"

#include <algorithm>
#include <cassert>
#include <exception>

#include "host/Component.h"
#include "host/FramePool.h"
#include "host/Log.h"

namespace bt {

namespace {
// Routines that finished or were stopped, ever: Compact has work only when it moved.
uint64_t g_routinesEnded = 0;
}  // namespace

bool RoutineHandle::IsDone() const { return m_state && m_state->finished; }
bool RoutineHandle::IsRunning() const { return m_state && !m_state->finished && !m_state->stopped; }

void* Routine::promise_type::operator new(std::size_t size) { return FramePool::Allocate(size); }
void Routine::promise_type::operator delete(void* p, std::size_t size) noexcept { FramePool::Release(p, size); }

Routine Routine::promise_type::get_return_object() {
    state = std::allocate_shared<RoutineState>(FramePoolAllocator<RoutineState>());
    state->handle = Handle::from_promise(*this);
    return Routine(state);
}

void Routine::promise_type::unhandled_exception() noexcept {
    Log::Error("a timed routine threw an exception");
    std::terminate();
}

Routine::WaitAwaiter Routine::promise_type::await_transform(WaitSeconds w) {
    state->wait = RoutineWait::GAME_SECONDS;
    state->waitUntil = state->scheduler->GameTime() + static_cast<double>(w.seconds);
    state->waitFrame = state->scheduler->Frame();
    return {false};
}

Routine::WaitAwaiter Routine::promise_type::await_transform(WaitRealSeconds w) {
    state->wait = RoutineWait::REAL_SECONDS;
    state->waitUntil = state->scheduler->RealTime() + static_cast<double>(w.seconds);
    state->waitFrame = state->scheduler->Frame();
    return {false};
}

Routine::WaitAwaiter Routine::promise_type::await_transform(WaitFrame) {
    state->wait = RoutineWait::FRAME;
    state->waitFrame = state->scheduler->Frame();
    return {false};
}

Routine::WaitAwaiter Routine::promise_type::await_transform(WaitSignal w) {
    if (!w.signal || w.signal->set) return {true};
    state->wait = RoutineWait::SIGNAL;
    state->signal = w.signal;
    return {false};
}

Routine::WaitAwaiter Routine::promise_type::await_transform(const RoutineHandle& other) {
    const auto& target = other.State();
    if (!target || target->finished) return {true};
    state->wait = RoutineWait::ROUTINE;
    state->awaited = target;
    target->waiters.push_back(state.get());
    return {false};
}

void Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    RoutineState& s = *h.promise().state;
    s.finished = true;
    ++g_routinesEnded;
    s.wait = RoutineWait::NONE;
    // Wake whoever waits for this routine, in the same frame.
    std::vector<RoutineState*> waiters;
    waiters.swap(s.waiters);
    for (RoutineState* w : waiters) {
        if (w->stopped || w->finished || w->awaited.get() != &s) continue;
        w->awaited.reset();
        w->wait = RoutineWait::NONE;
        RoutineScheduler::Resume(*w);
    }
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (m_state) m_state->DestroyFrame();
        m_state = std::move(o.m_state);
    }
    return *this;
}

Routine::~Routine() {
    if (m_state) m_state->DestroyFrame();
}

void RoutineState::DestroyFrame() {
    if (handle) {
        auto h = handle;
        handle = {};
        h.destroy();
    }
}

RoutineState::~RoutineState() { DestroyFrame(); }

RoutineScheduler::RoutineScheduler() {
    m_routines.reserve(256);
    m_invocations.reserve(64);
}

RoutineScheduler::~RoutineScheduler() { Clear(); }

void RoutineScheduler::Resume(RoutineState& s) {
    if (!s.handle || s.finished || s.stopped) return;
    ++s.running;
    s.handle.resume();
    --s.running;
}

RoutineHandle RoutineScheduler::Start(Component* owner, Routine routine) {
    std::shared_ptr<RoutineState> s = routine.Release();
    if (!s) return {};
    s->scheduler = this;
    s->owner = owner;
    s->ownerHandle = owner;
    m_routines.push_back(s);
    if (owner != nullptr) owner->m_routines.push_back(s.get());
    Resume(*s);
    return RoutineHandle(s);
}

void RoutineScheduler::Stop(const std::shared_ptr<RoutineState>& s) {
    if (s) StopState(*s);
}

void RoutineScheduler::StopState(RoutineState& s) {
    if (s.finished || s.stopped) return;
    s.stopped = true;
    ++g_routinesEnded;
    if (s.awaited) {
        auto& ws = s.awaited->waiters;
        ws.erase(std::remove(ws.begin(), ws.end(), &s), ws.end());
        s.awaited.reset();
    }
    // A frame that is executing right now is destroyed once it has suspended.
    if (s.running == 0) s.DestroyFrame();
}

void RoutineScheduler::StopAll(Component* owner) {
    // Only the owner's own routines: no walk over every routine of the game.
    // Stopping never changes the list; finished entries leave it in Compact.
    for (size_t i = 0; i < owner->m_routines.size(); ++i) StopState(*owner->m_routines[i]);
}

int RoutineScheduler::RunningCount(const Component* owner) const {
    int n = 0;
    for (const RoutineState* s : owner->m_routines) {
        if (!s->finished && !s->stopped) ++n;
    }
    return n;
}

void RoutineScheduler::ForgetOwner(Component* owner) {
    for (RoutineState* s : owner->m_routines) s->owner = nullptr;
    owner->m_routines.clear();
}

bool RoutineScheduler::Ready(const RoutineState& s) const {
    switch (s.wait) {
        case RoutineWait::NONE: return true;
        case RoutineWait::FRAME: return m_frame > s.waitFrame;
        case RoutineWait::GAME_SECONDS: return m_frame > s.waitFrame && m_gameTime >= s.waitUntil;
        case RoutineWait::REAL_SECONDS: return m_frame > s.waitFrame && m_realTime >= s.waitUntil;
        case RoutineWait::ROUTINE: return false;  // woken by the awaited routine
        case RoutineWait::SIGNAL: return s.signal && s.signal->set;
    }
    return false;
}

void RoutineScheduler::Tick() {
    m_ticking = true;
    // Routines started during this pass already ran their first step.
    const size_t n = m_routines.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineState* s = m_routines[i].get();
        if (s->finished || s->stopped || s->running > 0) continue;
        if (!s->ownerHandle) {  // owner gone without stopping us
            Stop(m_routines[i]);
            continue;
        }
        if (!Ready(*s)) continue;
        s->wait = RoutineWait::NONE;
        s->signal = nullptr;
        auto keep = m_routines[i];  // the vector may grow while it runs
        Resume(*keep);
    }
    // Scheduled operations that are due, in the order they were scheduled.
    const size_t m = m_invocations.size();
    for (size_t i = 0; i < m; ++i) {
        if (m_invocations[i].cancelled || m_invocations[i].due > m_gameTime) continue;
        m_invocations[i].cancelled = true;
        m_invocationsEnded = true;
        if (!m_invocations[i].ownerHandle) continue;
        auto call = std::move(m_invocations[i].call);
        call();
    }
    m_ticking = false;
    Compact();
}

void RoutineScheduler::Compact() {
    if (g_routinesEnded == m_endedAtCompact && !m_invocationsEnded) return;
    m_endedAtCompact = g_routinesEnded;
    m_invocationsEnded = false;
    std::erase_if(m_routines, [](const std::shared_ptr<RoutineState>& s) {
        if ((s->finished || s->stopped) && s->running == 0) {
            if (Component* owner = s->owner) {
                auto& own = owner->m_routines;
                auto it = std::find(own.begin(), own.end(), s.get());
                if (it != own.end()) {
                    *it = own.back();
                    own.pop_back();
                }
                s->owner = nullptr;
            }
            s->DestroyFrame();
            return true;
        }
        return false;
    });
    std::erase_if(m_invocations, [](const Invocation& inv) { return inv.cancelled; });
}

void RoutineScheduler::Schedule(Component* owner, std::string name, float seconds, std::function<void()> call) {
    m_invocations.push_back(Invocation{owner, Handle<Component>(owner), std::move(name),
                                       m_gameTime + static_cast<double>(seconds), std::move(call), false});
}

void RoutineScheduler::CancelAll(const Component* owner) {
    for (auto& inv : m_invocations) {
        if (inv.owner == owner) {
            inv.cancelled = true;
            m_invocationsEnded = true;
        }
    }
}

bool RoutineScheduler::IsInvoking(const Component* owner) const {
    return std::any_of(m_invocations.begin(), m_invocations.end(),
                       [owner](const Invocation& i) { return i.owner == owner && !i.cancelled; });
}

void RoutineScheduler::Clear() {
    for (auto& s : m_routines) {
        if (s->owner != nullptr) ForgetOwner(s->owner);
        s->stopped = true;
        s->awaited.reset();
        s->waiters.clear();
    }
    for (auto& s : m_routines) s->DestroyFrame();
    m_routines.clear();
    m_invocations.clear();
}

}  // namespace bt
