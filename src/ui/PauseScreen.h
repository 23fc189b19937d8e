#pragma once
// The pause screen: resume (time ramps back from the pause) and quit.

#include "host/Component.h"
#include "host/Reflection.h"
#include "host/ui/PanelAnimator.h"
#include "ui/NextLevelText.h"

namespace bt {

class PauseScreen : public Component {
public:
    static void Reflect(Fields<PauseScreen>& f);

    static constexpr const char* CLOSE_T = "Close_t";

    // Its own animator, found when created.
    Handle<PanelAnimator> m_anim;
    // The level's next-level banner.
    Handle<NextLevelText> m_nextLevelText;

    void Resume();
    void Quit();
    // Called by the scene data once the screen has played out.
    void Deactivate();

protected:
    void OnCreate() override;

private:
    bool BannerShowing() const;
};

}  // namespace bt
