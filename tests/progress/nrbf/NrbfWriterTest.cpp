/*
 * Checks that the writer produces the exact bytes of the reference files and that the reader
 * recovers values as well as collection bookkeeping from them. The corpus tests pair a JSON file
 * with a binary file of the same name. The round-trip tests build saves in code, write them, read
 * them back and write them again. The remaining tests pin down the growth rules for list
 * capacities and hash sizes, on which the byte-for-byte match depends, and the PlayerData helpers
 * that apply them.
 */
#include <gtest/gtest.h>

#include "progress/nrbf/CollectionGrowth.h"
#include "progress/nrbf/NrbfReader.h"
#include "progress/nrbf/NrbfWriter.h"
#include "progress/nrbf/PlayerDataJson.h"
#include "progress/nrbf/TestFiles.h"
#include "progress/nrbf/TestPrinters.h"

namespace bt::nrbf {
namespace {

using test::NrbfTestDir;
using test::ReadBytes;
using test::ReadText;

// The corpus files were written by the runtime's own formatter from the JSON
// files next to them; our writer must produce the very same bytes.
class NrbfCorpusTest : public ::testing::TestWithParam<const char*> {
protected:
    PlayerData FromJsonFile() const {
        ReadResult parsed = PlayerDataJson::FromJsonText(
            ReadText(NrbfTestDir() / "data" / (std::string(GetParam()) + ".json")));
        // EXPECT is used because ASSERT cannot appear in a function that returns a value. The
        // fallback to an empty PlayerData then avoids reading an empty optional.
        EXPECT_TRUE(parsed.Data) << parsed.Error;
        return parsed.Data.value_or(PlayerData{});
    }
    std::vector<uint8_t> CorpusBytes() const {
        return ReadBytes(NrbfTestDir() / "corpus" / (std::string(GetParam()) + ".dat"));
    }
};

TEST_P(NrbfCorpusTest, WriterMatchesFormatterByteForByte) {
    std::vector<uint8_t> expected = CorpusBytes();
    // Comparing against an unread or empty file would give only a confusing mismatch, so this
    // stops first.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(NrbfWriter::Write(FromJsonFile()), expected);
}

TEST_P(NrbfCorpusTest, ReaderGetsEveryFieldAndRewritesTheSameFile) {
    std::vector<uint8_t> bytes = CorpusBytes();
    ReadResult result = NrbfReader::ReadPlayerData(bytes);
    ASSERT_TRUE(result.Data) << result.Error;
    PlayerData expected = FromJsonFile();
    // Compares the values alone and prints them as JSON on a mismatch. The == below also covers
    // the bookkeeping, so a failure there alone points at capacities or counters.
    EXPECT_TRUE(result.Data->SameValues(expected)) << PlayerDataJson::ToJson(*result.Data).dump();
    // Bookkeeping read from the file equals what appending in order gives.
    EXPECT_EQ(*result.Data, expected);
    EXPECT_EQ(NrbfWriter::Write(*result.Data), bytes);
}

// Each name selects both data/<name>.json and corpus/<name>.dat, so a new case needs both files.
INSTANTIATE_TEST_SUITE_P(Files, NrbfCorpusTest, ::testing::Values("fresh", "typical", "chinese"),
                         [](const auto& info) { return std::string(info.param); });

// Entries go in through the Add helpers, which keep the bookkeeping in step. One weapon gives
// capacity 4 and counter 1; three worlds give capacity 4 and counter 3.
PlayerData Fresh() {
    PlayerData data;
    data.Coins = 500;
    data.activeWorldsCount = 3;
    data.activeCharacter = "Tavik";
    data.AddCharacter("Tavik");
    data.AddWeapon("pistol");
    for (int32_t n = 1; n <= 3; ++n) {
        data.AddWorldState(WorldState{{}, n});
    }
    return data;
}

struct RoundTripCase {
    const char* Name;
    // A plain function pointer, so the lambdas in the cases below must not capture anything.
    PlayerData (*Make)();
};

void PrintTo(const RoundTripCase& c, std::ostream* out) {
    *out << c.Name;
}

class NrbfRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(NrbfRoundTripTest, ReadsBackEveryValueAndTheBookkeeping) {
    PlayerData data = GetParam().Make();
    std::vector<uint8_t> bytes = NrbfWriter::Write(data);
    ReadResult result = NrbfReader::ReadPlayerData(bytes);
    ASSERT_TRUE(result.Data) << result.Error;
    EXPECT_EQ(*result.Data, data) << PlayerDataJson::ToJson(*result.Data).dump();
    // Writing the result again must give the same bytes, which also catches a difference that ==
    // on PlayerData would not see.
    EXPECT_EQ(NrbfWriter::Write(*result.Data), bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NrbfRoundTripTest,
    ::testing::Values(
        RoundTripCase{"Fresh", &Fresh}, RoundTripCase{"AllEmpty", [] { return PlayerData{}; }},
        RoundTripCase{"TableEmptiedAfterUse",
                      [] {
                          PlayerData data;
                          data.UpgradesState = DictionaryState{5, 7};  // held entries once, none now
                          return data;
                      }},
        RoundTripCase{"SpareCapacityAndHighVersions",
                      [] {
                          PlayerData data = Fresh();
                          // Neither number follows from the contents: one weapon would give
                          // capacity 4 and counter 1. The writer has to store what it is given and
                          // not recompute it.
                          data.WeaponsState = ListState{64, 1234};
                          // A capacity of 5 cannot come from doubling 4, but it holds the three
                          // worlds and so must be kept as it is.
                          data.WorldStatesListState = ListState{5, 77};
                          return data;
                      }},
        RoundTripCase{
            "LongListsAndManyUpgrades",
            [] {
                PlayerData data = Fresh();
                for (int i = 0; i < 300; ++i) {
                    // With "pistol" this makes 301 weapons, so the capacity doubles from 4 up to
                    // 512 and the array ends in a long run of nulls.
                    data.AddWeapon("weapon_" + std::to_string(i));
                }
                for (int i = 0; i < 40; ++i) {
                    // Values run from -7 to 110, so negative numbers are covered. Forty entries
                    // push the hash size through 3, 7, 17 and 37 to 89.
                    data.SetUpgrade("upgrade_" + std::to_string(i), i * 3 - 7);
                }
                for (int32_t n = 4; n <= 9; ++n) {
                    // Covers both ends of the Int32 range. The minimum is spelled as a subtraction
                    // because 2147483648 alone does not fit an int.
                    data.AddWorldState(WorldState{{n, -n, 2147483647, -2147483647 - 1, 0, 0, 0, 0, 0, 9}, n});
                }
                return data;
            }},
        RoundTripCase{"NonAsciiAndEmptyStrings",
                      [] {
                          PlayerData data = Fresh();
                          data.activeCharacter = "";
                          data.AddWeapon("");
                          // Three characters but nine UTF-8 bytes, so a length prefix that counted
                          // characters would be wrong.
                          data.AddWeapon("霰弹枪");
                          data.AddCharacter("米拉 😀");
                          data.SetUpgrade("生命", 3);
                          data.SetUpgrade(std::string(200, 'k'), 1);  // two-byte length prefix
                          return data;
                      }}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(NrbfWriterTest, GrowsBookkeepingThatNoLongerFitsTheContents) {
    PlayerData data = Fresh();
    data.weapons.assign(5, "pistol");        // edited directly: capacity 4 is too small
    data.upgrades.emplace_back("armor", 2);  // HashSize 0 with an entry
    ReadResult result = NrbfReader::ReadPlayerData(NrbfWriter::Write(data));
    ASSERT_TRUE(result.Data) << result.Error;
    // Only the values can match: data still holds capacity 4 and hash size 0, while the stream
    // carries the enlarged numbers checked below.
    EXPECT_TRUE(result.Data->SameValues(data));
    EXPECT_EQ(result.Data->WeaponsState.Capacity, 8);
    EXPECT_EQ(result.Data->UpgradesState.HashSize, 3);
}

TEST(NrbfWriterTest, EmptyListsShareOneEmptyArray) {
    PlayerData data;  // weapons and characters never held an entry
    GraphResult graph = NrbfReader::ReadGraph(NrbfWriter::Write(data));
    ASSERT_TRUE(graph.Graph) << graph.Error;
    const NrbfObject* root = graph.Graph->Find(graph.Graph->RootId);
    ASSERT_NE(root, nullptr);
    // Follows a root member to its list object and returns the id that the list's _items refers
    // to.
    auto itemsId = [&](const char* member) {
        const NrbfObject* list = graph.Graph->Find(graph.Graph->Member(*root, member)->ObjectId);
        return graph.Graph->Member(*list, "_items")->ObjectId;
    };
    // Equal ids mean that both lists point at one array object in the stream, not at two empty
    // ones with the same contents.
    EXPECT_EQ(itemsId("weapons"), itemsId("characters"));
}

TEST(CollectionGrowthTest, FollowsTheRuntimeGrowthRules) {
    struct ListCase {
        int32_t Capacity;
        size_t Count;
        int32_t Expected;
    };
    // An empty list starts at 4 and then doubles until the count fits: 100 entries need 4, 8, 16,
    // 32, 64, 128. A capacity that is already large enough stays, as 16 does for 3 entries, and 5
    // doubles to 10.
    for (ListCase c : {ListCase{0, 0, 0}, ListCase{0, 1, 4}, ListCase{0, 4, 4}, ListCase{0, 5, 8},
                       ListCase{0, 100, 128}, ListCase{16, 3, 16}, ListCase{5, 6, 10}}) {
        EXPECT_EQ(CollectionGrowth::ListCapacityFor(c.Capacity, c.Count), c.Expected)
            << c.Capacity << " " << c.Count;
    }
    struct HashCase {
        int32_t HashSize;
        size_t Count;
        int32_t Expected;
    };
    // Each step at least doubles the size and takes the next prime from a table, so 8 entries go
    // through 3 and 7 to 17. For 1000 entries the steps are 3, 7, 17, 37, 89, 197, 431, 919 and
    // 1931. Size 7 stays although the table is empty.
    for (HashCase c : {HashCase{0, 0, 0}, HashCase{0, 1, 3}, HashCase{0, 3, 3}, HashCase{0, 4, 7},
                       HashCase{0, 6, 7}, HashCase{0, 8, 17}, HashCase{0, 18, 37}, HashCase{0, 40, 89},
                       HashCase{7, 0, 7}, HashCase{0, 1000, 1931}}) {
        EXPECT_EQ(CollectionGrowth::HashSizeFor(c.HashSize, c.Count), c.Expected)
            << c.HashSize << " " << c.Count;
    }
    // Beyond the table: next prime p >= min with (p - 1) % 101 != 0.
    EXPECT_EQ(CollectionGrowth::GetPrime(7199370), 7199371);
}

TEST(PlayerDataTest, AppendHelpersKeepTheBookkeeping) {
    PlayerData data;
    for (int i = 0; i < 5; ++i) {
        data.AddWeapon("w" + std::to_string(i));
    }
    // The fifth weapon no longer fits 4 slots, so the capacity doubles to 8. The counter moves
    // once per append.
    EXPECT_EQ(data.WeaponsState, (ListState{8, 5}));
    data.SetUpgrade("health", 1);
    data.SetUpgrade("armor", 1);
    data.SetUpgrade("health", 2);  // overwrite: no new entry, counter still moves
    // The overwritten key keeps its first position, so the order of entries is the order in which
    // keys were first set.
    EXPECT_EQ(data.upgrades, (std::vector<std::pair<std::string, int32_t>>{{"health", 2}, {"armor", 1}}));
    EXPECT_EQ(data.UpgradesState, (DictionaryState{3, 3}));
    EXPECT_EQ(data.FindUpgrade("health"), 2);
    EXPECT_EQ(data.FindUpgrade("speed"), std::nullopt);
    // With two entries present, "a" fills the third slot of size 3 and "b" forces the step to 7.
    for (const char* key : {"a", "b"}) {
        data.SetUpgrade(key, 0);
    }
    EXPECT_EQ(data.UpgradesState.HashSize, 7);
}

}  // namespace
}  // namespace bt::nrbf
