#include "audio/SoundLibrary.h"

#include <map>

#include "audio/AudioSO.h"
#include "host/Engine.h"
#include "host/JsonFile.h"
#include "host/audio/Synth.h"

namespace bt {

std::string RegisterSoundResources(Engine& engine, const std::filesystem::path& soundsFile) {
    nlohmann::json j;
    std::string readErr;
    if (!ReadJsonFile(soundsFile, j, readErr)) return readErr;
    if (!j.is_object() || !j.contains("sounds") || !j["sounds"].is_array()) {
        return soundsFile.string() + ": expected {\"sounds\": [...]}";
    }
    // Every recipe is made now: sounds are short, and a bad recipe must stop
    // the program at start-up rather than fall silent mid-level.
    auto table = std::make_shared<AudioSO>();
    std::map<std::string, std::shared_ptr<AudioClip>> clips;
    const auto& sounds = j["sounds"];
    for (size_t i = 0; i < sounds.size(); ++i) {
        const auto& s = sounds[i];
        if (!s.is_object() || !s.contains("name") || !s["name"].is_string() || !s.contains("recipe")) {
            return soundsFile.string() + ": sounds[" + std::to_string(i) + "] needs \"name\" and \"recipe\"";
        }
        const std::string name = s["name"].get<std::string>();
        std::shared_ptr<AudioClip> clip;
        std::string err = Synth::Make(name, s["recipe"], clip);
        if (!err.empty()) return soundsFile.string() + ": sound '" + name + "': " + err;
        // The table keeps duplicates in order; the library reports them.
        table->AudioFXList.push_back(AudioFX{name, clip});
        clips.emplace(name, clip);
    }
    auto& res = engine.GetResources();
    res.Add<const AudioSO>("AudioSO", table);
    for (auto& [name, clip] : clips) res.Add<const AudioClip>(name, clip);
    return {};
}

}  // namespace bt
