/*
 * Ties the end screens, the pause screen, the next-level banner and the win screen's character to
 * their data names in the global registry. Data using these names can be resolved only after this
 * has run.
 */
#include "ui/GameUiComponents.h"

#include "host/Reflection.h"
#include "ui/GameOverScreen.h"
#include "ui/LoseScreen.h"
#include "ui/NextLevelText.h"
#include "ui/PauseScreen.h"
#include "ui/WinScreen.h"
#include "ui/WinScreenCharacter.h"

namespace bt {

void RegisterGameUiComponents() {
    ComponentRegistry& r = ComponentRegistry::Global();
    r.Register<GameOverScreen>("GameOverScreen");
    r.Register<WinScreen>("WinScreen");
    r.Register<LoseScreen>("LoseScreen");
    r.Register<PauseScreen>("PauseScreen");
    r.Register<NextLevelText>("NextLevelText");
    r.Register<WinScreenCharacter>("WinScreenCharacter");
}

}  // namespace bt
