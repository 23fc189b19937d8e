/*
 * Runs the composed game in a window by adding the window's pieces to the engine, calling
 * RunWindowed, and taking them off again. Each hook the caller set in the options is wrapped: the
 * new one feeds the devices, the recorder or the renderer's font and also calls the caller's own.
 * ParticleBridge copies live effects into two draw lists every frame, one per blend mode. In
 * playback, device events and focus changes are kept from the game, while the caller's hooks still
 * get them.
 */
#include "app/GameWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/Replay.h"
#include "app/ReplayMark.h"
#include "core/GameManager.h"
#include "host/Log.h"
#include "host/input/Screen.h"
#include "host/input/SdlInput.h"
#include "host/particles/LineEffect.h"
#include "host/particles/ParticleSystem.h"
#include "host/particles/TrailRenderer.h"
#include "host/render/DrawLists.h"
#include "host/render/GlRenderer.h"
#include "host/render/SpriteRecipes.h"
#include "host/ui/TextMeasurer.h"
#include "host/ui/UiSystem.h"

namespace bt {
namespace {

// Copies the live particles, bolts and trails into the renderer's lists
// after the particles have stepped. The lists keep their storage.
class ParticleBridge final : public EngineSystem {
public:
    // DrawLists is given the addresses of the two members, so the bridge must not move while it is
    // registered; the destructor withdraws them. The reserved room lets ordinary frames fill the
    // lists without growing them.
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
            // The material's name decides the blend: any name containing "additive" goes to the
            // additive list, everything else to the alpha list.
            ParticleDrawList& list = ps->material.find("additive") != std::string::npos ? m_additive : m_alpha;
            // Computed once per system, since all its particles share the same simulation space.
            const glm::mat4 toWorld = ps->SimulationToWorld();
            for (const Particle& p : ps->Particles()) {
                // A spent particle can still be in the array, so it is skipped here.
                if (p.remainingLifetime <= 0.0f) continue;
                list.AddPoint(glm::vec3(toWorld * glm::vec4(p.position, 1.0f)), p.size, p.color);
            }
        }
        for (LineEffect* line : LineEffect::All()) {
            // One point makes no strip, so a line needs at least two. Lines and trails go to the
            // additive list without a look at any material.
            if (!line->IsActiveAndEnabled() || line->Points().size() < 2) continue;
            // Starting a new strip for each line keeps its first point from being joined to the
            // last point of the line before.
            m_additive.BeginStrip();
            for (const glm::vec3& p : line->Points()) m_additive.AddStripVertex(p, line->Width(), line->Color());
        }
        for (TrailRenderer* trail : TrailRenderer::All()) {
            if (!trail->IsActiveAndEnabled() || trail->Points().size() < 2) continue;
            m_additive.BeginStrip();
            for (const TrailPoint& p : trail->Points()) {
                // Width and colour come from each point's own age, so they can change along the
                // trail.
                m_additive.AddStripVertex(p.position, trail->WidthAt(p.age), trail->ColorAt(p.age));
            }
        }
    }

private:
    ParticleDrawList m_alpha, m_additive;
};

// Lets the UI measure text with the font it is drawn with. It holds only a reference, so the
// renderer must still exist whenever Measure is called.
class RendererTextMeasurer final : public TextMeasurer {
public:
    explicit RendererTextMeasurer(render::GlRenderer& r) : m_renderer(r) {}
    glm::vec2 Measure(std::string_view utf8, float pixelSize) const override {
        return m_renderer.MeasureText(utf8, pixelSize);
    }

private:
    render::GlRenderer& m_renderer;
};

// Every recipe file of the folder (sorted by name), drawn; "" or the first
// fault.
std::string DrawSpriteFolder(const Path& folder, std::vector<SpriteImage>& out) {
    std::error_code ec;
    // A missing folder is not a fault: the result is simply no sprites.
    if (!std::filesystem::is_directory(folder, ec)) return {};
    std::vector<Path> files;
    // If the folder cannot be opened, the iterator equals the end and the loop is skipped; the
    // error code is then reported after it.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    }
    if (ec) return folder.string() + ": " + ec.message();
    // A directory is listed in no fixed order. Sorting makes the order of the sprites, and which
    // fault is reported first, the same on every machine.
    std::sort(files.begin(), files.end());
    for (const Path& file : files) {
        std::vector<SpriteRecipe> recipes;
        std::string err;
        if (!LoadSpriteRecipes(file, recipes, err)) return err;
        for (const SpriteRecipe& recipe : recipes) out.push_back(DrawSprite(recipe));
    }
    return {};
}

}  // namespace

// The wrapped hooks refer to locals of this function, which works because RunWindowed is called
// and returns within it.
WindowedResult RunGameWindowed(GameSystems& systems, WindowedOptions options, GameWindowReplay replay) {
    Engine& engine = systems.GetEngine();
    UiSystem& ui = systems.ui;
    SdlInput sdl(systems.input);
    const std::string sdlError = sdl.Init();
    if (!sdlError.empty()) return {0, sdlError};
    // A desktop window has no notch: BT_SAFE_INSETS ("left,top,right,bottom"
    // in pixels) gives it one, to see the HUD as a notched phone shows it.
    if (const char* env = std::getenv("BT_SAFE_INSETS"); env != nullptr && env[0] != '\0') {
        ScreenInsets insets;
        if (Screen::ParseInsets(env, insets)) {
            Screen::SetSafeInsets(insets);
        } else {
            Log::Warning(std::string("BT_SAFE_INSETS wants left,top,right,bottom in pixels, not: ") + env);
        }
    }
    // The HUD's pictures are drawn from their recipes before the window
    // opens, so a bad sprite file stops the start with its one line.
    std::vector<SpriteImage> sprites;
    if (std::string err = DrawSpriteFolder(engine.Options().assetDir / "sprites", sprites); !err.empty()) {
        return {0, err};
    }
    ParticleBridge particles;
    std::unique_ptr<RendererTextMeasurer> measurer;
    // The early returns for a failed SDL start or a bad sprite file come before this line, so they
    // have nothing to remove from the engine. From here on, each addition has its removal at the
    // end of the function.
    engine.AddSystem(&particles, SystemSlot::PARTICLE_DRAW);
    DrawLists::AddUi(&ui.DrawList());

    ReplayRecorder* recorder = replay.recorder;
    ReplayMark mark(engine);
    constexpr auto F9_SLOT = ReplayRecorder::Slot::WINDOW;
    // Starts a recording file if none is attached to the F9 slot, else ends the current one. It
    // uses the recorder without a null check, so callers test that first.
    const auto toggleRecording = [&] {
        if (recorder->Attached(F9_SLOT)) {
            const Path file = recorder->File(F9_SLOT);
            // The path was fetched above, while the slot was still attached, because the log line
            // needs it after the recording has ended.
            recorder->Finish(F9_SLOT);
            mark.Show(false);
            Log::Info("recording saved: " + file.string());
            return;
        }
        const Path file = engine.PersistentDataPath() / "replays" / (ReplayFileStamp() + ".btreplay");
        // If the file cannot be attached, the run goes on with a warning and the "REC" mark stays
        // hidden.
        if (std::string err = recorder->Attach(file, F9_SLOT); !err.empty()) {
            Log::Warning(err);
            return;
        }
        mark.Show(true);
        Log::Info("recording to " + file.string());
    };
    // The caller's hook is copied before the option is overwritten; a wrapper that called
    // options.onEvent itself would call itself without end.
    auto onEvent = options.onEvent;
    options.onEvent = [&sdl, &engine, onEvent, playback = replay.playback, recorder,
                       &toggleRecording](const SDL_Event& e) {
        if (!playback) {
            sdl.HandleEvent(e);
            if (sdl.QuitRequested()) engine.Quit();
            // Repeats are ignored, since a held F9 would otherwise start and stop the recording
            // again and again.
            if (recorder != nullptr && e.type == SDL_KEYDOWN && e.key.repeat == 0 && e.key.keysym.sym == SDLK_F9) {
                toggleRecording();
            }
        }
        if (onEvent) onEvent(e);
    };
    float frameSeconds = 0.0f;
    auto beforeFrame = options.beforeFrame;
    options.beforeFrame = [beforeFrame, recorder, &frameSeconds](float& dt) {
        // The caller's hook goes first because it may change dt or end the run by returning false.
        // In that case the recorder is not told of a frame that will not happen.
        if (beforeFrame && !beforeFrame(dt)) return false;
        if (recorder != nullptr) recorder->BeforeFrame();
        // Kept for afterFrame, which gets no dt of its own but must record the length this frame
        // was given.
        frameSeconds = dt;
        return true;
    };
    auto afterFrame = options.afterFrame;
    options.afterFrame = [afterFrame, recorder, &frameSeconds] {
        if (recorder != nullptr) recorder->AfterFrame(frameSeconds);
        if (afterFrame) afterFrame();
    };
    auto onReady = options.onReady;
    // Work that needs a live renderer waits until here: the window is handed to the input, and the
    // sprites drawn earlier are registered.
    options.onReady = [&](render::GlRenderer& r) {
        sdl.SetWindow(SDL_GL_GetCurrentWindow());
        for (const SpriteImage& sprite : sprites) r.RegisterSprite(sprite.name, sprite.width, sprite.height, sprite.rgba);
        // Without a font the UI keeps the measurer it already had.
        if (r.HasFont()) {
            measurer = std::make_unique<RendererTextMeasurer>(r);
            ui.SetTextMeasurer(measurer.get());
        }
        if (onReady) onReady(r);
    };
    auto onFocusLost = options.onFocusLost;
    options.onFocusLost = [onFocusLost, playback = replay.playback, recorder] {
        if (!playback) {
            GameManager::RequestPauseFromProgram(GameManager::PauseRequest::FOCUS_LOST);
            if (recorder != nullptr) recorder->Focus(false);
        }
        if (onFocusLost) onFocusLost();
    };
    auto onFocusGained = options.onFocusGained;
    options.onFocusGained = [onFocusGained, playback = replay.playback, recorder] {
        if (!playback && recorder != nullptr) recorder->Focus(true);
        if (onFocusGained) onFocusGained();
    };
    WindowedResult result = RunWindowed(engine, options);
    // A recording still open when the window closes is ended here as if F9 had been pressed, so
    // its file is finished too.
    if (recorder != nullptr && recorder->Attached(F9_SLOT)) toggleRecording();
    // The UI and the engine outlive this function, but the measurer and the particle bridge are
    // its locals, so their pointers are withdrawn before it returns.
    ui.SetTextMeasurer(nullptr);
    DrawLists::RemoveUi(&ui.DrawList());
    engine.RemoveSystem(&particles);
    return result;
}

}  // namespace bt
