#pragma once
// The OpenGL renderer, an engine system drawn at the end of every windowed
// frame:
//   1. shadow pass: the sun's depth map, fitted to the view, one instanced
//      draw per mesh;
//   2. scene pass: flat-shaded low-poly meshes with per-vertex colours, the
//      sun with soft (PCF) shadows, hemispherical sky/ground ambient, distance
//      fog; one instanced draw per mesh, meshes with the nearest instances
//      first (so the depth test spares the pixels behind them), then faded
//      (transparent) objects far to near; small vertex-lit meshes (characters'
//      parts, projectiles) come from one stream built on the CPU instead
//      (SmallMeshBatcher), one draw however many there are, after the
//      opaque world and a flush (a software rasteriser shades the world
//      while this thread sets up the crowd's many small triangles);
//   3. blob shadows under characters, then particles and line strips
//      (DrawLists), alpha and additive;
//   4. a soft vignette;
//   5. the UI draw lists and the F3 overlay on top.
// It needs a current OpenGL 3.3 core (or ES 3.0) context for its whole life.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <epoxy/gl.h>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "host/Engine.h"
#include "host/mesh/MeshLibrary.h"
#include "host/render/DebugOverlay.h"
#include "host/render/GlProgram.h"
#include "host/render/GlyphAtlas.h"
#include "host/render/InstanceBatcher.h"
#include "host/render/RenderSettings.h"
#include "host/render/RenderStats.h"
#include "host/render/SmallMeshBatcher.h"
#include "host/render/TextLayout.h"

namespace bt {
class Camera;
class MeshRenderer;
}  // namespace bt

namespace bt::render {

class GlRenderer : public EngineSystem {
public:
    struct Options {
        const mesh::MeshLibrary* meshes = nullptr;  // recipes by name; may be null
        RenderSettings settings;
        GlslDialect dialect = GlslDialect::DESKTOP_330;
        // Small vertex-lit meshes go through one CPU-built stream (see
        // SmallMeshBatcher) instead of one instance each; off draws them all
        // instanced (the same picture, for comparison).
        bool batchSmallMeshes = true;
    };

    // Builds the GPU resources; null with *error when a shader does not
    // compile. A missing font is logged and leaves text out.
    static std::unique_ptr<GlRenderer> Create(Engine& engine, const Options& options, std::string* error);
    ~GlRenderer() override;

    void SetViewport(glm::ivec2 pixels) { m_viewport = pixels; }
    glm::ivec2 Viewport() const { return m_viewport; }
    void Render() override;
    void AfterSceneLoad() override;

    // Counters of the last finished frame.
    const RenderStats& Stats() const { return m_lastStats; }
    DebugOverlay& Overlay() { return m_overlay; }
    // The frame just drawn (call before the buffers are swapped), rows bottom up.
    bool ReadPixels(std::vector<uint8_t>& rgba, glm::ivec2& size) const;
    // An RGBA8 image UI quads can name as their sprite.
    void RegisterSprite(const std::string& name, int width, int height, const std::vector<uint8_t>& rgba);
    // Size of a text run in pixels (no wrapping); zero without a font.
    glm::vec2 MeasureText(std::string_view text, float size);
    bool HasFont() const { return m_atlas != nullptr; }

private:
    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
        glm::vec3 center{0.0f};
        float radius = 0.0f;
    };
    struct Uniforms {
        GLint viewProj, shadowViewProj, lightDir, normalOffset, shadowMap, shadowTaps, shadowTexel, lightColor,
            skyColor, groundColor, cameraPos, fogColor, fog, saturation, gamma, vertexLit;
    };
    struct UiVertex {
        float x, y, u, v;
        float r, g, b, a;
        float localX, localY, halfW, halfH;
        float radius, mode;
    };
    struct EffectVertex {
        float x, y, z;
        float r, g, b, a;
        float sx, sy, kind;
    };
    struct UiBatch {
        GLsizei first;
        GLsizei count;
        GLuint sprite;
    };

    GlRenderer(Engine& engine, const Options& options);
    std::string Init();
    int32_t ResolveMesh(MeshRenderer& r);
    int32_t Upload(const mesh::Mesh& m);
    void BindInstances(uint32_t first);
    void DrawMesh(const GpuMesh& m, uint32_t first, uint32_t count, bool shadowPass);
    void DrawScene(Camera& camera);
    void UploadSmallBatch();
    void DrawSmallBatch(const glm::mat4& viewProj, const glm::mat4& shadowViewProj, int shadowTaps);
    void DrawEffects(const glm::mat4& view, const glm::mat4& viewProj, const glm::vec3& cameraPos);
    void DrawVignette();
    void DrawUi();
    bool AppendUi(const UiDrawList& list);
    void AppendQuad(glm::vec2 min, glm::vec2 max, glm::vec2 uvMin, glm::vec2 uvMax, const glm::vec4& color,
                    glm::vec2 rectMin, glm::vec2 rectMax, float radius, float mode, GLuint sprite);

    Engine& m_engine;
    Options m_options;
    uint64_t m_stamp;
    glm::ivec2 m_viewport{1280, 720};
    RenderStats m_stats;
    RenderStats m_lastStats;  // the finished previous frame, for the overlay

    GlProgram m_scene, m_batch, m_shadow, m_effects, m_ui, m_vignette;
    Uniforms m_u{};
    struct BatchUniforms {
        GLint viewProj, shadowViewProj, shadowMap, shadowTaps, saturation, gamma;
    } m_bu{};
    GLint m_shadowViewProjLoc = -1, m_effectsViewProj = -1, m_uiScreen = -1, m_uiAtlas = -1, m_uiSprite = -1,
          m_vignetteStrength = -1, m_vignetteAspect = -1;
    GLuint m_shadowFbo = 0, m_shadowTexture = 0;
    int m_shadowSize = 0;

    std::vector<GpuMesh> m_meshes;
    std::vector<std::shared_ptr<const mesh::Mesh>> m_customOwners;  // per mesh id; null for recipes
    std::unordered_map<std::string, int32_t> m_meshByName;
    std::unordered_map<const mesh::Mesh*, int32_t> m_meshByCustom;
    std::vector<DrawItem> m_items;
    std::vector<DrawItem> m_streamed;      // this frame's shadow-casting small meshes in view, for m_small
    // Small opaque meshes casting no shadow map shadow, placed after the
    // shadow pass; filled and emptied within one frame.
    struct Later {
        MeshRenderer* renderer;
        uint32_t mesh;
    };
    std::vector<Later> m_later;
    InstanceBatcher m_batcher;
    std::vector<float> m_nearest;          // per mesh id: its nearest visible instance
    std::vector<uint32_t> m_batchOrder;    // batches near to far, for the main pass
    std::vector<glm::vec4> m_blobs;        // x, z, radius, opacity of this frame's blob shadows
    GLuint m_instanceVbo = 0;
    size_t m_instanceCapacity = 0;
    SmallMeshBatcher m_small;              // this frame's small meshes in world space
    // Two sets, a frame each: this frame's upload never waits for the
    // rasteriser to finish with the last frame's.
    struct Stream {
        GLuint vao = 0, vbo = 0, ibo = 0;
        size_t vboCapacity = 0, iboCapacity = 0;
    };
    std::array<Stream, 2> m_smallStreams{};
    uint32_t m_smallFrame = 0;

    std::vector<EffectVertex> m_alphaEffects, m_additiveEffects;
    GLuint m_effectsVao = 0, m_effectsVbo = 0;

    std::unique_ptr<Font> m_font;
    std::unique_ptr<GlyphAtlas> m_atlas;
    TextLayout m_layout;
    std::vector<GlyphQuad> m_glyphQuads;
    GLuint m_atlasTexture = 0;
    uint64_t m_atlasRevision = 0;
    std::unordered_map<std::string, GLuint> m_sprites;
    GLuint m_whiteTexture = 0;
    std::vector<UiVertex> m_uiVertices;
    std::vector<UiBatch> m_uiBatches;
    GLuint m_uiVao = 0, m_uiVbo = 0;
    GLuint m_emptyVao = 0;

    DebugOverlay m_overlay;
    UiDrawList m_overlayList;
};

}  // namespace bt::render
