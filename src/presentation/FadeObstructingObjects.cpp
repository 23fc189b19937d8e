/*
 * Runs the fading for both variants. Each frame OnFrame collects the obstructions into
 * objectsInWay, then FadeObstructions adds new ones to HiddenObjects and steps every entry, with
 * Step asking InWay which direction to go. The collecting must therefore be complete before the
 * stepping starts. Markers attached to faded and protected objects call back into
 * RemoveFadingObject and UnRegisterShouldBeVisible when they are destroyed, which keeps both lists
 * free of objects that are gone.
 */
#include "presentation/FadeObstructingObjects.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "host/Engine.h"
#include "host/Layers.h"
#include "host/Log.h"
#include "host/Scene.h"
#include "host/SceneObject.h"
#include "host/Transform.h"
#include "host/particles/ParticleSystem.h"
#include "host/render/MeshRenderer.h"
#include "presentation/FadeManager.h"
#include "presentation/FadeObstructionsManager.h"

namespace bt {
namespace {

// A field of the shared base, as a member of the variant class.
template <typename Self, typename M, typename Base>
M Self::*Member(M Base::*member) {
    return static_cast<M Self::*>(member);
}

}  // namespace

template <typename Self>
void FadeObstructingObjects<Self>::ReflectFader(Fields<Self>& f) {
    using B = FadeObstructingObjects<Self>;
    f.Field("Camera", Member<Self>(&B::Camera))
        .Required()
        .Field("FadeOutSeconds", Member<Self>(&B::FadeOutSeconds))
        .Field("FadeInSeconds", Member<Self>(&B::FadeInSeconds))
        .Field("RayRadius", Member<Self>(&B::RayRadius))
        .Field("FinalAlpha", Member<Self>(&B::FinalAlpha))
        .Field("LayerMask", Member<Self>(&B::LayerMask));
    // Only variants that swap tints expose the two colours, so the other variant's field list does
    // not offer settings it ignores.
    if constexpr (Self::SWAPS_MATERIALS) {
        f.Field("m_standardMaterial", Member<Self>(&B::m_standardMaterial))
            .Field("m_transparentMaterial", Member<Self>(&B::m_transparentMaterial));
    }
}

template <typename Self>
void FadeObstructingObjects<Self>::OnCreate() {
    // The first fader created claims the instance. A later one logs the error but still sets
    // itself up and runs its own frames.
    if (!instance) {
        instance = static_cast<Self*>(this);
    } else {
        Log::Error("There should be only one FadeObstructingObjects component in your scene");
    }
    // Turns layer names into a bit mask: layers 3 and 5 give 8 + 32 = 40. Unknown names add no
    // bit, so a list holding only unknown names ends at 0. An empty list leaves the mask as it
    // was.
    if (!LayerMask.empty()) {
        m_layerBits = 0;
        for (const std::string& name : LayerMask) {
            const int layer = Layers::NameToLayer(name);
            if (layer < 0) {
                Log::Warning("fader on '" + Owner()->Name() + "': unknown layer '" + name + "'");
                continue;
            }
            m_layerBits |= 1u << layer;
        }
    }
    // Room for a crowded view, so steady frames never grow the lists.
    HiddenObjects.reserve(64);
    ShouldBeVisibleObjects.reserve(8);
    objectsInWay.reserve(256);
}

// Null is ignored. Duplicates are not filtered: registering twice stores two entries and attaches
// two markers, and UnRegisterShouldBeVisible removes one entry per call.
template <typename Self>
void FadeObstructingObjects<Self>::RegisterShouldBeVisible(SceneObject* shouldBeVisible) {
    if (shouldBeVisible == nullptr) return;
    ShouldBeVisibleObjects.emplace_back(shouldBeVisible);
    AttachMarker(*shouldBeVisible);
}

template <typename Self>
void FadeObstructingObjects<Self>::UnRegisterShouldBeVisible(SceneObject* shouldBeVisible) {
    auto it = std::find(ShouldBeVisibleObjects.begin(), ShouldBeVisibleObjects.end(), shouldBeVisible);
    if (it != ShouldBeVisibleObjects.end()) ShouldBeVisibleObjects.erase(it);
}

template <typename Self>
void FadeObstructingObjects<Self>::RemoveFadingObject(SceneObject* obj) {
    std::erase_if(HiddenObjects, [obj](const FadeObject& x) { return x.Object == obj; });
}

template <typename Self>
void FadeObstructingObjects<Self>::AttachMarker(SceneObject& obj) {
    auto* marker = obj.AddComponent<NotifyFadeSystem>();
    // Must be set for each marker, as the default belongs to one particular variant and
    // OnDestroyed picks the fader to notify by this value.
    marker->Variant = Self::VARIANT;
}

template <typename Self>
bool FadeObstructingObjects<Self>::IsShouldBeVisible(const SceneObject* obj) const {
    for (const Handle<SceneObject>& s : ShouldBeVisibleObjects) {
        if (s == obj) return true;
    }
    return false;
}

template <typename Self>
bool FadeObstructingObjects<Self>::IsHidden(const SceneObject* obj) const {
    for (const FadeObject& x : HiddenObjects) {
        if (x.Object == obj) return true;
    }
    return false;
}

template <typename Self>
void FadeObstructingObjects<Self>::OnFrame() {
    bt::Camera* camera = Camera.Get();
    if (camera == nullptr) {
        // Logs once per loss of the camera; the flag is cleared when a camera is back. Until then
        // entries are not stepped and hold their current opacity.
        if (!loggedCameraError) {
            Log::Error("You need to set the camera for Fade Obstructing Objects to work");
            loggedCameraError = true;
        }
        return;
    }
    loggedCameraError = false;
    // Emptied before the physics check, so without a physics system nothing counts as in the way
    // and all entries fade back in.
    objectsInWay.clear();

    if (const PhysicsSystem* physics = PhysicsSystem::Current()) {
        const glm::vec3 from = camera->GetTransform().Position();
        for (size_t i = 0; i < ShouldBeVisibleObjects.size(); ++i) {
            const SceneObject* s = ShouldBeVisibleObjects[i].Get();
            if (s == nullptr) continue;
            const glm::vec3 v = s->GetTransform().Position() - from;
            const float distance = glm::length(v);
            // Written as a negation so that a NaN distance is skipped too; it also guards the
            // division below.
            if (!(distance > 0.0f)) continue;  // at the camera: nothing lies between
            // Sweeps along the unit direction and no farther than the object. From the origin to
            // (0, 3, 4) that is direction (0, 0.6, 0.8) over distance 5.
            const size_t n =
                physics->SphereCastAll(from, RayRadius, v / distance, distance, m_layerBits, m_hits);
            for (size_t h = 0; h < n; ++h) {
                SceneObject* o = m_hits[h].object;
                // A protected object that is hit in front of another one is not faded for it.
                if (o == nullptr || IsShouldBeVisible(o) || o->GetComponent<MeshRenderer>() == nullptr)
                    continue;
                if constexpr (Self::SKIPS_PARTICLE_SYSTEMS) {
                    if (o->GetComponent<ParticleSystem>() != nullptr) continue;
                }
                objectsInWay.emplace_back(o);
                AddChildren(o->GetTransform());
            }
        }
    }
    FadeObstructions(objectsInWay);
}

template <typename Self>
void FadeObstructingObjects<Self>::AddChildren(const Transform& t) {
    for (const Transform* child : t.Children()) {
        SceneObject* c = child->Owner();
        if (c->GetComponent<MeshRenderer>() != nullptr) objectsInWay.emplace_back(c);
    }
}

template <typename Self>
void FadeObstructingObjects<Self>::FadeObstructions(const std::vector<Handle<SceneObject>>& inWay) {
    for (const Handle<SceneObject>& h : inWay) {
        SceneObject* g = h.Get();
        // Skips objects that already have an entry. Since a new entry is pushed at once, this also
        // reduces duplicates in this frame's list to a single fade.
        if (g == nullptr || IsHidden(g)) continue;
        FadeObjectOptions* options = g->GetComponent<FadeObjectOptions>();
        if (options != nullptr && options->OverrideFinalAlpha && options->FinalAlpha == 1.0f) continue;
        MeshRenderer* renderer = g->GetComponent<MeshRenderer>();
        HiddenObjects.push_back(FadeObject{g, options, renderer, 1.0f});
        if constexpr (Self::SWAPS_MATERIALS) {
            // Swapped before the stepping below, so that the alpha set by Step lands on the new
            // tint.
            if (renderer != nullptr) renderer->SetColor(m_transparentMaterial);
        }
        AttachMarker(*g);
    }

    const float dt = GetScene().GetEngine().Time().DeltaTime();
    // Stable in-place removal: entries keep the order they were found in.
    size_t kept = 0;
    // Unfinished entries slide down over finished ones. If the middle one of three finishes, the
    // third moves to slot 1 and the list shrinks to 2.
    for (size_t i = 0; i < HiddenObjects.size(); ++i) {
        if (Step(HiddenObjects[i], dt)) continue;
        if (kept != i) HiddenObjects[kept] = HiddenObjects[i];
        ++kept;
    }
    HiddenObjects.resize(kept);
}

template <typename Self>
bool FadeObstructingObjects<Self>::InWay(const SceneObject* obj) const {
    for (const Handle<SceneObject>& h : objectsInWay) {
        if constexpr (Self::LOGS_STEPS) Log::Debug("change");
        if (h == obj) return true;
    }
    if constexpr (Self::LOGS_STEPS) Log::Debug("unchange");
    return false;
}

// Moves one entry towards its target opacity, using the object's own options where they override
// the fader's. The rate is a full 0 to 1 range per fade time: with dt 0.02 and 1 second, opacity 1
// becomes 0.98.
template <typename Self>
bool FadeObstructingObjects<Self>::Step(FadeObject& x, float dt) {
    SceneObject* obj = x.Object.Get();
    if (obj == nullptr) return true;  // its marker went with it and already dropped it; nothing to step
    const FadeObjectOptions* o = x.Options.Get();
    const float fadeOut = o != nullptr && o->OverrideFadeOutSeconds ? o->FadeOutSeconds : FadeOutSeconds;
    const float fadeIn = o != nullptr && o->OverrideFadeInSeconds ? o->FadeInSeconds : FadeInSeconds;
    const float finalAlpha = o != nullptr && o->OverrideFinalAlpha ? o->FinalAlpha : FinalAlpha;
    MeshRenderer* renderer = x.Renderer.Get();

    if (InWay(obj)) {
        // An entry already at or below the target is left as it is, not raised to it.
        if (finalAlpha < x.TransparencyLevel) {
            // The clamp stops at the target exactly. A fade time of 0 makes the quotient infinite,
            // so the target is reached in one step.
            x.TransparencyLevel = std::max(finalAlpha, x.TransparencyLevel - dt / fadeOut);
            if (renderer != nullptr) {
                renderer->SetAlpha(x.TransparencyLevel);
                // Exact comparison works because max returns finalAlpha itself. A fully
                // transparent object need not be drawn.
                if (x.TransparencyLevel == finalAlpha && x.TransparencyLevel == 0.0f)
                    renderer->SetEnabled(false);
            }
        }
        return false;
    }
    // Checked before raising the opacity, so an entry that reaches 1 stays listed until the next
    // step. If it is in the way again by then, it fades from the same entry.
    if (x.TransparencyLevel >= 1.0f) {
        if constexpr (Self::SWAPS_MATERIALS) {
            if (renderer != nullptr) renderer->SetColor(m_standardMaterial);
        }
        if (NotifyFadeSystem* marker = NotifyFadeSystem::Find(*obj, Self::VARIANT))
            GetScene().Destroy(marker);
        return true;
    }
    // Opacity 0 means the fade-out switched the renderer off. This must be tested before the next
    // line raises the level.
    if (renderer != nullptr && x.TransparencyLevel == 0.0f) renderer->SetEnabled(true);
    x.TransparencyLevel = std::min(1.0f, x.TransparencyLevel + dt / fadeIn);
    if (renderer != nullptr) renderer->SetAlpha(x.TransparencyLevel);
    return false;
}

// The template bodies live here, so each variant needs its own instantiation; a new one without it
// fails to link.
template class FadeObstructingObjects<FadeManager>;
template class FadeObstructingObjects<FadeObstructionsManager>;

}  // namespace bt
