/*
 * Deactivates the object instead of freeing it, so it can be activated again.
 */
#include "presentation/DestroyByTime.h"

#include "host/SceneObject.h"

namespace bt {

void DestroyByTime::Destroy() { Owner()->SetActive(false); }

}  // namespace bt
