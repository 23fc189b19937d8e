/*
 * Links an object's markers back to the faders. Find lets a fader locate its own marker, and
 * destroying a marker clears the object from both lists of the fader that its Variant selects.
 */
#include "presentation/NotifyFadeSystem.h"

#include "host/SceneObject.h"
#include "presentation/FadeManager.h"
#include "presentation/FadeObstructionsManager.h"

namespace bt {

NotifyFadeSystem* NotifyFadeSystem::Find(const SceneObject& obj, FadeVariant variant) {
    for (const auto& c : obj.Components()) {
        auto* marker = dynamic_cast<NotifyFadeSystem*>(c.get());
        // An object can carry markers from both faders, so the variant must match; markers no
        // longer alive are passed over.
        if (marker != nullptr && marker->Variant == variant && marker->IsAlive()) return marker;
    }
    return nullptr;
}

namespace {
template <typename Fader>
void Forget(SceneObject* obj) {
    // The fader may already be gone, and then there is nothing to clean up.
    if (Fader* fader = Fader::instance.Get()) {
        fader->RemoveFadingObject(obj);
        fader->UnRegisterShouldBeVisible(obj);
    }
}
}  // namespace

void NotifyFadeSystem::OnDestroyed() {
    switch (Variant) {
        case FadeVariant::FADE_MANAGER:
            Forget<FadeManager>(Owner());
            break;
        case FadeVariant::FADE_OBSTRUCTIONS_MANAGER:
            Forget<FadeObstructionsManager>(Owner());
            break;
    }
}

}  // namespace bt
