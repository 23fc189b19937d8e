/*
 * Opens the window, installs the renderer as an engine system and loops until something ends the
 * run. Each pass drains the events first, which settles whether the run is paused; an unpaused
 * pass then runs one engine frame, swaps it and feeds the overlay its timings. Window size and
 * fullscreen state are read from the preferences before the window opens and written back as they
 * change. At the end the renderer leaves the engine and is destroyed before the window it draws
 * to.
 */
#include "app/Windowed.h"
#include "app/DisplayCheck.h"

#include <charconv>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <SDL.h>

#include "host/Log.h"
#include "host/mesh/MeshLibrary.h"
#include "host/render/FramePacer.h"
#include "host/render/GlRenderer.h"
#include "host/render/RenderComponents.h"
#include "host/render/Screenshot.h"
#include "host/render/Window.h"

namespace bt {

namespace {

constexpr const char* PREF_WIDTH = "windowWidth";
constexpr const char* PREF_HEIGHT = "windowHeight";
constexpr const char* PREF_FULLSCREEN = "fullscreen";
// Longest measured frame time given to the game: after a 2 s stall the frame advances 0.25 s, so
// the game falls behind the clock instead of leaping ahead. A fixed step is not clamped.
constexpr float MAX_FRAME_SECONDS = 0.25f;
constexpr int DEFAULT_WIDTH = 1280;
constexpr int DEFAULT_HEIGHT = 720;

// The remembered size if --window would accept it and the display can show
// it, else the default with one line naming the preferences file.
glm::ivec2 RememberedSize(const Preferences& prefs) {
    const int w = prefs.GetInt(PREF_WIDTH, DEFAULT_WIDTH);
    const int h = prefs.GetInt(PREF_HEIGHT, DEFAULT_HEIGHT);
    const std::string text = std::to_string(w) + "x" + std::to_string(h);
    std::string why;
    // Going through the text parser keeps stored and typed sizes under one rule: a stored 32x720
    // is refused as --window 32x720 would be.
    if (!ParseWindowSize(text)) {
        why = "outside 64..16384";
    } else {
        SDL_DisplayMode mode{};
        // SDL counts these inits, so the matching quit leaves other users of the video subsystem
        // alone. If the display cannot be asked, the size is used without this check.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0 &&
                (w > mode.w || h > mode.h)) {
                why =
                    "larger than the display (" + std::to_string(mode.w) + "x" + std::to_string(mode.h) + ")";
            }
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }
    if (why.empty()) return {w, h};
    Log::Warning(prefs.File().string() + ": the stored window size " + text + " is " + why + "; using " +
                 std::to_string(DEFAULT_WIDTH) + "x" + std::to_string(DEFAULT_HEIGHT));
    return {DEFAULT_WIDTH, DEFAULT_HEIGHT};
}

// Returns null with the reason in error. The caller must hold on to the result while it draws,
// since the renderer's options take a bare pointer.
std::shared_ptr<const mesh::MeshLibrary> MeshesFor(Engine& engine, std::string& error) {
    // The library the world systems loaded ("Meshes"): one copy for drawing
    // and colliding. A run without world systems loads it here.
    if (auto lib = engine.GetResources().Load<const mesh::MeshLibrary>("Meshes")) return lib;
    const Path file = engine.Options().assetDir / "meshes" / "recipes.json";
    auto lib = mesh::MeshLibrary::LoadFile(file, &error);
    if (!lib) return nullptr;
    auto shared = std::make_shared<const mesh::MeshLibrary>(std::move(*lib));
    engine.GetResources().Add<const mesh::MeshLibrary>("Meshes", shared);
    return shared;
}

// Counter ticks to seconds: 160000 ticks at 10 MHz give 0.016. The difference is unsigned, so from
// must not be later than to.
double Seconds(Uint64 from, Uint64 to) {
    return static_cast<double>(to - from) / static_cast<double>(SDL_GetPerformanceFrequency());
}

}  // namespace

// Each number must fill its side of the first x: "1280x720" parses, while "1280x", "1280x720p" and
// " 1280x720" fail, because from_chars skips no blanks and stops at the first non-digit. A number
// too big for int is an error as well.
std::optional<glm::ivec2> ParseWindowSize(std::string_view text) {
    const size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) return std::nullopt;
    int w = 0, h = 0;
    const auto a = std::from_chars(text.data(), text.data() + x, w);
    const auto b = std::from_chars(text.data() + x + 1, text.data() + text.size(), h);
    if (a.ec != std::errc() || a.ptr != text.data() + x || b.ec != std::errc() || b.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    if (w < 64 || h < 64 || w > 16384 || h > 16384) return std::nullopt;
    return glm::ivec2(w, h);
}

// A failed setup returns at once with no frames counted. Once the loop has begun, a failure is
// stored in result.error and still passes through the cleanup at the end.
WindowedResult RunWindowed(Engine& engine, const WindowedOptions& o) {
    WindowedResult result;
    Preferences& prefs = engine.Prefs();

    if (std::string why = NoDisplayReason(); !why.empty()) {
        result.error = std::move(why);
        return result;
    }
    render::WindowOptions wo;
    const glm::ivec2 size = o.size ? *o.size : RememberedSize(prefs);
    wo.width = size.x;
    wo.height = size.y;
    // An explicit size overrules the remembered fullscreen choice, so asking for 800x600 gives a
    // window even after a fullscreen run.
    wo.fullscreen = o.fullscreen || (!o.size && prefs.GetInt(PREF_FULLSCREEN, 0) == 1);
    wo.vsync = o.vsync;
    wo.hidden = o.hidden;
    std::string err;
    auto window = render::Window::Create(wo, &err);
    if (!window) {
        result.error = err;
        return result;
    }
    Log::Info("window: " + window->GlDescription());
    // Without the vsync that was asked for, the loop keeps to the refresh rate
    // itself. A fixed-step run simulates its time, so it runs as fast as it can.
    std::optional<render::FramePacer> pacer;
    const bool vsyncRefused = wo.vsync && window->Vsync() == render::VsyncMode::OFF;
    if (vsyncRefused && o.fixedStep) {
        Log::Info("vsync: off (the driver refused it), frames uncapped for the fixed step");
    } else if (vsyncRefused) {
        pacer.emplace(render::FramePeriodSeconds(window->RefreshRate()));
        Log::Info("vsync: off (the driver refused it), frames capped at " +
                  std::to_string(static_cast<int>(1.0 / pacer->Period() + 0.5)) + " Hz");
    } else {
        Log::Info(std::string("vsync: ") + render::VsyncName(window->Vsync()));
    }

    render::GlRenderer::Options ro;
    auto meshes = MeshesFor(engine, err);
    if (!meshes) {
        result.error = err;
        return result;
    }
    ro.meshes = meshes.get();
    const Path settingsFile = engine.Options().assetDir / "render" / "render.json";
    if (std::filesystem::exists(settingsFile)) {
        err = render::RenderSettings::LoadFile(settingsFile, ro.settings);
        if (!err.empty()) {
            result.error = err;
            return result;
        }
    }
    ro.dialect = window->Dialect();
    render::ApplyQuality(render::QualityFromPreferences(prefs), ro.settings);
    auto renderer = render::GlRenderer::Create(engine, ro, &err);
    if (!renderer) {
        result.error = err;
        return result;
    }
    // The engine holds a bare pointer from here on, so leave the code below by break, not return,
    // until RemoveSystem has run.
    engine.AddSystem(renderer.get(), SystemSlot::RENDER);
    if (o.onReady) o.onReady(*renderer);

    bool minimised = false;
    bool unfocused = false;
    bool paused = false;
    bool audioWasPaused = false;
    bool quit = false;
    // Acts on changes alone, so a window both minimised and unfocused pauses once. The sound's
    // earlier state is kept, so sound that was already paused stays paused afterwards.
    const auto setPaused = [&](bool now) {
        if (now == paused) return;
        paused = now;
        if (paused) {
            audioWasPaused = engine.Audio().Paused();
            engine.Audio().SetPaused(true);
            if (o.onFocusLost) o.onFocusLost();
        } else {
            engine.Audio().SetPaused(audioWasPaused);
            if (o.onFocusGained) o.onFocusGained();
        }
    };

    Uint64 last = SDL_GetPerformanceCounter();
    while (!quit) {
        SDL_Event e;
        // While paused, sleep in the event queue instead of spinning.
        bool have = paused ? SDL_WaitEventTimeout(&e, 100) != 0 : SDL_PollEvent(&e) != 0;
        while (have) {
            if (o.onEvent) o.onEvent(e);
            switch (e.type) {
                case SDL_QUIT: quit = true; break;
                case SDL_KEYDOWN:
                    if (e.key.repeat == 0 && e.key.keysym.sym == SDLK_F11) {
                        window->ToggleFullscreen();
                        prefs.SetInt(PREF_FULLSCREEN, window->Fullscreen() ? 1 : 0);
                    } else if (e.key.repeat == 0 && e.key.keysym.sym == SDLK_F3) {
                        renderer->Overlay().Toggle();
                    }
                    break;
                case SDL_WINDOWEVENT:
                    switch (e.window.event) {
                        case SDL_WINDOWEVENT_FOCUS_LOST: unfocused = true; break;
                        case SDL_WINDOWEVENT_FOCUS_GAINED: unfocused = false; break;
                        case SDL_WINDOWEVENT_MINIMIZED: minimised = true; break;
                        case SDL_WINDOWEVENT_RESTORED:
                        case SDL_WINDOWEVENT_MAXIMIZED: minimised = false; break;
                        case SDL_WINDOWEVENT_SIZE_CHANGED:
                            // Without this test, a maximised or fullscreen size would become the
                            // next run's window size.
                            if (!window->Fullscreen() && !(SDL_GetWindowFlags(window->Handle()) & SDL_WINDOW_MAXIMIZED)) {
                                prefs.SetInt(PREF_WIDTH, e.window.data1);
                                prefs.SetInt(PREF_HEIGHT, e.window.data2);
                            }
                            break;
                        default: break;
                    }
                    break;
                default: break;
            }
            have = SDL_PollEvent(&e) != 0;
        }
        // Judged after the queue is empty, so focus lost and regained within one pass causes no
        // pause.
        setPaused(minimised || unfocused);
        // A paused loop wakes at least every 100 ms, so a signal is noticed then too.
        if (o.stop != nullptr && *o.stop != 0) break;
        if (quit) break;
        if (paused) {
            last = SDL_GetPerformanceCounter();  // no catch-up after a pause
            continue;
        }

        const Uint64 now = SDL_GetPerformanceCounter();
        float dt = o.fixedStep ? *o.fixedStep : std::min(static_cast<float>(Seconds(last, now)), MAX_FRAME_SECONDS);
        last = now;
        if (o.beforeFrame && !o.beforeFrame(dt)) break;
        renderer->SetViewport(window->DrawableSize());
        engine.RunFrame(dt);
        const Uint64 ran = SDL_GetPerformanceCounter();
        window->Swap();
        const Uint64 shown = SDL_GetPerformanceCounter();
        if (pacer) {
            // The pacer takes the time just after the swap. The cast drops the fraction, so a wait
            // of 0.0049 s asks for 4 ms.
            const double wait = pacer->WaitAfterFrame(Seconds(0, shown));
            if (wait > 0.0) SDL_Delay(static_cast<Uint32>(wait * 1000.0));
        }
        const float renderMs = static_cast<float>(renderer->Stats().cpuMilliseconds);
        // Rendering happens inside RunFrame, so its time is taken off: a 9 ms frame with 4 ms of
        // rendering is shown as 5 and 4.
        renderer->Overlay().AddFrame(dt, static_cast<float>(Seconds(now, ran) * 1000.0) - renderMs, renderMs,
                                     static_cast<float>(Seconds(ran, shown) * 1000.0));
        ++result.frames;
        if (o.afterFrame) o.afterFrame();
        // Tested before the quit request, so a frame that raises both still reports the error.
        if (!engine.FatalError().empty()) {
            result.error = engine.FatalError();
            break;
        }
        if (engine.QuitRequested() || (o.frames && result.frames >= *o.frames)) break;
    }

    if (!o.screenshotPath.empty() && result.error.empty()) {
        // The back buffer is undefined after the swap: draw the last state again.
        renderer->SetViewport(window->DrawableSize());
        // Called directly, not through RunFrame, so the game does not advance.
        renderer->Render();
        std::vector<uint8_t> pixels;
        glm::ivec2 size{0};
        if (!renderer->ReadPixels(pixels, size)) {
            result.error = "cannot read the frame back for the screenshot";
        } else {
            err = render::WritePng(o.screenshotPath, size.x, size.y, pixels, true);
            if (!err.empty()) result.error = err;
        }
    }
    // Also covers a window that was never resized, whose size no event has stored.
    if (!window->Fullscreen() && !(SDL_GetWindowFlags(window->Handle()) & SDL_WINDOW_MAXIMIZED)) {
        const glm::ivec2 size = window->Size();
        prefs.SetInt(PREF_WIDTH, size.x);
        prefs.SetInt(PREF_HEIGHT, size.y);
    }
    engine.RemoveSystem(renderer.get());
    renderer.reset();
    window.reset();
    return result;
}

}  // namespace bt
