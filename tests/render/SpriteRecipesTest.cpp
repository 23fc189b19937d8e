// Sprites drawn from recipes: coverage and compositing, the file's errors,
// and the shipped weapon icons (one per weapon template, none empty).

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "host/JsonFile.h"
#include "host/render/SpriteRecipes.h"

namespace bt {
namespace {

// Draws sprites from JSON recipes and checks their RGBA pixels, the parser's error texts and the
// shipped weapon icons. ParseSpriteRecipes or LoadSpriteRecipes fills a list of recipes, or an
// error string on failure, and DrawSprite turns one recipe into an image. Alpha reads the fourth
// byte of a pixel, with rows stored one after another. The last test joins two sets of data: the
// names in the recipe file and the "Icon" values in the weapon templates.
uint8_t Alpha(const SpriteImage& img, int x, int y) {
    return img.rgba[(static_cast<size_t>(y) * static_cast<size_t>(img.width) + static_cast<size_t>(x)) * 4 + 3];
}

TEST(SpriteRecipes, ShapesCoverTheirPixelsWithSmoothEdgesAndPaintInOrder) {
    std::vector<SpriteRecipe> recipes;
    std::string err;
    ASSERT_TRUE(ParseSpriteRecipes(nlohmann::json::parse(R"({"sprites": [{"name": "t", "size": [32, 16], "shapes": [
        {"rect": [0, 0, 16, 16], "color": [1, 0, 0, 1]},
        {"circle": [24, 8, 4], "color": [0, 1, 0, 1]},
        {"polygon": [[0, 0], [8, 0], [0, 8]], "color": [0, 0, 1, 1]}]}]})"),
                                   recipes, err))
        << err;
    const SpriteImage img = DrawSprite(recipes[0]);
    ASSERT_EQ(img.rgba.size(), 32u * 16u * 4u);
    EXPECT_EQ(Alpha(img, 8, 12), 255);   // inside the rectangle
    EXPECT_EQ(Alpha(img, 24, 8), 255);   // the circle's centre
    EXPECT_EQ(Alpha(img, 31, 0), 0);     // outside everything
    // The pixel's nearest corner (26, 11) is about 3.6 from the centre (24, 8) and its farthest
    // (27, 12) is 5, so the radius of 4 passes between them and coverage is partial.
    const uint8_t edge = Alpha(img, 26, 11);  // the circle's edge runs through this pixel
    EXPECT_GT(edge, 0);
    EXPECT_LT(edge, 255);
    // The triangle is painted over the rectangle: blue wins at its corner.
    const uint8_t* px = &img.rgba[(1 * 32 + 1) * 4];
    // Red must be gone entirely: an opaque shape replaces what lies under it and does not add to
    // it.
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[2], 255);
}

TEST(SpriteRecipes, FaultsNameTheSpriteAndShape) {
    struct Case {
        const char* json;
        const char* says;
    };
    // Shapes are numbered from 1 in the messages, so the two-point polygon after a valid circle is
    // shape 2.
    const Case cases[] = {
        {R"({"sprite": []})", "expected {\"sprites\""},
        {R"({"sprites": [{"size": [4, 4]}]})", "without a \"name\""},
        {R"({"sprites": [{"name": "a", "size": [0, 4]}]})", "sprite 'a': \"size\""},
        {R"({"sprites": [{"name": "a", "size": [4, 4], "shapes": [{"rect": [0, 0, 1]}]}]})", "sprite 'a', shape 1: \"rect\""},
        {R"({"sprites": [{"name": "a", "size": [4, 4], "shapes": [{"circle": [1, 1, 1]}, {"polygon": [[0, 0], [1, 1]]}]}]})",
         "shape 2: \"polygon\" needs at least 3"},
        {R"({"sprites": [{"name": "a", "size": [4, 4], "shapes": [{"star": 1}]}]})", "expected \"rect\", \"circle\""},
        {R"({"sprites": [{"name": "a", "size": [4, 4], "shapes": [{"rect": [0, 0, 1, 1], "color": [1, 1]}]}]})", "\"color\""},
    };
    for (const Case& c : cases) {
        std::vector<SpriteRecipe> recipes;
        std::string err;
        EXPECT_FALSE(ParseSpriteRecipes(nlohmann::json::parse(c.json), recipes, err)) << c.json;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
}

TEST(SpriteRecipes, EveryWeaponTemplateHasAVisibleIcon) {
    const std::filesystem::path data = BT_DATA_DIR;
    std::vector<SpriteRecipe> recipes;
    std::string err;
    ASSERT_TRUE(LoadSpriteRecipes(data / "sprites" / "weapons.json", recipes, err)) << err;
    std::set<std::string> drawn;
    for (const SpriteRecipe& r : recipes) {
        const SpriteImage img = DrawSprite(r);
        size_t opaque = 0;
        // Starting at 3 and stepping by 4 visits the alpha bytes only.
        for (size_t i = 3; i < img.rgba.size(); i += 4) opaque += img.rgba[i] > 128 ? 1 : 0;
        // A weapon's silhouette fills a good part of its box, not a speck.
        EXPECT_GT(opaque, img.rgba.size() / 4 / 20) << r.name;
        drawn.insert(r.name);
    }
    // Searching the dumped text finds an "Icon" key at any depth of a template; group 1 is its
    // value, which must not be empty.
    const std::regex icon(R"rx("Icon"\s*:\s*"([^"]+)")rx");
    size_t weapons = 0;
    for (const auto& entry : std::filesystem::directory_iterator(data / "templates" / "weapons")) {
        nlohmann::json j;
        ASSERT_TRUE(ReadJsonFile(entry.path(), j, err)) << err;
        const std::string text = j.dump();
        for (std::sregex_iterator it(text.begin(), text.end(), icon), end; it != end; ++it) {
            ++weapons;
            EXPECT_TRUE(drawn.count((*it)[1].str())) << (*it)[1].str() << " has no recipe";
        }
    }
    // Counts "Icon" entries, not files or distinct names, so adding or removing one means changing
    // this number. It also keeps the loop from passing when nothing matched.
    EXPECT_EQ(weapons, 13u);
}

}  // namespace
}  // namespace bt
