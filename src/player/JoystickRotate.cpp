/*
 * Checks and sets the aim stick's own handle, so it can exist beside a movement stick.
 */
#include "player/JoystickRotate.h"

#include "host/Scene.h"

namespace bt {

void JoystickRotate::Publish() {
    if (instance) {
        GetScene().Destroy(Owner());
        return;
    }
    instance = this;
}

}  // namespace bt
