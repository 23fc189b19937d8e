#include "app/GameWindow.h"

#include <SDL.h>

#include "core/GameManager.h"
#include "core/TimeController.h"
#include "host/Scene.h"
#include "host/input/Input.h"
#include "host/input/InputSystem.h"
#include "host/input/Screen.h"
#include "host/input/SdlInput.h"
#include "host/particles/LineEffect.h"
#include "host/particles/ParticleSystem.h"
#include "host/particles/TrailRenderer.h"
#include "host/render/Camera.h"
#include "host/render/DrawLists.h"
#include "host/render/GlRenderer.h"
#include "host/ui/TextMeasurer.h"
#include "host/ui/UiSystem.h"

namespace bt {
namespace {

// Copies the live particles, bolts and trails into the renderer's lists
// after the particles have stepped. The lists keep their storage.
class ParticleBridge final : public EngineSystem {
public:
    ParticleBridge() {
        m_additive.blend = ParticleBlend::ADDITIVE;
        for (ParticleDrawList* l : {&m_alpha, &m_additive}) {
            l->points.reserve(8192);
            l->lineVertices.reserve(4096);
            l->strips.reserve(256);
            DrawLists::AddParticles(l);
        }
    }
    ~ParticleBridge() override {
        DrawLists::RemoveParticles(&m_alpha);
        DrawLists::RemoveParticles(&m_additive);
    }
    void LateSystems(float, float) override {
        m_alpha.Clear();
        m_additive.Clear();
        for (ParticleSystem* ps : ParticleSystem::All()) {
            if (!ps->IsActiveAndEnabled()) continue;
            ParticleDrawList& list = ps->material.find("additive") != std::string::npos ? m_additive : m_alpha;
            const glm::mat4 toWorld = ps->SimulationToWorld();
            for (const Particle& p : ps->Particles()) {
                if (p.remainingLifetime <= 0.0f) continue;
                list.AddPoint(glm::vec3(toWorld * glm::vec4(p.position, 1.0f)), p.size, p.color);
            }
        }
        for (LineEffect* line : LineEffect::All()) {
            if (!line->IsActiveAndEnabled() || line->Points().size() < 2) continue;
            m_additive.BeginStrip();
            for (const glm::vec3& p : line->Points()) m_additive.AddStripVertex(p, line->Width(), line->Color());
        }
        for (TrailRenderer* trail : TrailRenderer::All()) {
            if (!trail->IsActiveAndEnabled() || trail->Points().size() < 2) continue;
            m_additive.BeginStrip();
            for (const TrailPoint& p : trail->Points()) {
                m_additive.AddStripVertex(p.position, trail->WidthAt(p.age), trail->ColorAt(p.age));
            }
        }
    }

private:
    ParticleDrawList m_alpha, m_additive;
};

class RendererTextMeasurer final : public TextMeasurer {
public:
    explicit RendererTextMeasurer(render::GlRenderer& r) : m_renderer(r) {}
    glm::vec2 Measure(std::string_view utf8, float pixelSize) const override {
        return m_renderer.MeasureText(utf8, pixelSize);
    }

private:
    render::GlRenderer& m_renderer;
};

bool IsPaused(Engine& engine) { return engine.Time().TimeScale() <= GameTime::PAUSED_SCALE; }

// Pauses the level when it is in play: not over and not already paused.
void PauseLevel(Engine& engine) {
    GameManager* gm = GameManager::Instance.Get();
    if (gm == nullptr || gm->m_IsGameOver || gm->WinSequenceStarted()) return;
    if (IsPaused(engine)) return;
    gm->Pause();
}

// Esc or Start: pauses; in a level without a pause screen to resume from,
// pressing it again resumes the way that screen's resume button does.
void TogglePause(Engine& engine) {
    GameManager* gm = GameManager::Instance.Get();
    if (gm != nullptr && !gm->m_pauseScreen && IsPaused(engine)) {
        if (TimeController* tc = TimeController::Instance.Get()) tc->DoSlowDownAndSpeedUp(GameTime::PAUSED_SCALE);
        return;
    }
    PauseLevel(engine);
}

}  // namespace

WindowedResult RunGameWindowed(Engine& engine, WindowedOptions options) {
    Input input;
    InputSystem inputSystem(input);
    SdlInput sdl(input);
    const std::string sdlError = sdl.Init();
    if (!sdlError.empty()) return {0, sdlError};
    UiSystem ui(input);
    ParticleBridge particles;
    std::unique_ptr<RendererTextMeasurer> measurer;
    engine.AddSystem(&inputSystem);
    engine.AddSystem(&ui);
    engine.AddSystem(&particles);
    DrawLists::AddUi(&ui.DrawList());

    // The player is looked up again only when the one found last is gone.
    Handle<SceneObject> player;
    ui.Mapper().SetPlayerScreenPositionProvider([&engine, &player]() -> std::optional<glm::vec2> {
        Camera* cam = Camera::Main();
        if (!player || !player->ActiveInHierarchy()) player = engine.GetScene().FindWithTag("Player");
        if (cam == nullptr || player == nullptr) return std::nullopt;
        const glm::vec2 size(static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height()));
        auto p = cam->WorldToScreenPoint(player->GetTransform().Position() + glm::vec3(0, 1, 0), size);
        if (!p) return std::nullopt;
        return glm::vec2(p->x, size.y - p->y);  // the UI's origin is the bottom left
    });
    ui.Mapper().SetPauseCallback([&engine] { TogglePause(engine); });

    auto onEvent = options.onEvent;
    options.onEvent = [&sdl, &engine, onEvent](const SDL_Event& e) {
        sdl.HandleEvent(e);
        if (sdl.QuitRequested()) engine.Quit();
        if (onEvent) onEvent(e);
    };
    auto onReady = options.onReady;
    options.onReady = [&](render::GlRenderer& r) {
        sdl.SetWindow(SDL_GL_GetCurrentWindow());
        if (r.HasFont()) {
            measurer = std::make_unique<RendererTextMeasurer>(r);
            ui.SetTextMeasurer(measurer.get());
        }
        if (onReady) onReady(r);
    };
    auto onFocusLost = options.onFocusLost;
    options.onFocusLost = [&engine, onFocusLost] {
        PauseLevel(engine);
        if (onFocusLost) onFocusLost();
    };
    WindowedResult result = RunWindowed(engine, options);
    ui.SetTextMeasurer(nullptr);
    DrawLists::RemoveUi(&ui.DrawList());
    engine.RemoveSystem(&particles);
    engine.RemoveSystem(&ui);
    engine.RemoveSystem(&inputSystem);
    return result;
}

}  // namespace bt
