/*
 * Caches the object's audio source on creation, then picks and plays a clip on each enable.
 */
#include "audio/PlayRandomAudio.h"

#include "host/Engine.h"
#include "host/SceneObject.h"

namespace bt {

void PlayRandomAudio::OnCreate() { m_audio = GetComponent<AudioSource>(); }

void PlayRandomAudio::OnEnable() {
    if (!m_audio || bloodAudioClips.empty()) return;
    // The size is the exclusive upper bound, since the result is used directly as an index.
    const int32_t i = GetScene().GetEngine().CosmeticRng(CosmeticStream::SOUND).Range(
        0, static_cast<int32_t>(bloodAudioClips.size()));
    m_audio->clip = bloodAudioClips[static_cast<size_t>(i)];
    m_audio->Play();
}

}  // namespace bt
