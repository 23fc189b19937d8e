/*
 * Ties each core component type to a string key in the global registry; data refers to those keys,
 * so changing one breaks the data that uses it.
 */
#include "core/CoreComponents.h"

#include "core/EventManager.h"
#include "core/GameManager.h"
#include "core/ObjectPooler.h"
#include "core/ScoreManager.h"
#include "core/TimeController.h"

namespace bt {

void RegisterCoreComponents() {
    auto& r = ComponentRegistry::Global();
    r.Register<EventManager>("EventManager");
    r.Register<GameManager>("GameManager");
    r.Register<TimeController>("TimeController");
    r.Register<ScoreManager>("ScoreManager");
    r.Register<ObjectPooler>("ObjectPooler");
}

}  // namespace bt
