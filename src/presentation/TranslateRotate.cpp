/*
 * Moves its object steadily along a direction fixed in its own axes. OnCreate draws the offset
 * once and caches the transform that OnFrame uses.
 */
#include "presentation/TranslateRotate.h"

#include "host/Engine.h"
#include "host/Scene.h"

namespace bt {

void TranslateRotate::Reflect(Fields<TranslateRotate>& f) {
    f.Field("rotateSpeed", &TranslateRotate::rotateSpeed)
        .Field("translateSpeed", &TranslateRotate::translateSpeed)
        .Field("minDirectionOffset", &TranslateRotate::minDirectionOffset)
        .Field("maxDirectionOffset", &TranslateRotate::maxDirectionOffset);
}

void TranslateRotate::OnCreate() {
    Random& rng = GetScene().GetEngine().CosmeticRng(CosmeticStream::TWEENS);
    const float x = rng.Range(minDirectionOffset, maxDirectionOffset);
    // The upward range is a third of the sideways one: limits -3 and 3 give -1 to 1.
    const float y = rng.Range(minDirectionOffset / 3.0f, maxDirectionOffset / 3.0f);
    m_offset = glm::vec3(x, y, 0.0f);
    m_transform = &GetTransform();
}

void TranslateRotate::OnFrame() {
    // The sum is not normalized, so a larger offset also means faster travel.
    const glm::vec3 local = (glm::vec3(0, 0, 1) + m_offset) * translateSpeed * GetScene().GetEngine().Time().DeltaTime();
    m_transform->Translate(m_transform->TransformDirection(local));
}

}  // namespace bt
