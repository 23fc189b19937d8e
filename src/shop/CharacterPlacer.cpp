/*
 * Lays out the child characters around the turntable and turns it one spoke per press. The first
 * frame collects the children, selects index 0 and then places them, so the list must be filled
 * before the circle is built. A press moves the selection first and then starts a routine that
 * rotates the table over several frames, with m_isMoving blocking further presses until it ends.
 * CharacterTurnButton forwards its presses through the shared Instance handle.
 */
#include "shop/CharacterPlacer.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "host/Engine.h"
#include "host/Log.h"
#include "host/Scene.h"
#include "host/SceneObject.h"

namespace bt {

void CharacterPlacer::Reflect(Fields<CharacterPlacer>& f) {
    f.Field("m_shopCharacter", &CharacterPlacer::m_shopCharacter).Required();
    f.Field("m_turnSpeed", &CharacterPlacer::m_turnSpeed);
    f.Field("m_moveDistanceCharacter", &CharacterPlacer::m_moveDistanceCharacter);
    f.Field("m_moveDistanceContent", &CharacterPlacer::m_moveDistanceContent);
    f.Operation("MoveLeft", &CharacterPlacer::MoveLeft).Operation("MoveRight", &CharacterPlacer::MoveRight);
}

void CharacterPlacer::OnCreate() {
    Instance = this;
    m_audio = GetComponent<AudioSource>();
    if (!m_audio) Log::Error("character showcase '" + Owner()->Name() + "' has no AudioSource");
}

void CharacterPlacer::OnDestroyed() {
    // Clears the handle only if it still points here, so destroying an older showcase does not
    // unregister a newer one.
    if (Instance.Get() == this) Instance.Reset();
}

void CharacterPlacer::OnFirstFrame() {
    Initialize();
    PlaceCharactersInCircle();
}

// An index out of range or an object that no longer exists gives null, which also covers an empty
// turntable.
CharacterShopItem* CharacterPlacer::ItemAt(int32_t index) const {
    if (index < 0 || index >= static_cast<int32_t>(characterTransformList.size())) return nullptr;
    SceneObject* o = characterTransformList[static_cast<size_t>(index)].Get();
    return o != nullptr ? o->GetComponent<CharacterShopItem>() : nullptr;
}

// Stores the index as given, so callers do the wrapping. The panel receives its item before its
// description is rebuilt.
void CharacterPlacer::Select(int32_t index) {
    m_currentShopItemIndex = index;
    if (ShopCharacter* panel = m_shopCharacter.Get()) {
        panel->m_CurrentCharacterShopItem = ItemAt(index);
        panel->InitializeDescription();
    }
}

void CharacterPlacer::Initialize() {
    characterTransformList.clear();
    for (Transform* child : GetTransform().Children()) characterTransformList.emplace_back(child->Owner());
    Select(0);
}

// Rotations and moves are relative to the current pose, so a second call would add to the first
// layout.
void CharacterPlacer::PlaceCharactersInCircle() {
    const int32_t n = static_cast<int32_t>(characterTransformList.size());
    // Whole degrees per spoke: 5 characters give 72. The check for zero avoids an integer division
    // by zero.
    angle = n > 0 ? static_cast<float>(360 / n) : 0.0f;
    Transform& table = GetTransform();
    for (int32_t i = 0; i < n; ++i) {
        SceneObject* o = characterTransformList[static_cast<size_t>(i)].Get();
        if (o == nullptr) continue;
        Transform* character = &o->GetTransform();
        character->RotateLocal(glm::vec3(0, 1, 0), angle * static_cast<float>(i));
        if (character->ChildCount() > 0) {
            Transform* model = character->GetChild(0);
            // Only the child model moves outwards; the character itself stays at the centre and
            // sets the direction. The radius grows with the count: 8 characters at distance 1
            // stand 8 units out.
            model->Translate(model->Forward() * (m_moveDistanceCharacter * static_cast<float>(n)));
        }
        // The turntable steps away once per character.
        table.Translate(table.Forward() * (static_cast<float>(n) * m_moveDistanceContent));
    }
}

void CharacterPlacer::MoveLeft() {
    if (m_isMoving) return;
    const int32_t n = static_cast<int32_t>(characterTransformList.size());
    if (n == 0) return;
    // Wraps from the first character to the last; MoveRight wraps the other way.
    Select(m_currentShopItemIndex > 0 ? m_currentShopItemIndex - 1 : n - 1);
    StartRoutine(MoveLeftCO());
    if (AudioSource* a = m_audio.Get()) a->Play();
}

void CharacterPlacer::MoveRight() {
    if (m_isMoving) return;
    const int32_t n = static_cast<int32_t>(characterTransformList.size());
    if (n == 0) return;
    Select(m_currentShopItemIndex < n - 1 ? m_currentShopItemIndex + 1 : 0);
    StartRoutine(MoveRightCO());
    if (AudioSource* a = m_audio.Get()) a->Play();
}

Routine CharacterPlacer::MoveLeftCO() {
    return TurnCO(angle);
}

Routine CharacterPlacer::MoveRightCO() {
    // Characters sit at increasing positive angles, so a negative turn brings the next index to
    // the front.
    return TurnCO(-angle);
}

namespace {
// Turns `from` towards `to` by at most maxDegrees.
glm::quat RotateTowards(const glm::quat& from, const glm::quat& to, float maxDegrees) {
    // q and -q are the same rotation, hence the absolute value. The cap at 1 keeps rounding from
    // pushing acos out of its domain.
    const float d = std::min(1.0f, std::abs(glm::dot(from, to)));
    const float between = glm::degrees(2.0f * std::acos(d));
    if (between <= maxDegrees || between <= 1e-4f) return to;
    // With 90 degrees left and a limit of 1.5, this goes one sixtieth of the way.
    return glm::slerp(from, to, maxDegrees / between);
}
}  // namespace

// The target is fixed at the start, so uneven frame times do not add up to drift. A 72 degree
// spoke at 90 degrees per second takes 0.8 seconds; by then the steps add up to at least the full
// angle, and RotateTowards stops them at the target.
Routine CharacterPlacer::TurnCO(float degrees) {
    m_isMoving = true;
    const glm::quat start = GetTransform().Rotation();
    const glm::quat target = glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)) * start;
    // A speed of zero or less gives duration 0, which avoids the division and skips the loop.
    const float duration = m_turnSpeed > 0.0f ? std::abs(degrees) / m_turnSpeed : 0.0f;
    float elapsed = 0.0f;
    while (elapsed < duration) {
        const float dt = GetScene().GetEngine().Time().DeltaTime();
        Transform& table = GetTransform();
        table.SetRotation(RotateTowards(table.Rotation(), target, dt * m_turnSpeed));
        elapsed += dt;
        co_await WaitFrame{};
    }
    m_isMoving = false;
}

void CharacterTurnButton::Reflect(Fields<CharacterTurnButton>& f) {
    f.Operation("MoveLeft", &CharacterTurnButton::MoveLeft)
        .Operation("MoveRight", &CharacterTurnButton::MoveRight);
}

void CharacterTurnButton::MoveLeft() {
    // Looked up at each press, so the button follows whichever showcase is currently registered.
    if (CharacterPlacer* p = CharacterPlacer::Instance.Get()) {
        p->MoveLeft();
    } else {
        Log::Warning("character page: no showcase in the scene");
    }
}

void CharacterTurnButton::MoveRight() {
    if (CharacterPlacer* p = CharacterPlacer::Instance.Get()) {
        p->MoveRight();
    } else {
        Log::Warning("character page: no showcase in the scene");
    }
}

}  // namespace bt
