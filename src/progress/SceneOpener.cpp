#include "progress/SceneOpener.h"

#include <algorithm>
#include <cmath>

#include "host/Engine.h"
#include "host/Log.h"
#include "host/Scene.h"

namespace bt {

void SceneOpener::Reflect(Fields<SceneOpener>& f) {
    f.Field("m_loadingScreen", &SceneOpener::m_loadingScreen)
        .Field("m_loadingSlider", &SceneOpener::m_loadingSlider)
        .Field("m_loadingText", &SceneOpener::m_loadingText)
        .Field("m_fadePanel", &SceneOpener::m_fadePanel)
        .Field("m_progressBarSpeed", &SceneOpener::m_progressBarSpeed)
        .Field("m_fadeSpeed", &SceneOpener::m_fadeSpeed)
        .Field("m_fadeColor", &SceneOpener::m_fadeColor)
        .Operation("OpenScene", &SceneOpener::OpenScene);
}

void SceneOpener::CloseAfterFailedLoad(const std::string& sceneName, const std::string& why) {
    if (m_loadingScreen) m_loadingScreen->SetActive(false);
    Log::Error("scene \"" + sceneName + "\" cannot be opened (" + why + "); staying in \"" + GetScene().Name() + "\"");
}

void SceneOpener::OpenScene(std::string _sceneName) { StartRoutine(LoadLevelAsyncCO(std::move(_sceneName))); }

Routine SceneOpener::LoadLevelAsyncCO(std::string _sceneName) {
    Engine& engine = GetScene().GetEngine();
    std::shared_ptr<SceneLoad> load = engine.LoadSceneAsync(_sceneName);
    load->allowSceneActivation = false;
    if (!load->error.empty()) {
        CloseAfterFailedLoad(_sceneName, load->error);
        co_return;
    }
    if (m_loadingScreen) m_loadingScreen->SetActive(true);
    float v = 0.0f;
    float a = m_fadeColor.a;
    while (!load->IsDone()) {
        const float dt = engine.Time().DeltaTime();
        a = std::clamp(a - dt * m_fadeSpeed, 0.0f, 1.0f);
        if (m_fadePanel) m_fadePanel->color = glm::vec4(m_fadeColor.r, m_fadeColor.g, m_fadeColor.b, a);
        const float target = std::clamp(load->Progress() / 0.9f, 0.0f, 1.0f);
        const float step = m_progressBarSpeed * dt;
        v = std::abs(target - v) <= step ? target : v + (target > v ? step : -step);
        if (m_loadingSlider) m_loadingSlider->SetValue(v);
        if (m_loadingText) m_loadingText->text = std::to_string(std::lround(100.0f * v)) + "%";
        co_await WaitFrame{};
        // A newer load took over, with its own loading screen.
        if (load->Superseded()) co_return;
        // A load that failed ends the wait; play goes on in this scene.
        if (!load->error.empty()) {
            CloseAfterFailedLoad(_sceneName, load->error);
            co_return;
        }
        if (v >= 1.0f) {
            load->allowSceneActivation = true;
            co_return;
        }
    }
    load->allowSceneActivation = true;
}

}  // namespace bt
