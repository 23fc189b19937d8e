/*
 * Exposes the shared fader fields for FadeObstructionsManager, without the tints.
 */
#include "presentation/FadeObstructionsManager.h"

namespace bt {

void FadeObstructionsManager::Reflect(Fields<FadeObstructionsManager>& f) {
    ReflectFader(f);
}

}  // namespace bt
