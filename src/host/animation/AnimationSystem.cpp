#include "host/animation/AnimationSystem.h"

#include "host/Reflection.h"
#include "host/animation/Animator.h"

namespace bt {

AnimationSystem::AnimationSystem(Engine& engine)
    : m_engine(engine), m_library(std::make_shared<AnimationLibrary>()) {
    m_work.reserve(256);
    RegisterControllerResources(engine.GetResources(), m_library);
    engine.AddSystem(this);
}

AnimationSystem::~AnimationSystem() {
    m_engine.RemoveSystem(this);
}

std::string AnimationSystem::LoadDirectory(const std::filesystem::path& dir) {
    return m_library->LoadDirectory(dir, m_engine.Files());
}

void AnimationSystem::LateSystems(float deltaTime, float unscaledDeltaTime) {
    // A copy of the list: events and root-motion receivers may enable or
    // disable animators. Disabled ones are skipped; memory of destroyed ones
    // lives until the end of the frame.
    auto all = Animator::All();
    m_work.assign(all.begin(), all.end());
    for (Animator* a : m_work) {
        if (!a->IsActiveAndEnabled()) continue;
        a->Evaluate(a->unscaledTime ? unscaledDeltaTime : deltaTime);
    }
}

void RegisterAnimationComponents() {
    ComponentRegistry::Global().Register<Animator>("Animator");
}

}  // namespace bt
