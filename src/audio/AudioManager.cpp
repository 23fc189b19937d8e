/*
 * Keeps a table from sound name to position in the loaded clip list and starts clips on a set of
 * audio sources. OnCreate fills the table once, for the single instance that is marked persistent.
 * The play methods find their clip through GetClip and start it in PlayOn, except the looped
 * weapon, which starts its source itself. Apart from that, OnLateFrame passes the main camera's
 * placement to the mixer.
 */
#include "audio/AudioManager.h"

#include "host/Engine.h"
#include "host/Log.h"
#include "host/Scene.h"
#include "host/Transform.h"
#include "host/audio/AudioSystem.h"
#include "host/render/Camera.h"

namespace bt {

void AudioManager::Reflect(Fields<AudioManager>& f) {
    f.Field("playerSources", &AudioManager::playerSources)
        .Field("ambient", &AudioManager::ambient)
        .Required()
        .Field("music", &AudioManager::music)
        .Required()
        .Field("menu", &AudioManager::menu)
        .Required()
        .Field("loopedWeapon", &AudioManager::loopedWeapon)
        .Required();
}

void AudioManager::OnCreate() {
    // A second manager removes its own object before it loads anything, so the first one and its
    // table stay in use.
    if (Instance && Instance.Get() != this) {
        GetScene().DestroyImmediate(Owner());
        return;
    }
    Instance = this;
    GetScene().MarkPersistent(Owner());
    m_audioSO = GetScene().GetEngine().GetResources().Load<const AudioSO>("AudioSO");
    if (!m_audioSO) {
        Log::Error("audio error: no resource AudioSO");
        return;
    }
    const auto& list = m_audioSO->AudioFXList;
    for (size_t i = 0; i < list.size(); ++i) {
        // The first entry of a name wins: for shot, step, shot the table holds shot = 0 and step =
        // 1, and the third entry is only logged.
        if (m_FXDictionary.count(list[i].audioName) != 0) {
            Log::Error("audio error");
            continue;
        }
        m_FXDictionary.emplace(list[i].audioName, static_cast<int32_t>(i));
    }
}

void AudioManager::OnLateFrame() {
    AudioSystem& audio = GetScene().GetEngine().Audio();
    const Camera* camera = Camera::Main();
    // With no main camera the listener is cleared, so the last camera's placement does not linger.
    if (camera == nullptr) {
        audio.ClearListener();
        return;
    }
    const Transform& t = camera->GetTransform();
    const glm::quat q = t.Rotation();
    audio.SetListener(AudioListener{t.Position(), q * glm::vec3(1.0f, 0.0f, 0.0f), q * glm::vec3(0.0f, 0.0f, 1.0f),
                                    camera->FieldOfView()});
}

int32_t AudioManager::StringToInt(const std::map<std::string, int32_t, std::less<>>& map, std::string_view _name) {
    // The map's std::less<> comparator lets find take the view without building a string.
    auto it = map.find(_name);
    return it == map.end() ? -1 : it->second;
}

std::shared_ptr<const AudioClip> AudioManager::GetClip(std::string_view name) const {
    const int32_t i = StringToInt(m_FXDictionary, name);
    if (i == -1 || !m_audioSO) return nullptr;
    return m_audioSO->AudioFXList[static_cast<size_t>(i)].clip;
}

void AudioManager::PlayOn(AudioSource* source, const std::string& name, bool loop) {
    if (source == nullptr) return;
    // An unknown name yields a null clip, which still replaces the source's previous one.
    source->clip = GetClip(name);
    source->loop = loop;
    source->Play();
}

void AudioManager::PlayAmbient(const std::string& _name, bool _loop) { PlayOn(ambient.Get(), _name, _loop); }
void AudioManager::PlayMenu(const std::string& _name, bool _loop) { PlayOn(menu.Get(), _name, _loop); }
void AudioManager::PlayMusic(const std::string& _name, bool _loop) { PlayOn(music.Get(), _name, _loop); }

void AudioManager::PlayLoopedWeapon(const std::string& _name) {
    AudioSource* s = loopedWeapon.Get();
    // Repeated calls while the sound runs must not restart it; another name is ignored too until
    // the source stops. The loop flag stays as the source has it.
    if (s == nullptr || s->IsPlaying()) return;
    s->clip = GetClip(_name);
    s->Play();
}

void AudioManager::PlayPlayerFX(const std::string& _name, bool _loop) {
    const Handle<AudioSource>* voices[] = {&playerSources.source1, &playerSources.source2, &playerSources.source3,
                                           &playerSources.source4, &playerSources.source5, &playerSources.source6};
    AudioSource* chosen = nullptr;
    for (const auto* v : voices) {
        if (AudioSource* s = v->Get(); s != nullptr && !s->IsPlaying()) {
            chosen = s;
            break;
        }
    }
    // When no voice is idle the first one is taken over, and its current sound gives way.
    if (chosen == nullptr) chosen = playerSources.source1.Get();
    PlayOn(chosen, _name, _loop);
}

}  // namespace bt
