/*
 * Exposes the shared fader fields, including both tints, for FadeManager.
 */
#include "presentation/FadeManager.h"

namespace bt {

void FadeManager::Reflect(Fields<FadeManager>& f) {
    ReflectFader(f);
}

}  // namespace bt
