/*
 * Draws the scene and the UI through OpenGL, one frame for each call of Render. DrawScene culls
 * the enabled renderers, sorts them into instance batches or the small-mesh stream, then draws
 * shadow map, opaque meshes, stream, faded meshes, effects and vignette; the UI comes last. Meshes
 * are uploaded when first met and are known from then on by their index in m_meshes, with
 * m_customOwners kept in step. The passes share bindings and GL state, so one relies on what
 * another leaves behind. Creation, drawing and destruction need the GL context current on the
 * calling thread.
 */
#include "host/render/GlRenderer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <unordered_set>

#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "host/Log.h"
#include "host/SceneObject.h"
#include "host/animation/AnimationSystem.h"
#include "host/render/Camera.h"
#include "host/render/DrawLists.h"
#include "host/render/Light.h"
#include "host/render/MeshPacking.h"
#include "host/render/MeshRenderer.h"
#include "host/render/Shaders.h"
#include "host/render/ShadowFit.h"
#include "host/render/UiClip.h"

namespace bt::render {

// Six vec4 of 16 bytes: four model columns, tint and glow. BindInstances uses this size as the
// stride.
static_assert(sizeof(InstanceData) == 96, "instance layout the vertex shader reads");

namespace {

// A renderer takes its own number from here, so mesh ids that MeshRenderers cached under another
// GlRenderer are not mistaken for its own.
std::atomic<uint64_t> g_nextStamp{1};

// A mat4 attribute takes four locations, one per column, so the model fills 3 to 6 and the tint
// follows at 7.
constexpr GLuint ATTR_MODEL = 3;
constexpr GLuint ATTR_TINT = 7;
constexpr GLuint ATTR_GLOW = 8;
// Meshes up to this bounding radius (metres) are lit per corner, not per pixel.
constexpr float VERTEX_LIT_RADIUS = 1.5f;
// Small meshes placed in the stream between looks at whether the shadow map is drawn.
constexpr size_t STREAM_POLL = 32;
// Streamed faces smaller than this on screen (square pixels) are left out:
// they cover a pixel's centre only now and then, and cost a triangle each.
constexpr float MIN_STREAMED_FACE_PIXELS = 0.5f;
// Darkness at the centre of a blob shadow.
constexpr float BLOB_SHADOW_OPACITY = 0.5f;

// The six planes of a view-projection volume, normals pointing inwards.
struct Frustum {
    std::array<glm::vec4, 6> planes{};
    explicit Frustum(const glm::mat4& m) {
        // glm stores columns, so m[column][row] is read across to collect the matrix's rows.
        const glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
        const glm::vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
        const glm::vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
        const glm::vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
        // A point is inside when -w <= x <= w, and the same for y and z. As r3 gives w and r0
        // gives x, r3 + r0 >= 0 is the left plane and r3 - r0 >= 0 the right one.
        planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
        // Unit normals make the plane equation a distance in world units, which Sphere compares
        // with a radius. The lower bound avoids a division by zero.
        for (glm::vec4& p : planes) p /= std::max(glm::length(glm::vec3(p)), 1e-12f);
    }
    // False once the sphere lies wholly behind one plane: at distance -3 a radius of 2 is culled,
    // at -1 it is kept. A sphere near a corner may pass although it is outside, which costs a draw
    // but loses nothing visible.
    bool Sphere(const glm::vec3& c, float r) const {
        for (const glm::vec4& p : planes) {
            if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
        }
        return true;
    }
};

// Approximates sRGB decoding with a power of 2.2, so 0.5 becomes about 0.22. Negative parts are
// cut to 0 first, as pow is undefined for them.
glm::vec3 ToLinear(const glm::vec3& c, bool gamma) { return gamma ? glm::pow(glm::max(c, 0.0f), glm::vec3(2.2f)) : c; }

// Creates a texture without mipmaps, so filter must be GL_NEAREST or GL_LINEAR; a mipmap filter
// would leave the texture incomplete. The new texture stays bound on the active unit.
GLuint MakeTexture(GLint internal, GLenum format, int w, int h, const void* data, GLint filter) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    // Rows are tightly packed. With the default alignment of 4, a one-byte-per-pixel image whose
    // width is not a multiple of 4 would be read skewed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, internal, w, h, 0, format, GL_UNSIGNED_BYTE, data);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

// Keeps the default sun's values when the scene has no Light.
struct SunValues {
    glm::vec3 direction{-0.45f, -1.0f, -0.35f};
    glm::vec3 color{1.0f, 0.95f, 0.86f};
    float intensity = 1.0f;
    glm::vec3 sky{0.62f, 0.70f, 0.80f};
    glm::vec3 ground{0.42f, 0.38f, 0.34f};
    bool shadows = true;
};

}  // namespace

GlRenderer::GlRenderer(Engine& engine, const Options& options)
    : m_engine(engine), m_options(options), m_stamp(g_nextStamp.fetch_add(1)) {}

// The only way to get a renderer: the constructor makes no GL calls, and a failure in Init
// destroys the half-built object before null is returned.
std::unique_ptr<GlRenderer> GlRenderer::Create(Engine& engine, const Options& options, std::string* error) {
    std::unique_ptr<GlRenderer> r(new GlRenderer(engine, options));
    std::string err = r->Init();
    if (!err.empty()) {
        if (error) *error = err;
        return nullptr;
    }
    return r;
}

std::string GlRenderer::Init() {
    const GlslDialect d = m_options.dialect;
    // The first program that fails to build stops the chain, and its log becomes the result.
    std::string err = m_scene.Build(d, shaders::SCENE_VERTEX, shaders::SCENE_FRAGMENT, "scene");
    if (err.empty()) err = m_batch.Build(d, shaders::BATCH_VERTEX, shaders::BATCH_FRAGMENT, "batch");
    if (err.empty()) err = m_shadow.Build(d, shaders::SHADOW_VERTEX, shaders::SHADOW_FRAGMENT, "shadow");
    if (err.empty()) err = m_effects.Build(d, shaders::EFFECTS_VERTEX, shaders::EFFECTS_FRAGMENT, "effects");
    if (err.empty()) err = m_ui.Build(d, shaders::UI_VERTEX, shaders::UI_FRAGMENT, "ui");
    if (err.empty()) err = m_vignette.Build(d, shaders::VIGNETTE_VERTEX, shaders::VIGNETTE_FRAGMENT, "vignette");
    if (!err.empty()) return err;

    // The locations below are passed by position, so their order has to follow the struct's
    // fields. A name the linker dropped gives -1, which the glUniform calls ignore.
    const auto u = [&](const char* n) { return m_scene.Uniform(n); };
    m_u = Uniforms{u("uViewProj"),  u("uShadowViewProj"), u("uLightDir"),  u("uNormalOffset"), u("uShadowMap"),
                   u("uShadowTaps"), u("uShadowTexel"),    u("uLightColor"), u("uSkyColor"),    u("uGroundColor"),
                   u("uCameraPos"), u("uFogColor"),       u("uFog"),        u("uSaturation"),  u("uGamma"),
                   u("uVertexLit")};
    const auto b = [&](const char* n) { return m_batch.Uniform(n); };
    m_bu = BatchUniforms{b("uViewProj"),   b("uShadowViewProj"), b("uShadowMap"),
                         b("uShadowTaps"), b("uSaturation"),     b("uGamma")};
    m_shadowViewProjLoc = m_shadow.Uniform("uShadowViewProj");
    m_effectsViewProj = m_effects.Uniform("uViewProj");
    m_uiScreen = m_ui.Uniform("uScreen");
    m_uiAtlas = m_ui.Uniform("uAtlas");
    m_uiSprite = m_ui.Uniform("uSprite");
    m_vignetteStrength = m_vignette.Uniform("uStrength");
    m_vignetteAspect = m_vignette.Uniform("uAspect");

    // Shadow map: a depth texture compared in the sampler (hardware PCF).
    // Without lookups the map is never drawn: keep a token one.
    m_shadowSize = m_options.settings.shadowTaps > 0 ? m_options.settings.shadowMapSize : 16;
    glGenTextures(1, &m_shadowTexture);
    glBindTexture(GL_TEXTURE_2D, m_shadowTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, m_shadowSize, m_shadowSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    // With comparison on, linear filtering blends the results of neighbouring depth tests, not the
    // depths themselves.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    // A lookup counts as lit when the point's depth is not greater than the stored one.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &m_shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m_shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m_shadowTexture, 0);
    // The framebuffer has depth only. Desktop GL may call it incomplete if a draw or read buffer
    // still names the missing colour attachment.
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) return "shadow framebuffer incomplete";

    // Made before any Upload, which binds it. Its storage is allocated in DrawScene, when the
    // number of instances is known.
    glGenBuffers(1, &m_instanceVbo);

    for (Stream& st : m_smallStreams) {
        glGenVertexArrays(1, &st.vao);
        glGenBuffers(1, &st.vbo);
        glGenBuffers(1, &st.ibo);
        glBindVertexArray(st.vao);
        glBindBuffer(GL_ARRAY_BUFFER, st.vbo);
        // The element buffer binding is part of the vertex array's state, so the vertex array has
        // to be bound first.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, st.ibo);
        const auto batchAttr = [](GLuint loc, GLint n, GLenum type, GLboolean norm, size_t offset) {
            glEnableVertexAttribArray(loc);
            glVertexAttribPointer(loc, n, type, norm, sizeof(BatchVertex), reinterpret_cast<void*>(offset));
        };
        batchAttr(0, 3, GL_FLOAT, GL_FALSE, offsetof(BatchVertex, position));
        batchAttr(1, 3, GL_FLOAT, GL_FALSE, offsetof(BatchVertex, shadowPoint));
        batchAttr(2, 4, GL_FLOAT, GL_FALSE, offsetof(BatchVertex, ambient));
        batchAttr(3, 3, GL_FLOAT, GL_FALSE, offsetof(BatchVertex, sun));
        // Four bytes that the shader receives as floats from 0 to 1.
        batchAttr(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(BatchVertex, glow));
    }
    glBindVertexArray(0);

    glGenVertexArrays(1, &m_effectsVao);
    glGenBuffers(1, &m_effectsVbo);
    glBindVertexArray(m_effectsVao);
    glBindBuffer(GL_ARRAY_BUFFER, m_effectsVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(EffectVertex), reinterpret_cast<void*>(offsetof(EffectVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(EffectVertex), reinterpret_cast<void*>(offsetof(EffectVertex, r)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, sizeof(EffectVertex), reinterpret_cast<void*>(offsetof(EffectVertex, sx)));

    glGenVertexArrays(1, &m_uiVao);
    glGenBuffers(1, &m_uiVbo);
    glBindVertexArray(m_uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, m_uiVbo);
    const auto uiAttr = [](GLuint loc, GLint n, size_t offset) {
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offset));
    };
    uiAttr(0, 2, offsetof(UiVertex, x));
    uiAttr(1, 2, offsetof(UiVertex, u));
    uiAttr(2, 4, offsetof(UiVertex, r));
    uiAttr(3, 4, offsetof(UiVertex, localX));
    uiAttr(4, 2, offsetof(UiVertex, radius));
    // The vignette draw reads no attributes, but a core profile still refuses to draw without a
    // vertex array bound.
    glGenVertexArrays(1, &m_emptyVao);
    glBindVertexArray(0);

    const uint8_t white[4] = {255, 255, 255, 255};
    // Bound in place of a sprite or an atlas that does not exist, so the UI shader has a valid
    // texture on both units.
    m_whiteTexture = MakeTexture(GL_RGBA8, GL_RGBA, 1, 1, white, GL_NEAREST);

    // A missing font is no failure of Init: m_atlas stays null, text items are skipped and
    // MeasureText returns zero.
    std::string fontError;
    m_font = Font::LoadDefault(&fontError);
    if (m_font) {
        m_atlas = std::make_unique<GlyphAtlas>(*m_font, 1024, 1024);
        m_atlasTexture = MakeTexture(GL_R8, GL_RED, m_atlas->Width(), m_atlas->Height(), m_atlas->Pixels().data(),
                                     GL_LINEAR);
        // The texture was just filled from the atlas, so DrawUi uploads again only after the
        // revision moves on.
        m_atlasRevision = m_atlas->Revision();
    } else {
        Log::Warning("text will not be drawn: " + fontError);
    }
    m_items.reserve(4096);
    m_blobs.reserve(1024);
    m_uiVertices.reserve(6 * 2048);
    return {};
}

GlRenderer::~GlRenderer() {
    if (AnimationSystem* animation = AnimationSystem::Of(m_engine)) animation->ClearView();  // no one draws now
    for (GpuMesh& m : m_meshes) {
        if (m.vao != 0) glDeleteVertexArrays(1, &m.vao);
        if (m.vbo != 0) glDeleteBuffers(1, &m.vbo);
        if (m.ibo != 0) glDeleteBuffers(1, &m.ibo);
    }
    for (auto& [name, tex] : m_sprites) glDeleteTextures(1, &tex);
    // The atlas texture is 0 when no font was loaded; glDeleteTextures ignores zeros.
    const GLuint textures[] = {m_shadowTexture, m_atlasTexture, m_whiteTexture};
    glDeleteTextures(3, textures);
    glDeleteFramebuffers(1, &m_shadowFbo);
    for (Stream& st : m_smallStreams) {
        const GLuint streamBuffers[] = {st.vbo, st.ibo};
        glDeleteBuffers(2, streamBuffers);
        glDeleteVertexArrays(1, &st.vao);
    }
    const GLuint buffers[] = {m_instanceVbo, m_effectsVbo, m_uiVbo};
    glDeleteBuffers(3, buffers);
    const GLuint arrays[] = {m_effectsVao, m_uiVao, m_emptyVao};
    glDeleteVertexArrays(3, arrays);
}

// ---- meshes -----------------------------------------------------------------

int32_t GlRenderer::Upload(const mesh::Mesh& m) {
    // Adds one slot to m_meshes and one to m_customOwners on both paths, so an id indexes either
    // vector. The new slot's owner is empty; ResolveMesh fills it in for custom meshes.
    GpuMesh g;
    const PackedMesh packed = PackMesh(m);
    if (packed.indices.empty()) {
        m_meshes.push_back(g);  // an empty slot: nothing is drawn for it
        m_customOwners.emplace_back();
        return static_cast<int32_t>(m_meshes.size() - 1);
    }
    const std::vector<MeshVertex>& vertices = packed.vertices;
    const std::vector<uint32_t>& indices = packed.indices;
    const glm::vec3 lo = packed.lo, hi = packed.hi;
    // The bounding sphere is drawn round the box: its radius is half the diagonal. A box of 2 x 2
    // x 1 has a diagonal of 3 and a radius of 1.5, which just counts as small.
    g.center = (lo + hi) * 0.5f;
    g.radius = glm::length(hi - lo) * 0.5f;
    g.indexCount = static_cast<GLsizei>(indices.size());
    glGenVertexArrays(1, &g.vao);
    glBindVertexArray(g.vao);
    glGenBuffers(1, &g.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(MeshVertex)), vertices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, color)));
    glGenBuffers(1, &g.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, m_instanceVbo);
    // Just the enabling and the step of one per instance are kept here. The pointers are set for
    // each draw by BindInstances, since the first instance changes.
    for (GLuint c = 0; c < 6; ++c) {  // model columns, tint, glow
        glEnableVertexAttribArray(ATTR_MODEL + c);
        glVertexAttribDivisor(ATTR_MODEL + c, 1);
    }
    // Unbound so that a later element buffer binding does not alter this mesh.
    glBindVertexArray(0);
    const auto id = static_cast<uint32_t>(m_meshes.size());
    // Small meshes also hand their packed data to the stream. The GL buffers are still needed for
    // them, for shadow casting and for faded instances.
    if (m_options.batchSmallMeshes && g.radius <= VERTEX_LIT_RADIUS) {
        m_small.Prepare(id, packed, m_options.settings.gammaCorrect);
    }
    m_meshes.push_back(g);
    m_customOwners.emplace_back();
    return static_cast<int32_t>(id);
}

int32_t GlRenderer::ResolveMesh(MeshRenderer& r) {
    // A cached id is returned without a look at the mesh, so whoever changes a renderer's mesh has
    // to invalidate this cache. -1 means not looked up yet, while -2 means looked up and nothing
    // found, and that is cached as well.
    if (r.cachedLibraryStamp == m_stamp && r.cachedMeshId != -1) return r.cachedMeshId;
    int32_t id = -2;
    // A mesh made in code wins over a name. It is found by address, so renderers sharing one mesh
    // share one upload.
    if (const auto& custom = r.CustomMesh()) {
        if (auto it = m_meshByCustom.find(custom.get()); it != m_meshByCustom.end()) {
            id = it->second;
        } else {
            id = Upload(*custom);
            // Holding the mesh keeps its address taken; otherwise a new mesh could be allocated
            // there and be mistaken for this one in m_meshByCustom.
            m_customOwners[static_cast<size_t>(id)] = custom;
            m_meshByCustom[custom.get()] = id;
        }
    } else if (!r.MeshName().empty()) {
        if (auto it = m_meshByName.find(r.MeshName()); it != m_meshByName.end()) {
            id = it->second;
        } else {
            const mesh::Mesh* m = m_options.meshes != nullptr ? m_options.meshes->Find(r.MeshName()) : nullptr;
            if (m == nullptr) {
                Log::Warning("no mesh named '" + r.MeshName() + "' (object '" + r.Owner()->Name() + "')");
            } else {
                id = Upload(*m);
            }
            // A failed lookup is stored too, as -2, so a missing name is warned about once and not
            // for each renderer.
            m_meshByName[r.MeshName()] = id;
        }
    }
    r.cachedMeshId = id;
    r.cachedLibraryStamp = m_stamp;
    return id;
}

void GlRenderer::AfterSceneLoad() {
    // Meshes made in code for the old scene: free those no renderer holds.
    for (size_t i = 0; i < m_customOwners.size(); ++i) {
        auto& owner = m_customOwners[i];
        // An empty owner marks a named mesh or a slot already freed. A count of 1 means that this
        // vector holds the last reference.
        if (!owner || owner.use_count() > 1) continue;
        // Has to come before owner.reset(), which frees the mesh: a key left behind could match a
        // new mesh at the same address and lead it to the emptied slot.
        m_meshByCustom.erase(owner.get());
        GpuMesh& g = m_meshes[i];
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ibo);
        // The slot is emptied, not removed, because ids are indices and erasing would shift those
        // after it. With indexCount back at 0 it is skipped when drawing.
        g = GpuMesh{};
        m_small.Forget(static_cast<uint32_t>(i));
        owner.reset();
    }
}

// Points the bound vertex array's instance attributes at instance first. GL 3.3 and ES 3.0 have no
// base-instance draw, so the start goes into the offsets: first = 10 starts at byte 960. The
// mesh's vertex array must be bound already.
void GlRenderer::BindInstances(uint32_t first) {
    glBindBuffer(GL_ARRAY_BUFFER, m_instanceVbo);
    const size_t base = static_cast<size_t>(first) * sizeof(InstanceData);
    // The offsets start at base itself, which relies on the model matrix being the first member of
    // InstanceData.
    for (GLuint c = 0; c < 4; ++c) {
        glVertexAttribPointer(ATTR_MODEL + c, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                              reinterpret_cast<void*>(base + c * sizeof(glm::vec4)));
    }
    glVertexAttribPointer(ATTR_TINT, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                          reinterpret_cast<void*>(base + offsetof(InstanceData, color)));
    glVertexAttribPointer(ATTR_GLOW, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                          reinterpret_cast<void*>(base + offsetof(InstanceData, glow)));
}

// Draws count consecutive entries of the instance buffer, which must be filled before. shadowPass
// affects the statistics alone; program, target and state are the caller's.
void GlRenderer::DrawMesh(const GpuMesh& m, uint32_t first, uint32_t count, bool shadowPass) {
    if (count == 0 || m.indexCount == 0) return;
    glBindVertexArray(m.vao);
    BindInstances(first);
    glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(count));
    ++m_stats.drawCalls;
    if (shadowPass) ++m_stats.shadowDrawCalls;
    m_stats.triangles += static_cast<uint64_t>(m.indexCount / 3) * count;
}

// ---- frame --------------------------------------------------------------------

void GlRenderer::Render() {
    const auto start = std::chrono::steady_clock::now();
    // Counting starts afresh while m_lastStats keeps the previous frame's finished numbers. The
    // overlay shows those, as this frame's are still incomplete when DrawUi runs.
    m_stats = RenderStats{};
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, m_viewport.x, m_viewport.y);
    if (Camera* cam = Camera::Main()) {
        DrawScene(*cam);
    } else {
        // Without a camera the frame is just cleared, and the UI is still drawn over it.
        if (AnimationSystem* animation = AnimationSystem::Of(m_engine)) animation->ClearView();
        glClearColor(0.08f, 0.09f, 0.1f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    DrawUi();
    glBindVertexArray(0);
    m_stats.meshes = static_cast<uint32_t>(m_meshes.size());
    m_stats.cpuMilliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    m_lastStats = m_stats;
}

void GlRenderer::DrawScene(Camera& camera) {
    const RenderSettings& s = m_options.settings;
    // A height of 0 is treated as 1, so the aspect ratio never divides by zero.
    const float aspect = static_cast<float>(m_viewport.x) / static_cast<float>(std::max(m_viewport.y, 1));
    const glm::mat4 view = camera.ViewMatrix();
    const glm::mat4 viewProj = camera.ProjectionMatrix(aspect) * view;
    const glm::vec3 cameraPos = camera.GetTransform().Position();
    // Animators culled out of view pose only inside it; those coming into it
    // are posed now, before the meshes are gathered.
    if (AnimationSystem* animation = AnimationSystem::Of(m_engine)) {
        // Has to precede the gathering below, which reads the transforms that posing moves.
        animation->SetView(ViewVolume::FromViewProjection(viewProj));
    }

    SunValues sun;
    if (const Light* l = Light::Main()) {
        // Filled by position, so the order must be that of the fields in SunValues.
        sun = SunValues{l->Direction(), l->Color(), l->Intensity(), l->AmbientColor(), l->GroundColor(), l->Shadows()};
    }
    sun.direction = glm::normalize(sun.direction);
    // Fitted even when shadows are off, because the matrix and the texel size are passed to the
    // shaders either way.
    const ShadowFrame shadow = FitShadow(viewProj, sun.direction, s.shadowDistance, s.shadowHeight, m_shadowSize);
    const Frustum viewVolume(viewProj);
    const Frustum shadowVolume(shadow.viewProj);

    // Either the light or the quality settings can turn shadows off. The pass, the casters and the
    // lookups all follow this one flag.
    const bool shadows = sun.shadows && s.shadowTaps > 0;
    // Gather, cull and batch. The small opaque meshes the camera sees go to
    // the stream (m_small), not to the instance batches: their instance data
    // would be uploaded for nothing. Those that cast a shadow keep a
    // shadow-only instance; those that do not (a crowd's parts) are only put
    // aside here and placed once the shadow pass is handed to the
    // rasteriser, so that work overlaps the drawing of the shadow map.
    m_items.clear();
    m_streamed.clear();
    m_later.clear();
    m_blobs.clear();
    // 1e30 stands for no visible instance yet, so any real distance replaces it and meshes without
    // one sort last.
    m_nearest.assign(m_meshes.size(), 1e30f);
    // Where a renderer's mesh lands and which passes see it; false when none.
    const auto place = [&](MeshRenderer& r, uint32_t mesh, DrawItem& it) {
        // May append a blob shadow as a side effect, so it must run once per renderer and frame.
        // That is why m_later keeps just renderer and mesh until the call, and m_streamed keeps
        // the finished item.
        const GpuMesh& g = m_meshes[mesh];
        it.mesh = mesh;
        it.model = r.GetTransform().LocalToWorld();
        it.color = r.Color();
        it.glow = r.Glow();
        const glm::vec3 centre = glm::vec3(it.model * glm::vec4(g.center, 1.0f));
        // The longest axis bounds a sphere under uneven scaling: scales of 1, 2 and 1 turn a
        // radius of 0.5 into 1.
        const float scale = std::max({glm::length(glm::vec3(it.model[0])), glm::length(glm::vec3(it.model[1])),
                                      glm::length(glm::vec3(it.model[2]))});
        const float radius = g.radius * scale;
        it.inMain = viewVolume.Sphere(centre, radius);
        it.inShadow = shadows && r.CastShadows() && shadowVolume.Sphere(centre, radius);
        // The blob lies on the ground at y = 0 below the object and is culled on its own, since it
        // can be in view while the object is not. It is packed as x, z, radius and opacity.
        if (const float blob = r.BlobShadow(); blob > 0.0f) {
            const glm::vec3 at(it.model[3].x, 0.0f, it.model[3].z);
            if (viewVolume.Sphere(at, blob)) m_blobs.emplace_back(at.x, at.z, blob, std::min(it.color.a, 1.0f));
        }
        it.viewDepth = glm::length(centre - cameraPos);
        return it.inMain || it.inShadow;
    };
    for (MeshRenderer* r : MeshRenderer::Enabled()) {
        ++m_stats.renderers;
        const int32_t id = ResolveMesh(*r);
        // Renderers with no mesh or an unknown one have -2 here.
        if (id < 0) continue;
        const auto mesh = static_cast<uint32_t>(id);
        if (m_meshes[mesh].indexCount == 0) continue;
        const float alpha = r->Color().a;
        if (alpha <= 0.0f) continue;
        // Faded objects stay out of the stream, since they need the sorted transparent pass.
        const bool streamed = alpha >= OPAQUE_ALPHA && m_small.Has(mesh);
        if (streamed && !(shadows && r->CastShadows())) {
            m_later.push_back(Later{r, mesh});
            continue;
        }
        DrawItem it;
        if (!place(*r, mesh, it)) continue;
        // One object, two routes: the camera's view of it goes to the stream, and the item that
        // goes on to the batches is cleared for the main pass and serves the shadow map alone.
        if (streamed) {
            if (it.inMain) m_streamed.push_back(it);
            it.inMain = false;
            if (!it.inShadow) continue;
        }
        if (it.mesh >= m_nearest.size()) m_nearest.resize(m_meshes.size(), 1e30f);  // uploaded just now
        // The nearest distance is kept per mesh and not per instance, as a whole batch is drawn at
        // once.
        if (it.inMain) m_nearest[it.mesh] = std::min(m_nearest[it.mesh], it.viewDepth);
        m_items.push_back(it);
    }
    m_batcher.Begin(static_cast<uint32_t>(m_meshes.size()));
    for (const DrawItem& it : m_items) m_batcher.Add(it);
    m_batcher.Build();
    const auto& instances = m_batcher.Instances();
    glBindBuffer(GL_ARRAY_BUFFER, m_instanceVbo);
    // Room for one instance at least, so the buffer has storage even when the scene is empty.
    const size_t bytes = std::max<size_t>(instances.size(), 1) * sizeof(InstanceData);
    if (bytes > m_instanceCapacity) {
        // Grows to twice the old size or to what is needed, whichever is more. With 9600 bytes for
        // 100 instances, a 101st needs 9696 and the buffer becomes 19200.
        m_instanceCapacity = std::max(bytes, m_instanceCapacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_instanceCapacity), nullptr, GL_STREAM_DRAW);
    } else {
        // Asking for the same size with no data lets the driver give out new memory while the GPU
        // may still read last frame's instances, so the write below need not wait.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_instanceCapacity), nullptr, GL_STREAM_DRAW);  // orphan
    }
    if (!instances.empty()) {
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(instances.size() * sizeof(InstanceData)),
                        instances.data());
    }

    // 1. Shadow map.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Needed before the clears below, as glClear leaves depth untouched while depth writes are
    // off.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    if (shadows) {
        glBindFramebuffer(GL_FRAMEBUFFER, m_shadowFbo);
        glViewport(0, 0, m_shadowSize, m_shadowSize);
        glClear(GL_DEPTH_BUFFER_BIT);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        // Both sides of a face cast a shadow, so open or single-sided meshes do too.
        glDisable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes the stored depths slightly away from the light, so that lit surfaces do not
        // shadow themselves through rounding.
        glPolygonOffset(1.5f, 2.0f);
        m_shadow.Use();
        glUniformMatrix4fv(m_shadowViewProjLoc, 1, GL_FALSE, glm::value_ptr(shadow.viewProj));
        // A batch has one range for the shadow map and another for the camera; this pass takes
        // first and shadowCount, the scene pass mainFirst and mainCount.
        for (const MeshBatch& b : m_batcher.Batches()) DrawMesh(m_meshes[b.mesh], b.first, b.shadowCount, true);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, m_viewport.x, m_viewport.y);
    }
    // Signalled when the shadow map is drawn; until then this thread has
    // time for the stream (below).
    GLsync shadowDrawn = shadows ? glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0) : nullptr;
    // The polls below wait for no time and do not flush themselves, so without this the fence
    // might never be reached.
    if (shadowDrawn != nullptr) glFlush();

    // 2. Scene.
    const glm::vec4 clear = camera.ClearColor();
    glClearColor(clear.r, clear.g, clear.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // the view mirrors the left-handed scene frame (see Camera)
    m_scene.Use();
    const bool gamma = s.gammaCorrect;
    glUniformMatrix4fv(m_u.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniformMatrix4fv(m_u.shadowViewProj, 1, GL_FALSE, glm::value_ptr(shadow.viewProj));
    glUniform3fv(m_u.lightDir, 1, glm::value_ptr(sun.direction));
    // One and a half shadow texels: a texel of 0.04 m gives 0.06 m. The stream gets the same value
    // in BatchLighting, so that both paths shift their lookups alike.
    glUniform1f(m_u.normalOffset, shadow.texelWorld * 1.5f);
    glUniform1i(m_u.shadowMap, 0);
    // Zero taps switches the lookups off when no map was drawn; the texture would hold old or
    // undefined depths.
    glUniform1i(m_u.shadowTaps, shadows ? s.shadowTaps : 0);
    const float texel = s.shadowSoftness / static_cast<float>(m_shadowSize);
    glUniform2f(m_u.shadowTexel, texel, texel);
    // The intensity is applied after the conversion to linear, so it scales light and not the
    // encoded colour.
    const glm::vec3 lightColor = ToLinear(sun.color, gamma) * sun.intensity;
    const glm::vec3 sky = ToLinear(sun.sky, gamma);
    const glm::vec3 ground = ToLinear(sun.ground, gamma);
    // Fog takes the clear colour, so far objects fade into the background.
    const glm::vec3 fogColor = ToLinear(glm::vec3(clear), gamma);
    glUniform3fv(m_u.lightColor, 1, glm::value_ptr(lightColor));
    glUniform3fv(m_u.skyColor, 1, glm::value_ptr(sky));
    glUniform3fv(m_u.groundColor, 1, glm::value_ptr(ground));
    glUniform3fv(m_u.cameraPos, 1, glm::value_ptr(cameraPos));
    glUniform3fv(m_u.fogColor, 1, glm::value_ptr(fogColor));
    glUniform3f(m_u.fog, s.fogStart, s.fogEnd, s.fogAmount);
    glUniform1f(m_u.saturation, s.saturation);
    glUniform1f(m_u.gamma, gamma ? 1.0f : 0.0f);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_shadowTexture);
    // Small vertex-lit meshes in one stream, placed and built while the
    // rasteriser works: first on the shadow map (the first draw below would
    // only wait for it), the rest on the world's faces once they are flushed.
    const float halfFov = glm::radians(std::clamp(camera.FieldOfView(), 1.0f, 179.0f)) * 0.5f;
    // The last but one value is pixels per metre at one metre's distance: 1080 rows at a field of
    // view of 90 degrees give 540 / tan(45) = 540. The angle is clamped to 1 to 179 so that the
    // tangent is neither zero nor unbounded. Begin must come before any Add.
    m_small.Begin(BatchLighting{cameraPos, sun.direction, lightColor, sky, ground, fogColor, s.fogStart, s.fogEnd,
                                s.fogAmount, shadow.texelWorld * 1.5f, gamma,
                                static_cast<float>(m_viewport.y) * 0.5f / std::tan(halfFov), MIN_STREAMED_FACE_PIXELS});
    for (const DrawItem& it : m_streamed) m_small.Add(it.mesh, it.model, it.color, it.glow);
    // Lives outside the lambda, so the second call carries on where the first stopped.
    size_t placed = 0;
    // Places the renderers put aside and adds the visible ones to the stream. Given a fence it may
    // stop early, once that is signalled; given null it runs to the end.
    const auto buildStream = [&](GLsync until) {
        for (; placed < m_later.size(); ++placed) {
            // Asked at 0, 32, 64 and so on, since a query for each mesh would cost too much. A
            // timeout of 0 returns at once, and any answer but expired, an error included, ends
            // the early part.
            if (until != nullptr && placed % STREAM_POLL == 0 &&
                glClientWaitSync(until, 0, 0) != GL_TIMEOUT_EXPIRED) {
                return;
            }
            DrawItem it;
            const Later& l = m_later[placed];
            if (place(*l.renderer, l.mesh, it) && it.inMain) m_small.Add(it.mesh, it.model, it.color, it.glow);
        }
    };
    if (shadowDrawn != nullptr) {
        buildStream(shadowDrawn);
        // Without shadows there is no fence, and the whole list is left to the second call.
        glDeleteSync(shadowDrawn);
    }
    const int taps = shadows ? s.shadowTaps : 0;
    // Near to far by each mesh's nearest instance: characters and buildings
    // before the ground they stand on, whose hidden pixels are then never shaded.
    const auto& batches = m_batcher.Batches();
    m_batchOrder.resize(batches.size());
    // Indices are sorted rather than the batches, which belong to the batcher and stay in their
    // order.
    for (uint32_t i = 0; i < m_batchOrder.size(); ++i) m_batchOrder[i] = i;
    std::sort(m_batchOrder.begin(), m_batchOrder.end(), [&](uint32_t a, uint32_t b) {
        const float da = m_nearest[batches[a].mesh], db = m_nearest[batches[b].mesh];
        // Equal distances fall back to the index, because std::sort may otherwise swap ties and
        // change the draw order from frame to frame.
        return da != db ? da < db : a < b;
    });
    // The value last sent to the shader; -1 matches neither choice, so the first mesh always sets
    // it.
    int vertexLit = -1;
    const auto lightPerCorner = [&](const GpuMesh& g) {
        const int want = g.radius <= VERTEX_LIT_RADIUS ? 1 : 0;
        // Sent only on a change. It goes to the current program, which must be m_scene whenever
        // this lambda is called.
        if (want != vertexLit) glUniform1i(m_u.vertexLit, vertexLit = want);
    };
    for (const uint32_t i : m_batchOrder) {
        const MeshBatch& b = batches[i];
        if (b.mainCount == 0) continue;  // shadow casters only
        m_stats.instances += b.mainCount;
        lightPerCorner(m_meshes[b.mesh]);
        DrawMesh(m_meshes[b.mesh], b.mainFirst, b.mainCount, false);
    }
    // The stream last, after a flush: a software rasteriser sets up and bins
    // every triangle on this thread, and the stream is most of the
    // triangles of a crowd but few of the pixels. Flushed, the rasteriser's
    // threads shade the world's large faces while this thread bins the
    // crowd, instead of one waiting for the other. (Drawn first, the crowd
    // would spare the ground's pixels under it; they are few.)
    glFlush();
    // Finishes what the fence cut short. It has to be done before UploadSmallBatch, which copies
    // the stream's vertices as they are then.
    buildStream(nullptr);
    m_later.clear();  // no renderer is held past this frame
    m_stats.instances += m_small.Instances();
    UploadSmallBatch();
    DrawSmallBatch(viewProj, shadow.viewProj, taps);
    // Faded objects, far to near: depth first so a building's own hidden
    // faces do not show through it, then its colour over what lies behind.
    if (!m_batcher.Transparent().empty()) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        for (const TransparentDraw& t : m_batcher.Transparent()) {
            const GpuMesh& g = m_meshes[t.mesh];
            // The lambda remembers the last value across the stream's draw in between. That holds
            // because uniforms belong to their program and DrawSmallBatch uses another one.
            lightPerCorner(g);
            // The first draw writes depth alone and leaves the object's nearest surface in the
            // buffer.
            glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            DrawMesh(g, t.instance, 1, false);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            // The second draw colours just the pixels whose depth matches that surface. Both draws
            // use the same program and matrices, so the depths come out exactly equal.
            glDepthFunc(GL_EQUAL);
            DrawMesh(g, t.instance, 1, false);
            glDepthFunc(GL_LEQUAL);
            ++m_stats.transparent;
            // One instance is counted here, although the object takes two draw calls.
            ++m_stats.instances;
        }
        glDisable(GL_BLEND);
    }
    // Effects, vignette and UI are not built for the scene's mirrored winding, so culling ends
    // here and the default front face returns.
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);

    // 3. Effects.
    DrawEffects(view, viewProj, cameraPos);
    // 4. Vignette.
    DrawVignette();
}

void GlRenderer::UploadSmallBatch() {
    const auto& vertices = m_small.Vertices();
    const auto& indices = m_small.Indices();
    // Leaves before m_smallFrame moves on. DrawSmallBatch tests the same index list, so neither
    // touches a stream in an empty frame.
    if (indices.empty()) return;
    // Written in place, not reallocated: grown by doubling, so rarely.
    const auto stream = [](GLenum target, GLuint buffer, size_t bytes, size_t& capacity, const void* data) {
        glBindBuffer(target, buffer);
        // Twice the old capacity or the need, whichever is more: from 1000 bytes, a need of 1200
        // gives 2000 and a need of 5000 gives 5000.
        if (bytes > capacity) {
            capacity = std::max(bytes, capacity * 2);
            glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
        }
        glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
    };
    // Takes the streams in turn, so that writing in place does not hit the buffer the previous
    // frame may still be drawing from. DrawSmallBatch finds the same stream through the unchanged
    // counter, so it must run after this.
    Stream& st = m_smallStreams[++m_smallFrame % m_smallStreams.size()];
    // Bound first because the element buffer binding below is recorded in whichever vertex array
    // is current.
    glBindVertexArray(st.vao);
    stream(GL_ARRAY_BUFFER, st.vbo, vertices.size() * sizeof(BatchVertex), st.vboCapacity, vertices.data());
    stream(GL_ELEMENT_ARRAY_BUFFER, st.ibo, indices.size() * sizeof(uint32_t), st.iboCapacity, indices.data());
    glBindVertexArray(0);
}

void GlRenderer::DrawSmallBatch(const glm::mat4& viewProj, const glm::mat4& shadowViewProj, int shadowTaps) {
    const auto count = static_cast<GLsizei>(m_small.Indices().size());
    if (count == 0) return;
    m_batch.Use();
    glUniformMatrix4fv(m_bu.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniformMatrix4fv(m_bu.shadowViewProj, 1, GL_FALSE, glm::value_ptr(shadowViewProj));
    // Unit 0 still holds the shadow map that DrawScene bound.
    glUniform1i(m_bu.shadowMap, 0);
    glUniform1i(m_bu.shadowTaps, shadowTaps);
    glUniform1f(m_bu.saturation, m_options.settings.saturation);
    glUniform1f(m_bu.gamma, m_options.settings.gammaCorrect ? 1.0f : 0.0f);
    glBindVertexArray(m_smallStreams[m_smallFrame % m_smallStreams.size()].vao);
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
    ++m_stats.drawCalls;
    m_stats.triangles += static_cast<uint64_t>(count / 3);
    // The transparent pass comes next and sets uniforms and draws with the scene program, so it is
    // made current again.
    m_scene.Use();
}

void GlRenderer::DrawEffects(const glm::mat4& view, const glm::mat4& viewProj, const glm::vec3& cameraPos) {
    const auto& lists = DrawLists::Particles();
    if (lists.empty() && m_blobs.empty()) return;
    m_alphaEffects.clear();
    m_additiveEffects.clear();
    // The first two rows of the view matrix are the camera's right and up axes in world space;
    // quads spread along them face the camera.
    const glm::vec3 right(view[0][0], view[1][0], view[2][0]);
    const glm::vec3 up(view[0][1], view[1][1], view[2][1]);
    // sx and sy place a corner within its shape, from -1 to 1, and kind tells the shader discs (0)
    // from line ribbons (1).
    const auto push = [](std::vector<EffectVertex>& out, const glm::vec3& p, const glm::vec4& c, float sx, float sy,
                         float kind) { out.push_back(EffectVertex{p.x, p.y, p.z, c.r, c.g, c.b, c.a, sx, sy, kind}); };
    // Blob shadows: soft discs lying on the ground, first in the alpha list so
    // particles blend over them. Just above the ground against z-fighting.
    for (const glm::vec4& b : m_blobs) {
        // The blob is packed as x, z, radius and opacity, so b.y is a world z and b.z the radius.
        const float y = 0.03f, r = b.z;
        // The object's alpha thins its shadow: at 0.6 the centre has a darkness of 0.5 * 0.6 =
        // 0.3.
        const glm::vec4 c(0.0f, 0.0f, 0.0f, BLOB_SHADOW_OPACITY * b.w);
        const glm::vec3 p0(b.x - r, y, b.y - r), p1(b.x + r, y, b.y - r), p2(b.x + r, y, b.y + r),
            p3(b.x - r, y, b.y + r);
        push(m_alphaEffects, p0, c, -1, -1, 0);
        push(m_alphaEffects, p1, c, 1, -1, 0);
        push(m_alphaEffects, p2, c, 1, 1, 0);
        push(m_alphaEffects, p0, c, -1, -1, 0);
        push(m_alphaEffects, p2, c, 1, 1, 0);
        push(m_alphaEffects, p3, c, -1, 1, 0);
    }
    for (const ParticleDrawList* list : lists) {
        auto& out = list->blend == ParticleBlend::ADDITIVE ? m_additiveEffects : m_alphaEffects;
        for (const ParticlePoint& pt : list->points) {
            const float h = pt.size * 0.5f;
            const glm::vec3 r = right * h, u = up * h;
            // Corners run round the quad from lower left; a, b, c and a, c, d are its two
            // triangles.
            const glm::vec3 a = pt.position - r - u, b = pt.position + r - u, c = pt.position + r + u,
                            d = pt.position - r + u;
            push(out, a, pt.color, -1, -1, 0);
            push(out, b, pt.color, 1, -1, 0);
            push(out, c, pt.color, 1, 1, 0);
            push(out, a, pt.color, -1, -1, 0);
            push(out, c, pt.color, 1, 1, 0);
            push(out, d, pt.color, -1, 1, 0);
            ++m_stats.particles;
        }
        const auto& v = list->lineVertices;
        for (const LineStrip& strip : list->strips) {
            // Bounded by the list's own vertices whatever the strip claims.
            if (strip.first >= v.size() || strip.count < 2) continue;
            // Widened before the addition, then cut to the vertices there are. With 10 vertices,
            // first 8 and count 5, end is 10 and one segment remains, from 8 to 9.
            const size_t end = std::min<size_t>(v.size(), static_cast<size_t>(strip.first) + strip.count);
            // Half the line's width at vertex i as a vector across the line and towards neither
            // end, square to the view. The direction is taken between both neighbours, so bends
            // are averaged; an end vertex uses itself for the neighbour it lacks.
            const auto side = [&](size_t i) {
                const glm::vec3 prev = v[i > strip.first ? i - 1 : i].position;
                const glm::vec3 next = v[i + 1 < end ? i + 1 : i].position;
                glm::vec3 dir = next - prev;
                const glm::vec3 toCamera = cameraPos - v[i].position;
                glm::vec3 s = glm::cross(dir, toCamera);
                const float len = glm::length(s);
                // Coinciding points, or a line running straight at the camera, have no sideways
                // direction; the ribbon narrows to nothing there instead of dividing by zero.
                return len > 1e-6f ? s / len * (v[i].width * 0.5f) : glm::vec3(0.0f);
            };
            glm::vec3 sideA = side(strip.first);
            for (size_t i = strip.first; i + 1 < end; ++i) {
                const glm::vec3 sideB = side(i + 1);
                const LineVertex& p = v[i];
                const LineVertex& q = v[i + 1];
                push(out, p.position - sideA, p.color, 0, -1, 1);
                push(out, p.position + sideA, p.color, 0, 1, 1);
                push(out, q.position + sideB, q.color, 0, 1, 1);
                push(out, p.position - sideA, p.color, 0, -1, 1);
                push(out, q.position + sideB, q.color, 0, 1, 1);
                push(out, q.position - sideB, q.color, 0, -1, 1);
                // The next segment starts with the edge this one ended on, so the ribbon has no
                // gaps at its bends.
                sideA = sideB;
                // Each line segment counts as one particle in the statistics.
                ++m_stats.particles;
            }
        }
    }
    if (m_alphaEffects.empty() && m_additiveEffects.empty()) return;
    glEnable(GL_DEPTH_TEST);
    // Effects are tested against the scene's depth but write none, so they do not cut holes into
    // one another.
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    m_effects.Use();
    glUniformMatrix4fv(m_effectsViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glBindVertexArray(m_effectsVao);
    glBindBuffer(GL_ARRAY_BUFFER, m_effectsVbo);
    // Alpha-blended effects go first, additive ones brighten the result after. Both use the same
    // buffer, whose contents glBufferData replaces for the second pass.
    for (int pass = 0; pass < 2; ++pass) {
        const auto& verts = pass == 0 ? m_alphaEffects : m_additiveEffects;
        if (verts.empty()) continue;
        if (pass == 0) {
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        }
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(EffectVertex)), verts.data(),
                     GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts.size()));
        ++m_stats.drawCalls;
        m_stats.triangles += verts.size() / 3;
    }
    // Writes must be on again, because the next clear of the depth buffer obeys this mask.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void GlRenderer::DrawVignette() {
    if (m_options.settings.vignette <= 0.0f) return;
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_DST_COLOR, GL_ZERO);  // multiplies what is there
    m_vignette.Use();
    glUniform1f(m_vignetteStrength, m_options.settings.vignette);
    glUniform1f(m_vignetteAspect, static_cast<float>(m_viewport.x) / static_cast<float>(std::max(m_viewport.y, 1)));
    glBindVertexArray(m_emptyVao);
    // Three vertices without any arrays: the vertex shader has to make their positions itself.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++m_stats.drawCalls;
    ++m_stats.triangles;
    glDisable(GL_BLEND);
}

// ---- UI -----------------------------------------------------------------------

void GlRenderer::AppendQuad(glm::vec2 min, glm::vec2 max, glm::vec2 uvMin, glm::vec2 uvMax, const glm::vec4& color,
                            glm::vec2 rectMin, glm::vec2 rectMax, float radius, float mode, GLuint sprite) {
    // Consecutive quads with the same sprite share one draw call; another sprite starts a new
    // batch, which keeps the painting order.
    if (m_uiBatches.empty() || m_uiBatches.back().sprite != sprite) {
        m_uiBatches.push_back(UiBatch{static_cast<GLsizei>(m_uiVertices.size()), 0, sprite});
    }
    // min and max are the part to draw, rectMin and rectMax the whole shape. Local positions are
    // taken from the whole shape's centre, so a clipped quad keeps its rounded corners where they
    // were. For a rectangle from 0 to 100 cut at 40, local x runs from -50 to -10 with a half size
    // of 50.
    const glm::vec2 centre = (rectMin + rectMax) * 0.5f;
    const glm::vec2 half = (rectMax - rectMin) * 0.5f;
    const auto v = [&](float x, float y, float u, float w) {
        m_uiVertices.push_back(UiVertex{x, y, u, w, color.r, color.g, color.b, color.a, x - centre.x, y - centre.y,
                                        half.x, half.y, radius, mode});
    };
    v(min.x, min.y, uvMin.x, uvMin.y);
    v(max.x, min.y, uvMax.x, uvMin.y);
    v(max.x, max.y, uvMax.x, uvMax.y);
    v(min.x, min.y, uvMin.x, uvMin.y);
    v(max.x, max.y, uvMax.x, uvMax.y);
    v(min.x, max.y, uvMin.x, uvMax.y);
    m_uiBatches.back().count += 6;
    ++m_stats.uiQuads;
}

// Turns one list into vertices, in item order. False means the text layout failed; quads added up
// to then stay in m_uiVertices, and the caller has to discard them.
bool GlRenderer::AppendUi(const UiDrawList& list) {
    for (const UiDrawItem& item : list.items) {
        if (item.kind == UiDrawItem::Kind::QUAD) {
            const UiQuad& q = item.quad;
            // Written as a negated test so that NaN corners are skipped along with empty and
            // reversed ones.
            if (!(q.max.x > q.min.x && q.max.y > q.min.y) || q.color.a <= 0.0f) continue;
            const float fill = std::clamp(q.fillAmount, 0.0f, 1.0f);
            if (fill <= 0.0f) continue;
            GLuint sprite = 0;
            if (!q.sprite.empty()) {
                // An unregistered sprite leaves 0, and the quad is drawn in its plain colour.
                if (auto it = m_sprites.find(q.sprite); it != m_sprites.end()) sprite = it->second;
            }
            // Horizontal fill clips the quad, not the rounded shape.
            ClippedQuad part{q.min, glm::vec2(q.min.x + (q.max.x - q.min.x) * fill, q.max.y), q.uvMin,
                             glm::vec2(q.uvMin.x + (q.uvMax.x - q.uvMin.x) * fill, q.uvMax.y)};
            // Clipping comes after the fill, so it cuts whatever the fill left. A fill of 0.4 on a
            // quad 100 wide leaves 40 pixels and the first 40 percent of its texture range.
            if (q.clipped && !ClipQuad(part, q.clipMin, q.clipMax)) continue;
            // The mode tells the shader where colour comes from: 0 is a plain fill, 1 a glyph from
            // the atlas, 2 a sprite.
            AppendQuad(part.min, part.max, part.uvMin, part.uvMax, q.color, q.min, q.max,
                       std::max(q.cornerRadius, 0.0f), sprite != 0 ? 2.0f : 0.0f, sprite);
        } else {
            if (!m_atlas || item.text.text.empty() || item.text.color.a <= 0.0f) continue;
            m_glyphQuads.clear();
            if (!m_layout.Layout(item.text, *m_atlas, m_glyphQuads)) return false;
            // Glyphs read the atlas on unit 0, so the sprite on unit 1 makes no difference to them
            // and the current batch can be carried on.
            GLuint sprite = m_uiBatches.empty() ? 0 : m_uiBatches.back().sprite;  // text never breaks a batch
            for (const GlyphQuad& g : m_glyphQuads) {
                ClippedQuad part{g.min, g.max, g.uvMin, g.uvMax};
                if (item.text.clipped && !ClipQuad(part, item.text.clipMin, item.text.clipMax)) continue;
                AppendQuad(part.min, part.max, part.uvMin, part.uvMax, item.text.color, g.min, g.max, 0.0f, 1.0f,
                           sprite);
            }
        }
    }
    return true;
}

void GlRenderer::DrawUi() {
    m_overlay.Build(m_engine, m_lastStats, glm::vec2(m_viewport), m_overlayList);
    const auto& lists = DrawLists::Ui();
    if (lists.empty() && m_overlayList.items.empty()) return;
    // Lay everything out; when the glyph atlas fills up, empty it and lay
    // out again so only what this frame draws is in it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A second attempt starts from nothing, as quads of the first point at places in the atlas
        // that Clear has given up.
        m_uiVertices.clear();
        m_uiBatches.clear();
        const uint32_t quadsBefore = m_stats.uiQuads;
        bool ok = true;
        // After one failure the remaining lists are skipped. The overlay is laid out last and so
        // lies on top.
        for (const UiDrawList* l : lists) ok = ok && AppendUi(*l);
        ok = ok && AppendUi(m_overlayList);
        if (ok) break;
        m_stats.uiQuads = quadsBefore;
        // m_atlas is not null here, because AppendUi fails only after it has checked the atlas.
        m_atlas->Clear();
        if (attempt == 1) Log::Warning("the glyph atlas cannot hold this frame's text");
    }
    if (m_uiVertices.empty()) return;
    // Layout may have added glyphs, so the upload stands between layout and drawing. The whole
    // atlas is sent, but only when its revision has changed.
    if (m_atlas && m_atlas->Revision() != m_atlasRevision) {
        glBindTexture(GL_TEXTURE_2D, m_atlasTexture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_atlas->Width(), m_atlas->Height(), GL_RED, GL_UNSIGNED_BYTE,
                        m_atlas->Pixels().data());
        m_atlasRevision = m_atlas->Revision();
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: a source alpha of 0.5 over
    // 1 gives 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    m_ui.Use();
    glUniform2f(m_uiScreen, static_cast<float>(m_viewport.x), static_cast<float>(m_viewport.y));
    glUniform1i(m_uiAtlas, 0);
    glUniform1i(m_uiSprite, 1);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_atlasTexture != 0 ? m_atlasTexture : m_whiteTexture);
    glBindVertexArray(m_uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, m_uiVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_uiVertices.size() * sizeof(UiVertex)), m_uiVertices.data(),
                 GL_STREAM_DRAW);
    // Unit 1 stays active for the loop, so that changing sprites leaves the atlas on unit 0 alone.
    glActiveTexture(GL_TEXTURE1);
    // Batches are drawn in the order they were added; with the depth test off, later ones cover
    // earlier ones.
    for (const UiBatch& b : m_uiBatches) {
        glBindTexture(GL_TEXTURE_2D, b.sprite != 0 ? b.sprite : m_whiteTexture);
        glDrawArrays(GL_TRIANGLES, b.first, b.count);
        ++m_stats.drawCalls;
        m_stats.triangles += static_cast<uint64_t>(b.count / 3);
    }
    // Back to unit 0, as MakeTexture and others bind to whichever unit is active.
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

// ---- services -------------------------------------------------------------------

bool GlRenderer::ReadPixels(std::vector<uint8_t>& rgba, glm::ivec2& size) const {
    // size is set even when the result is false, for instance with an empty viewport.
    size = m_viewport;
    if (size.x <= 0 || size.y <= 0) return false;
    rgba.resize(static_cast<size_t>(size.x) * static_cast<size_t>(size.y) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL's origin is the lower left corner, so the bottom row comes first.
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return glGetError() == GL_NO_ERROR;
}

void GlRenderer::RegisterSprite(const std::string& name, int width, int height, const std::vector<uint8_t>& rgba) {
    // The signs are checked before the casts, and the product is formed in size_t so that large
    // sizes do not overflow int. Surplus bytes are accepted and ignored.
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        Log::Warning("sprite '" + name + "': pixel data does not match its size");
        return;
    }
    // Registering a name again replaces its image; the old texture is deleted first, as the map
    // holds its only handle.
    if (auto it = m_sprites.find(name); it != m_sprites.end()) glDeleteTextures(1, &it->second);
    m_sprites[name] = MakeTexture(GL_RGBA8, GL_RGBA, width, height, rgba.data(), GL_LINEAR);
}

glm::vec2 GlRenderer::MeasureText(std::string_view text, float size) {
    if (!m_atlas) return glm::vec2(0.0f);
    glm::vec2 s = m_layout.Measure(text, size, *m_atlas);
    // Zero for text that is not empty is taken as a full atlas, so it is emptied and measured once
    // more. Glyphs lost this way come back when DrawUi lays its text out again, which it does each
    // frame.
    if (s == glm::vec2(0.0f) && !text.empty()) {
        m_atlas->Clear();
        s = m_layout.Measure(text, size, *m_atlas);
    }
    return s;
}

}  // namespace bt::render
