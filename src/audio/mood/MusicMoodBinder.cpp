#include "audio/mood/MusicMoodBinder.h"

#include "audio/AudioManager.h"
#include "enemies/EnemyManager.h"

namespace bt {

void MusicMoodBinder::Reflect(Fields<MusicMoodBinder>& f) {
    f.Field("m_musicManager", &MusicMoodBinder::m_musicManager)
        .Required()
        .Field("m_midFromWave", &MusicMoodBinder::m_midFromWave);
}

MUSIC_MOOD MusicMoodBinder::MoodFor(int32_t wave, bool infestationRunning, int32_t midFromWave) {
    if (infestationRunning) return MUSIC_MOOD::DANGER;
    return wave >= midFromWave ? MUSIC_MOOD::MID : MUSIC_MOOD::INTRO;
}

void MusicMoodBinder::OnFirstFrame() {
    // The mixer outlives scenes: start every level from the intro's levels.
    if (MusicManager* music = m_musicManager.Get()) music->SetMoodLevels(MUSIC_MOOD::INTRO);
    // The menu's tune plays on the persistent music channel; the level's
    // stems take over from it (the menu starts it again on its return).
    if (AudioManager* audio = AudioManager::Instance.Get()) {
        if (AudioSource* menuMusic = audio->music.Get()) menuMusic->Stop();
    }
}

void MusicMoodBinder::OnLateFrame() {
    MusicManager* music = m_musicManager.Get();
    const EnemyManager* waves = EnemyManager::Instance.Get();
    if (music == nullptr || waves == nullptr) return;
    music->ChangeMood(MoodFor(waves->m_currentWave, waves->m_isMaxEnemies, m_midFromWave));
}

}  // namespace bt
