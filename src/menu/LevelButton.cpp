/*
 * Shows one level of the menu as playable, finished or locked, and passes its number to the menu
 * when pressed. The labels and button are looked up on creation, and Initialize then derives the
 * state from the score table.
 */
#include "menu/LevelButton.h"

#include <vector>

#include "host/Log.h"
#include "host/SceneObject.h"
#include "menu/StartUIManager.h"

namespace bt {

void LevelButton::Reflect(Fields<LevelButton>& f) {
    f.Field("m_levelNumber", &LevelButton::m_levelNumber);
    f.Operation("PlayLevel", &LevelButton::PlayLevel);
}

void LevelButton::OnCreate() {
    GetReferences();
}

void LevelButton::GetReferences() {
    std::vector<Text*> labels;
    Owner()->GetComponentsInChildren<Text>(labels, true);
    // The order of the labels decides their role: the first found is the title, the second the
    // number.
    m_titleText = labels.size() > 0 ? labels[0] : nullptr;
    m_numberText = labels.size() > 1 ? labels[1] : nullptr;
    m_button = Owner()->GetComponent<Button>();
    if (!m_titleText || !m_numberText || !m_button) {
        Log::Error("level button '" + Owner()->Name() + "' needs a Button and two Text labels");
    }
}

void LevelButton::Initialize(const std::array<int32_t, 10>& scores, int32_t index, glm::vec4 availableColor,
                             glm::vec4 unavailableColor) {
    if (index < 0 || static_cast<size_t>(index) >= scores.size()) return;
    const auto i = static_cast<size_t>(index);
    const char* title = SELECT;
    bool playable = true;
    // A score of 0 means not yet completed. With scores 500, 0, 0 the first level offers a replay,
    // the second is open and the third locked; index 0 is never locked.
    if (scores[i] != 0) {
        title = PLAY_AGAIN;
    } else if (i > 0 && scores[i - 1] == 0) {
        title = LOCKED;
        playable = false;
    }
    const glm::vec4 color = playable ? availableColor : unavailableColor;
    if (Text* t = m_titleText.Get()) {
        t->text = title;
        t->color = color;
    }
    if (Text* n = m_numberText.Get()) n->color = color;
    if (Button* b = m_button.Get()) b->interactable = playable;
}

void LevelButton::PlayLevel() {
    if (StartUIManager* menu = StartUIManager::Instance.Get()) menu->SetLevelNameToLoad(m_levelNumber);
}

}  // namespace bt
