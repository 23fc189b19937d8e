/*
 * Reads the object's Euler angles once, then writes them back each frame with a larger yaw.
 */
#include "presentation/Rotate.h"

#include "host/Engine.h"
#include "host/Scene.h"

namespace bt {

void Rotate::OnFirstFrame() { angle = GetTransform().EulerAngles(); }

void Rotate::OnFrame() {
    angle.y += 100.0f * GetScene().GetEngine().Time().DeltaTime();
    GetTransform().SetEulerAngles(angle);
}

}  // namespace bt
