/*
 * Turns an effect object to match the main camera and computes texture offsets for its material
 * slots from a running time. Enabling rebuilds the slot list, each frame advances m_TimeLine and
 * updates the slots, and the late frame step applies the billboard. Sim does both jobs for a time
 * given by the caller.
 */
#include "presentation/RenderEffect.h"

#include <glm/gtx/quaternion.hpp>

#include "host/Engine.h"
#include "host/Scene.h"

namespace bt {

void MaterialEffect::Reflect(Fields<MaterialEffect>& f) {
    f.Field("m_MainTexWrapMode", &MaterialEffect::m_MainTexWrapMode)
        .Field("m_MaskTexWrapMode", &MaterialEffect::m_MaskTexWrapMode)
        .Field("m_EnableUVScroll", &MaterialEffect::m_EnableUVScroll)
        .Field("m_UVScrollMainTex", &MaterialEffect::m_UVScrollMainTex)
        .Field("m_UVScrollCutTex", &MaterialEffect::m_UVScrollCutTex)
        .Field("m_EnableAlphaAnimation", &MaterialEffect::m_EnableAlphaAnimation)
        .Field("m_AlphaAnimationTimeScale", &MaterialEffect::m_AlphaAnimationTimeScale)
        .Field("m_AlphaCurve", &MaterialEffect::m_AlphaCurve);
}

void MaterialEffect::ReInitMaterial(const std::string& material) {
    // An empty name leaves the slot as it was, textures included.
    if (material.empty()) return;
    m_EffectMaterial = material;
    // The procedural materials have neither a main nor a mask texture.
    m_MainTexture.clear();
    m_MaskTexutre.clear();
}

// Offsets are speed times total time, not a running sum, so any time can be jumped to: speed (0.5,
// 0) at time 4 gives (2, 0).
void MaterialEffect::UpdateEffect(float execueTime) {
    if (!m_EnableUVScroll) return;
    if (!m_MainTexture.empty()) mainOffset = m_UVScrollMainTex * execueTime;
    if (!m_MaskTexutre.empty()) cutOffset = m_UVScrollCutTex * execueTime;
}

void RenderEffect::Reflect(Fields<RenderEffect>& f) {
    f.Field("m_BillBoardType", &RenderEffect::m_BillBoardType)
        .Field("m_EnableBillBoard", &RenderEffect::m_EnableBillBoard)
        .Field("m_EnableSetSortLayer", &RenderEffect::m_EnableSetSortLayer)
        .Field("m_MaterialEffects", &RenderEffect::m_MaterialEffects)
        .Field("m_SortingLayerID", &RenderEffect::m_SortingLayerID)
        .Field("m_SortingOrder", &RenderEffect::m_SortingOrder);
}

void RenderEffect::OnCreate() {
    m_ReferenceCamera = Camera::Main();
    m_Render = GetComponent<MeshRenderer>();
}

// Makes the slot list match the renderer's single material: an existing first slot takes the mesh
// name, an empty list gains a default slot with scrolling off, and surplus slots are dropped.
void RenderEffect::RefreshMaterial() {
    if (!m_Render) m_Render = GetComponent<MeshRenderer>();
    if (!m_Render) return;
    // A mesh renderer has one material: its mesh recipe.
    const size_t materials = 1;
    for (size_t i = 0; i < materials; ++i) {
        if (i < m_MaterialEffects.size()) {
            m_MaterialEffects[i].ReInitMaterial(m_Render->MeshName());
        } else {
            m_MaterialEffects.emplace_back();
        }
    }
    if (m_MaterialEffects.size() > materials) m_MaterialEffects.resize(materials);
    if (m_EnableSetSortLayer) UpdateRenderLayer();
}

void RenderEffect::UpdateRenderLayer() {
    // Transparent objects are ordered by distance; the sorting values are
    // kept for effects that need an explicit order.
}

void RenderEffect::OnFrame() {
    m_TimeLine += GetScene().GetEngine().Time().DeltaTime();
    for (MaterialEffect& m : m_MaterialEffects) m.UpdateEffect(m_TimeLine);
}

// Leaves m_TimeLine alone, so the next OnFrame returns to the component's own clock.
void RenderEffect::Sim(float timer) {
    UpdateBillBoard();
    for (MaterialEffect& m : m_MaterialEffects) m.UpdateEffect(timer);
}

void RenderEffect::UpdateBillBoard() {
    if (!m_EnableBillBoard) return;
    // The main camera may not have existed at creation, so the lookup is repeated until one is
    // found.
    if (!m_ReferenceCamera) m_ReferenceCamera = Camera::Main();
    if (!m_ReferenceCamera) return;
    Transform& t = GetTransform();
    const glm::quat c = m_ReferenceCamera->GetTransform().Rotation();
    const glm::vec3 camUp = c * glm::vec3(0, 1, 0);
    switch (m_BillBoardType) {
        case RenderBillBoardType::Horizontal: {
            t.LookAt(t.Position() + c * glm::vec3(0, -1, 0), camUp);
            const glm::vec3 e = t.EulerAngles();
            // Pitch is forced to 90 degrees to lay the object flat; only yaw and roll survive from
            // the look direction.
            t.SetEulerAngles(glm::vec3(90.0f, e.y, e.z));
            break;
        }
        case RenderBillBoardType::Vertical: {
            glm::vec3 f = c * glm::vec3(0, 0, 1);
            f.y = 0.0f;
            // A camera looking straight up or down leaves almost no horizontal direction, and
            // normalizing it would give garbage, so the last rotation stays.
            if (glm::dot(f, f) > 1e-8f) t.SetRotation(glm::quatLookAtLH(glm::normalize(f), glm::vec3(0, 1, 0)));
            break;
        }
        case RenderBillBoardType::Normal:
        // Looks along the camera's forward direction, not at its position, so all such sprites
        // stay parallel to the view.
        default: t.LookAt(t.Position() + c * glm::vec3(0, 0, 1), camUp); break;
    }
}

}  // namespace bt
