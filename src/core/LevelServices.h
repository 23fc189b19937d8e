#pragma once
// What the level controller needs from parts of the game that live in later
// folders: the wave director, the end screens and the ad banners. Each
// provider publishes itself through Published<...> when it publishes its
// Instance; a level without one simply goes without (a menu test scene, a
// benchmark).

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
    virtual int32_t AdPackageType() const = 0;  // the ad controller's PackageType
    virtual void ShowBannerAd() = 0;
    virtual void ShowBannerBtAd() = 0;
    virtual void ShowBannerVideoBtAd() = 0;
};

}  // namespace bt
