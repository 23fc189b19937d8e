#pragma once
// A character of the showcase on sale. Characters the player does not own are
// drawn at 40 % opacity; a character just bought fades to full opacity. The
// active character's item hands its look to the progress store every time it
// initializes, so the store's characterStats is right again on every entry to
// the menu.

#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "host/Routine.h"
#include "host/render/MeshRenderer.h"
#include "progress/GameControl.h"
#include "shop/ShopItem.h"

namespace bt {

// A character's look in data: {"activeCharacterMesh": "...",
// "activeCharacterMaterial": "..."}; it counts as given once it names a mesh.
template <>
struct FieldCodec<CharacterStats> {
    static std::string Read(CharacterStats& out, const Json& v, BindContext&) {
        if (!v.is_object()) return "expected {\"activeCharacterMesh\", \"activeCharacterMaterial\"}";
        for (const auto& [key, value] : v.items()) {
            if (!value.is_string()) return "'" + key + "' must be a string";
            if (key == "activeCharacterMesh") {
                out.activeCharacterMesh = value.get<std::string>();
            } else if (key == "activeCharacterMaterial") {
                out.activeCharacterMaterial = value.get<std::string>();
            } else {
                return "unknown key '" + key + "'";
            }
        }
        return {};
    }
};
template <>
struct FieldPresence<CharacterStats> {
    static bool IsSet(const CharacterStats& s) { return !s.activeCharacterMesh.empty(); }
};

class CharacterShopItem : public ShopItem {
public:
    static void Reflect(Fields<CharacterShopItem>& f);

    // Opacity gained per second of game time while fading in.
    static constexpr float FADE_PER_SECOND = 0.4f;

    // The character's body: the renderer on the second child of the item's
    // first child (the model). Its colour is the model's tint; the tint is
    // written to every renderer of the model, so the whole figure fades.
    Handle<MeshRenderer> m_renderer;
    // The character's look: its mesh (the recipe of its body) and material
    // (the name of its colour scheme).
    CharacterStats m_characterStats;

    void InitializeItem() override;
    void SelectCharacter(std::string name, bool playAudio);
    // The panel's button on a character not owned: buys it, or opens the
    // coins shop when the player cannot afford it.
    void BuyCharacter();
    Routine MakeOpaqueCO();

    // The model's tint now (white when there is no renderer).
    glm::vec4 Tint() const;

private:
    void FindRenderer();
    void SetTint(const glm::vec4& c);
    std::vector<Handle<MeshRenderer>> m_modelRenderers;
};

}  // namespace bt
