// services.json: written with the defaults when missing, read back, every
// bad value named with its key, and the command line's overrides.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "ads/ServicesConfig.h"
#include "host/TestEngine.h"

namespace bt {
namespace {

// Checks ServicesConfig through real files in a temporary folder and through command-line
// assignments. Load, Override and SetReportServer return their error as text, so success is an
// empty string and a failure is checked by a fragment of its message. Files are read and written
// in binary, so a comparison of contents is exact to the byte.
std::string ReadText(const Path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces any earlier content. The temporary stream closes at the end of the statement, so the
// text is on disk before a following Load reads it.
void WriteText(const Path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

TEST(ServicesConfigTest, AMissingFileIsWrittenWithTheDefaultsAndReadsBackTheSame) {
    test::TempDir dir;
    // Nothing creates this subfolder beforehand, so Load has to make it as well as the file.
    const Path folder = dir.Path() / "config";
    ServicesConfig first;
    ASSERT_EQ(first.Load(FileSystem::Disk(), folder), "");
    const std::string written = ReadText(folder / ServicesConfig::FILE_NAME);
    EXPECT_NE(written.find("\"reportServer\": \"\""), std::string::npos) << written;
    EXPECT_NE(written.find("\"adNetwork\""), std::string::npos);
    EXPECT_FALSE(first.HasReportServer());
    // With no server configured there is no address at all, rather than one that lacks its host.
    EXPECT_EQ(first.ReportUrl("/x"), "");

    // Edited by hand, then read: the edits hold and the rest stays default.
    WriteText(folder / ServicesConfig::FILE_NAME,
              R"({"reportServer": "127.0.0.1:8123", "PackageType": 2, "videoId": "123456789",
                  "adNetwork": {"videoSeconds": 2.5, "loadFailureRate": 1}})");
    ServicesConfig second;
    ASSERT_EQ(second.Load(FileSystem::Disk(), folder), "");
    EXPECT_EQ(second.ReportUrl("/yunying/qufumanage/qovrit.php"),
              "http://127.0.0.1:8123/yunying/qufumanage/qovrit.php");
    EXPECT_EQ(second.PackageType, 2);
    EXPECT_EQ(second.videoId, "123456789");
    // Compared with a fresh object instead of a literal, so a changed default does not break the
    // test.
    EXPECT_EQ(second.bannerId, ServicesConfig{}.bannerId);
    EXPECT_FLOAT_EQ(second.adNetwork.videoSeconds, 2.5f);
    // The file gives the whole number 1, which is accepted for a fractional setting and is the top
    // of its range.
    EXPECT_FLOAT_EQ(second.adNetwork.loadFailureRate, 1.0f);
    // Reading never rewrites a file that exists.
    EXPECT_NE(ReadText(folder / ServicesConfig::FILE_NAME).find("123456789"), std::string::npos);
}

TEST(ServicesConfigTest, EveryBadValueIsNamedWithItsKeyAndTheFileIsLeftAlone) {
    const struct {
        const char* text;
        // Only a part of the expected error, so an entry may leave out the "got ..." ending.
        const char* message;
    } cases[] = {
        {R"({"PackageType": 3})", "PackageType: expected a whole number from 0 to 2, got 3"},
        {R"({"PackageType": "1"})", "PackageType: expected a whole number from 0 to 2"},
        {R"({"videoId": "12345678"})", "videoId: expected a string of nine digits"},
        {R"({"userIdPrefix": "12345678a"})", "userIdPrefix: expected a string of nine digits"},
        {R"({"reportServer": "http://evil/x?:80"})", "reportServer: expected HOST:PORT"},
        {R"({"reportServer": "host:0"})", "reportServer: expected HOST:PORT"},
        {R"({"reportServer": "host:65536"})", "reportServer: expected HOST:PORT"},
        {R"({"reportServer": "a b:80"})", "reportServer: expected HOST:PORT"},
        {R"({"adNetwork": {"videoSeconds": 0}})",
         "adNetwork.videoSeconds: expected a number from 1 to 120, got 0"},
        {R"({"adNetwork": {"loadFailureRate": 1.5}})",
         "adNetwork.loadFailureRate: expected a number from 0 to 1"},
        {R"({"adNetwork": {"speed": 1}})", "unknown key 'adNetwork.speed'"},
        {R"({"adNetwork": 3})", "adNetwork: expected an object"},
        {R"({"http": {"connectTimeoutSeconds": 5, "totalTimeoutSeconds": 2}})",
         "http.totalTimeoutSeconds: must not be shorter"},
        {R"({"color": "red"})", "unknown key 'color'"},
        {R"([1, 2])", "expected a JSON object"},
        {R"({"PackageType": )", "not valid JSON"},
    };
    test::TempDir dir;
    const Path file = dir.Path() / ServicesConfig::FILE_NAME;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WriteText(file, c.text);
        // A new object for each case, so nothing read from one bad file can affect the next.
        ServicesConfig config;
        const std::string err = config.Load(FileSystem::Disk(), dir.Path());
        // rfind with position 0 can match only at the very start, so this means "begins with": the
        // error opens with the path of the file at fault.
        EXPECT_EQ(err.rfind(file.string() + ": ", 0), 0u) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        // A rejected file is not replaced by the defaults, so the user's other edits survive a
        // single mistake.
        EXPECT_EQ(ReadText(file), c.text);
    }
}

TEST(ServicesConfigTest, CommandLineOverridesAreCheckedLikeTheFile) {
    ServicesConfig c;
    // A dot in the key reaches into a nested object, as in the error messages for the file.
    EXPECT_EQ(c.Override("adNetwork.videoSeconds=2"), "");
    EXPECT_FLOAT_EQ(c.adNetwork.videoSeconds, 2.0f);
    EXPECT_EQ(c.Override("PackageType=0"), "");
    EXPECT_EQ(c.PackageType, 0);
    EXPECT_EQ(c.Override("bannerId=000000001"), "");  // digits, not a number
    EXPECT_EQ(c.bannerId, "000000001");
    EXPECT_EQ(c.Override("reportServer=localhost:9000"), "");
    EXPECT_EQ(c.ReportUrl("/t"), "http://localhost:9000/t");
    // An empty address is valid and removes the server set just above, whereas a non-empty one
    // must have the HOST:PORT form.
    EXPECT_EQ(c.SetReportServer("", "--report-server"), "");
    EXPECT_FALSE(c.HasReportServer());

    // Values that cannot be read as the right type are quoted back as typed, such as 'two' or
    // '[1]'. A missing equals sign is reported against the --service option, because there is no
    // key to name yet.
    const struct {
        const char* assignment;
        const char* message;
    } bad[] = {
        {"PackageType", "--service 'PackageType': expected KEY=VALUE"},
        {"PackageType=two", "PackageType: expected a whole number from 0 to 2, got 'two'"},
        {"PackageType=1.5", "PackageType: expected a whole number from 0 to 2"},
        {"adNetwork.videoSeconds=[1]", "adNetwork.videoSeconds: expected a number from 1 to 120, got '[1]'"},
        {"adNetwork.noFillRate=nan", "adNetwork.noFillRate: expected a number"},
        {"speed=3", "unknown key 'speed'"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.assignment);
        const std::string err = c.Override(b.assignment);
        EXPECT_NE(err.find(b.message), std::string::npos) << err;
    }
    // The second argument names where the address came from and takes the key's place at the front
    // of the message. Here the port is missing.
    EXPECT_EQ(
        c.SetReportServer("127.0.0.1", "--report-server").rfind("--report-server: expected HOST:PORT", 0),
        0u);
}

}  // namespace
}  // namespace bt
