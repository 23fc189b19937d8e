#pragma once
// A list of things to scatter over a park. The list is emptied when the
// component is created; the scattering itself is done by level-building data.

#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "host/Component.h"
#include "host/Reflection.h"
#include "host/Template.h"

namespace bt {

struct ScatteredObject {
    bool enable = true;
    const Template* prefab = nullptr;
    bool isScaleOption = false;
    bool isScale = false;
    bool uniformScale = true;
    glm::vec3 minScale{1.0f};
    glm::vec3 maxScale{1.0f};
    bool isRotationOption = false;
    bool rotateX = false, rotateY = true, rotateZ = false;
    glm::vec3 minRotation{0.0f};
    glm::vec3 maxRotation{0.0f};
    glm::vec3 offset{0.0f};
    bool showOptions = false;

    static void Reflect(Fields<ScatteredObject>& f);
    // A random scale and rotation from the ranges (nothing calls it in play).
    void Apply(Transform& t, class Random& rng) const;
};

class ScatterRoot : public Component {
public:
    static void Reflect(Fields<ScatterRoot>& f) { f.Field("scatteredObjects", &ScatterRoot::scatteredObjects); }
    std::vector<ScatteredObject> scatteredObjects;

protected:
    void OnCreate() override { scatteredObjects.clear(); }
};

}  // namespace bt
