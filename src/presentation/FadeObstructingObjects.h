#pragma once
// Fades whatever stands between the camera and the objects that must stay
// visible. Every frame a thin sphere is swept from the camera to each of
// those objects; every renderer it meets (and the renderers of the hit
// object's direct children) fades down to a low opacity, and objects no
// longer in the way fade back up and are let go one frame after they are
// fully opaque.
//
// Two faders share this code and differ in small points, given by the
// variant class `Self` (FadeManager, FadeObstructionsManager):
//   Self::VARIANT                  which markers are its own
//   Self::SKIPS_PARTICLE_SYSTEMS   hits carrying a particle system are not faded
//   Self::SWAPS_MATERIALS          the renderer takes m_transparentMaterial when a
//                                  fade starts and m_standardMaterial when restored
//   Self::LOGS_STEPS               trace lines "change"/"unchange" while stepping
// A material here is a renderer's tint colour (the mesh's vertex colours
// times it); its alpha is the opacity.
//
// Each variant has one scene-wide fader, its `instance`; a second one logs
// an error and is left out of registration.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "host/Component.h"
#include "host/Handle.h"
#include "host/Reflection.h"
#include "host/render/Camera.h"
#include "host/world/PhysicsSystem.h"
#include "presentation/FadeObject.h"
#include "presentation/NotifyFadeSystem.h"

namespace bt {

class SceneObject;
class Transform;

template <typename Self>
class FadeObstructingObjects : public Component {
public:
    static inline Handle<Self> instance;

    // Hits kept per sweep; further ones (farther away) are not faded.
    static constexpr size_t MAX_SWEEP_HITS = 64;

    Handle<bt::Camera> Camera;    // the viewpoint; without it nothing fades
    float FadeOutSeconds = 1.0f;  // seconds from opacity 1 to 0
    float FadeInSeconds = 1.0f;   // seconds from opacity 0 to 1
    float RayRadius = 0.25f;      // metres, radius of the swept sphere
    float FinalAlpha = 0.1f;      // opacity an obstruction fades down to
    // Layer names the sweep can hit; empty means every layer.
    std::vector<std::string> LayerMask;
    // Tint colours swapped in while fading and back when restored (used when
    // Self::SWAPS_MATERIALS).
    glm::vec4 m_standardMaterial{1.0f};
    glm::vec4 m_transparentMaterial{1.0f};

    // Faded or fading back, in the order first found.
    std::vector<FadeObject> HiddenObjects;
    // Objects that must not be hidden.
    std::vector<Handle<SceneObject>> ShouldBeVisibleObjects;
    // Obstructions found this frame (may hold duplicates).
    std::vector<Handle<SceneObject>> objectsInWay;
    bool loggedCameraError = false;

    void RegisterShouldBeVisible(SceneObject* shouldBeVisible);
    void UnRegisterShouldBeVisible(SceneObject* shouldBeVisible);
    // Forgets every entry of the object, leaving its renderer as it is.
    void RemoveFadingObject(SceneObject* obj);

    // The layer bits the sweep uses (from LayerMask when created).
    uint32_t LayerBits() const { return m_layerBits; }
    void SetLayerBits(uint32_t bits) { m_layerBits = bits; }

protected:
    // The fields every variant has, for the variant's Reflect.
    static void ReflectFader(Fields<Self>& f);

    void OnCreate() override;
    void OnFrame() override;

private:
    void AddChildren(const Transform& t);
    void FadeObstructions(const std::vector<Handle<SceneObject>>& inWay);
    // One step of an entry; true when it is finished and leaves the list.
    bool Step(FadeObject& x, float dt);
    bool InWay(const SceneObject* obj) const;
    bool IsShouldBeVisible(const SceneObject* obj) const;
    bool IsHidden(const SceneObject* obj) const;
    void AttachMarker(SceneObject& obj);

    uint32_t m_layerBits = 0xFFFFFFFFu;
    std::array<Hit, MAX_SWEEP_HITS> m_hits{};
};

}  // namespace bt
