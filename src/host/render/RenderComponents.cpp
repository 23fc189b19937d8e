/*
 * Binds each component class to its data name in the global registry, which must happen before
 * data using those names is loaded.
 */
#include "host/render/RenderComponents.h"

#include "host/Reflection.h"
#include "host/render/Camera.h"
#include "host/render/Light.h"
#include "host/render/MeshRenderer.h"

namespace bt {

void RegisterRenderComponents() {
    auto& r = ComponentRegistry::Global();
    r.Register<Camera>("Camera");
    r.Register<MeshRenderer>("MeshRenderer");
    r.Register<Light>("Light");
}

}  // namespace bt
