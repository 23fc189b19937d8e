/*
 * Enters the camera components in the global registry; the strings are the names data files use,
 * so keep them stable.
 */
#include "camera/CameraComponents.h"

#include "camera/CameraFly.h"
#include "camera/CameraFollow.h"
#include "camera/CameraShake.h"
#include "host/Reflection.h"

namespace bt {

void RegisterCameraComponents() {
    auto& r = ComponentRegistry::Global();
    r.Register<CameraFollow>("CameraFollow");
    r.Register<CameraShake>("CameraShake");
    r.Register<CameraFly>("CameraFly");
}

}  // namespace bt
