// The program in a window renders the first level of each world with one
// seed; the three pictures must differ in their colour histograms (a world
// that borrowed another's pieces, ground or light would come out alike).

#include <gtest/gtest.h>

#include <stb_image.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/ProgramRun.h"
#include "host/TestEngine.h"

namespace {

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
        const bt::test::ProgramOutcome o =
            bt::test::RunProgram({"--scene", std::string(w) + " 1", "--seed", "1", "--frames", "40",
                                  "--window", "480x270", "--screenshot", png});
        ASSERT_EQ(o.code, 0) << w << "\n" << o.out << o.err;
        hist.push_back(Histogram(png));
        ASSERT_EQ(hist.back().size(), 4096u) << "no PNG for " << w << "\n" << o.out << o.err;
    }
    for (size_t i = 0; i < hist.size(); ++i) {
        for (size_t j = i + 1; j < hist.size(); ++j) {
            EXPECT_GT(Distance(hist[i], hist[j]), 0.6) << worlds[i] << " and " << worlds[j] << " look alike";
        }
    }
}

}  // namespace
