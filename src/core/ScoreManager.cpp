/*
 * Keeps one running total for the level and mirrors it into the HUD text. Coins and score both go
 * into m_score through SaturatingAdd and then rewrite the text, so the two cannot be told apart
 * afterwards.
 */
#include "core/ScoreManager.h"

#include <string>

#include "audio/AudioManager.h"
#include "core/Statics.h"
#include "host/SceneObject.h"
#include "progress/SaturatingInt.h"

namespace bt {

void ScoreManager::Reflect(Fields<ScoreManager>& f) { f.Field("m_scoreText", &ScoreManager::m_scoreText).Required(); }

void ScoreManager::OnCreate() {
    // The first component created claims Instance; a later one does not replace it while it is
    // set.
    if (!Instance) Instance = this;
    m_audio = GetComponent<AudioSource>();
}

void ScoreManager::OnFirstFrame() {
    m_score = 0;
    UpdateScore();
}

void ScoreManager::AddCoin(int _amount) {
    if (AudioManager::Instance) AudioManager::Instance->PlayPlayerFX(std::string(Statics::COIN_COLLECT_FX), false);
    m_score = SaturatingAdd(m_score, _amount);
    UpdateScore();
}

void ScoreManager::AddScore(int _amount) {
    m_score = SaturatingAdd(m_score, _amount);
    UpdateScore();
}

void ScoreManager::DoubleScore() {
    m_WasScoreDoubled = true;
    m_score = SaturatingMultiply(m_score, 2);
}

void ScoreManager::UpdateScore() {
    if (m_scoreText) m_scoreText->text = std::to_string(m_score);
}

}  // namespace bt
