#pragma once
// The character showcase: a turntable whose children, one character each,
// stand evenly round a circle. The panel's ◀ ▶ buttons turn it one spoke left
// or right; the character now in front becomes the description panel's
// current item at the press, and the turn follows. Presses during a turn are
// ignored.
//
// The buttons live in the shop page's template and cannot link the scene's
// turntable, so they reach it through Instance (CharacterTurnButton).

#include <cstdint>
#include <vector>

#include "host/Component.h"
#include "host/Reflection.h"
#include "host/Routine.h"
#include "host/SceneObject.h"
#include "host/Transform.h"
#include "host/audio/AudioSource.h"
#include "shop/ShopCharacter.h"

namespace bt {

class CharacterPlacer : public Component {
public:
    static void Reflect(Fields<CharacterPlacer>& f);
    static inline Handle<CharacterPlacer> Instance;

    Handle<AudioSource> m_audio;            // on the same object
    Handle<ShopCharacter> m_shopCharacter;  // required: the description panel
    float m_turnSpeed = 90.0f;              // degrees per second
    float m_moveDistanceCharacter = 1.0f;
    float m_moveDistanceContent = 0.0f;
    // The turntable's children in child order (their objects; a transform
    // is reached through its object's handle).
    std::vector<Handle<SceneObject>> characterTransformList;
    int32_t m_currentShopItemIndex = 0;
    float angle = 0.0f;
    bool m_isMoving = false;

    void Initialize();
    void PlaceCharactersInCircle();
    void MoveLeft();
    void MoveRight();
    Routine MoveLeftCO();
    Routine MoveRightCO();

    // The character at the index, or null.
    CharacterShopItem* ItemAt(int32_t index) const;

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnDestroyed() override;

private:
    void Select(int32_t index);
    Routine TurnCO(float degrees);
};

// The ◀ ▶ buttons of the character page: pass the press to the menu's
// turntable.
class CharacterTurnButton : public Component {
public:
    static void Reflect(Fields<CharacterTurnButton>& f);
    void MoveLeft();
    void MoveRight();
};

}  // namespace bt
