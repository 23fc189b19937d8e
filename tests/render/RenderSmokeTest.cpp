// The real program in a window: renders the RenderTest scene for 60 frames
// and writes a screenshot that must have the window's size and show a scene
// (many colours, none covering most of the frame).

#include <gtest/gtest.h>

#include <stb_image.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "host/TestEngine.h"

namespace {

// Runs the built program through the shell and judges it by its exit code, its output and the PNG
// it writes. RunProgram appends stdout and stderr together to the caller's string and returns the
// exit code, or -1 if the pipe cannot be opened or the process did not exit normally. The tests
// point the config and data directories into a temporary directory, so runs within one test can
// share saved state. Refused options are expected to end with exit code 2.
int RunProgram(const std::string& args, std::string& out, const std::string& envPrefix = "") {
    const std::string cmd = envPrefix + std::string(BT_PROGRAM) + " " + args + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (p == nullptr) return -1;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    const int status = ::pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RenderSmokeTest, RenderTestSceneScreenshotShowsAScene) {
    bt::test::TempDir dir;
    const std::string png = (dir.Path() / "out.png").string();
    std::string out;
    const int code = RunProgram("--scene RenderTest --frames 60 --window 640x360 --screenshot " + png + " --config-dir " +
                             (dir.Path() / "c").string() + " --data-dir " + (dir.Path() / "d").string(),
                         out);
    ASSERT_EQ(code, 0) << out;
    int w = 0, h = 0, n = 0;
    // Asking for 3 channels gives tightly packed RGB whatever the PNG holds, which the steps of
    // three below rely on; n receives the file's own channel count.
    unsigned char* img = stbi_load(png.c_str(), &w, &h, &n, 3);
    ASSERT_NE(img, nullptr) << "no PNG written\n" << out;
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 360);
    std::map<int, int> colours;  // quantised to 5 bits per channel
    for (int i = 0; i < w * h; ++i) {
        // Dropping the low three bits merges near-identical shades. For example (255, 128, 7)
        // becomes 31, 16 and 0, and the key is 31 * 1024 + 16 * 32 + 0 = 32256.
        const int key = (img[i * 3] >> 3) << 10 | (img[i * 3 + 1] >> 3) << 5 | (img[i * 3 + 2] >> 3);
        ++colours[key];
    }
    int largest = 0;
    for (const auto& [c, count] : colours) largest = std::max(largest, count);
    EXPECT_GT(colours.size(), 200u) << "a lit scene has many shades";
    // At 640x360 the limit is 230400 / 3 = 76800 pixels.
    EXPECT_LT(largest, w * h / 3) << "no colour covers a third of the frame";
    // The frame is neither black nor washed out.
    long sum = 0;
    for (int i = 0; i < w * h * 3; ++i) sum += img[i];
    const double mean = static_cast<double>(sum) / (w * h * 3);
    EXPECT_GT(mean, 50.0);
    EXPECT_LT(mean, 210.0);
    stbi_image_free(img);
}

// Two runs given the same Dirs get the same config and data paths, which is how one run can see
// what the other saved.
struct Dirs {
    bt::test::TempDir dir;
    std::string Common() const {
        return " --config-dir " + (dir.Path() / "c").string() + " --data-dir " + (dir.Path() / "d").string();
    }
    std::string Png() const { return (dir.Path() / "shot.png").string(); }
};

// Width and height of a PNG, {0, 0} if unreadable.
std::pair<int, int> PngSize(const std::string& file) {
    int w = 0, h = 0, n = 0;
    if (stbi_info(file.c_str(), &w, &h, &n) == 0) return {0, 0};
    return {w, h};
}

TEST(RenderSmokeTest, TheWindowSizeIsRememberedBetweenRuns) {
    Dirs d;
    std::string out;
    ASSERT_EQ(RunProgram("--scene RenderTest --frames 2 --window 400x240" + d.Common(), out), 0) << out;
    // No --window here, so the 400x240 checked below has to come from what the first run left
    // behind.
    ASSERT_EQ(RunProgram("--scene RenderTest --frames 2 --screenshot " + d.Png() + d.Common(), out), 0) << out;
    EXPECT_EQ(PngSize(d.Png()), std::make_pair(400, 240));
}

TEST(RenderSmokeTest, BadWindowOptionsAreRefusedAndHeadlessNeedsNoDisplay) {
    Dirs d;
    std::string out;
    EXPECT_EQ(RunProgram("--scene RenderTest --frames 3 --window 12x10" + d.Common(), out), 2) << out;
    EXPECT_NE(out.find("--window"), std::string::npos);
    // RunProgram only appends, so without this the next failure message would also show the
    // earlier run's output.
    out.clear();
    EXPECT_EQ(RunProgram("--scene RenderTest --frames 3 --window 640by360" + d.Common(), out), 2) << out;
    out.clear();
    EXPECT_EQ(RunProgram("--headless --frames 3 --scene RenderTest --screenshot x.png" + d.Common(), out), 2) << out;
    // Headless runs of the scene work with no display at all.
    out.clear();
    // The prefix removes DISPLAY for the child process alone; its trailing space keeps it apart
    // from the program's path.
    EXPECT_EQ(RunProgram("--headless --frames 3 --scene RenderTest" + d.Common(), out, "env -u DISPLAY "), 0) << out;
}

}  // namespace
