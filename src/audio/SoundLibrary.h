#pragma once
// Loads the sound recipes of data/audio/sounds.json and offers them as
// resources: every sound as a clip by its name, and the clip table "AudioSO".

#include <filesystem>
#include <string>

namespace bt {

class Engine;

// "" or a line naming the file and the sound that is wrong.
std::string RegisterSoundResources(Engine& engine, const std::filesystem::path& soundsFile);

}  // namespace bt
