/*
 * Registers its owner as protected from obstruction; without a fader, it does nothing.
 */
#include "presentation/FadeToMe.h"

#include "presentation/FadeObstructionsManager.h"

namespace bt {

void FadeToMe::OnFirstFrame() {
    if (FadeObstructionsManager* fader = FadeObstructionsManager::instance.Get())
        fader->RegisterShouldBeVisible(Owner());
}

}  // namespace bt
