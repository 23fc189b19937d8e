#pragma once
// Runs the engine in a desktop window: opens the SDL window and its OpenGL
// context, installs the renderer as an engine system and runs frames with
// real frame times until the window closes, the game quits or the frame
// limit is reached. While the window is minimised or has lost the focus no
// frame runs and the sound is paused.
//
// Keys handled here: F11 switches fullscreen, F3 shows the debug overlay.
// The window size and the fullscreen choice are remembered in the
// preferences ("windowWidth", "windowHeight", "fullscreen").

#include <csignal>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "host/Engine.h"

union SDL_Event;

namespace bt {

namespace render {
class GlRenderer;
}

struct WindowedOptions {
    std::optional<glm::ivec2> size;  // else the remembered size, else 1280x720
    bool fullscreen = false;         // else the remembered choice
    std::string screenshotPath;      // the last frame is written here as PNG
    std::optional<uint64_t> frames;  // stop after this many frames
    // Every frame advances this many seconds, whatever the real time (so a
    // seed plays as it does headless); else the real frame time.
    std::optional<float> fixedStep;
    bool vsync = true;
    bool hidden = false;
    // Polled between frames; a non-zero value ends the run (signal handlers).
    const volatile std::sig_atomic_t* stop = nullptr;
    // The window lost the focus or was minimised (the level pauses here).
    std::function<void()> onFocusLost;
    std::function<void()> onFocusGained;
    // Every window event, before the window's own handling (input goes here).
    std::function<void(const SDL_Event&)> onEvent;
    // Once the renderer exists (sprites, text measuring).
    std::function<void(render::GlRenderer&)> onReady;
    // Just before each frame, with its frame time, which it may replace (a
    // replay runs the recorded times); false ends the run before the frame.
    std::function<bool(float& realSeconds)> beforeFrame;
    // After each frame is shown, before the loop checks its limits (a
    // script's screenshots are drawn again and read back here).
    std::function<void()> afterFrame;
};

struct WindowedResult {
    uint64_t frames = 0;
    std::string error;  // empty when the run ended normally
};

WindowedResult RunWindowed(Engine& engine, const WindowedOptions& options);

// "1280x720" -> {1280, 720}; nullopt unless both are in [64, 16384].
std::optional<glm::ivec2> ParseWindowSize(std::string_view text);

}  // namespace bt
