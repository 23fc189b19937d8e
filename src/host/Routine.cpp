#include "host/Routine.h"

#include <algorithm>
#include <cassert>
#include <exception>
#include <limits>

#include "host/Component.h"
#include "host/FramePool.h"
#include "host/Log.h"

namespace bt {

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

// A wait of less than nothing is a wait of nothing: a wake time never lies
// before the clock of the frame the wait began in (see TakeDue).
Routine::WaitAwaiter Routine::promise_type::await_transform(WaitSeconds w) {
    state->wait = RoutineWait::GAME_SECONDS;
    const float seconds = std::max(0.0f, w.seconds);
    state->waitUntil = state->scheduler->GameTime() + static_cast<double>(seconds);
    state->waitFrame = state->scheduler->Frame();
    state->scheduler->WaitOnTime(*state, RoutineScheduler::GAME_QUEUE, seconds);
    return {false};
}

Routine::WaitAwaiter Routine::promise_type::await_transform(WaitRealSeconds w) {
    state->wait = RoutineWait::REAL_SECONDS;
    const float seconds = std::max(0.0f, w.seconds);
    state->waitUntil = state->scheduler->RealTime() + static_cast<double>(seconds);
    state->waitFrame = state->scheduler->Frame();
    state->scheduler->WaitOnTime(*state, RoutineScheduler::REAL_QUEUE, seconds);
    return {false};
}

Routine::WaitAwaiter Routine::promise_type::await_transform(WaitFrame) {
    state->wait = RoutineWait::FRAME;
    state->waitFrame = state->scheduler->Frame();
    state->scheduler->WaitPolled(*state);
    return {false};
}

Routine::WaitAwaiter Routine::promise_type::await_transform(WaitSignal w) {
    if (!w.signal || w.signal->set) return {true};
    state->wait = RoutineWait::SIGNAL;
    state->signal = w.signal;
    state->scheduler->WaitPolled(*state);
    return {false};
}

Routine::WaitAwaiter Routine::promise_type::await_transform(const RoutineHandle& other) {
    const auto& target = other.State();
    if (!target || target->finished) return {true};
    state->wait = RoutineWait::ROUTINE;
    if (state->stopped) return {false};  // stopped itself: never runs again, so waits for nothing
    state->awaited = target;
    target->waiters.push_back(state.get());
    return {false};
}

void Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    RoutineState& s = *h.promise().state;
    s.finished = true;
    s.wait = RoutineWait::NONE;
    RoutineScheduler& scheduler = *s.scheduler;
    scheduler.Ended(s);
    // Wake whoever waits for this routine, in the same frame.
    std::vector<RoutineState*> waiters;
    waiters.swap(s.waiters);
    for (RoutineState* w : waiters) {
        if (w->stopped || w->finished || w->awaited.get() != &s) continue;
        w->awaited.reset();
        w->wait = RoutineWait::NONE;
        scheduler.Wake(*w);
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

namespace {
// None of the scheduler's lists ever holds more routines than are held at
// all (a time queue's entries for stopped routines included: those are held
// until their entry comes up), so they are given the room of the list of
// routines whenever that grows, and a frame that holds no more routines than
// ever before allocates nothing.
template <typename... Lists>
void ReserveLike(size_t n, Lists&... lists) {
    (lists.reserve(n), ...);
}
}  // namespace

RoutineScheduler::RoutineScheduler() {
    m_routines.reserve(256);
    ReserveLike(m_routines.capacity(), m_timed[0], m_timed[1], m_polled, m_polling, m_due, m_notYet, m_ended);
    GrowLanes(m_routines.capacity());
    m_invocations.reserve(64);
    m_nextInvocationDue = std::numeric_limits<double>::infinity();
}

RoutineScheduler::~RoutineScheduler() { Clear(); }


void RoutineScheduler::Resume(RoutineState& s) {
    if (!s.handle || s.finished || s.stopped) return;
    ++s.running;
    s.handle.resume();
    --s.running;
}

void RoutineScheduler::Wake(RoutineState& s) {
    if (!s.ownerHandle) {  // owner gone without stopping us: never run again
        StopState(s);
        return;
    }
    Resume(s);
}

RoutineHandle RoutineScheduler::Start(Component* owner, Routine routine) {
    std::shared_ptr<RoutineState> s = routine.Release();
    if (!s) return {};
    s->scheduler = this;
    s->owner = owner;
    s->ownerHandle = owner;
    s->order = m_nextOrder++;
    s->slot = static_cast<uint32_t>(m_routines.size());
    const size_t room = m_routines.capacity();
    m_routines.push_back(s);
    if (m_routines.capacity() != room) {
        ReserveLike(m_routines.capacity(), m_timed[0], m_timed[1], m_polled, m_polling, m_due, m_notYet, m_ended);
        GrowLanes(m_routines.capacity());
    }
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
    Ended(s);  // a queued entry stays until it comes up (see TakeDue)
    if (s.awaited) {
        auto& ws = s.awaited->waiters;
        ws.erase(std::remove(ws.begin(), ws.end(), &s), ws.end());
        s.awaited.reset();
    }
    // A frame that is executing right now is destroyed once it has suspended.
    if (s.running == 0) s.DestroyFrame();
}

void RoutineScheduler::Ended(RoutineState& s) {
    if (s.endListed) return;
    s.endListed = true;
    m_ended.push_back(&s);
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

// ---- time queues ------------------------------------------------------------
//
// Each queue is a four-way min-heap of (wake time, start order) entries that
// carry the start order themselves, so ordering the queue and the due
// routines reads only the queue, never the routines. A routine stopped while
// it waits keeps its entry; the entry is dropped when it comes up, and the
// routine is let go only after that (RoutineState::queued).

namespace {
bool Before(const RoutineScheduler::Timed& a, const RoutineScheduler::Timed& b) {
    return a.due < b.due || (a.due == b.due && a.order < b.order);
}
constexpr size_t WAYS = 4;
}  // namespace

void RoutineScheduler::PushTimed(TimeQueue q, const Timed& e) {
    std::vector<Timed>& h = m_timed[q];
    size_t i = h.size();
    h.push_back(e);
    while (i > 0) {
        const size_t parent = (i - 1) / WAYS;
        if (!Before(e, h[parent])) break;
        h[i] = h[parent];
        i = parent;
    }
    h[i] = e;
}

RoutineScheduler::Timed RoutineScheduler::PopTimed(TimeQueue q) {
    std::vector<Timed>& h = m_timed[q];
    const Timed top = h.front();
    const Timed e = h.back();
    h.pop_back();
    const size_t n = h.size();
    if (n == 0) return top;
    size_t i = 0;
    for (;;) {
        const size_t first = WAYS * i + 1;
        if (first >= n) break;
        const size_t last = std::min(first + WAYS, n);
        size_t best = first;
        for (size_t c = first + 1; c < last; ++c) {
            if (Before(h[c], h[best])) best = c;
        }
        if (!Before(h[best], e)) break;
        h[i] = h[best];
        i = best;
    }
    h[i] = e;
    return top;
}

// Every lane gets `room` places, its waits kept in order.
void RoutineScheduler::GrowLanes(size_t room) {
    for (auto& lanes : m_lanes) {
        for (Lane& lane : lanes) {
            if (lane.ring.size() >= room) continue;
            std::vector<Timed> ring(room);
            for (size_t i = 0; i < lane.count; ++i) ring[i] = lane.ring[(lane.head + i) % lane.ring.size()];
            lane.ring.swap(ring);
            lane.head = 0;
        }
    }
}

// A routine that stopped itself and waits on is never queued: it never runs again.
void RoutineScheduler::WaitOnTime(RoutineState& s, TimeQueue q, float seconds) {
    assert(!s.queued);
    if (s.stopped) return;
    s.queued = true;
    const Timed e{s.waitUntil, s.order, &s};
    Lane* free = nullptr;
    for (Lane& lane : m_lanes[q]) {
        if (lane.count == 0) {
            if (free == nullptr) free = &lane;
            continue;
        }
        if (lane.seconds != seconds) continue;
        const size_t room = lane.ring.size();
        if (lane.count < room && lane.ring[(lane.head + lane.count - 1) % room].due <= e.due) {
            lane.ring[(lane.head + lane.count) % room] = e;
            ++lane.count;
            return;
        }
        free = nullptr;  // out of order for its lane: the heap takes it
        break;
    }
    if (free != nullptr && !free->ring.empty()) {
        free->seconds = seconds;
        free->head = 0;
        free->ring[0] = e;
        free->count = 1;
        return;
    }
    PushTimed(q, e);
}

void RoutineScheduler::WaitPolled(RoutineState& s) {
    if (s.polled || s.stopped) return;
    s.polled = true;
    m_polled.push_back(Listed{s.order, &s});
}

// Takes out of a queue every wait over by `now`, reading the queue only:
// the routines themselves are first touched by the wake walk, which fetches
// them ahead. A wait begun in this very frame (a zero-second wait started
// before the routine step) is over only from the next frame on and goes back
// in; since a wake time is never before the clock of the frame its wait
// began in, only an entry due exactly now can be one, and only then is the
// routine read here.
void RoutineScheduler::TakeDueEntry(const Timed& e, double now) {
    RoutineState* s = e.state;
    if (e.due == now && !s->stopped && !s->finished && s->waitFrame >= m_frame) {
        m_notYet.push_back(e);
    } else {
        m_due.push_back(Listed{e.order, s});  // still queued until the walk takes it
    }
}

void RoutineScheduler::TakeDue(TimeQueue q, double now) {
    for (Lane& lane : m_lanes[q]) {
        const size_t room = lane.ring.size();
        while (lane.count > 0 && lane.ring[lane.head].due <= now) {
            TakeDueEntry(lane.ring[lane.head], now);
            lane.head = lane.head + 1 == room ? 0 : lane.head + 1;
            --lane.count;
        }
    }
    std::vector<Timed>& h = m_timed[q];
    while (!h.empty() && h.front().due <= now) TakeDueEntry(PopTimed(q), now);
    for (const Timed& e : m_notYet) PushTimed(q, e);
    m_notYet.clear();
}

void RoutineScheduler::Tick() {
    m_ticking = true;
    // What can be due this frame: the timed waits that are over and the
    // polled list, both in start order. Routines started during this pass
    // already ran their first step and are in neither.
    m_due.clear();
    TakeDue(GAME_QUEUE, m_gameTime);
    TakeDue(REAL_QUEUE, m_realTime);
    auto byOrder = [](const Listed& a, const Listed& b) { return a.order < b.order; };
    if (m_due.size() > 1) std::sort(m_due.begin(), m_due.end(), byOrder);
    m_polling.swap(m_polled);
    m_polled.clear();
    if (!std::is_sorted(m_polling.begin(), m_polling.end(), byOrder)) {
        std::sort(m_polling.begin(), m_polling.end(), byOrder);
    }
    size_t d = 0, p = 0;
    while (d < m_due.size() || p < m_polling.size()) {
        RoutineState* s;
        if (p == m_polling.size() || (d < m_due.size() && m_due[d].order < m_polling[p].order)) {
            // At horde sizes hundreds of routines are due in one frame, each
            // in memory of its own: the states a few places on, and the
            // frames of the nearer ones, are fetched while this one runs.
            constexpr size_t STATE_AHEAD = 8, FRAME_AHEAD = 3;
            if (d + STATE_AHEAD < m_due.size()) __builtin_prefetch(m_due[d + STATE_AHEAD].state);
            if (d + FRAME_AHEAD < m_due.size()) {
                if (void* frame = m_due[d + FRAME_AHEAD].state->handle.address()) __builtin_prefetch(frame);
            }
            s = m_due[d++].state;
            s->queued = false;  // off its queue: Compact may let it go once it ends
        } else {
            s = m_polling[p++].state;
            s->polled = false;
            if (s->finished || s->stopped) continue;
            if (s->running > 0 || !Ready(*s)) {  // not over yet: stays listed
                WaitPolled(*s);
                continue;
            }
        }
        if (s->finished || s->stopped || s->running > 0) continue;
        s->wait = RoutineWait::NONE;
        s->signal = nullptr;
        Wake(*s);
    }
    m_due.clear();
    m_polling.clear();
    // Scheduled operations that are due, in the order they were scheduled.
    if (m_gameTime >= m_nextInvocationDue) {
        const size_t m = m_invocations.size();
        for (size_t i = 0; i < m; ++i) {
            if (m_invocations[i].cancelled || m_invocations[i].due > m_gameTime) continue;
            m_invocations[i].cancelled = true;
            m_invocationsEnded = true;
            if (!m_invocations[i].ownerHandle) continue;
            auto call = std::move(m_invocations[i].call);
            call();
        }
    }
    m_ticking = false;
    Compact();
}

void RoutineScheduler::Compact() {
    // Only the routines that ended: nothing here walks the ones still waiting.
    size_t keep = 0;
    for (size_t i = 0; i < m_ended.size(); ++i) {
        RoutineState* s = m_ended[i];
        if (s->running > 0) {  // still on the stack
            m_ended[keep++] = s;
            continue;
        }
        // Off its owner's list at once, so that list stays as short as the
        // owner's live routines even while a queue entry keeps the state.
        if (Component* owner = s->owner) {
            owner->m_routines.EraseIf([s](const RoutineState* r) { return r == s; });
            s->owner = nullptr;
        }
        s->DestroyFrame();
        if (s->polled || s->queued) {  // let go once off every list
            m_ended[keep++] = s;
            continue;
        }
        s->endListed = false;
        // Out of the list of routines; the last one takes its slot. This may
        // release the state itself, so it is the last thing done with it.
        const uint32_t slot = s->slot;
        if (slot + 1 != m_routines.size()) {
            m_routines[slot] = std::move(m_routines.back());
            m_routines[slot]->slot = slot;
        }
        m_routines.pop_back();
    }
    m_ended.resize(keep);
    if (m_invocationsEnded) {
        m_invocationsEnded = false;
        std::erase_if(m_invocations, [](const Invocation& inv) { return inv.cancelled; });
        m_nextInvocationDue = std::numeric_limits<double>::infinity();
        for (const Invocation& inv : m_invocations) m_nextInvocationDue = std::min(m_nextInvocationDue, inv.due);
    }
}

void RoutineScheduler::Schedule(Component* owner, std::string name, float seconds, std::function<void()> call) {
    const double due = m_gameTime + static_cast<double>(seconds);
    m_invocations.push_back(Invocation{owner, Handle<Component>(owner), std::move(name), due, std::move(call), false});
    m_nextInvocationDue = std::min(m_nextInvocationDue, due);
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
        s->queued = false;
        s->polled = false;
        s->endListed = false;
    }
    for (auto& s : m_routines) s->DestroyFrame();
    m_routines.clear();
    for (auto& q : m_timed) q.clear();
    for (auto& lanes : m_lanes) {
        for (Lane& lane : lanes) lane.head = lane.count = 0;
    }
    m_polled.clear();
    m_polling.clear();
    m_due.clear();
    m_ended.clear();
    m_invocations.clear();
    m_nextInvocationDue = std::numeric_limits<double>::infinity();
}

}  // namespace bt
