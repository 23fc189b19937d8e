#include "player/PlayerModelChanger.h"

#include <string>
#include <string_view>
#include <vector>

#include "host/SceneObject.h"
#include "host/render/MeshRenderer.h"
#include "progress/GameControl.h"

namespace bt {

namespace {
// The player's parts are recipes named "<look>_<part>" ("character_torso",
// "mira_arm"); a character's look is its recipe prefix.
constexpr std::string_view BASIC_LOOK = "character_";
}  // namespace

void PlayerModelChanger::ChangeModelAtStart() {
    const GameControl* store = GameControl::Instance.Get();
    // No character chosen (a level started directly): the template's look.
    if (store == nullptr || store->characterStats.activeCharacterMesh.empty()) return;
    const std::string& look = store->characterStats.activeCharacterMaterial;
    std::vector<MeshRenderer*> parts;
    Owner()->GetComponentsInChildren<MeshRenderer>(parts, true);
    if (look.empty()) {
        // A look given by its body mesh alone: that mesh on the first part.
        if (!parts.empty()) parts.front()->SetMeshName(store->characterStats.activeCharacterMesh);
        return;
    }
    // Every part of the basic look takes the character's own colours.
    for (MeshRenderer* r : parts) {
        const std::string& mesh = r->MeshName();
        if (mesh.rfind(BASIC_LOOK, 0) == 0) r->SetMeshName(look + "_" + mesh.substr(BASIC_LOOK.size()));
    }
}

}  // namespace bt
