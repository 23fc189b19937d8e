#pragma once
// Loads another scene in the background while a loading screen shows a
// progress bar, a percentage and a fading overlay; switches only when the bar
// has filled.

#include <string>

#include <glm/vec4.hpp>

#include "host/Component.h"
#include "host/Reflection.h"
#include "host/SceneObject.h"
#include "host/ui/Image.h"
#include "host/ui/Slider.h"
#include "host/ui/Text.h"

namespace bt {

class SceneOpener : public Component {
public:
    static void Reflect(Fields<SceneOpener>& f);

    Handle<SceneObject> m_loadingScreen;
    Handle<Slider> m_loadingSlider;
    Handle<Text> m_loadingText;
    Handle<Image> m_fadePanel;
    // Bar units per game second, at most.
    float m_progressBarSpeed = 1.0f;
    // Alpha per game second.
    float m_fadeSpeed = 1.0f;
    glm::vec4 m_fadeColor{0.0f, 0.0f, 0.0f, 1.0f};

    void OpenScene(std::string _sceneName);
    Routine LoadLevelAsyncCO(std::string _sceneName);

private:
    // Hides the loading screen and says which scene could not be opened.
    void CloseAfterFailedLoad(const std::string& sceneName, const std::string& why);
};

}  // namespace bt
