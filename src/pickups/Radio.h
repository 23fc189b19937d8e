#pragma once
// The air-raid radio the level controller places now and then. Touched by
// the player it calls the air raid (every enemy answers the event with a shot
// at itself), lets the level controller place a new radio later and plays its
// own clip. It stays, hidden and untouchable, until the clip has played,
// and then goes: deactivated at once, its object would cut its own sound.

#include <cstdint>

#include "host/Component.h"
#include "host/Reflection.h"
#include "host/audio/AudioSource.h"

namespace bt {

class Radio : public Component {
public:
    static void Reflect(Fields<Radio>&) {}

    // Its own audio source; the clip is the radio sound.
    Handle<AudioSource> m_audio;

    // Taken since its last activation.
    bool Collected() const { return m_collected; }
    // How often this radio was taken in the level (for the run summary).
    int32_t TimesCollected() const { return m_timesCollected; }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnTriggerEntered(SceneObject& other) override;

private:
    Routine GoWhenPlayedCO();
    void SetShown(bool shown);
    bool m_collected = false;
    int32_t m_timesCollected = 0;
};

}  // namespace bt
