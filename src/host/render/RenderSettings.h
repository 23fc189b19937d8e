#pragma once
// Look settings of the renderer, read from data/render/render.json. Every
// key is optional; an unknown key, a wrong type or a value out of range is
// an error naming the key.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

namespace bt {
class Preferences;
}

namespace bt::render {

struct RenderSettings {
    int shadowMapSize = 1024;       // texels per side, 256..4096
    float shadowDistance = 110.0f;  // metres along the view rays that receive shadows
    float shadowHeight = 45.0f;     // metres: the tallest thing that casts or receives
    float shadowSoftness = 1.0f;    // PCF kernel spread in texels, 0..4
    float fogStart = 70.0f;         // metres from the camera
    float fogEnd = 220.0f;
    float fogAmount = 0.6f;         // 0 = none, 1 = full clear colour at fogEnd
    float vignette = 0.22f;         // darkening of the corners, 0..1
    float saturation = 1.08f;       // 1 = colours as authored, 0..2
    bool gammaCorrect = true;       // light in linear space
    // Shadow-map lookups per lit pixel: 4 (soft edges), 1 (a 2x2 kernel) or
    // 0 (no shadow pass at all). Set by the quality, not by the file.
    int shadowTaps = 4;

    static constexpr std::size_t MAX_FILE_BYTES = 64 * 1024;
    // "" or the reason; settings keep their defaults for absent keys.
    static std::string FromJson(std::string_view text, RenderSettings& out);
    static std::string LoadFile(const std::filesystem::path& file, RenderSettings& out);
};

// How much the renderer does per frame. HIGH is the full look; LOW is for
// weak machines and software rasterisers: no shadow map (characters keep
// their blob shadows) and no vignette pass.
enum class RenderQuality { LOW, HIGH };

// The preference holding the quality, "low" or "high".
inline constexpr const char* PREF_QUALITY = "quality";

std::optional<RenderQuality> ParseQuality(std::string_view text);
const char* QualityName(RenderQuality q);
// The remembered quality; HIGH when none is stored or it is not understood.
RenderQuality QualityFromPreferences(const Preferences& prefs);
void RememberQuality(Preferences& prefs, RenderQuality q);
// Changes the settings read from the file the way the quality asks.
void ApplyQuality(RenderQuality q, RenderSettings& s);

}  // namespace bt::render
