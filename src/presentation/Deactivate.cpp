/*
 * Deactivates the object one level up; without a parent nothing happens.
 */
#include "presentation/Deactivate.h"

#include "host/SceneObject.h"

namespace bt {

void Deactivate::DeactivateObj() {
    if (Transform* parent = GetTransform().Parent()) parent->Owner()->SetActive(false);
}

}  // namespace bt
