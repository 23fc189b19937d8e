#pragma once
// The level's score, which is also the coins earned in it, shown in the HUD.

#include <cstdint>

#include "host/Component.h"
#include "host/Reflection.h"
#include "host/audio/AudioSource.h"
#include "host/ui/Text.h"

namespace bt {

class ScoreManager : public Component {
public:
    static void Reflect(Fields<ScoreManager>& f);
    static inline Handle<ScoreManager> Instance;

    Handle<Text> m_scoreText;
    Handle<AudioSource> m_audio;
    bool m_WasScoreDoubled = false;
    int32_t m_score = 0;

    void AddCoin(int _amount);
    void AddScore(int _amount);
    int32_t GetScore() const { return m_score; }
    void DoubleScore();
    void UpdateScore();

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
};

}  // namespace bt
