/*
 * Checks the conversion between PlayerData and its JSON text. One good document goes through
 * FromJsonText and back through ToJson, and must come out as the same text. The bad documents are
 * run as parameters: a case either gives its whole text or names one field of the good document to
 * replace, and the exact error message is compared.
 */
#include <gtest/gtest.h>

#include "progress/nrbf/PlayerDataJson.h"

namespace bt::nrbf {
namespace {

// The round trip compares dump() with this text byte for byte, so it must stay compact and keep
// its keys in the order ToJson writes them.
constexpr const char* SAMPLE =
    R"({"worldStatesList":[{"scores":[1,2,3,4,5,6,7,8,9,10],"worldNum":1},{"scores":[0,0,0,0,0,0,0,0,0,0],"worldNum":2}],)"
    R"("Coins":250,"activeWorldsCount":2,"activeCharacter":"Tavik","weapons":["pistol","霰弹枪"],)"
    R"("characters":["Tavik"],"upgrades":{"speed":2,"armor":1,"health":3}})";

TEST(PlayerDataJsonTest, ConvertsBothWaysInTheDocumentedShape) {
    ReadResult result = PlayerDataJson::FromJsonText(SAMPLE);
    ASSERT_TRUE(result.Data) << result.Error;
    const PlayerData& data = *result.Data;
    EXPECT_EQ(data.worldStatesList.size(), 2u);
    EXPECT_EQ(data.worldStatesList[0].scores[9], 10);
    EXPECT_EQ(data.weapons[1], "霰弹枪");
    // Key order is kept, not sorted.
    EXPECT_EQ(data.upgrades,
              (std::vector<std::pair<std::string, int32_t>>{{"speed", 2}, {"armor", 1}, {"health", 3}}));
    // The JSON holds no bookkeeping, so FromJsonText has to supply it: two worlds give capacity 4
    // and version 2, and three upgrades give 3 and 3.
    EXPECT_EQ(data.WorldStatesListState, (ListState{4, 2}));
    EXPECT_EQ(data.UpgradesState, (DictionaryState{3, 3}));
    EXPECT_EQ(PlayerDataJson::ToJson(data).dump(), SAMPLE);
}

struct BadDocument {
    const char* Name;
    const char* Text;
    const char* Error;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const BadDocument& c, std::ostream* out) {
    *out << c.Name;
}

class PlayerDataJsonErrorTest : public ::testing::TestWithParam<BadDocument> {};

// Replaces one field of the sample document.
std::string With(const std::string& field, const std::string& value) {
    // The ordered type keeps the other keys in place. A name the sample lacks is added beside
    // them, which is how "coins" becomes an unknown field while "Coins" is still there.
    nlohmann::ordered_json json = nlohmann::ordered_json::parse(SAMPLE);
    json[field] = nlohmann::ordered_json::parse(value);
    return json.dump();
}

TEST_P(PlayerDataJsonErrorTest, NamesTheWrongField) {
    std::string text = GetParam().Text;
    // "field:Coins=2147483648" has its first '=' at 11, so the name is the 5 characters from 6 and
    // the rest is parsed as JSON. Text without the prefix is used as it stands.
    if (text.rfind("field:", 0) == 0) {
        size_t eq = text.find('=');
        text = With(text.substr(6, eq - 6), text.substr(eq + 1));
    }
    ReadResult result = PlayerDataJson::FromJsonText(text);
    EXPECT_FALSE(result.Data);
    EXPECT_EQ(result.Error, GetParam().Error);
}

// 2147483648 is one more than an int32_t can hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerDataJsonErrorTest,
    ::testing::Values(
        BadDocument{"NotJson", "{", "document: not valid JSON"},
        BadDocument{"NotObject", "[1]", "document: expected an object"},
        BadDocument{
            "ShortScores",
            R"(field:worldStatesList=[{"scores":[0,0,0,0,0,0,0,0,0,0],"worldNum":1},{"scores":[1],"worldNum":2}])",
            "worldStatesList[1].scores: expected an array of 10 integers"},
        BadDocument{"FractionalScore",
                    R"(field:worldStatesList=[{"scores":[0,0,0,0,0,0,0,0,0,0.5],"worldNum":1}])",
                    "worldStatesList[0].scores: expected an array of 10 integers"},
        BadDocument{"MissingWorldNum", R"(field:worldStatesList=[{"scores":[0,0,0,0,0,0,0,0,0,0]}])",
                    "worldStatesList[0].worldNum: missing"},
        BadDocument{"CoinsOutOfRange", "field:Coins=2147483648", "Coins: expected a 32-bit integer"},
        BadDocument{"CoinsText", R"(field:Coins="5")", "Coins: expected a 32-bit integer"},
        BadDocument{"CharacterNotString", "field:activeCharacter=null", "activeCharacter: expected a string"},
        BadDocument{"WeaponNotString", R"(field:weapons=["a",3])", "weapons[1]: expected a string"},
        BadDocument{"UpgradesArray", "field:upgrades=[]", "upgrades: expected an object of integer levels"},
        BadDocument{"UpgradeLevel", R"(field:upgrades={"health":"x"})",
                    "upgrades.health: expected a 32-bit integer"},
        BadDocument{"UnknownField", "field:coins=1", "coins: unknown field"},
        BadDocument{"MissingField", R"({"worldStatesList":[]})", "Coins: missing"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace bt::nrbf
