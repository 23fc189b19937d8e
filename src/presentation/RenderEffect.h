#pragma once
// Keeps an effect sprite facing the camera and drives its materials'
// texture scrolling.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "host/Component.h"
#include "host/Reflection.h"
#include "host/render/Camera.h"
#include "host/render/MeshRenderer.h"

namespace bt {

enum class RenderBillBoardType : int32_t { Normal = 0, Horizontal = 1, Vertical = 2 };

// One material slot of a renderer. Materials of the procedural look carry no
// textures, so a slot whose material has none scrolls nothing.
struct MaterialEffect {
    std::string m_EffectMaterial;
    std::string m_MainTexture;
    std::string m_MaskTexutre;
    int32_t m_MainTexWrapMode = 0;
    int32_t m_MaskTexWrapMode = 0;
    bool m_EnableUVScroll = false;
    glm::vec2 m_UVScrollMainTex{0.0f};
    glm::vec2 m_UVScrollCutTex{0.0f};
    bool m_EnableAlphaAnimation = false;
    float m_AlphaAnimationTimeScale = 1.0f;
    std::vector<glm::vec2> m_AlphaCurve;
    // Texture offsets written by UpdateEffect.
    glm::vec2 mainOffset{0.0f}, cutOffset{0.0f};

    static void Reflect(Fields<MaterialEffect>& f);
    void ReInitMaterial(const std::string& material);
    void UpdateEffect(float execueTime);
};

class RenderEffect : public Component {
public:
    static void Reflect(Fields<RenderEffect>& f);

    RenderBillBoardType m_BillBoardType = RenderBillBoardType::Normal;
    Handle<Camera> m_ReferenceCamera;
    bool m_EnableBillBoard = true;
    bool m_EnableSetSortLayer = false;
    Handle<MeshRenderer> m_Render;
    std::vector<MaterialEffect> m_MaterialEffects;
    float m_TimeLine = 0.0f;
    int32_t m_SortingLayerID = 0;
    int32_t m_SortingOrder = 0;

    void RefreshMaterial();
    void UpdateBillBoard();
    void UpdateRenderLayer();
    void Sim(float timer);

protected:
    void OnCreate() override;
    void OnEnable() override { RefreshMaterial(); }
    void OnFrame() override;
    void OnLateFrame() override { UpdateBillBoard(); }
};

}  // namespace bt
