// The OpenGL renderer in a hidden window (run inside a virtual X server):
// instancing keeps the draw calls flat, fading blends, disabled renderers
// vanish, shadows darken what lies behind a caster, UI quads fill and round,
// particles draw, and screenshots come out the right way up.

#include <gtest/gtest.h>

#include <SDL.h>
#include <stb_image.h>

#include <filesystem>
#include <memory>

#include "host/Scene.h"
#include "host/TestEngine.h"
#include "host/mesh/MeshBuilder.h"
#include "host/mesh/MeshLibrary.h"
#include "host/render/Camera.h"
#include "host/render/DrawLists.h"
#include "host/render/GlRenderer.h"
#include "host/render/Light.h"
#include "host/render/MeshRenderer.h"
#include "host/render/RenderSettings.h"
#include "host/render/Screenshot.h"
#include "host/render/Window.h"

namespace {

using namespace bt;
using render::GlRenderer;

constexpr int W = 320;
constexpr int H = 180;

// Plain ints, so differences can go negative and sums can be multiplied without wrapping as bytes
// would.
struct Rgb {
    int r, g, b;
    int Sum() const { return r + g + b; }
};

// The window and the mesh library are made once for the suite and shared, while each test gets its
// own engine, scene and renderer.
class GlRendererTest : public ::testing::Test {
protected:
    // A window that cannot be created is only recorded here, and SetUp then skips each test with
    // the stored reason. Missing meshes make SetUp fail instead.
    static void SetUpTestSuite() {
        render::WindowOptions wo;
        wo.width = W;
        wo.height = H;
        wo.hidden = true;
        wo.vsync = false;
        std::string err;
        s_window = render::Window::Create(wo, &err).release();
        if (s_window == nullptr) s_error = err;
        auto lib = mesh::MeshLibrary::LoadFile(std::string(BT_SOURCE_DIR) + "/data/meshes/recipes.json", &err);
        if (lib) s_meshes = new mesh::MeshLibrary(std::move(*lib));
    }
    static void TearDownTestSuite() {
        delete s_window;
        delete s_meshes;
        s_window = nullptr;
        s_meshes = nullptr;
    }

    void SetUp() override {
        if (s_window == nullptr) GTEST_SKIP() << "no OpenGL window: " << s_error;
        ASSERT_NE(s_meshes, nullptr);
        MakeRenderer(render::RenderQuality::HIGH);
    }
    // Vignette, fog and saturation are set to neutral values so that the pixels read back depend
    // on the scene and its lights, not on screen effects.
    void MakeRenderer(render::RenderQuality quality) {
        GlRenderer::Options o;
        o.settings.vignette = 0.0f;
        o.settings.fogAmount = 0.0f;
        o.settings.saturation = 1.0f;
        render::ApplyQuality(quality, o.settings);
        MakeRenderer(o);
    }
    void MakeRenderer(GlRenderer::Options o) {
        // The old renderer goes before its successor is created, since both use the same window.
        // Tests call this again to change the quality or the options.
        renderer.reset();
        o.meshes = s_meshes;
        o.dialect = s_window->Dialect();
        std::string err;
        renderer = GlRenderer::Create(*engine, o, &err);
        ASSERT_NE(renderer, nullptr) << err;
        renderer->SetViewport(s_window->DrawableSize());
    }
    // DrawLists is shared by the whole process and holds lists by address, so whatever a test
    // registers must also be put in uiLists or particleLists, or it would stay registered for the
    // next test.
    void TearDown() override {
        for (const UiDrawList* l : uiLists) DrawLists::RemoveUi(l);
        for (const ParticleDrawList* l : particleLists) DrawLists::RemoveParticles(l);
    }

    // A camera straight above the origin looking down, and the sun.
    Camera* TopCamera(float height = 12.0f) {
        // The camera is pitched 90 degrees, so the middle pixel (W / 2, H / 2) looks at the
        // origin.
        SceneObject* o = scene.CreateObject("Camera");
        o->GetTransform().SetPosition({0, height, 0});
        o->GetTransform().SetEulerAngles({90, 0, 0});
        auto* c = o->AddComponent<Camera>();
        c->SetClearColor({0, 0, 0, 1});
        return c;
    }
    Light* Sun(glm::vec3 dir) {
        auto* l = scene.CreateObject("Sun")->AddComponent<Light>();
        l->SetDirection(dir);
        return l;
    }
    MeshRenderer* Place(const std::string& mesh, glm::vec3 at, Transform* parent = nullptr) {
        SceneObject* o = scene.CreateObject(mesh, parent);
        // The position is local: with a parent it is an offset from it, without one it is the
        // world position.
        o->GetTransform().SetLocalPosition(at);
        auto* r = o->AddComponent<MeshRenderer>();
        r->SetMeshName(mesh);
        return r;
    }
    // The mesh is built around zero and moved by the transform. The size is given as half extents,
    // so {2, 1, 2} makes a box 4 by 2 by 4.
    MeshRenderer* Box(glm::vec3 centre, glm::vec3 half, glm::vec4 color) {
        auto m = std::make_shared<mesh::Mesh>();
        mesh::MeshBuilder(*m).Box(glm::vec3(0.0f), half, color);
        SceneObject* o = scene.CreateObject("Box");
        o->GetTransform().SetPosition(centre);
        auto* r = o->AddComponent<MeshRenderer>();
        r->SetCustomMesh(m);
        return r;
    }
    // Renders and refreshes pixels, which At reads, so At shows the last Draw and not later scene
    // changes. A failed assertion here leaves only this helper; the calling test goes on.
    void Draw() {
        renderer->Render();
        glm::ivec2 size;
        ASSERT_TRUE(renderer->ReadPixels(pixels, size));
        ASSERT_EQ(size, glm::ivec2(W, H));
    }
    // Where a world point lands on the screen, y counted from the top.
    glm::ivec2 ScreenOf(const Camera& c, glm::vec3 p) const {
        // The division by w takes clip space to -1..1, which is then scaled to pixels with y
        // turned over. A point in the middle of the view gives (160, 90). The point must lie in
        // front of the camera.
        const glm::vec4 clip = c.ProjectionMatrix(static_cast<float>(W) / H) * c.ViewMatrix() * glm::vec4(p, 1.0f);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        return {static_cast<int>((ndc.x * 0.5f + 0.5f) * W), static_cast<int>((0.5f - ndc.y * 0.5f) * H)};
    }
    Rgb At(glm::ivec2 p) const { return At(p.x, p.y); }
    // Pixel with y counted from the top.
    Rgb At(int x, int y) const {
        // ReadPixels delivers the bottom row first with four bytes per pixel, so y = 0 is read
        // from row 179. Coordinates are not checked against the picture size.
        const size_t i = (static_cast<size_t>(H - 1 - y) * W + static_cast<size_t>(x)) * 4;
        return Rgb{pixels[i], pixels[i + 1], pixels[i + 2]};
    }

    static render::Window* s_window;
    static mesh::MeshLibrary* s_meshes;
    static std::string s_error;
    // The order of these members matters: scene is a reference into engine, and renderer, created
    // from engine, is destroyed before it.
    test::TestEngine engine;
    Scene& scene = engine.GetScene();
    std::unique_ptr<GlRenderer> renderer;
    std::vector<uint8_t> pixels;
    std::vector<const UiDrawList*> uiLists;
    std::vector<const ParticleDrawList*> particleLists;
};
render::Window* GlRendererTest::s_window = nullptr;
mesh::MeshLibrary* GlRendererTest::s_meshes = nullptr;
std::string GlRendererTest::s_error;

TEST_F(GlRendererTest, DrawCallsStayFlatAsEnemiesAndProjectilesGrow) {
    TopCamera(60.0f);
    Sun({-0.5f, -1.0f, -0.3f});
    Place("ground_asphalt", {0, 0, 0});
    Place("building_mid_office", {10, 0, 10});
    // The offset continues the numbering, so a second call fills new grid places instead of
    // stacking on the first ones. Zombie 25 stands at x = -5, z = -7.
    const auto spawn = [&](int zombies, int bullets, int offset) {
        for (int i = offset; i < offset + zombies; ++i) {
            SceneObject* z = scene.CreateObject("Zombie");
            z->GetTransform().SetPosition({static_cast<float>(i % 20) - 10.0f, 0, static_cast<float>(i / 20) - 8.0f});
            for (const char* part : {"zombie_torso", "zombie_head", "zombie_arm", "zombie_arm", "zombie_leg", "zombie_leg"}) {
                Place(part, {0, 1, 0}, &z->GetTransform());
            }
        }
        for (int i = offset; i < offset + bullets; ++i) {
            Place("bullet", {static_cast<float>(i % 10) - 5.0f, 1.2f, static_cast<float>(i / 10) - 5.0f});
        }
    };
    spawn(10, 5, 0);
    Draw();
    const render::RenderStats few = renderer->Stats();
    // This brings the totals to 300 zombies of six parts each and 100 bullets.
    spawn(290, 95, 10);
    Draw();
    const render::RenderStats many = renderer->Stats();
    EXPECT_EQ(many.drawCalls, few.drawCalls);
    EXPECT_EQ(many.shadowDrawCalls, few.shadowDrawCalls);
    // The new zombies alone add 290 * 6 = 1740 parts; the 95 new bullets are the slack for
    // instances that may not be counted.
    EXPECT_GT(many.instances, few.instances + 290 * 6);
    EXPECT_GT(many.triangles, few.triangles * 3);
    // Ground, building, four zombie meshes and the bullet, in two passes at most.
    EXPECT_LE(few.drawCalls, 7u * 2u);
    // Two placed meshes, 60 zombie parts and 5 bullets make 67 renderers.
    EXPECT_EQ(few.renderers, 2u + 10 * 6 + 5);
}

TEST_F(GlRendererTest, FadedObjectsBlendAndDisabledOnesVanish) {
    TopCamera();
    Sun({0, -1, 0});
    Place("ground_tile", {0, 0, 0});  // grass
    MeshRenderer* box = Box({0, 1, 0}, {2, 1, 2}, {0.9f, 0.1f, 0.1f, 1.0f});
    Draw();
    const Rgb solid = At(W / 2, H / 2);
    EXPECT_GT(solid.r, 120);
    EXPECT_LT(solid.g, solid.r / 3);
    // A spot near the corner, clear of the box, gives the grass colour that the later readings are
    // compared with.
    const Rgb grass = At(10, 10);
    EXPECT_GT(grass.g, grass.r);

    box->SetAlpha(0.5f);
    Draw();
    const Rgb faded = At(W / 2, H / 2);
    // Half the box's red is replaced by the darker red of the grass, so red falls while green
    // rises.
    EXPECT_LT(faded.r, solid.r - 20);
    EXPECT_GT(faded.g, solid.g + 20) << "grass shows through";
    EXPECT_EQ(renderer->Stats().transparent, 1u);

    box->SetEnabled(false);
    Draw();
    const Rgb gone = At(W / 2, H / 2);
    // The tolerance is there because the two readings come from different places on the ground.
    EXPECT_NEAR(gone.g, grass.g, 12);
    EXPECT_NEAR(gone.r, grass.r, 12);
}

TEST_F(GlRendererTest, ACasterDarkensTheGroundBehindIt) {
    TopCamera(14.0f);
    // The light travels along +x and down at 45 degrees, so a caster's shadow moves one metre in x
    // for each metre of height.
    Light* sun = Sun(glm::normalize(glm::vec3(1, -1, 0)));
    Place("ground_tile", {0, 0, 0});
    // A slab 3 m up and 3 m towards the sun: its shadow falls on the origin.
    Box({-3, 3, 0}, {1.2f, 0.1f, 1.2f}, {1, 1, 1, 1});
    Draw();
    const Rgb shaded = At(W / 2, H / 2);
    const Rgb open = At(W / 2 + 30, H / 2 + 40);
    // Scaling both sums keeps the comparison in integers: shaded must be below 70% of open.
    EXPECT_LT(shaded.Sum() * 10, open.Sum() * 7) << "shadow at least 30% darker";

    const uint32_t drawsWithShadows = renderer->Stats().drawCalls;
    EXPECT_GT(renderer->Stats().shadowDrawCalls, 0u);
    // Without shadows the same spot is as bright as the open ground.
    sun->SetShadows(false);
    Draw();
    const Rgb lit = At(W / 2, H / 2);
    EXPECT_NEAR(lit.Sum(), At(W / 2 + 30, H / 2 + 40).Sum(), 15);
    EXPECT_EQ(renderer->Stats().shadowDrawCalls, 0u);
    // The total includes the shadow pass, so it drops when that pass is gone.
    EXPECT_LT(renderer->Stats().drawCalls, drawsWithShadows);
}

// Low quality draws no shadow map (what a caster hides is lit as the open
// ground) but keeps the blob shadows under characters, which take one draw
// however many there are; high quality has both.
TEST_F(GlRendererTest, QualityDecidesTheShadowPassBlobShadowsStayAndCostOneDraw) {
    for (const auto quality : {render::RenderQuality::HIGH, render::RenderQuality::LOW}) {
        SCOPED_TRACE(render::QualityName(quality));
        // Each round needs a renderer of its own, because the quality is part of the options it is
        // created with.
        MakeRenderer(quality);
        const Camera* cam = TopCamera(14.0f);
        Sun(glm::normalize(glm::vec3(1, -1, 0)));
        Place("ground_tile", {0, 0, 0});
        Box({-3, 3, 0}, {1.2f, 0.1f, 1.2f}, {1, 1, 1, 1});  // its shadow falls on the origin
        // A "character" far from that shadow: a small part above a blob.
        MeshRenderer* character = Place("bullet", {3, 1.5f, 2});
        // With the cast shadow off, darkening below this part can come only from its blob.
        character->SetCastShadows(false);
        character->SetBlobShadow(1.0f);
        Draw();
        const render::RenderStats one = renderer->Stats();
        const Rgb shaded = At(ScreenOf(*cam, {0, 0, 0}));
        const Rgb open = At(ScreenOf(*cam, {1.5f, 0, -2.5f}));
        // The blob is centred on x = 3, z = 2 with radius 1, so 3.4 lies inside it and 4.4
        // outside. Both points are projected with ScreenOf, so they do not depend on the camera's
        // field of view.
        const Rgb underBlob = At(ScreenOf(*cam, {3.4f, 0, 2}));
        const Rgb pastBlob = At(ScreenOf(*cam, {4.4f, 0, 2}));
        if (quality == render::RenderQuality::HIGH) {
            EXPECT_GT(one.shadowDrawCalls, 0u);
            EXPECT_LT(shaded.Sum() * 10, open.Sum() * 7) << "cast shadow at least 30% darker";
        } else {
            EXPECT_EQ(one.shadowDrawCalls, 0u);
            EXPECT_NEAR(shaded.Sum(), open.Sum(), 15) << "no cast shadow";
        }
        EXPECT_LT(underBlob.Sum() * 10, pastBlob.Sum() * 8) << "blob at least 20% darker";
        EXPECT_NEAR(pastBlob.Sum(), open.Sum(), 15) << "the blob ends at its radius";

        // Five rows of eight, at x from -6 to 4.5 and z from -4 to -8, away from the first blob.
        for (int i = 0; i < 40; ++i) {
            MeshRenderer* r = Place("bullet", {-6.0f + static_cast<float>(i % 8) * 1.5f, 1.5f, -4.0f - static_cast<float>(i / 8)});
            r->SetCastShadows(false);
            r->SetBlobShadow(0.5f);
        }
        Draw();
        EXPECT_EQ(renderer->Stats().drawCalls, one.drawCalls) << "forty more blobs, no more draws";
        // Both rounds share one scene. Without this the second would start with the first one's
        // camera, sun and casters still in it. It also ends the use of cam and character.
        scene.DestroyAll();
    }
}

// Small meshes drawn from the CPU-built stream look as they do drawn one
// instance each: a crowd of parts turned, scaled, mirrored, tinted and
// glowing, partly in a building's cast shadow, with fog and saturation on.
TEST_F(GlRendererTest, BatchedSmallMeshesDrawTheSamePictureInOneCall) {
    // Called once per renderer, and it uses no random values, so both pictures show exactly the
    // same scene.
    const auto build = [&] {
        SceneObject* o = scene.CreateObject("Camera");
        o->GetTransform().SetPosition({0, 14, -10});
        o->GetTransform().SetEulerAngles({52, 0, 0});
        o->AddComponent<Camera>()->SetClearColor({0.3f, 0.35f, 0.4f, 1});
        Sun(glm::normalize(glm::vec3(-0.6f, -1.0f, -0.3f)));
        Place("ground_asphalt", {0, 0, 0});
        Box({4, 2, 2}, {1.5f, 2, 1.5f}, {0.8f, 0.8f, 0.75f, 1});  // casts over part of the crowd
        const char* parts[] = {"zombie_torso", "zombie_head", "zombie_arm", "zombie_leg", "bullet"};
        for (int i = 0; i < 60; ++i) {
            SceneObject* z = scene.CreateObject("Zombie");
            z->GetTransform().SetPosition({static_cast<float>(i % 10) - 4.5f, 0.9f, static_cast<float>(i / 10) - 2.0f});
            z->GetTransform().SetEulerAngles({0, static_cast<float>(i * 37), static_cast<float>(i % 3) * 10.0f});
            // A negative x scale mirrors the part and reverses the winding of its triangles, so
            // telling front faces from back faces wrongly would show up in the picture.
            z->GetTransform().SetLocalScale(glm::vec3(i % 4 == 0 ? -1.0f : 1.0f, 1.0f + 0.1f * static_cast<float>(i % 3), 1.0f));
            MeshRenderer* r = Place(parts[i % 5], {0, 0, 0}, &z->GetTransform());
            // The steps of 7 and 9 spread tint and glow over different kinds of part; only part 0
            // gets both.
            if (i % 7 == 0) r->SetColor({1.0f, 0.6f, 0.6f, 1.0f});
            if (i % 9 == 0) r->SetGlow({0.2f, 1.0f, 0.3f, 0.5f});
        }
    };
    std::vector<uint8_t> pictures[2];
    render::RenderStats stats[2];
    for (int batched = 0; batched < 2; ++batched) {
        GlRenderer::Options o;
        o.settings.vignette = 0.0f;
        o.settings.fogStart = 5.0f;
        o.settings.fogEnd = 40.0f;
        o.settings.fogAmount = 0.8f;
        o.settings.saturation = 1.2f;
        // The one option that differs between the two rounds: index 0 holds the picture and counts
        // without batching, index 1 those with it.
        o.batchSmallMeshes = batched == 1;
        MakeRenderer(o);
        build();
        Draw();
        pictures[batched] = pixels;
        stats[batched] = renderer->Stats();
        scene.DestroyAll();
    }
    int differ = 0;
    for (size_t i = 0; i < pictures[0].size(); i += 4) {
        int d = 0;
        // The bytes are promoted to int before the subtraction, so a negative difference is kept
        // for abs. The largest of the three colour channels counts and alpha is ignored.
        for (size_t c = 0; c < 3; ++c) d = std::max(d, std::abs(pictures[0][i + c] - pictures[1][i + c]));
        // Small differences are let through, since the two paths need not round alike.
        if (d > 6) ++differ;
    }
    // The ground, the box and the 60 parts. Were some of the crowd out of view, the picture
    // comparison would cover less than it claims.
    EXPECT_EQ(stats[0].instances, 2u + 60u) << "the whole crowd in view";
    // In integers the limit is 320 * 180 / 500 = 115, so at most 114 pixels may differ.
    EXPECT_LT(differ, W * H / 500) << "at most 0.2% of the pixels differ visibly";
    // Batching must save at least three calls. Five meshes drawn as one would save four.
    EXPECT_LT(stats[1].drawCalls + 2, stats[0].drawCalls) << "four zombie meshes and the bullet in one call";
    EXPECT_EQ(stats[1].instances, stats[0].instances);
    EXPECT_LT(stats[1].triangles, stats[0].triangles) << "faces turned from the eye are left out";
}

TEST_F(GlRendererTest, UiQuadsFillRoundAndCarryText) {
    UiDrawList ui;
    UiDrawItem bar;
    bar.quad.min = {20, 20};
    bar.quad.max = {220, 60};
    bar.quad.color = {0.1f, 0.8f, 0.2f, 1};
    bar.quad.cornerRadius = 12.0f;
    // The bar is 200 wide from x = 20, so half of it ends at x = 120: the reading at 60 is inside
    // and the one at 180 beyond.
    bar.quad.fillAmount = 0.5f;
    ui.items.push_back(bar);
    UiDrawItem label;
    label.kind = UiDrawItem::Kind::TEXT;
    label.text.text = "开始游戏";
    label.text.min = {20, 100};
    label.text.max = {300, 160};
    label.text.size = 40.0f;
    label.text.color = {1, 1, 1, 1};
    label.text.align = TextAlign::CENTER;
    ui.items.push_back(label);
    DrawLists::AddUi(&ui);
    // Registered for TearDown, which takes the list out again even when an assertion ends the test
    // early.
    uiLists.push_back(&ui);
    Draw();  // no camera: a dark clear, then the UI
    EXPECT_GT(At(60, 40).g, 150) << "inside the filled half";
    EXPECT_LT(At(180, 40).g, 60) << "beyond the fill amount";
    // The corner's circle has its centre at (32, 32) and radius 12. The point (21, 21) is about
    // 15.6 away and so cut off, while (32, 21) is 11 away and filled.
    EXPECT_LT(At(21, 21).g, 60) << "the rounded corner is cut";
    EXPECT_GT(At(32, 21).g, 100) << "the top edge past the corner is filled";
    int bright = 0, left = 0, right = 0;
    for (int y = 100; y < 160; ++y) {
        for (int x = 20; x < 300; ++x) {
            // Only nearly white pixels count, out of a largest sum of 765. The label's box runs
            // from 20 to 300, so x = 160 is its middle.
            if (At(x, y).Sum() > 500) {
                ++bright;
                (x < 160 ? left : right)++;
            }
        }
    }
    // Without a font there are no glyphs to measure, so only the checks of the bar apply.
    if (renderer->HasFont()) {
        EXPECT_GT(bright, 400) << "four Chinese glyphs at 40 px";
        EXPECT_GT(left, bright / 4) << "centred text spreads both sides";
        EXPECT_GT(right, bright / 4);
        const glm::vec2 size = renderer->MeasureText("开始游戏", 40.0f);
        // Four glyphs at 40 px would take 160 if each were as wide as the font size; anything
        // between 120 and 176 is accepted.
        EXPECT_GT(size.x, 4 * 40 * 0.75f);
        EXPECT_LT(size.x, 4 * 40 * 1.1f);
    }
}

TEST_F(GlRendererTest, ParticlesAndLinesDrawOverTheScene) {
    TopCamera();
    Sun({0, -1, 0});
    Place("ground_asphalt", {0, 0, 0});
    Draw();
    const Rgb before = At(W / 2, H / 2);
    // Taken before the ribbon exists, in the column that is scanned below, as the reference for
    // how blue the bare ground is.
    const Rgb beforeLine = At(W / 2, H / 4);
    ParticleDrawList sparks;
    sparks.blend = ParticleBlend::ADDITIVE;
    sparks.AddPoint({0, 0.5f, 0}, 2.0f, {1.0f, 0.6f, 0.1f, 1.0f});
    ParticleDrawList trail;
    // Opens a new strip; the vertices added after it are joined in order into one ribbon.
    trail.BeginStrip();
    // Along x at z = +3.3, which is up on the screen for a camera looking down.
    trail.AddStripVertex({-4, 0.2f, 3.3f}, 0.6f, {0.2f, 0.4f, 1.0f, 1.0f});
    trail.AddStripVertex({0, 0.2f, 3.3f}, 0.6f, {0.2f, 0.4f, 1.0f, 1.0f});
    trail.AddStripVertex({4, 0.2f, 3.3f}, 0.6f, {0.2f, 0.4f, 1.0f, 1.0f});
    DrawLists::AddParticles(&sparks);
    DrawLists::AddParticles(&trail);
    particleLists = {&sparks, &trail};
    Draw();
    const Rgb spark = At(W / 2, H / 2);
    EXPECT_GT(spark.r, before.r + 80);
    EXPECT_GT(spark.r, spark.b);
    // One point and the two segments between three strip vertices; vertices themselves are not
    // counted.
    EXPECT_EQ(renderer->Stats().particles, 1u + 2u);
    // The ribbon crosses the screen horizontally somewhere above the centre.
    int blueRows = 0;
    // Scanning the upper half of the middle column avoids depending on the exact row where the
    // ribbon lands. A row counts when it is clearly bluer than its own red and than the ground
    // before.
    for (int y = 0; y < H / 2; ++y) {
        const Rgb p = At(W / 2, y);
        if (p.b > p.r + 60 && p.b > beforeLine.b + 60) ++blueRows;
    }
    EXPECT_GT(blueRows, 2);
}

TEST_F(GlRendererTest, ScreenshotsReadTopToBottom) {
    UiDrawList ui;
    UiDrawItem corner;
    corner.quad.min = {0, 0};
    corner.quad.max = {40, 30};
    corner.quad.color = {1, 0, 0, 1};
    ui.items.push_back(corner);
    DrawLists::AddUi(&ui);
    uiLists.push_back(&ui);
    Draw();
    test::TempDir dir;
    const auto file = dir.Path() / "shot.png";
    // The pixels start with the bottom row, while a PNG starts with the top one, so the rows have
    // to be turned over on the way to the file.
    ASSERT_EQ(render::WritePng(file, W, H, pixels, true), "");
    int w = 0, h = 0, n = 0;
    // Four channels are requested whatever the file holds, which is why the indexing below steps
    // by 4; n receives the file's own channel count.
    unsigned char* img = stbi_load(file.string().c_str(), &w, &h, &n, 4);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(w, W);
    EXPECT_EQ(h, H);
    // Here the row index counts directly from the top, unlike in At: the quad covers rows 0 to 29,
    // so row 5 is red and row 175 is not.
    EXPECT_GT(img[(5 * W + 5) * 4 + 0], 200) << "red quad at the file's top left";
    EXPECT_LT(img[((H - 5) * W + 5) * 4 + 0], 60) << "not at the bottom left";
    stbi_image_free(img);
}

}  // namespace
