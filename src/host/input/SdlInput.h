#pragma once
// Feeds the window's SDL events into Input: mouse (window coordinates scaled
// to drawable pixels, y flipped to screen space), touch fingers (SDL's
// normalised positions scaled to the screen), keyboard by physical key
// position (so WASD works on every layout), and game controllers through
// SDL's game-controller mapping. Window size changes update Screen.
//
// Either let it poll (Pump) or hand it the events of your own loop
// (HandleEvent); never both, or events are lost to one of them.

#include <cstdint>
#include <string>
#include <vector>

#include "host/input/Input.h"

union SDL_Event;
struct SDL_Window;

namespace bt {

class SdlInput {
public:
    explicit SdlInput(Input& input) : m_input(input) {}
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // Starts SDL's game-controller subsystem and turns off SDL's synthetic
    // mouse-from-touch and touch-from-mouse events. Returns "" or the reason.
    std::string Init();
    // The window whose size defines the screen; reads its size now.
    void SetWindow(SDL_Window* window);

    // Translates one event.
    void HandleEvent(const SDL_Event& event);
    // Polls and translates every pending event; false once quit was asked.
    bool Pump();
    bool QuitRequested() const { return m_quit; }

    // For tests without a window: drawable pixels per window unit.
    void SetPixelScale(float scale) { m_pixelScale = scale > 0.0f ? scale : 1.0f; }

private:
    glm::vec2 ToScreen(float windowX, float windowY) const;
    void RefreshSize();
    void OpenController(int deviceIndex);
    void CloseController(int32_t instanceId);

    struct OpenPad {
        void* controller = nullptr;  // SDL_GameController
        int32_t instanceId = -1;
    };

    Input& m_input;
    SDL_Window* m_window = nullptr;
    float m_pixelScale = 1.0f;
    bool m_quit = false;
    bool m_initialised = false;
    std::vector<OpenPad> m_pads;
};

}  // namespace bt
