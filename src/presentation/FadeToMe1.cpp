/*
 * Registers its owner with FadeManager, if that fader exists.
 */
#include "presentation/FadeToMe1.h"

#include "presentation/FadeManager.h"

namespace bt {

void FadeToMe1::OnFirstFrame() {
    if (FadeManager* fader = FadeManager::instance.Get()) fader->RegisterShouldBeVisible(Owner());
}

}  // namespace bt
