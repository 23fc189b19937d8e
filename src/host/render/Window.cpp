/*
 * Opens an SDL window with an OpenGL context and answers questions about it. Create starts the
 * video system, tries two kinds of context, makes the one it got current and records what was
 * granted; the destructor undoes this in reverse. Size, swap and refresh calls go to SDL each
 * time, while the dialect, vsync and fullscreen answers come from members.
 */
#include "host/render/Window.h"

#include <algorithm>

#include <SDL.h>
#include <epoxy/gl.h>

#include "host/render/GlProgram.h"

namespace bt::render {

// Also runs when Create gives up half way, so either pointer may be null. The context goes before
// its window, and the quit pairs with the SDL_InitSubSystem in Create, which SDL counts.
Window::~Window() {
    if (m_context != nullptr) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
    if (m_window != nullptr) SDL_DestroyWindow(m_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::unique_ptr<Window> Window::Create(const WindowOptions& options, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why + ": " + SDL_GetError();
        return nullptr;
    };
    // No Window exists yet if this fails, so the destructor cannot quit a subsystem that never
    // started.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("cannot start the video system");
    std::unique_ptr<Window> w(new Window());
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                         (options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN) |
                         (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // Desktop OpenGL 3.3 core first, then OpenGL ES 3.0.
    struct Attempt {
        int profile;
        int major;
        int minor;
        bool es;
    };
    for (const Attempt a : {Attempt{SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, false},
                            Attempt{SDL_GL_CONTEXT_PROFILE_ES, 3, 0, true}}) {
        // SDL uses these attributes when it creates the window and its context, so they are set
        // first and each attempt opens a new window.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a.profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minor);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
        w->m_window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       std::max(options.width, 64), std::max(options.height, 64), flags);
        if (w->m_window == nullptr) return fail("cannot open a window");
        w->m_context = SDL_GL_CreateContext(w->m_window);
        if (w->m_context != nullptr) {
            w->m_es = a.es;
            break;
        }
        SDL_DestroyWindow(w->m_window);
        w->m_window = nullptr;
    }
    if (w->m_context == nullptr) return fail("no OpenGL 3.3 or OpenGL ES 3.0 context");
    SDL_GL_MakeCurrent(w->m_window, static_cast<SDL_GLContext>(w->m_context));
    // Adaptive first (a late frame tears instead of waiting a whole
    // refresh), then plain vsync; each request reports whether it took.
    if (!options.vsync) {
        // m_vsync keeps its default of OFF here, and also when both requests below are refused.
        SDL_GL_SetSwapInterval(0);
    } else if (SDL_GL_SetSwapInterval(-1) == 0) {
        w->m_vsync = VsyncMode::ADAPTIVE;
    } else if (SDL_GL_SetSwapInterval(1) == 0) {
        w->m_vsync = VsyncMode::ON;
    }
    w->m_fullscreen = options.fullscreen;
    // glGetString needs a current context, hence its place after SDL_GL_MakeCurrent.
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    w->m_description = std::string(renderer ? renderer : "?") + " / " + (version ? version : "?");
    return w;
}

const char* VsyncName(VsyncMode m) {
    switch (m) {
        case VsyncMode::ADAPTIVE: return "adaptive";
        case VsyncMode::ON: return "on";
        case VsyncMode::OFF: break;
    }
    return "off";
}

int Window::RefreshRate() const {
    SDL_DisplayMode mode{};
    // A refresh rate of 0 means SDL does not know it, so the display's current mode is asked next.
    if (SDL_GetWindowDisplayMode(m_window, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
    const int display = SDL_GetWindowDisplayIndex(m_window);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0) return std::max(mode.refresh_rate, 0);
    return 0;
}

// Can be larger than Size() on a high-density display, because the window is opened with
// SDL_WINDOW_ALLOW_HIGHDPI.
glm::ivec2 Window::DrawableSize() const {
    int x = 0, y = 0;
    SDL_GL_GetDrawableSize(m_window, &x, &y);
    return {x, y};
}

glm::ivec2 Window::Size() const {
    int x = 0, y = 0;
    SDL_GetWindowSize(m_window, &x, &y);
    return {x, y};
}

void Window::SetFullscreen(bool on) {
    if (on == m_fullscreen) return;
    // The flag changes only when SDL accepts the switch, so after a refusal ToggleFullscreen asks
    // for the same mode again.
    if (SDL_SetWindowFullscreen(m_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) m_fullscreen = on;
}

void Window::Swap() { SDL_GL_SwapWindow(m_window); }

GlslDialect Window::Dialect() const { return m_es ? GlslDialect::ES_300 : GlslDialect::DESKTOP_330; }

}  // namespace bt::render
