/*
 * Each operation looks up the menu controller at the moment it is called and hands it the panel's
 * animator; with no controller the call does nothing. A panel that is not set is passed on as
 * null, which the controller's methods check for.
 */
#include "menu/MenuPanelButton.h"

#include "menu/StartUIManager.h"

namespace bt {

void MenuPanelButton::Reflect(Fields<MenuPanelButton>& f) {
    f.Field("m_panel", &MenuPanelButton::m_panel).Required();
    f.Operation("Open", &MenuPanelButton::Open)
        .Operation("Close", &MenuPanelButton::Close)
        .Operation("OpenTop", &MenuPanelButton::OpenTop)
        .Operation("CloseTop", &MenuPanelButton::CloseTop);
}

void MenuPanelButton::Open() {
    if (StartUIManager* menu = StartUIManager::Instance.Get()) menu->OpenPanel(m_panel.Get());
}

void MenuPanelButton::Close() {
    if (StartUIManager* menu = StartUIManager::Instance.Get()) menu->ClosePanel(m_panel.Get());
}

void MenuPanelButton::OpenTop() {
    if (StartUIManager* menu = StartUIManager::Instance.Get()) menu->OpenTopWitchMemory(m_panel.Get());
}

void MenuPanelButton::CloseTop() {
    if (StartUIManager* menu = StartUIManager::Instance.Get()) {
        // ClosePanel must come first: it takes this panel off the controller's list, and the next
        // call opens whatever is still listed.
        menu->ClosePanel(m_panel.Get());
        menu->OpenSideAfterTopClosed();
    }
}

}  // namespace bt
