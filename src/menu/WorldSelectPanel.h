#pragma once
// One world of the world select: its button fills the world's level list
// with the state of each level and makes the world the active one.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "host/Component.h"
#include "host/Reflection.h"
#include "host/SceneObject.h"
#include "menu/LevelButton.h"

namespace bt {

class WorldSelectPanel : public Component {
public:
    static void Reflect(Fields<WorldSelectPanel>& f);

    // Parent of the world's level buttons, in level order.
    Handle<SceneObject> m_content;  // required
    std::vector<Handle<LevelButton>> m_levelButtonsList;
    std::string m_worldlName;   // required: first part of the level scene names
    int32_t m_worldNumber = 1;  // from 1
    glm::vec4 m_avaliableColor{1.0f};
    glm::vec4 m_unavaliableColor{0.5f, 0.5f, 0.5f, 1.0f};

    void Initialize();
    void InitializeLeftPanel();
    void SetWorld();

protected:
    void OnFirstFrame() override { Initialize(); }
};

}  // namespace bt
