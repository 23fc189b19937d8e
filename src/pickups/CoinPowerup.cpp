/*
 * Pays out a coin on the player's touch: score and own count first, then the pooled label, and
 * last the coin's object is deactivated. A missing score manager or pool skips only its own step.
 */
#include "pickups/CoinPowerup.h"

#include <cmath>

#include "core/ObjectPooler.h"
#include "core/ScoreManager.h"
#include "enemies/NumberText.h"
#include "host/Transform.h"
#include "host/ui/Text.h"

namespace bt {

void CoinPowerup::Reflect(Fields<CoinPowerup>& f) {
    ReflectPowerUpItemFields(f);
    f.Field("scoreLabel", &CoinPowerup::scoreLabel).Required();
}

void CoinPowerup::OnFirstFrame() {
    PowerUpItem::OnFirstFrame();
    GetTransform().SetRotation(EulerDegrees(glm::vec3(62.0f, 0.0f, 0.0f)));
}

void CoinPowerup::OnTriggerEntered(SceneObject& other) {
    if (!TouchedByPlayer(other)) return;
    // The score takes the whole coins; the label shows the amount rounded.
    const int whole = static_cast<int>(std::trunc(Amount));
    // An Amount of 2.7 adds 2 here, since truncation drops the fraction.
    if (ScoreManager* score = ScoreManager::Instance.Get()) score->AddCoin(whole);
    m_coinsCollected += whole;
    if (ObjectPooler* pool = ObjectPooler::Instance.Get()) {
        if (SceneObject* label = pool->GetPooledObject(scoreLabel)) {
            // The label is placed and written before it is activated, because FloatingLabel takes
            // its start point when enabled.
            label->GetTransform().SetPosition(GetTransform().Position() + glm::vec3(0.0f, 1.0f, 0.0f));
            if (Text* text = label->GetComponentInChildren<Text>(true)) WriteWholeText(text->text, Amount);
            label->SetActive(true);
        }
    }
    Owner()->SetActive(false);
}

}  // namespace bt
