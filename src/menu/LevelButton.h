#pragma once
// One level of a world in the level-select list: shows whether the level is
// locked, playable for the first time or already completed, and records the
// chosen level with the menu when pressed.

#include <array>
#include <cstdint>

#include <glm/vec4.hpp>

#include "host/Component.h"
#include "host/Reflection.h"
#include "host/ui/Button.h"
#include "host/ui/Text.h"

namespace bt {

class LevelButton : public Component {
public:
    static void Reflect(Fields<LevelButton>& f);

    // State words of the title label.
    static constexpr const char* PLAY_AGAIN = "再来一次";
    static constexpr const char* SELECT = "选择";
    static constexpr const char* LOCKED = "未解锁";

    int32_t m_levelNumber = 1;
    // The first and second text labels of the button's tree, and the button
    // on its own object; found when created.
    Handle<Text> m_titleText;
    Handle<Text> m_numberText;
    Handle<Button> m_button;

    void GetReferences();
    // Sets the state of the button at list position index from the world's
    // best scores.
    void Initialize(const std::array<int32_t, 10>& scores, int32_t index, glm::vec4 availableColor,
                    glm::vec4 unavailableColor);
    void PlayLevel();

protected:
    void OnCreate() override;
};

}  // namespace bt
