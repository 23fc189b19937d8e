#pragma once
// Poses the player's chosen character on the win screen: dresses its
// renderer as the active character on the first frame, and plays the reload
// and shot sounds and the muzzle effect when its animation events call.

#include <memory>

#include "host/Component.h"
#include "host/Reflection.h"
#include "host/audio/AudioClip.h"
#include "host/audio/AudioSource.h"
#include "host/particles/ParticleSystem.h"
#include "host/render/MeshRenderer.h"

namespace bt {

class WinScreenCharacter : public Component {
public:
    static void Reflect(Fields<WinScreenCharacter>& f);

    Handle<ParticleSystem> m_partSys;
    // The audio source on the same object, found when created.
    Handle<AudioSource> m_audio;
    Handle<MeshRenderer> m_renderer;
    std::shared_ptr<const AudioClip> m_reloadClip;
    std::shared_ptr<const AudioClip> m_shotClip;

    // Gives the renderer the active character's mesh. Our renderers draw
    // recipe meshes tinted by a colour and carry no material, so the
    // character's material name has nothing to go to.
    void SetCharacter();
    void PlayReloadClip();
    void PlayShootClip();
    void PlayEffect();

protected:
    void OnCreate() override;
    void OnFirstFrame() override { SetCharacter(); }

private:
    void PlayClip(const std::shared_ptr<const AudioClip>& clip);
};

}  // namespace bt
