#include "host/animation/AnimationSystem.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "host/Reflection.h"
#include "host/SceneObject.h"
#include "host/Transform.h"
#include "host/animation/Animator.h"

namespace bt {

namespace {

std::vector<AnimationSystem*>& LiveSystems() {
    static std::vector<AnimationSystem*> live;
    return live;
}

// Whether the system should let the animator pose its bones this update.
bool Seen(const AnimationSystem& system, Animator& a) {
    return a.cullingMode == AnimatorCullingMode::ALWAYS_ANIMATE ||
           (system.HasView() && system.Sees(a.GetTransform().Position(), Animator::CULL_RADIUS));
}

// The pass asks for memory ahead of the update that reads it: animators,
// their objects and the components taking their root motion lie apart in
// memory, and each hop needs the one before it to have arrived. So, with
// the animator i being updated: animator i + ANIMATOR_AHEAD is asked for,
// then at i + OWNER_AHEAD (its memory has arrived by now) its object and
// receivers, then at i + REACH_AHEAD what those receivers reach. A prefetch
// never faults and changes no result.
//
// A pass over fewer animators finds most of that memory in the core's caches
// (an animated enemy's update reads about 1.5 KB): the staged requests cost
// more than they save there (measured at a thousand enemies; from two
// thousand on they pay), and only the animator and its object are asked for,
// two and one ahead.
constexpr size_t DEEP_PREFETCH_FROM = 1500;
constexpr size_t ANIMATOR_AHEAD = 6;
constexpr size_t OWNER_AHEAD = 4;
constexpr size_t REACH_AHEAD = 2;

}  // namespace

ViewVolume ViewVolume::FromViewProjection(const glm::mat4& m) {
    const glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
    const glm::vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const glm::vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
    const glm::vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    ViewVolume v;
    v.planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (glm::vec4& p : v.planes) p /= std::max(glm::length(glm::vec3(p)), 1e-12f);
    return v;
}

AnimationSystem::AnimationSystem(Engine& engine)
    : m_engine(engine), m_library(std::make_shared<AnimationLibrary>()) {
    m_work.reserve(256);
    RegisterControllerResources(engine.GetResources(), m_library);
    engine.AddSystem(this, SystemSlot::ANIMATION);
    LiveSystems().push_back(this);
}

AnimationSystem::~AnimationSystem() {
    auto& live = LiveSystems();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    m_engine.RemoveSystem(this);
}

AnimationSystem* AnimationSystem::Of(const Engine& engine) {
    for (AnimationSystem* s : LiveSystems()) {
        if (&s->m_engine == &engine) return s;
    }
    return nullptr;
}

std::string AnimationSystem::LoadDirectory(const std::filesystem::path& dir) {
    return m_library->LoadDirectory(dir, m_engine.Files());
}

void AnimationSystem::SetView(const ViewVolume& view) {
    m_view = view;
    m_hasView = true;
    // Posing runs no game code, so the live list can be walked as it is.
    for (Animator* a : Animator::All()) {
        if (a->PoseBehind() && a->IsActiveAndEnabled() && Seen(*this, *a)) a->CatchUpPose();
    }
}

void AnimationSystem::LateSystems(float deltaTime, float unscaledDeltaTime) {
    // A copy of the list: events and root-motion receivers may enable or
    // disable animators. Disabled ones are skipped; memory of destroyed ones
    // lives until the end of the frame.
    auto all = Animator::All();
    m_work.assign(all.begin(), all.end());
    const size_t n = m_work.size();
    const bool deep = n >= DEEP_PREFETCH_FROM;
    for (size_t i = 0; i < n; ++i) {
        if (deep) {
            if (i + ANIMATOR_AHEAD < n) m_work[i + ANIMATOR_AHEAD]->PrefetchSelf();
            if (i + OWNER_AHEAD < n) m_work[i + OWNER_AHEAD]->PrefetchOwnerAndReceivers();
            if (i + REACH_AHEAD < n) m_work[i + REACH_AHEAD]->PrefetchReceiversReach();
        } else {
            if (i + 2 < n) m_work[i + 2]->PrefetchSelf();
            if (i + 1 < n) m_work[i + 1]->PrefetchOwner();
        }
        Animator* a = m_work[i];
        if (!a->IsActiveAndEnabled()) continue;
        a->Evaluate(a->unscaledTime ? unscaledDeltaTime : deltaTime, Seen(*this, *a));
    }
}

void RegisterAnimationComponents() {
    ComponentRegistry::Global().Register<Animator>("Animator");
}

}  // namespace bt
