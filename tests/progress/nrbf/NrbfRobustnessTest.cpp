/*
 * Checks that damaged input makes the reader either fail with a message or return a save that
 * survives a write and a second read. One fixture loads a valid corpus file and derives bad
 * streams from it, first by cutting it at each length and then by changing one byte at a time. A
 * last test runs stored input files through the same checks. ExpectConsistentIfAccepted holds the
 * rule shared by the byte changes and the stored files.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "progress/nrbf/NrbfReader.h"
#include "progress/nrbf/NrbfWriter.h"
#include "progress/nrbf/TestFiles.h"

namespace bt::nrbf {
namespace {

using test::NrbfTestDir;
using test::ReadBytes;

// A stream the reader accepts must describe a save that our writer can write
// and the reader reads back with the same values.
void ExpectConsistentIfAccepted(std::span<const uint8_t> bytes, const std::string& what) {
    ReadResult result = NrbfReader::ReadPlayerData(bytes);
    // Rejection is a fine outcome for damaged bytes, as long as it comes with a reason.
    if (!result.Data) {
        EXPECT_FALSE(result.Error.empty()) << what;
        return;
    }
    ReadResult again = NrbfReader::ReadPlayerData(NrbfWriter::Write(*result.Data));
    // A failed ASSERT leaves only this helper, so the calling loop goes on with its next input.
    ASSERT_TRUE(again.Data) << what << ": " << again.Error;
    // SameValues is used instead of == because the writer may enlarge a capacity or hash size that
    // is too small for the contents. A changed byte can produce such a size.
    EXPECT_TRUE(again.Data->SameValues(*result.Data)) << what;
}

class NrbfMutationTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_file = ReadBytes(NrbfTestDir() / "corpus" / "typical.dat");
        // Guards the loops below: with an empty file they would run zero times and the truncation
        // test would pass without testing anything.
        ASSERT_GT(m_file.size(), 1000u);
        ASSERT_TRUE(NrbfReader::ReadPlayerData(m_file).Data);
    }
    std::vector<uint8_t> m_file;
};

TEST_F(NrbfMutationTest, EveryTruncationIsRejected) {
    for (size_t length = 0; length < m_file.size(); ++length) {
        // The span views the first length bytes of the file without copying. The loop stops one
        // short of the full size, since the whole file is valid.
        ReadResult result = NrbfReader::ReadPlayerData(std::span<const uint8_t>(m_file.data(), length));
        ASSERT_FALSE(result.Data) << "accepted a stream cut to " << length << " bytes";
        ASSERT_FALSE(result.Error.empty());
    }
}

// Every position takes every other byte value.
TEST_F(NrbfMutationTest, EverySingleByteChangeIsRejectedOrConsistent) {
    std::vector<uint8_t> mutated = m_file;
    size_t accepted = 0;
    for (size_t pos = 0; pos < m_file.size(); ++pos) {
        const uint8_t original = m_file[pos];
        // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would
        // never end.
        for (int v = 0; v < 256; ++v) {
            const auto value = static_cast<uint8_t>(v);
            if (value == original) {
                continue;
            }
            mutated[pos] = value;
            ReadResult result = NrbfReader::ReadPlayerData(mutated);
            if (result.Data) {
                ++accepted;
                // Runs for the 64th, 128th and so on accepted change. Each check costs two more
                // reads and a write, too much to repeat for every accepted byte value.
                if (accepted % 64 == 0) {  // spot-check the write path too
                    ExpectConsistentIfAccepted(
                        mutated, "byte " + std::to_string(pos) + " = " + std::to_string(int{value}));
                }
            } else {
                ASSERT_FALSE(result.Error.empty());
            }
        }
        // Restores the byte so that the next position starts from the valid file and exactly one
        // byte differs at a time.
        mutated[pos] = m_file[pos];
    }
    // Score and coin bytes can take any value, so some changes must pass.
    EXPECT_GT(accepted, 0u);
}

TEST(NrbfRegressionTest, StoredInputsDoNotCrashTheReader) {
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(NrbfTestDir() / "regressions")) {
        if (!entry.is_regular_file()) {
            continue;
        }
        ++files;
        std::vector<uint8_t> bytes = ReadBytes(entry.path());
        std::string name = entry.path().filename().string();
        // rfind with position 0 can match only at the start, so this is a prefix test. Files named
        // "reject-..." must fail; the others may also be accepted if the result is consistent.
        if (name.rfind("reject-", 0) == 0) {
            ReadResult result = NrbfReader::ReadPlayerData(bytes);
            EXPECT_FALSE(result.Data) << name;
            EXPECT_FALSE(result.Error.empty()) << name;
        } else {
            ExpectConsistentIfAccepted(bytes, name);
        }
    }
    // An empty folder would otherwise pass without reading a single file.
    EXPECT_GT(files, 0u);
}

}  // namespace
}  // namespace bt::nrbf
