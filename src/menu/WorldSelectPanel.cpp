/*
 * Fills a world's level buttons from the stored scores and makes that world the active one.
 * Initialize collects the buttons from the children of m_content, whose order gives each button
 * its level index. InitializeLeftPanel passes the scores and that index to each button, then
 * SetWorld records the number and name the menu later uses to build scene names.
 */
#include "menu/WorldSelectPanel.h"

#include "host/Transform.h"
#include "progress/GameControl.h"

namespace bt {

void WorldSelectPanel::Reflect(Fields<WorldSelectPanel>& f) {
    f.Field("m_content", &WorldSelectPanel::m_content)
        .Required()
        .Field("m_worldlName", &WorldSelectPanel::m_worldlName)
        .Required()
        .Field("m_worldNumber", &WorldSelectPanel::m_worldNumber)
        .Field("m_avaliableColor", &WorldSelectPanel::m_avaliableColor)
        .Field("m_unavaliableColor", &WorldSelectPanel::m_unavaliableColor);
    f.Operation("InitializeLeftPanel", &WorldSelectPanel::InitializeLeftPanel)
        .Operation("SetWorld", &WorldSelectPanel::SetWorld);
}

void WorldSelectPanel::Initialize() {
    m_levelButtonsList.clear();
    SceneObject* content = m_content.Get();
    if (content == nullptr) return;
    for (Transform* child : content->GetTransform().Children()) {
        // A child without a LevelButton still takes a place in the list, as a null handle, so the
        // buttons after it keep their index.
        m_levelButtonsList.emplace_back(child->Owner()->GetComponent<LevelButton>());
    }
}

void WorldSelectPanel::InitializeLeftPanel() {
    GameControl* gc = GameControl::Instance.Get();
    if (gc == nullptr) return;
    // The buttons may be pressed before this panel's first frame (a call
    // from code in the same frame it was created): list them now.
    if (!HasHadFirstFrame() && m_levelButtonsList.empty()) Initialize();
    // World numbers start at 1 and worldStates at 0, so world 1 reads entry 0. A number out of
    // range leaves the buttons as they are, but SetWorld still runs.
    if (m_worldNumber >= 1 && static_cast<size_t>(m_worldNumber) <= gc->worldStates.size()) {
        const WorldState& world = gc->worldStates[static_cast<size_t>(m_worldNumber - 1)];
        for (size_t i = 0; i < m_levelButtonsList.size(); ++i) {
            if (LevelButton* b = m_levelButtonsList[i].Get()) {
                b->Initialize(world.scores, static_cast<int32_t>(i), m_avaliableColor, m_unavaliableColor);
            }
        }
    }
    SetWorld();
}

void WorldSelectPanel::SetWorld() {
    if (GameControl* gc = GameControl::Instance.Get()) {
        gc->activeWorld = m_worldNumber;
        gc->activeWorldName = m_worldlName;
    }
}

}  // namespace bt
