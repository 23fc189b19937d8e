#pragma once
// Draws a mesh of the mesh library (by recipe name) at its object's world
// placement, tinted by a colour whose alpha fades the object (obstruction
// fading lowers it; below 1 the object is drawn transparent). A glow colour,
// kept apart from that alpha, is mixed over the lit result by its own alpha:
// light and shadow do not dim it (hit flashes, ground markers). Disabling the
// component hides it. A character may stand on a blob shadow instead of
// casting one.

#include <memory>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "host/Component.h"
#include "host/Reflection.h"
#include "host/mesh/Mesh.h"

namespace bt {

class MeshRenderer : public Component {
public:
    static void Reflect(Fields<MeshRenderer>& f) {
        f.Field("mesh", &MeshRenderer::m_mesh)
            .Field("color", &MeshRenderer::m_color)
            .Field("castShadows", &MeshRenderer::m_castShadows)
            .Field("glow", &MeshRenderer::m_glow)
            .Field("blobShadow", &MeshRenderer::m_blobShadow);
    }
    ~MeshRenderer() override;

    const std::string& MeshName() const { return m_mesh; }
    void SetMeshName(std::string name);
    // A mesh made in code instead of a recipe (it wins over the name).
    void SetCustomMesh(std::shared_ptr<const mesh::Mesh> m);
    const std::shared_ptr<const mesh::Mesh>& CustomMesh() const { return m_custom; }

    const glm::vec4& Color() const { return m_color; }
    void SetColor(const glm::vec4& c) { m_color = c; }
    void SetAlpha(float a) { m_color.a = a; }
    // rgb: the glow's colour; a: how much of it replaces the lit colour (0..1).
    const glm::vec4& Glow() const { return m_glow; }
    void SetGlow(const glm::vec4& g) { m_glow = g; }
    bool CastShadows() const { return m_castShadows; }
    void SetCastShadows(bool on) { m_castShadows = on; }
    // Radius in metres of a soft dark disc drawn on the ground (y = 0) under
    // the object; 0 for none. Crowds use it instead of the shadow map: one
    // quad per character in one draw, where a cast shadow costs every
    // triangle of every part a second time.
    float BlobShadow() const { return m_blobShadow; }
    void SetBlobShadow(float radius) { m_blobShadow = radius; }

    // Every enabled renderer on an active object, for the renderer's frame.
    static const std::vector<MeshRenderer*>& Enabled();

    // The renderer's cache of the resolved mesh; reset when the mesh changes.
    int32_t cachedMeshId = -1;
    uint64_t cachedLibraryStamp = 0;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    static std::vector<MeshRenderer*>& List();
    void Unlist();

    std::string m_mesh;
    std::shared_ptr<const mesh::Mesh> m_custom;
    glm::vec4 m_color{1.0f};
    glm::vec4 m_glow{0.0f};
    bool m_castShadows = true;
    float m_blobShadow = 0.0f;
    int32_t m_listIndex = -1;
};

}  // namespace bt
