#pragma once
// What the level controller needs from parts of the game that live in later
// folders: the wave director, the end screens, the ad banners and the
// analytics events. Each provider publishes itself through Published<...>
// when it publishes its Instance; a level without one simply goes without
// (a menu test scene, a benchmark).

#include <cstdint>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace bt {

class IWaveDirector {
public:
    virtual ~IWaveDirector() = default;
    virtual int32_t CurrentWave() const = 0;               // m_currentWave
    virtual float CurrentNormalDifficulty() const = 0;     // m_currentNormalDifficulty
    // A random spawn point's placement.
    virtual void GetRandomTransform(glm::vec3& position, glm::quat& rotation) = 0;
    virtual void SwitchMaxWaveText(bool on) = 0;
};

// The win and lose screens.
class IGameOverScreen {
public:
    virtual ~IGameOverScreen() = default;
    virtual void Initialize() = 0;
    virtual void CloseScreen() = 0;
};

class IAdBanners {
public:
    virtual ~IAdBanners() = default;
    virtual int32_t PackageType() const = 0;
    virtual void ShowBannerAd() = 0;
    virtual void ShowBannerBtAd() = 0;
    virtual void ShowBannerVideoBtAd() = 0;
};

class ILevelAnalytics {
public:
    virtual ~ILevelAnalytics() = default;
    virtual void LevelStartedEvent(int32_t level) = 0;
    virtual void LevelCompleteEvent(int32_t level, int32_t score, int32_t wave) = 0;
    virtual void LevelOverEvent(int32_t level, int32_t score, int32_t wave) = 0;
};

}  // namespace bt
