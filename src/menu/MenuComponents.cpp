/*
 * Adds five menu component types to the global component registry, each under a text key spelled
 * exactly like its class, so a renamed class needs its key considered too.
 */
#include "menu/MenuComponents.h"

#include "host/Reflection.h"
#include "menu/LevelButton.h"
#include "menu/MenuPanelButton.h"
#include "menu/OptionsManager.h"
#include "menu/StartUIManager.h"
#include "menu/WorldSelectPanel.h"

namespace bt {

void RegisterMenuComponents() {
    ComponentRegistry& r = ComponentRegistry::Global();
    r.Register<StartUIManager>("StartUIManager");
    r.Register<WorldSelectPanel>("WorldSelectPanel");
    r.Register<LevelButton>("LevelButton");
    r.Register<OptionsManager>("OptionsManager");
    r.Register<MenuPanelButton>("MenuPanelButton");
}

}  // namespace bt
