/*
 * Declares the timed list entries and the component that works through them with one shared index.
 */
#pragma once
// Builds a composite effect from sub-effects created at set times after the
// controller is created.

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "host/Component.h"
#include "host/Reflection.h"
#include "host/Template.h"

namespace bt {

struct EffectData {
    float m_fTimeSec = 0.0f;
    const Template* m_goEffect = nullptr;
    // World position, while the rotation and scale below are local to the controller.
    glm::vec3 m_goPos{0.0f};
    // Euler angles in degrees.
    glm::vec3 m_goRotation{0.0f};
    glm::vec3 m_goScale{1.0f};
    int32_t m_SortingLayerID = 0;
    int32_t m_SortingOrder = 0;
    bool m_bFoldoutOpen = true;
    bool m_bTransformFoldout = true;
    bool m_bSortingFoldout = true;

    static void Reflect(Fields<EffectData>& f);
};

class EffectController : public Component {
public:
    static void Reflect(Fields<EffectController>& f);

    std::vector<EffectData> m_kEffectGenList;
    // Entry the next GenEffect call takes, and the name its child gets; entries must be sorted by
    // time for the two to match.
    int32_t m_nNowIndex = 0;
    int32_t m_nNumOfEffects = 0;
    bool m_bLockNums = false;

    void GenEffect();

protected:
    void OnCreate() override;
    void OnFrame() override;
};

}  // namespace bt
