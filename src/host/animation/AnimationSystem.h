#pragma once
// Runs every enabled animator once per frame (after the timed routines) and
// owns the clip and controller library that data names controllers from.
//
//   AnimationSystem animation(engine);             // adds itself to the frame
//   animation.LoadDirectory(assetDir / "animation");
//
// It also holds what the camera saw in the last frame drawn, for animators
// that skip posing their bones while unseen. The renderer sets it each frame
// it draws; without a renderer (headless runs) nothing is seen.

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "host/Engine.h"
#include "host/animation/AnimationLibrary.h"

namespace bt {

class Animator;

// A convex view volume: six planes (a, b, c, d) with a x + b y + c z + d >= 0
// inside and (a, b, c) of unit length.
struct ViewVolume {
    std::array<glm::vec4, 6> planes{};

    // The volume a view-projection matrix maps to clip space.
    static ViewVolume FromViewProjection(const glm::mat4& viewProjection);
    // Whether any part of the sphere lies inside.
    bool Sees(const glm::vec3& centre, float radius) const {
        for (const glm::vec4& p : planes) {
            if (p.x * centre.x + p.y * centre.y + p.z * centre.z + p.w < -radius) return false;
        }
        return true;
    }
};

class AnimationSystem : public EngineSystem {
public:
    // Adds itself to the engine and lets data name the library's controllers.
    explicit AnimationSystem(Engine& engine);
    ~AnimationSystem() override;
    AnimationSystem(const AnimationSystem&) = delete;
    AnimationSystem& operator=(const AnimationSystem&) = delete;

    // The animation system of an engine; null if it has none.
    static AnimationSystem* Of(const Engine& engine);

    AnimationLibrary& Library() { return *m_library; }
    // Loads data/animation/; "" or one line naming the file and the fault.
    std::string LoadDirectory(const std::filesystem::path& dir);

    // The view of the frame being drawn. Culled animators that come into it
    // get their pose from their current state at once, so the frame shows no
    // stale pose; later updates pose them while they stay in it.
    void SetView(const ViewVolume& view);
    // Nothing is seen (no camera drew this frame).
    void ClearView() { m_hasView = false; }
    bool HasView() const { return m_hasView; }
    bool Sees(const glm::vec3& centre, float radius) const { return m_hasView && m_view.Sees(centre, radius); }

    void LateSystems(float deltaTime, float unscaledDeltaTime) override;

private:
    Engine& m_engine;
    std::shared_ptr<AnimationLibrary> m_library;
    std::vector<Animator*> m_work;
    ViewVolume m_view;
    bool m_hasView = false;
};

// Registers Animator so data files can name it.
void RegisterAnimationComponents();

}  // namespace bt
