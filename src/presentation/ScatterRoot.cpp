/*
 * Describes objects to scatter and can give a transform a random scale and rotation from each
 * entry's ranges. Reflect exposes the ranges and switches to data, and Apply draws from the
 * generator it is given.
 */
#include "presentation/ScatterRoot.h"

#include "host/Random.h"
#include "host/Transform.h"

namespace bt {

void ScatteredObject::Reflect(Fields<ScatteredObject>& f) {
    f.Field("enable", &ScatteredObject::enable)
        .Field("prefab", &ScatteredObject::prefab)
        .Field("isScaleOption", &ScatteredObject::isScaleOption)
        .Field("isScale", &ScatteredObject::isScale)
        .Field("uniformScale", &ScatteredObject::uniformScale)
        .Field("minScale", &ScatteredObject::minScale)
        .Field("maxScale", &ScatteredObject::maxScale)
        .Field("isRotationOption", &ScatteredObject::isRotationOption)
        .Field("rotateX", &ScatteredObject::rotateX)
        .Field("rotateY", &ScatteredObject::rotateY)
        .Field("rotateZ", &ScatteredObject::rotateZ)
        .Field("minRotation", &ScatteredObject::minRotation)
        .Field("maxRotation", &ScatteredObject::maxRotation)
        .Field("offset", &ScatteredObject::offset)
        .Field("showOptions", &ScatteredObject::showOptions);
}

void ScatteredObject::Apply(Transform& t, Random& rng) const {
    // Both flags must be set, or the existing scale stays. The uniform case reads only the x
    // limits: minScale.x 0.8 and maxScale.x 1.2 give one factor for all three axes.
    if (isScaleOption && isScale) {
        if (uniformScale) {
            t.SetLocalScale(glm::vec3(rng.Range(minScale.x, maxScale.x)));
        } else {
            t.SetLocalScale(glm::vec3(rng.Range(minScale.x, maxScale.x), rng.Range(minScale.y, maxScale.y),
                                      rng.Range(minScale.z, maxScale.z)));
        }
    }
    if (isRotationOption) {
        const glm::vec3 e(rotateX ? rng.Range(minRotation.x, maxRotation.x) : 0.0f,
                          rotateY ? rng.Range(minRotation.y, maxRotation.y) : 0.0f,
                          rotateZ ? rng.Range(minRotation.z, maxRotation.z) : 0.0f);
        // The random turn is multiplied on the right, so it is added about the object's own axes
        // to the rotation it already has, whereas the scale above is replaced.
        t.SetLocalRotation(t.LocalRotation() * EulerDegrees(e));
    }
}

}  // namespace bt
