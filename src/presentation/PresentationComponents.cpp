/*
 * Fills the global component registry with the presentation components, pairing each type with the
 * string that data uses to ask for it. The function has to run before data naming these components
 * is read. Register is a template over the component type, so a new component needs both its
 * header included here and a line in the function.
 */
#include "presentation/PresentationComponents.h"

#include "presentation/BloodMarks.h"
#include "presentation/CallOnCreate.h"
#include "presentation/Deactivate.h"
#include "presentation/DestroyByTime.h"
#include "presentation/DisactivateOnContact.h"
#include "presentation/EffectController.h"
#include "presentation/EffectManager.h"
#include "presentation/FadeManager.h"
#include "presentation/FadeObjectOptions.h"
#include "presentation/FadeObstructionsManager.h"
#include "presentation/FadeToMe.h"
#include "presentation/FadeToMe1.h"
#include "presentation/FixRotation.h"
#include "presentation/PingPongMotion.h"
#include "presentation/OverrideParentRotation.h"
#include "presentation/NotifyFadeSystem.h"
#include "presentation/ParticleRewind.h"
#include "presentation/PingPongSimple.h"
#include "presentation/RenderEffect.h"
#include "presentation/Rotate.h"
#include "presentation/ScatterRoot.h"
#include "presentation/TrailFix.h"
#include "presentation/TranslateRotate.h"
#include "presentation/TreeModificator.h"

namespace bt {

void RegisterPresentationComponents() {
    // Taken by reference so that the entries land in the shared registry and not in a local copy.
    auto& r = ComponentRegistry::Global();
    // The strings are written by hand and do not follow a class rename. Changing one breaks data
    // that still uses the old name, so they must keep their exact spelling.
    r.Register<PingPongMotion>("PingPongMotion");
    r.Register<PingPongSimple>("PingPongSimple");
    r.Register<Rotate>("Rotate");
    r.Register<TranslateRotate>("TranslateRotate");
    r.Register<FixRotation>("FixRotation");
    r.Register<Deactivate>("Deactivate");
    r.Register<DestroyByTime>("DestroyByTime");
    r.Register<DisactivateOnContact>("DisactivateOnContact");
    r.Register<TreeModificator>("TreeModificator");
    r.Register<ScatterRoot>("ScatterRoot");
    r.Register<ParticleRewind>("ParticleRewind");
    r.Register<TrailFix>("TrailFix");
    r.Register<EffectController>("EffectController");
    r.Register<EffectManager>("EffectManager");
    r.Register<OverrideParentRotation>("OverrideParentRotation");
    r.Register<RenderEffect>("RenderEffect");
    r.Register<CallOnCreate>("CallOnCreate");
    r.Register<FadeManager>("FadeManager");
    r.Register<FadeObstructionsManager>("FadeObstructionsManager");
    r.Register<FadeObjectOptions>("FadeObjectOptions");
    r.Register<NotifyFadeSystem>("NotifyFadeSystem");
    // FadeToMe and FadeToMe1 are separate types, and the string decides which one data gets.
    r.Register<FadeToMe>("FadeToMe");
    r.Register<FadeToMe1>("FadeToMe1");
    r.Register<BloodMarks>("BloodMarks");
}

}  // namespace bt
