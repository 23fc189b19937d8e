/*
 * Turns navigation settings text into a checked NavSettings, or into no value plus a one-line
 * reason. LoadFile reads the bytes and hands them to FromJson, which checks the build section and
 * then each agent through ReadFields, and returns at the first error. A new NavSettings is filled
 * along the way, so keys left out keep their defaults and a caller never receives a half-filled
 * result.
 */
#include "host/navigation/NavSettings.h"

#include <vector>

#include <nlohmann/json.hpp>

#include "host/FileSystem.h"

namespace bt::navigation {

namespace {

struct FloatField {
    const char* Key;
    float* Target;
    float Min;
    float Max;
};

// Reads the listed numeric fields of `obj`; any other key is an error.
bool ReadFields(const nlohmann::json& obj, const char* what, std::initializer_list<FloatField> fields,
                std::initializer_list<const char*> otherKeys, std::string& error) {
    if (!obj.is_object()) {
        error = std::string(what) + " must be an object";
        return false;
    }
    // Unknown keys are looked for before any value is stored. A misspelt "cellsize" thus gives an
    // error instead of quietly leaving CellSize at 0.25.
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        bool known = false;
        for (const auto& f : fields) {
            known = known || it.key() == f.Key;
        }
        for (const char* k : otherKeys) {
            known = known || it.key() == k;
        }
        if (!known) {
            error = std::string("unknown field \"") + it.key() + "\" in " + what;
            return false;
        }
    }
    // Values are stored one by one, so a failure at the third field can leave the first two
    // already written. FromJson drops its whole settings object in that case.
    for (const auto& f : fields) {
        const auto it = obj.find(f.Key);
        if (it == obj.end()) {
            continue;  // keeps the default
        }
        if (!it->is_number()) {
            error = std::string(what) + "." + f.Key + " must be a number";
            return false;
        }
        const double v = it->get<double>();
        // The test is negated so that a NaN, which fails both comparisons, would be refused too.
        // Checking the double before the cast keeps values such as 1e300 from reaching the float.
        if (!(v >= f.Min && v <= f.Max)) {
            error = std::string(what) + "." + f.Key + " must lie in [" + std::to_string(f.Min) + ", " +
                    std::to_string(f.Max) + "]";
            return false;
        }
        *f.Target = static_cast<float>(v);
    }
    return true;
}

}  // namespace

// Exact, case-sensitive search in list order; null means no such name. The pointer refers to an
// element of Agents, so adding or removing agents can invalidate it.
const NavAgentSettings* NavSettings::FindAgent(std::string_view name) const {
    for (const auto& a : Agents) {
        if (a.Name == name) {
            return &a;
        }
    }
    return nullptr;
}

std::optional<NavSettings> NavSettings::FromJson(std::string_view text, std::string* error) {
    std::string reason;
    // Captures reason by reference, so it reports the text set just before the call. On success
    // *error is left untouched.
    auto fail = [&]() -> std::optional<NavSettings> {
        if (error != nullptr) {
            *error = reason;
        }
        return std::nullopt;
    };
    if (text.size() > MAX_FILE_BYTES) {
        reason = "navigation settings are larger than 64 KiB";
        return fail();
    }
    // The last two arguments turn exceptions off and let comments through; malformed text then
    // comes back as a discarded value, tested below.
    const auto doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false, true);
    if (doc.is_discarded() || !doc.is_object()) {
        reason = "navigation settings are not a JSON object";
        return fail();
    }
    NavSettings settings;
    NavBuildSettings& b = settings.Build;
    const nlohmann::json empty = nlohmann::json::object();
    const auto build = doc.find("build");
    // The first call has no numeric fields and only refuses top-level keys other than build and
    // agents. A missing build section is read as an empty object, which keeps every default.
    if (!ReadFields(doc, "navigation settings", {}, {"build", "agents"}, reason) ||
        !ReadFields(build != doc.end() ? *build : empty, "build",
                    {{"cellSize", &b.CellSize, 0.05f, 2.0f},
                     {"cellHeight", &b.CellHeight, 0.02f, 2.0f},
                     {"maxEdgeLength", &b.MaxEdgeLength, 0.0f, 100.0f},
                     {"maxSimplificationError", &b.MaxSimplificationError, 0.0f, 10.0f},
                     {"minRegionSize", &b.MinRegionSize, 0.0f, 150.0f},
                     {"mergeRegionSize", &b.MergeRegionSize, 0.0f, 150.0f},
                     {"detailSampleDistance", &b.DetailSampleDistance, 0.0f, 100.0f},
                     {"detailSampleMaxError", &b.DetailSampleMaxError, 0.0f, 100.0f}},
                    {"partition"}, reason)) {
        return fail();
    }
    if (build != doc.end() && build->contains("partition")) {
        // A partition that is not a string matches none of the three names and ends in the same
        // error as an unknown one.
        const auto& p = (*build)["partition"];
        const std::string name = p.is_string() ? p.get<std::string>() : std::string();
        if (name == "watershed") {
            b.Partition = NavPartition::WATERSHED;
        } else if (name == "monotone") {
            b.Partition = NavPartition::MONOTONE;
        } else if (name == "layers") {
            b.Partition = NavPartition::LAYERS;
        } else {
            reason = "build.partition must be \"watershed\", \"monotone\" or \"layers\"";
            return fail();
        }
    }
    const auto agents = doc.find("agents");
    if (agents == doc.end() || !agents->is_array() || agents->empty() || agents->size() > MAX_AGENTS) {
        reason = "\"agents\" must be an array of 1 to 16 agent kinds";
        return fail();
    }
    for (const auto& entry : *agents) {
        // Starts from the defaults: an entry with only a name gets radius 0.5 and height 2.0.
        NavAgentSettings a;
        if (!ReadFields(entry, "agent",
                        {{"radius", &a.Radius, 0.05f, 5.0f},
                         {"height", &a.Height, 0.1f, 10.0f},
                         {"maxClimb", &a.MaxClimb, 0.0f, 5.0f},
                         {"maxSlope", &a.MaxSlopeDegrees, 0.0f, 89.0f}},
                        {"name"}, reason)) {
            return fail();
        }
        const auto name = entry.find("name");
        if (name == entry.end() || !name->is_string() || name->get_ref<const std::string&>().empty() ||
            name->get_ref<const std::string&>().size() > 64) {
            reason = "every agent needs a \"name\" of 1 to 64 characters";
            return fail();
        }
        a.Name = name->get<std::string>();
        // Looks only at agents accepted so far, so it must run before push_back, or each agent
        // would find itself.
        if (settings.FindAgent(a.Name) != nullptr) {
            reason = "agent \"" + a.Name + "\" is listed twice";
            return fail();
        }
        settings.Agents.push_back(std::move(a));
    }
    return settings;
}

std::optional<NavSettings> NavSettings::LoadFile(const std::filesystem::path& path, std::string* error) {
    // Read through the file layer's one bounded reader, like every data file.
    std::vector<uint8_t> bytes;
    std::string readError;
    if (!FileSystem::Disk().ReadAll(path, MAX_FILE_BYTES, bytes, readError)) {
        if (error != nullptr) {
            *error = path.string() + ": " + readError;
        }
        return std::nullopt;
    }
    const std::string text(bytes.begin(), bytes.end());
    auto result = FromJson(text, error);
    // FromJson has set *error by now, so the path can be put in front of its reason.
    if (!result && error != nullptr) {
        *error = path.string() + ": " + *error;
    }
    return result;
}

}  // namespace bt::navigation
