#include "presentation/TreeModificator.h"

#include "host/Engine.h"
#include "host/Scene.h"

namespace bt {

void TreeModificator::Modify() {
    // Trees have no collider: their turn and size are dressing.
    Random& rng = GetScene().GetEngine().CosmeticRng(CosmeticStream::DRESSING);
    GetTransform().RotateLocal(glm::vec3(0, 1, 0), rng.Range(YrotationRange.x, YrotationRange.y));
    GetTransform().SetLocalScale(glm::vec3(1.0f) * rng.Range(ScaleRange.x, ScaleRange.y));
}

}  // namespace bt
