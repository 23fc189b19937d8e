/*
 * Reads and checks the renderer's look settings, and handles the separate quality preference.
 * LoadFile reads the bytes and passes them to FromJson, which edits a copy and commits it only
 * when every key is valid. ApplyQuality then overrides some of the result, so it belongs after
 * loading. Errors travel as strings, empty on success, and LoadFile puts the file name in front.
 */
#include "host/render/RenderSettings.h"


#include <vector>

#include <nlohmann/json.hpp>

#include "host/FileSystem.h"
#include "host/Preferences.h"

namespace bt::render {

namespace {

// The key must exist in j, since const operator[] does not handle a missing one; FromJson calls
// this only for keys it is iterating over. On an error, out is left alone.
std::string ReadNumber(const nlohmann::json& j, const char* key, float lo, float hi, float& out) {
    const auto& v = j[key];
    if (!v.is_number()) return std::string("'") + key + "': expected a number";
    const double d = v.get<double>();
    // Compared as a double before narrowing, and negated so that NaN would be refused too.
    if (!(d >= lo && d <= hi)) {
        return std::string("'") + key + "': must be in [" + std::to_string(lo) + ", " + std::to_string(hi) + "]";
    }
    out = static_cast<float>(d);
    return {};
}

}  // namespace

std::string RenderSettings::FromJson(std::string_view text, RenderSettings& out) {
    if (text.size() > MAX_FILE_BYTES) return "render settings: file too large";
    // The arguments mean no callback, no exceptions and comments allowed; a syntax error yields a
    // discarded value instead of a throw.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false, true);
    if (j.is_discarded() || !j.is_object()) return "render settings: not a JSON object";
    // Starts from the caller's values, so absent keys keep them, and an early return leaves out
    // unchanged.
    RenderSettings s = out;
    for (const auto& [key, value] : j.items()) {
        std::string err;
        if (key == "shadowMapSize") {
            // 1024.0 is refused here, because JSON numbers with a fraction part are parsed as
            // floating point.
            if (!value.is_number_integer()) return "render settings: 'shadowMapSize': expected an integer";
            // Range checked at 64 bits, so a huge number cannot wrap into the valid range when
            // cast to int.
            const auto n = value.get<int64_t>();
            if (n < 256 || n > 4096) return "render settings: 'shadowMapSize': must be in [256, 4096]";
            s.shadowMapSize = static_cast<int>(n);
        } else if (key == "shadowDistance") {
            err = ReadNumber(j, "shadowDistance", 5.0f, 1000.0f, s.shadowDistance);
        } else if (key == "shadowHeight") {
            err = ReadNumber(j, "shadowHeight", 1.0f, 500.0f, s.shadowHeight);
        } else if (key == "shadowSoftness") {
            err = ReadNumber(j, "shadowSoftness", 0.0f, 4.0f, s.shadowSoftness);
        } else if (key == "fogStart") {
            err = ReadNumber(j, "fogStart", 0.0f, 10000.0f, s.fogStart);
        } else if (key == "fogEnd") {
            err = ReadNumber(j, "fogEnd", 0.0f, 10000.0f, s.fogEnd);
        } else if (key == "fogAmount") {
            err = ReadNumber(j, "fogAmount", 0.0f, 1.0f, s.fogAmount);
        } else if (key == "vignette") {
            err = ReadNumber(j, "vignette", 0.0f, 1.0f, s.vignette);
        } else if (key == "saturation") {
            err = ReadNumber(j, "saturation", 0.0f, 2.0f, s.saturation);
        } else if (key == "gammaCorrect") {
            if (!value.is_boolean()) return "render settings: 'gammaCorrect': expected true or false";
            s.gammaCorrect = value.get<bool>();
        } else {
            return "render settings: unknown key '" + key + "'";
        }
        if (!err.empty()) return "render settings: " + err;
    }
    // Checked after the loop because either key may be absent or come first. A file with only
    // fogStart = 300 fails against the default fogEnd of 220.
    if (s.fogEnd <= s.fogStart) return "render settings: 'fogEnd' must be greater than 'fogStart'";
    out = s;
    return {};
}

std::string RenderSettings::LoadFile(const std::filesystem::path& file, RenderSettings& out) {
    // Read through the file layer's one bounded reader, like every data file.
    std::vector<uint8_t> bytes;
    std::string readError;
    if (!FileSystem::Disk().ReadAll(file, MAX_FILE_BYTES, bytes, readError)) return file.string() + ": " + readError;
    const std::string text(bytes.begin(), bytes.end());
    std::string err = FromJson(text, out);
    return err.empty() ? err : file.string() + ": " + err;
}

// Exact, case-sensitive match: "High" gives nullopt.
std::optional<RenderQuality> ParseQuality(std::string_view text) {
    if (text == "low") return RenderQuality::LOW;
    if (text == "high") return RenderQuality::HIGH;
    return std::nullopt;
}

const char* QualityName(RenderQuality q) { return q == RenderQuality::LOW ? "low" : "high"; }

RenderQuality QualityFromPreferences(const Preferences& prefs) {
    // Two fallbacks: the default passed to GetString covers a missing preference, value_or an
    // unknown word.
    return ParseQuality(prefs.GetString(PREF_QUALITY, "high")).value_or(RenderQuality::HIGH);
}

void RememberQuality(Preferences& prefs, RenderQuality q) { prefs.SetString(PREF_QUALITY, QualityName(q)); }

// HIGH changes nothing, so it does not undo an earlier LOW; going back up needs freshly loaded
// settings.
void ApplyQuality(RenderQuality q, RenderSettings& s) {
    if (q == RenderQuality::HIGH) return;
    s.shadowTaps = 0;
    s.vignette = 0.0f;
}

}  // namespace bt::render
