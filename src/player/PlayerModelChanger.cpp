#include "player/PlayerModelChanger.h"

#include "host/SceneObject.h"
#include "host/render/MeshRenderer.h"
#include "progress/GameControl.h"

namespace bt {

void PlayerModelChanger::ChangeModelAtStart() {
    const GameControl* store = GameControl::Instance.Get();
    // No character chosen (a level started directly): the template's look.
    if (store == nullptr || store->characterStats.activeCharacterMesh.empty()) return;
    if (MeshRenderer* r = GetComponentInChildren<MeshRenderer>()) r->SetMeshName(store->characterStats.activeCharacterMesh);
}

}  // namespace bt
