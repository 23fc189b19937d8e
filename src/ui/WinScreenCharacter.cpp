/*
 * Dresses the win-screen figure in the mesh held by the progress store and lets named operations
 * fire its sounds and particle effect. Both sounds go through PlayClip and the one AudioSource
 * found in OnCreate. If the source, store or effect is missing, the matching call does nothing.
 */
#include "ui/WinScreenCharacter.h"

#include "host/Log.h"
#include "host/SceneObject.h"
#include "progress/GameControl.h"

namespace bt {

void WinScreenCharacter::Reflect(Fields<WinScreenCharacter>& f) {
    f.Field("m_partSys", &WinScreenCharacter::m_partSys).Required();
    f.Field("m_renderer", &WinScreenCharacter::m_renderer).Required();
    f.Field("m_reloadClip", &WinScreenCharacter::m_reloadClip).Required();
    f.Field("m_shotClip", &WinScreenCharacter::m_shotClip).Required();
    f.Operation("SetCharacter", &WinScreenCharacter::SetCharacter)
        .Operation("PlayReloadClip", &WinScreenCharacter::PlayReloadClip)
        .Operation("PlayShootClip", &WinScreenCharacter::PlayShootClip)
        .Operation("PlayEffect", &WinScreenCharacter::PlayEffect);
}

void WinScreenCharacter::OnCreate() {
    m_audio = GetComponent<AudioSource>();
    if (!m_audio) Log::Error("win-screen character '" + Owner()->Name() + "' has no AudioSource");
}

void WinScreenCharacter::SetCharacter() {
    // The mesh name is read at the time of the call, so a later change of character shows only
    // after SetCharacter runs again.
    const GameControl* store = GameControl::Instance.Get();
    // No character chosen (a level started directly): the template's look.
    if (store == nullptr || store->characterStats.activeCharacterMesh.empty() || !m_renderer) return;
    m_renderer->SetMeshName(store->characterStats.activeCharacterMesh);
}

void WinScreenCharacter::PlayClip(const std::shared_ptr<const AudioClip>& clip) {
    if (!m_audio) return;
    // The source holds one clip at a time, so the clip must be in place before Play.
    m_audio->clip = clip;
    m_audio->Play();
}

void WinScreenCharacter::PlayReloadClip() {
    PlayClip(m_reloadClip);
}

void WinScreenCharacter::PlayShootClip() {
    PlayClip(m_shotClip);
}

void WinScreenCharacter::PlayEffect() {
    if (m_partSys) m_partSys->Play();
}

}  // namespace bt
