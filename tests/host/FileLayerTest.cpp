// The file layer's own guarantees: data files read through one bounded
// reader that names the line and column of a fault, preferences that keep a
// damaged file and say once that they cannot be written, temporary files
// that belong to one process.

#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

#include "TestEngine.h"
#include "host/FileSystem.h"
#include "host/JsonFile.h"
#include "host/Log.h"
#include "host/Preferences.h"

namespace bt {
namespace {

TEST(JsonFileTest, FaultsNameTheLineAndColumn) {
    const struct {
        const char* text;
        // Expected start of the message, counting lines and columns from 1. In the first case the
        // `}` at column 10 cuts the literal short; `[1, 2` ends after five characters, so its
        // fault sits at column 6, one past the end.
        const char* position;
    } cases[] = {
        {"{\"a\": tru}", "line 1, column 10: "},
        {"{\n  \"a\": 1,\n  \"b\": ]\n}", "line 3, column 8: "},
        {"// a comment\n{\"a\": 1,}", "line 2, column 9: "},
        {"{\"名字\": x}", "line 1, column 8: "},  // columns count characters, not bytes
        {"[1, 2", "line 1, column 6: "},
    };
    for (const auto& c : cases) {
        nlohmann::json j;
        std::string err;
        EXPECT_FALSE(ParseJsonText(c.text, true, j, err)) << c.text;
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test.
        EXPECT_EQ(err.rfind(c.position, 0), 0u) << c.text << " -> " << err;
        EXPECT_GT(err.size(), std::string(c.position).size()) << "and says what was wrong";
    }
    nlohmann::json j;
    std::string err;
    ASSERT_TRUE(ParseJsonText("// data files allow comments\n{\"a\": 1}", true, j, err)) << err;
    EXPECT_EQ(j["a"], 1);
    // The flag decides: a leading comment accepted with true is a fault with false.
    EXPECT_FALSE(ParseJsonText("// not here\n{}", false, j, err));
}

TEST(JsonFileTest, ReadsThroughTheFileLayerWithASizeCap) {
    test::TempDir dir;
    const Path file = dir.Path() / "big.json";
    // The temporary stream closes at the end of the statement, so the whole file is on disk before
    // it is read. It holds 7 + 100 + 2 = 109 bytes, between the two caps below.
    std::ofstream(file) << "{\"a\": \"" << std::string(100, 'x') << "\"}";
    nlohmann::json j;
    std::string err;
    EXPECT_TRUE(ReadJsonFile(FileSystem::Disk(), file, j, err, 200)) << err;
    EXPECT_FALSE(ReadJsonFile(FileSystem::Disk(), file, j, err, 50));
    EXPECT_NE(err.find("larger than 50 bytes"), std::string::npos) << err;
    std::ofstream(file) << "\n\n   }";
    EXPECT_FALSE(ReadJsonFile(file, j, err));
    EXPECT_EQ(err.rfind(file.string() + ": line 3, column 4: ", 0), 0u) << err;
}

TEST(PreferencesFileTest, ADamagedFileIsSetAsideWithItsContent) {
    test::TempDir dir;
    const Path file = dir.Path() / "preferences.json";
    // The second text is valid JSON but an array at the top level, which counts as damage too.
    for (const char* damaged : {"{not json", "[1, 2]"}) {
        std::ofstream(file) << damaged;
        LogCapture log;
        Preferences p;
        p.Open(file);
        EXPECT_FALSE(p.HasKey("volume"));
        EXPECT_FALSE(std::filesystem::exists(file)) << damaged;
        p.SetFloat("volume", 0.25f);
        ASSERT_EQ(p.Save(), "");
        // Each pass has its own capture, and the assertion stops the test before an empty list is
        // indexed.
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_NE(log.Lines()[0].find("kept as " + file.string() + ".unreadable-"), std::string::npos)
            << log.Lines()[0];
    }
    int kept = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
        if (e.path().filename().string().rfind("preferences.json.unreadable-", 0) == 0) ++kept;
    }
    EXPECT_EQ(kept, 2) << "a second damaged file in the same second gets its own name";
}

TEST(PreferencesFileTest, AnUnwritableFolderIsReportedOnceNotEveryFrame) {
    test::TempDir dir;
    // A regular file cannot have children, so the path below it can't be created, whatever the
    // user's permissions.
    std::ofstream(dir.Path() / "blocker") << "a file where the config folder should be";
    LogCapture log;
    Preferences p;
    p.Open(dir.Path() / "blocker" / "blocktide" / "preferences.json");
    p.SetInt("windowWidth", 800);
    EXPECT_NE(p.Save(), "");
    // The engine asks every frame while the store is dirty.
    for (int frame = 0; frame < 100; ++frame) {
        if (p.Dirty()) p.Save();
    }
    p.SetInt("windowWidth", 900);  // a new change tries again, quietly
    EXPECT_NE(p.Save(), "");
    // The capture spans both explicit saves and the loop, so one line covers them all.
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(p.GetInt("windowWidth"), 900) << "the values stay in memory";
}

TEST(FileSystemTest, TemporaryFilesAreNamedForTheirProcess) {
    const Path tmp = TemporaryPathFor("/x/playerInfo.dat");
    // Process 42 would get `/x/playerInfo.dat.tmp.42`, so two processes writing the same file
    // don't share a temporary.
    EXPECT_EQ(tmp, Path("/x/playerInfo.dat.tmp." + std::to_string(::getpid())));
}

}  // namespace
}  // namespace bt
