/*
 * Turns a player record into an ordered JSON object and back, checking strictly on the way in.
 * FromJsonText parses the text and hands it to FromJson, which runs a fresh JsonDecoder. Its
 * Decode visits the top-level fields in a fixed order and fills a scratch PlayerData, mostly
 * through that type's own adders. The helpers report through Fail and return false or null, so
 * decoding stops at the first problem and the result carries either a full record or one error
 * text.
 */
#include "progress/nrbf/PlayerDataJson.h"

#include <limits>
#include <string>

namespace bt::nrbf {

namespace {

using Json = nlohmann::ordered_json;

// Used for one document per instance, because m_error holds the text of the failure that ended the
// run.
class JsonDecoder {
public:
    ReadResult Run(const Json& json) {
        ReadResult result;
        // Decode fills this local as it goes, so after a failure it may be half filled; it reaches
        // the result only on success.
        PlayerData data;
        if (Decode(json, data)) {
            result.Data = std::move(data);
        } else {
            result.Error = m_error;
        }
        return result;
    }

private:
    // Returns false so that callers can record the error and leave in one statement. A typical
    // text is "worldStatesList[2].worldNum: missing".
    bool Fail(const std::string& path, const std::string& message) {
        m_error = path + ": " + message;
        return false;
    }

    // Accepts integers that fit 32 bits and rejects all else, including floating-point numbers
    // such as 5.0. On false, out is left untouched.
    static bool Int32(const Json& value, int32_t& out) {
        // Must be tested first, because is_number_integer is also true for unsigned values. Read
        // as int64_t, 18446744073709551615 would turn into -1 and pass the range check below.
        if (value.is_number_unsigned()) {
            auto number = value.get<uint64_t>();
            if (number > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
                return false;
            }
            out = static_cast<int32_t>(number);
            return true;
        }
        if (value.is_number_integer()) {
            auto number = value.get<int64_t>();
            if (number < std::numeric_limits<int32_t>::min() ||
                number > std::numeric_limits<int32_t>::max()) {
                return false;
            }
            out = static_cast<int32_t>(number);
            return true;
        }
        return false;
    }

    // The pointer refers into the given object, so it is valid only while that document lives. An
    // empty path means the top level, where the error shows the bare name.
    const Json* Field(const Json& object, const std::string& path, const char* name) {
        auto it = object.find(name);
        if (it == object.end()) {
            Fail(path.empty() ? name : path + "." + name, "missing");
            return nullptr;
        }
        return &*it;
    }

    // Decode calls this before it looks up fields, so a misspelt "coins" is reported as "coins:
    // unknown field" rather than as "Coins: missing".
    bool OnlyFields(const Json& object, const std::string& path, std::initializer_list<const char*> names) {
        for (auto it = object.begin(); it != object.end(); ++it) {
            bool known = false;
            for (const char* name : names) {
                known = known || it.key() == name;
            }
            if (!known) {
                return Fail(path.empty() ? it.key() : path + "." + it.key(), "unknown field");
            }
        }
        return true;
    }

    bool IntField(const Json& object, const std::string& path, const char* name, int32_t& out) {
        const Json* value = Field(object, path, name);
        if (value == nullptr) {
            return false;
        }
        if (!Int32(*value, out)) {
            return Fail(path.empty() ? name : path + "." + name, "expected a 32-bit integer");
        }
        return true;
    }

    // Hands the strings to add one by one in array order, so elements before a bad one have
    // already been added when this fails. It looks up top-level fields only, hence the empty path.
    template <typename Add>
    bool StringArray(const Json& object, const char* name, Add add) {
        const Json* value = Field(object, "", name);
        if (value == nullptr) {
            return false;
        }
        if (!value->is_array()) {
            return Fail(name, "expected an array of strings");
        }
        for (size_t i = 0; i < value->size(); ++i) {
            const Json& element = (*value)[i];
            if (!element.is_string()) {
                return Fail(std::string(name) + "[" + std::to_string(i) + "]", "expected a string");
            }
            add(element.get<std::string>());
        }
        return true;
    }

    bool Decode(const Json& json, PlayerData& data) {
        if (!json.is_object()) {
            return Fail("document", "expected an object");
        }
        if (!OnlyFields(json, "",
                        {"worldStatesList", "Coins", "activeWorldsCount", "activeCharacter", "weapons",
                         "characters", "upgrades"})) {
            return false;
        }
        const Json* worlds = Field(json, "", "worldStatesList");
        if (worlds == nullptr) {
            return false;
        }
        if (!worlds->is_array()) {
            return Fail("worldStatesList", "expected an array of worlds");
        }
        for (size_t i = 0; i < worlds->size(); ++i) {
            const std::string path = "worldStatesList[" + std::to_string(i) + "]";
            const Json& world = (*worlds)[i];
            if (!world.is_object()) {
                return Fail(path, "expected an object");
            }
            if (!OnlyFields(world, path, {"scores", "worldNum"})) {
                return false;
            }
            WorldState state;
            const Json* scores = Field(world, path, "scores");
            if (scores == nullptr) {
                return false;
            }
            // The size is checked before any element is read, and the loop stops at the first bad
            // score. Nine scores, eleven scores or one fractional score all give the same error
            // for the whole array.
            bool valid = scores->is_array() && scores->size() == state.scores.size();
            for (size_t s = 0; valid && s < state.scores.size(); ++s) {
                valid = Int32((*scores)[s], state.scores[s]);
            }
            if (!valid) {
                return Fail(path + ".scores", "expected an array of 10 integers");
            }
            if (!IntField(world, path, "worldNum", state.worldNum)) {
                return false;
            }
            // Going through the adder builds capacity and version along with the values: five
            // worlds end with capacity 8 and version 5.
            data.AddWorldState(state);
        }
        if (!IntField(json, "", "Coins", data.Coins) ||
            !IntField(json, "", "activeWorldsCount", data.activeWorldsCount)) {
            return false;
        }
        const Json* character = Field(json, "", "activeCharacter");
        if (character == nullptr) {
            return false;
        }
        if (!character->is_string()) {
            return Fail("activeCharacter", "expected a string");
        }
        data.activeCharacter = character->get<std::string>();
        if (!StringArray(json, "weapons", [&](std::string s) { data.AddWeapon(std::move(s)); }) ||
            !StringArray(json, "characters", [&](std::string s) { data.AddCharacter(std::move(s)); })) {
            return false;
        }
        const Json* upgrades = Field(json, "", "upgrades");
        if (upgrades == nullptr) {
            return false;
        }
        if (!upgrades->is_object()) {
            return Fail("upgrades", "expected an object of integer levels");
        }
        // Iteration follows document order, which becomes the table's insertion order. Keys in a
        // JSON object are unique, so each call inserts and the version ends equal to the number of
        // upgrades.
        for (auto it = upgrades->begin(); it != upgrades->end(); ++it) {
            int32_t level = 0;
            if (!Int32(it.value(), level)) {
                return Fail("upgrades." + it.key(), "expected a 32-bit integer");
            }
            data.SetUpgrade(it.key(), level);
        }
        return true;
    }

    std::string m_error;
};

}  // namespace

nlohmann::ordered_json PlayerDataJson::ToJson(const PlayerData& data) {
    // Created as an array explicitly so that a record without worlds gives [] and not null, which
    // Decode would refuse. The upgrades object below is created explicitly for the same reason.
    Json worlds = Json::array();
    for (const WorldState& world : data.worldStatesList) {
        worlds.push_back(Json{{"scores", world.scores}, {"worldNum", world.worldNum}});
    }
    Json upgrades = Json::object();
    for (const auto& [key, level] : data.upgrades) {
        // A key that occurs twice in the vector keeps its first position but takes the last level:
        // a=1, b=2, a=3 is written as a=3, b=2.
        upgrades[key] = level;
    }
    return Json{{"worldStatesList", std::move(worlds)},
                {"Coins", data.Coins},
                {"activeWorldsCount", data.activeWorldsCount},
                {"activeCharacter", data.activeCharacter},
                {"weapons", data.weapons},
                {"characters", data.characters},
                {"upgrades", std::move(upgrades)}};
}

ReadResult PlayerDataJson::FromJson(const nlohmann::ordered_json& json) {
    return JsonDecoder().Run(json);
}

ReadResult PlayerDataJson::FromJsonText(std::string_view text) {
    // The last argument turns parse exceptions off, so malformed or empty text comes back as a
    // discarded value. Valid JSON of the wrong kind, such as [], passes here and is refused by
    // Decode.
    Json json = Json::parse(text.begin(), text.end(), nullptr, false);
    if (json.is_discarded()) {
        ReadResult result;
        result.Error = "document: not valid JSON";
        return result;
    }
    return FromJson(json);
}

}  // namespace bt::nrbf
