// Renderer frame cost at 1280x720: a 5 x 5 city block (crossings, parks and
// buildings from the mesh library), N enemies of six parts each walking
// around the player (walkers; BM_RenderFrameMixedKinds: the five kinds in
// turn), and 100 projectiles in flight. The frame includes the
// GPU work (glFinish) and the present, which on a software rasteriser is
// most of it. Counters report draw calls, which must not grow with N, and
// the triangles submitted over all passes.
//
// Arguments: enemies, quality (1 high, 0 low), and whether the enemies'
// parts cast shadow-map shadows (1) or stand on blob shadows (0, as the
// enemy templates are set up). Time is wall time; "cpu" is the process's CPU
// time over all threads (the software rasteriser's too), steadier than the
// wall time on a machine that is busy with other work.
//
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x720x24" bench/render/bench_render

#include <benchmark/benchmark.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/Engine.h"
#include "host/Scene.h"
#include "host/mesh/MeshLibrary.h"
#include "host/render/Camera.h"
#include "host/render/GlRenderer.h"
#include "host/render/Light.h"
#include "host/render/MeshRenderer.h"
#include "host/render/RenderSettings.h"
#include "host/render/Screenshot.h"
#include "host/render/Window.h"

namespace {

using namespace bt;

struct World {
    std::unique_ptr<render::Window> window;
    std::unique_ptr<mesh::MeshLibrary> meshes;
    std::string error;
    World() {
        render::WindowOptions wo;
        wo.width = 1280;
        wo.height = 720;
        wo.vsync = false;
        window = render::Window::Create(wo, &error);
        // $BT_DATA picks another data folder (to compare renderers on the same meshes).
        const char* data = std::getenv("BT_DATA");
        const std::string dir = data != nullptr && *data != '\0' ? std::string(data) : std::string(BT_SOURCE_DIR) + "/data";
        if (auto lib = mesh::MeshLibrary::LoadFile(dir + "/meshes/recipes.json", &error)) {
            meshes = std::make_unique<mesh::MeshLibrary>(std::move(*lib));
        }
    }
};

World& TheWorld() {
    static World w;
    return w;
}

MeshRenderer* Place(Scene& s, const char* mesh, glm::vec3 at, Transform* parent = nullptr, float yaw = 0.0f) {
    SceneObject* o = s.CreateObject(mesh, parent);
    o->GetTransform().SetLocalPosition(at);
    o->GetTransform().SetLocalRotation(EulerDegrees({0, yaw, 0}));
    auto* r = o->AddComponent<MeshRenderer>();
    r->SetMeshName(mesh);
    return r;
}

void BuildCity(Scene& s) {
    const char* buildings[] = {"building_tall_tower", "building_brick_flats", "building_mid_office", "building_low_shop"};
    const char* parks[] = {"park_round_trees", "park_mixed", "park_pines"};
    for (int i = -2; i <= 2; ++i) {
        for (int j = -2; j <= 2; ++j) {
            const glm::vec3 at(i * 20.0f, 0, j * 20.0f);
            if ((i + j) % 2 == 0) {
                Place(s, (i + j) % 4 == 0 ? "crossing_zebra" : "crossing_dashed", at);
            } else if ((i * 7 + j * 3 + 20) % 3 == 0) {
                Place(s, parks[(i + 2 + j + 2) % 3], at);
            } else {
                MeshRenderer* block = Place(s, (i + j + 10) % 4 == 1 ? "block_plaza" : "block_parking", at);
                Place(s, buildings[(i + 2) * 5 % 4 + (j + 2) % 2], {0, 0, 0}, &block->GetTransform());
            }
        }
    }
}

// The five kinds' part prefixes; the plain walker first.
constexpr const char* KINDS[] = {"zombie", "zombie_runner", "zombie_fatty", "zombie_brute", "zombie_screamer"};

void RenderFrame(benchmark::State& state, bool mixedKinds) {
    World& w = TheWorld();
    if (!w.window || !w.meshes) {
        state.SkipWithError(("no window or meshes: " + w.error).c_str());
        return;
    }
    const int enemies = static_cast<int>(state.range(0));
    const auto quality = state.range(1) != 0 ? render::RenderQuality::HIGH : render::RenderQuality::LOW;
    const bool crowdCasts = state.range(2) != 0;
    EngineOptions eo;
    eo.headless = true;  // frames are drawn by hand below
    Engine engine(eo);
    Scene& s = engine.GetScene();
    SceneObject* camObj = s.CreateObject("Camera");
    camObj->GetTransform().SetPosition({0, 19, -13.5f});
    camObj->GetTransform().SetEulerAngles({55, 0, 0});
    camObj->AddComponent<Camera>();
    s.CreateObject("Sun")->AddComponent<Light>();
    BuildCity(s);
    std::vector<Transform*> crowd;
    for (int i = 0; i < enemies; ++i) {
        SceneObject* z = s.CreateObject("Zombie");
        crowd.push_back(&z->GetTransform());
        const std::string kind = KINDS[mixedKinds ? i % 5 : 0];
        for (const char* part : {"_torso", "_head", "_arm", "_arm", "_leg", "_leg"}) {
            MeshRenderer* r = Place(s, (kind + part).c_str(), {0, 0.9f, 0}, &z->GetTransform());
            r->SetCastShadows(crowdCasts);
            if (!crowdCasts && part == std::string_view("_torso")) r->SetBlobShadow(0.55f);
        }
    }
    std::vector<Transform*> shots;
    for (int i = 0; i < 100; ++i) shots.push_back(&Place(s, "bullet", {0, 1.3f, 0})->GetTransform());
    Place(s, "character_torso", {0, 0.9f, 0});

    render::GlRenderer::Options ro;
    ro.meshes = w.meshes.get();
    ro.dialect = w.window->Dialect();
    render::ApplyQuality(quality, ro.settings);
    std::string err;
    auto renderer = render::GlRenderer::Create(engine, ro, &err);
    if (!renderer) {
        state.SkipWithError(err.c_str());
        return;
    }
    renderer->SetViewport(w.window->DrawableSize());
    const auto pose = [&](float t) {
        for (size_t i = 0; i < crowd.size(); ++i) {
            const float a = static_cast<float>(i) * 2.399f + t * 0.3f;
            const float r = 3.0f + static_cast<float>(i % 23);
            crowd[i]->SetPosition({std::cos(a) * r, 0, std::sin(a) * r * 0.6f});
            crowd[i]->SetEulerAngles({0, glm::degrees(-a), 0});
        }
        for (size_t i = 0; i < shots.size(); ++i) {
            const float a = static_cast<float>(i) * 0.0628f;
            const float d = std::fmod(t * 30.0f + static_cast<float>(i), 25.0f);
            shots[i]->SetPosition({std::cos(a) * d, 1.3f, std::sin(a) * d});
        }
    };
    float t = 0.0f;
    for (auto _ : state) {
        t += 1.0f / 60.0f;
        pose(t);
        renderer->Render();
        glFinish();
        w.window->Swap();
    }
    // $BT_BENCH_SHOT: a frame of each case as a PNG there, to look at; always
    // the same moment, so two builds' pictures can be compared pixel by pixel.
    if (const char* dir = std::getenv("BT_BENCH_SHOT"); dir != nullptr && *dir != '\0') {
        pose(1.0f);
        renderer->Render();
        std::vector<uint8_t> pixels;
        glm::ivec2 size;
        if (renderer->ReadPixels(pixels, size)) {
            const std::string name = std::string(mixedKinds ? "mixed_" : "") + "enemies" + std::to_string(enemies) + "_high" + std::to_string(state.range(1)) +
                                     "_cast" + std::to_string(state.range(2)) + ".png";
            render::WritePng(std::string(dir) + "/" + name, size.x, size.y, pixels, true);
        }
    }
    const render::RenderStats& st = renderer->Stats();
    state.counters["drawCalls"] = st.drawCalls;
    state.counters["shadowDraws"] = st.shadowDrawCalls;
    state.counters["instances"] = st.instances;
    state.counters["renderers"] = st.renderers;
    state.counters["ktriangles"] = static_cast<double>(st.triangles) / 1000.0;
    state.counters["cpuMs"] = st.cpuMilliseconds;
}
void BM_RenderFrame(benchmark::State& state) { RenderFrame(state, false); }
// The same with the five kinds in turn (their parts differ in shape and
// triangles), so figures of this case are not comparable with the walker's.
void BM_RenderFrameMixedKinds(benchmark::State& state) { RenderFrame(state, true); }

BENCHMARK(BM_RenderFrameMixedKinds)
    ->ArgNames({"enemies", "high", "cast"})
    ->ArgsProduct({{0, 300}, {1}, {0}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_RenderFrame)
    ->ArgNames({"enemies", "high", "cast"})
    ->ArgsProduct({{0, 100, 300, 600}, {1, 0}, {0}})
    ->Args({300, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
