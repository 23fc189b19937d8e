#include "progress/ProgressComponents.h"

#include "progress/GameControl.h"
#include "progress/SceneOpener.h"

namespace bt {

void RegisterProgressComponents() {
    auto& r = ComponentRegistry::Global();
    r.Register<GameControl>("GameControl");
    r.Register<SceneOpener>("SceneOpener");
}

}  // namespace bt
