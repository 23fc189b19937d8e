#pragma once
// Runs every enabled animator once per frame (after the timed routines) and
// owns the clip and controller library that data names controllers from.
//
//   AnimationSystem animation(engine);             // adds itself to the frame
//   animation.LoadDirectory(assetDir / "animation");

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/Engine.h"
#include "host/animation/AnimationLibrary.h"

namespace bt {

class Animator;

class AnimationSystem : public EngineSystem {
public:
    // Adds itself to the engine and lets data name the library's controllers.
    explicit AnimationSystem(Engine& engine);
    ~AnimationSystem() override;
    AnimationSystem(const AnimationSystem&) = delete;
    AnimationSystem& operator=(const AnimationSystem&) = delete;

    AnimationLibrary& Library() { return *m_library; }
    // Loads data/animation/; "" or one line naming the file and the fault.
    std::string LoadDirectory(const std::filesystem::path& dir);

    void LateSystems(float deltaTime, float unscaledDeltaTime) override;

private:
    Engine& m_engine;
    std::shared_ptr<AnimationLibrary> m_library;
    std::vector<Animator*> m_work;
};

// Registers Animator so data files can name it.
void RegisterAnimationComponents();

}  // namespace bt
