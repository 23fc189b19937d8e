#pragma once
// Marker a fader puts on every object it fades and on every object that must
// stay visible. When it goes (with its object, or when the fader takes it
// off after a full fade-in) the fader of its variant forgets the object, so
// no fader keeps an entry for an object that is gone.

#include <cstdint>

#include "host/Component.h"
#include "host/Reflection.h"

namespace bt {

// Which of the two faders a marker belongs to.
enum class FadeVariant : uint8_t {
    FADE_MANAGER,
    FADE_OBSTRUCTIONS_MANAGER,
};

class NotifyFadeSystem : public Component {
public:
    static void Reflect(Fields<NotifyFadeSystem>&) {}

    FadeVariant Variant = FadeVariant::FADE_OBSTRUCTIONS_MANAGER;

    // The marker of the given variant on the object, or null.
    static NotifyFadeSystem* Find(const SceneObject& obj, FadeVariant variant);

protected:
    void OnDestroyed() override;
};

}  // namespace bt
