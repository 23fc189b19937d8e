/*
 * Turns a JSON file of steps into presses and key taps queued on the synthetic input. Each step is
 * checked and queued before the next is looked at, so steps ahead of a faulty one stay queued when
 * the error is returned. Errors count steps from 1.
 */
#include "app/InputScript.h"

#include <array>
#include <cstdint>
#include <utility>

#include <nlohmann/json.hpp>

#include "host/JsonFile.h"

namespace bt {

namespace {

// The error text for an unknown key lists these names by hand, so a new entry must be added there
// too.
constexpr std::array<std::pair<const char*, Key>, 3> KEYS{{
    {"Escape", Key::ESCAPE},
    {"Return", Key::RETURN},
    {"Space", Key::SPACE},
}};

// The largest frame a step may name: the program's own frame limit.
constexpr uint64_t MAX_FRAME = 10'000'000;

}  // namespace

std::string LoadInputScript(const Path& file, SyntheticInput& input) {
    nlohmann::json j;
    std::string err;
    if (!ReadJsonFile(file, j, err)) return err;
    const std::string where = file.string();
    if (!j.is_array()) return where + ": expected a JSON array of steps";
    // Frames in the file count from the input's next frame: with a base of 100, a step at 600 is
    // queued for frame 700.
    const uint64_t base = input.NextFrame();
    for (size_t i = 0; i < j.size(); ++i) {
        const nlohmann::json& s = j[i];
        const std::string at = where + ": step " + std::to_string(i + 1);
        if (!s.is_object()) return at + ": expected an object";
        // The unsigned test turns away negative numbers and fractions such as 1.5 before the value
        // is read.
        if (!s.contains("frame") || !s["frame"].is_number_unsigned() || s["frame"].get<uint64_t>() > MAX_FRAME) {
            return at + ": \"frame\" must be a whole number from 0 to " + std::to_string(MAX_FRAME);
        }
        // A misspelt key is reported instead of being silently ignored.
        for (const auto& [key, v] : s.items()) {
            if (key != "frame" && key != "press" && key != "key") return at + ": unknown key '" + key + "'";
        }
        const bool press = s.contains("press");
        // The two flags are equal when both keys are there or neither is, so one test covers both
        // faults.
        if (press == s.contains("key")) return at + ": needs exactly one of \"press\" and \"key\"";
        const uint64_t frame = base + s["frame"].get<uint64_t>();
        if (press) {
            if (!s["press"].is_string() || s["press"].get<std::string>().empty()) {
                return at + ": \"press\" must name a UI object";
            }
            input.At(frame).Press(s["press"].get<std::string>());
            continue;
        }
        const nlohmann::json& k = s["key"];
        const Key* key = nullptr;
        for (const auto& [name, value] : KEYS) {
            if (k.is_string() && k.get<std::string>() == name) key = &value;
        }
        if (key == nullptr) return at + ": \"key\" must be one of Escape, Return, Space";
        input.At(frame).KeyDown(*key);
        input.At(frame + 1).KeyUp(*key);
    }
    return {};
}

}  // namespace bt
