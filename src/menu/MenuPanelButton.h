#pragma once
// The menu side of a button that opens or closes one panel: UI actions
// cannot pass an object, so the button's object carries this component with
// the panel's animator, and the button calls one of its operations, which
// forward to the menu controller.

#include "host/Component.h"
#include "host/Reflection.h"
#include "host/ui/PanelAnimator.h"

namespace bt {

class MenuPanelButton : public Component {
public:
    static void Reflect(Fields<MenuPanelButton>& f);

    Handle<PanelAnimator> m_panel;  // required

    // A side panel: StartUIManager::OpenPanel / ClosePanel.
    void Open();
    void Close();
    // A top panel: OpenTopWitchMemory; closing one gives the hidden side
    // panels back (ClosePanel, then OpenSideAfterTopClosed).
    void OpenTop();
    void CloseTop();
};

}  // namespace bt
