#pragma once
// The desktop window: an SDL window with an OpenGL 3.3 core context (ES 3.0
// where only that exists), resizable, switching between a window and the
// desktop-sized fullscreen.

#include <memory>
#include <string>

#include <glm/vec2.hpp>

struct SDL_Window;

namespace bt::render {

enum class GlslDialect;

// What the swap interval request obtained.
enum class VsyncMode {
    OFF,       // not asked for, or the driver refused both
    ADAPTIVE,  // synchronised, but a late frame is shown at once
    ON,
};
const char* VsyncName(VsyncMode m);

struct WindowOptions {
    std::string title = "Blocktide";
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool hidden = false;  // benchmarks and tests draw without showing it
    bool vsync = true;  // adaptive vsync where the driver has it, else plain
};

class Window {
public:
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Initialises SDL video, opens the window and makes its context current;
    // null with *error set when that fails (no display, no OpenGL).
    static std::unique_ptr<Window> Create(const WindowOptions& options, std::string* error);

    SDL_Window* Handle() const { return m_window; }
    // Size of the drawing surface in pixels.
    glm::ivec2 DrawableSize() const;
    // Size of the window (not fullscreen) in screen coordinates.
    glm::ivec2 Size() const;
    bool Fullscreen() const { return m_fullscreen; }
    void SetFullscreen(bool on);
    void ToggleFullscreen() { SetFullscreen(!m_fullscreen); }
    void Swap();
    GlslDialect Dialect() const;
    const std::string& GlDescription() const { return m_description; }
    VsyncMode Vsync() const { return m_vsync; }
    // The refresh rate of the display the window is on in hertz; 0 if unknown.
    int RefreshRate() const;

private:
    Window() = default;
    SDL_Window* m_window = nullptr;
    void* m_context = nullptr;
    bool m_fullscreen = false;
    bool m_es = false;
    VsyncMode m_vsync = VsyncMode::OFF;
    std::string m_description;
};

}  // namespace bt::render
