/*
 * Creates child effects at set times and keeps their list entries in step with them. OnCreate
 * books one timed GenEffect call per entry and sorts the entries by time; each call then takes the
 * entry at m_nNowIndex. The child is named after that index, and OnFrame uses the name to copy the
 * child's current transform back into its entry. Reordering the list after creation would break
 * both links.
 */
#include "presentation/EffectController.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "host/Scene.h"
#include "host/SceneObject.h"

namespace bt {

void EffectData::Reflect(Fields<EffectData>& f) {
    f.Field("m_fTimeSec", &EffectData::m_fTimeSec)
        .Field("m_goEffect", &EffectData::m_goEffect)
        .Field("m_goPos", &EffectData::m_goPos)
        .Field("m_goRotation", &EffectData::m_goRotation)
        .Field("m_goScale", &EffectData::m_goScale)
        .Field("m_SortingLayerID", &EffectData::m_SortingLayerID)
        .Field("m_SortingOrder", &EffectData::m_SortingOrder)
        .Field("m_bFoldoutOpen", &EffectData::m_bFoldoutOpen)
        .Field("m_bTransformFoldout", &EffectData::m_bTransformFoldout)
        .Field("m_bSortingFoldout", &EffectData::m_bSortingFoldout);
}

void EffectController::Reflect(Fields<EffectController>& f) {
    f.Field("m_kEffectGenList", &EffectController::m_kEffectGenList)
        .Field("m_nNumOfEffects", &EffectController::m_nNumOfEffects)
        .Field("m_bLockNums", &EffectController::m_bLockNums)
        .Operation("GenEffect", &EffectController::GenEffect);
}

void EffectController::OnCreate() {
    // A booked call carries only its delay, not its entry, so sorting afterwards is harmless.
    // Times 2, 0, 1 give calls at 0, 1 and 2 seconds.
    for (const EffectData& d : m_kEffectGenList) Invoke("GenEffect", d.m_fTimeSec);
    // The k-th call arrives k-th in time, so it takes the k-th earliest entry.
    std::stable_sort(m_kEffectGenList.begin(), m_kEffectGenList.end(),
                     [](const EffectData& a, const EffectData& b) { return a.m_fTimeSec < b.m_fTimeSec; });
}

void EffectController::GenEffect() {
    if (m_nNowIndex < 0 || static_cast<size_t>(m_nNowIndex) >= m_kEffectGenList.size()) return;
    const EffectData& d = m_kEffectGenList[static_cast<size_t>(m_nNowIndex)];
    if (d.m_goEffect != nullptr) {
        if (SceneObject* fx = GetScene().Instantiate(*d.m_goEffect, d.m_goPos, glm::quat(1, 0, 0, 0))) {
            Transform& t = fx->GetTransform();
            // Parent first: the local rotation and scale set below are relative to the controller.
            t.SetParent(&GetTransform(), true);
            fx->SetName(std::to_string(m_nNowIndex));
            t.SetPosition(d.m_goPos);
            t.SetLocalRotation(EulerDegrees(d.m_goRotation));
            t.SetLocalScale(d.m_goScale);
        }
    }
    // Counts even when the template is null or nothing was created, so later calls still meet
    // their own entries.
    ++m_nNowIndex;
}

void EffectController::OnFrame() {
    for (Transform* child : GetTransform().Children()) {
        const std::string& name = child->Owner()->Name();
        int index = -1;
        const auto [ptr, ec] = std::from_chars(name.data(), name.data() + name.size(), index);
        // The whole name must be a list index: "3" passes, "3a" stops early and is skipped.
        if (ec != std::errc() || ptr != name.data() + name.size() || index < 0 ||
            static_cast<size_t>(index) >= m_kEffectGenList.size()) {
            continue;
        }
        EffectData& d = m_kEffectGenList[static_cast<size_t>(index)];
        const glm::vec3 pos = child->Position();
        const glm::vec3 rot = child->LocalEulerAngles();
        const glm::vec3 scale = child->LocalScale();
        if (pos != d.m_goPos) d.m_goPos = pos;
        // Angles read back from a rotation can differ slightly from those set, so tiny differences
        // leave the entry alone.
        if (glm::length(rot - d.m_goRotation) > 1e-3f) d.m_goRotation = rot;
        if (scale != d.m_goScale) d.m_goScale = scale;
    }
}

}  // namespace bt
