/*
 * Checks that the C++ save code and a C# tool run under mono understand each other's player files.
 * Each case builds a PlayerData in memory, and two parameterised tests carry it across, one in
 * each direction. In the first, our writer makes the binary file and the tool turns it into JSON,
 * which is compared with the original. In the second, our JSON goes to the tool and the binary it
 * returns goes through our reader. The two programs exchange data only through files in a
 * temporary directory made for each test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "progress/nrbf/NrbfReader.h"
#include "progress/nrbf/NrbfWriter.h"
#include "progress/nrbf/PlayerDataJson.h"
#include "progress/nrbf/TestPrinters.h"

namespace bt::nrbf {
namespace {

namespace fs = std::filesystem;

// An unopened or empty file gives an empty string, so a missing output surfaces later as a parse
// or read failure.
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream closes when the function returns, so the data has been flushed before the tool is
// started on the file.
void Spill(const fs::path& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

struct InteropCase {
    const char* Name;
    // A plain function pointer: Fresh fits directly, and the lambdas in the case list convert
    // because they capture nothing.
    PlayerData (*Make)();
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the
// struct's raw bytes.
void PrintTo(const InteropCase& c, std::ostream* out) {
    *out << c.Name;
}

PlayerData Fresh() {
    PlayerData data;
    data.Coins = 1000;
    data.activeWorldsCount = 3;
    data.activeCharacter = "Tavik";
    data.AddCharacter("Tavik");
    data.AddWeapon("pistol");
    for (int32_t n = 1; n <= 3; ++n) {
        data.AddWorldState(WorldState{{}, n});
    }
    return data;
}

// Runs the C# tool; on failure the returned text holds its error output.
class InteropTool : public ::testing::TestWithParam<InteropCase> {
protected:
    void SetUp() override {
        // A failed assertion here skips the test body, but TearDown still runs; m_dir is then an
        // empty path and nothing is removed.
        ASSERT_TRUE(fs::exists(BT_MONO)) << "mono is required for the interop tests (found: '" BT_MONO "')";
        ASSERT_TRUE(fs::exists(BT_INTEROP_EXE)) << "interop tool not built: " BT_INTEROP_EXE;
        // The process id keeps test processes running side by side apart, and the case name
        // separates cases within one process.
        m_dir = fs::temp_directory_path() /
                ("bt_nrbf_interop_" + std::to_string(::getpid()) + "_" + GetParam().Name);
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        // The error_code overload reports a failed cleanup here instead of throwing, so leftovers
        // don't fail the test.
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    bool Run(const char* command, const fs::path& in, const fs::path& out, std::string& error) {
        fs::path errors = m_dir / "stderr.txt";
        // The single quotes keep paths with spaces whole in the shell; the command word goes in
        // bare.
        std::string line = std::string("'") + BT_MONO + "' '" + BT_INTEROP_EXE + "' " + command + " '" +
                           in.string() + "' '" + out.string() + "' 2>'" + errors.string() + "'";
        // system waits for the tool to finish, so the error file is complete when it is read.
        int status = std::system(line.c_str());
        error = Slurp(errors);
        return status == 0;
    }

    fs::path m_dir;
};

TEST_P(InteropTool, FormatterReadsOurFileWithEveryFieldEqual) {
    PlayerData data = GetParam().Make();
    std::vector<uint8_t> bytes = NrbfWriter::Write(data);
    Spill(m_dir / "ours.dat", bytes.data(), bytes.size());
    std::string error;
    ASSERT_TRUE(Run("read", m_dir / "ours.dat", m_dir / "theirs.json", error)) << error;

    // With exceptions turned off, malformed JSON gives a discarded value, which the next assertion
    // catches.
    auto json = nlohmann::ordered_json::parse(Slurp(m_dir / "theirs.json"), nullptr, false);
    ASSERT_FALSE(json.is_discarded());
    // Copied before the erase, so FromJson sees only the player's fields and the capacities can be
    // checked separately.
    nlohmann::ordered_json capacities = json["capacities"];
    json.erase("capacities");
    ReadResult read = PlayerDataJson::FromJson(json);
    ASSERT_TRUE(read.Data) << read.Error;
    EXPECT_TRUE(read.Data->SameValues(data)) << json.dump();
    EXPECT_EQ(capacities["worldStatesList"], data.WorldStatesListState.Capacity);
    EXPECT_EQ(capacities["weapons"], data.WeaponsState.Capacity);
    EXPECT_EQ(capacities["characters"], data.CharactersState.Capacity);
}

TEST_P(InteropTool, WeReadFormatterFileWithEveryFieldEqual) {
    PlayerData data = GetParam().Make();
    std::string json = PlayerDataJson::ToJson(data).dump();
    Spill(m_dir / "input.json", json.data(), json.size());
    std::string error;
    ASSERT_TRUE(Run("write", m_dir / "input.json", m_dir / "theirs.dat", error)) << error;

    std::string theirs = Slurp(m_dir / "theirs.dat");
    std::vector<uint8_t> bytes(theirs.begin(), theirs.end());
    ReadResult read = NrbfReader::ReadPlayerData(bytes);
    ASSERT_TRUE(read.Data) << read.Error;
    EXPECT_TRUE(read.Data->SameValues(data)) << PlayerDataJson::ToJson(*read.Data).dump();
    // Lists and the table were filled by appending on both sides, so the
    // bookkeeping matches too, and so does every byte of the stream.
    EXPECT_EQ(*read.Data, data);
    EXPECT_EQ(NrbfWriter::Write(data), bytes);
}

// Seven cases and two tests make fourteen runs. The names become test name suffixes, so they must
// be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, InteropTool,
    ::testing::Values(
        InteropCase{"FreshPlayer", &Fresh},
        InteropCase{
            "SeveralWorlds",
            [] {
                PlayerData data = Fresh();
                for (int32_t n = 4; n <= 7; ++n) {
                    // World 4 gets scores 40, 80 and then zeros; world 7 gets 70, 140, zeros and a
                    // final 1.
                    data.AddWorldState(WorldState{{n * 10, n * 20, 0, 0, 0, 0, 0, 0, 0, n == 7 ? 1 : 0}, n});
                }
                // The last score is the largest signed 32-bit value.
                data.worldStatesList[0].scores = {1, 2, 3, 4, 5, 6, 7, 8, 9, 2147483647};
                data.activeWorldsCount = 7;
                return data;
            }},
        InteropCase{"UpgradesWithEntries",
                    [] {
                        PlayerData data = Fresh();
                        int32_t level = 1;
                        for (const char* key : {"health", "armor", "speed", "ammo", "shotgun", "uzi"}) {
                            data.SetUpgrade(key, level++);
                        }
                        return data;
                    }},
        InteropCase{"EmptyEverything",
                    [] {
                        PlayerData data;
                        data.Coins = -1;
                        return data;
                    }},
        InteropCase{"SpareCapacity",
                    [] {
                        PlayerData data = Fresh();
                        for (const char* weapon : {"shotgun", "uzi", "rifle", "sniper"}) {
                            data.AddWeapon(weapon);
                        }
                        for (int32_t n = 4; n <= 9; ++n) {
                            data.AddWorldState(WorldState{{}, n});
                        }
                        return data;
                    }},
        InteropCase{"ChineseStrings",
                    [] {
                        // Each of these characters takes three bytes in UTF-8, so a length counted
                        // in characters would differ from one counted in bytes: 3 against 9 for
                        // the name.
                        PlayerData data = Fresh();
                        data.activeCharacter = "塔维克";
                        data.AddCharacter("塔维克");
                        data.AddWeapon("霰弹枪");
                        data.SetUpgrade("生命值", 2);
                        data.SetUpgrade("护甲", 1);
                        return data;
                    }},
        InteropCase{"LongLists",
                    [] {
                        PlayerData data = Fresh();
                        for (int i = 0; i < 100; ++i) {
                            data.AddWeapon("weapon_" + std::to_string(i));
                        }
                        for (int i = 0; i < 513; ++i) {  // 511 spare slots: a 32-bit null run
                            data.AddCharacter("c" + std::to_string(i));
                        }
                        for (int i = 0; i < 20; ++i) {
                            data.SetUpgrade("u" + std::to_string(i), i);
                        }
                        return data;
                    }}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace bt::nrbf
