// The program in a window renders the first level of each world with one
// seed; the three pictures must differ in their colour histograms (a world
// that borrowed another's pieces, ground or light would come out alike).

#include <gtest/gtest.h>

#include <stb_image.h>
#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "host/TestEngine.h"

namespace {

int RunProgram(const std::string& args, std::string& out) {
    const std::string cmd = std::string(BT_PROGRAM) + " " + args + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (p == nullptr) return -1;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    const int status = ::pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Share of the frame in each colour, 4 bits per channel.
std::vector<double> Histogram(const std::string& png) {
    int w = 0, h = 0, n = 0;
    unsigned char* img = stbi_load(png.c_str(), &w, &h, &n, 3);
    std::vector<double> bins(4096, 0.0);
    if (img == nullptr) return {};
    for (int i = 0; i < w * h; ++i) {
        bins[static_cast<size_t>((img[i * 3] >> 4) << 8 | (img[i * 3 + 1] >> 4) << 4 |
                                 (img[i * 3 + 2] >> 4))] += 1.0;
    }
    stbi_image_free(img);
    for (double& b : bins) b /= static_cast<double>(w * h);
    return bins;
}

// 0 for the same histogram, 2 for pictures with no colour in common.
double Distance(const std::vector<double>& a, const std::vector<double>& b) {
    double d = 0.0;
    for (size_t i = 0; i < a.size(); ++i) d += std::abs(a[i] - b[i]);
    return d;
}

TEST(WorldLooksTest, TheThreeWorldsDifferInTheirColours) {
    bt::test::TempDir dir;
    const char* const worlds[] = {"Downtown", "Harbor", "Suburb"};
    std::vector<std::vector<double>> hist;
    for (const char* w : worlds) {
        const std::string png = (dir.Path() / (std::string(w) + ".png")).string();
        std::string out;
        const int code = RunProgram(
            std::string("--scene \"") + w + " 1\" --seed 1 --frames 40 --window 480x270 --screenshot " + png +
                " --config-dir " + (dir.Path() / "c").string() + " --data-dir " + (dir.Path() / "d").string(),
            out);
        ASSERT_EQ(code, 0) << w << "\n" << out;
        hist.push_back(Histogram(png));
        ASSERT_EQ(hist.back().size(), 4096u) << "no PNG for " << w << "\n" << out;
    }
    for (size_t i = 0; i < hist.size(); ++i) {
        for (size_t j = i + 1; j < hist.size(); ++j) {
            EXPECT_GT(Distance(hist[i], hist[j]), 0.6) << worlds[i] << " and " << worlds[j] << " look alike";
        }
    }
}

}  // namespace
