#include "player/PlayerComponents.h"

#include "host/Reflection.h"
#include "player/JoystickFire.h"
#include "player/JoystickMove.h"
#include "player/JoystickRotate.h"
#include "player/PlayerSetup.h"

namespace bt {

void RegisterPlayerComponents() {
    auto& r = ComponentRegistry::Global();
    r.Register<JoystickMove>("JoystickMove");
    r.Register<JoystickRotate>("JoystickRotate");
    r.Register<JoystickFire>("JoystickFire");
    r.Register<PlayerSetup>("PlayerSetup");
}

}  // namespace bt
