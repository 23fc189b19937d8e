// Reading the renderer's look settings, and the quality levels over them.

#include <gtest/gtest.h>

#include "host/Preferences.h"
#include "host/render/RenderSettings.h"

namespace {

using bt::render::RenderSettings;

// Checks how the renderer's look settings are read from JSON and how the two quality levels change
// them. The reading tests hand a default RenderSettings to LoadFile or FromJson and take an empty
// returned string as success, any other string as the error text. The quality tests parse a
// level's name, store the level in Preferences and read it back, then apply it to settings already
// read from JSON. Each test builds its own objects, so their order does not matter.
TEST(RenderSettingsTest, TheShippedFileLoads) {
    RenderSettings s;
    EXPECT_EQ(RenderSettings::LoadFile(std::string(BT_SOURCE_DIR) + "/data/render/render.json", s), "");
    EXPECT_GE(s.shadowMapSize, 256);
    EXPECT_LT(s.fogStart, s.fogEnd);
}

TEST(RenderSettingsTest, ReadsKnownKeysAndKeepsDefaultsForTheRest) {
    RenderSettings s;
    // The raw string spans two lines, so the comment inside it ends at the line break and
    // gammaCorrect after it must still be read.
    ASSERT_EQ(RenderSettings::FromJson(R"({ "shadowMapSize": 512, "vignette": 0, // comment
        "gammaCorrect": false })", s), "");
    EXPECT_EQ(s.shadowMapSize, 512);
    EXPECT_EQ(s.vignette, 0.0f);
    EXPECT_FALSE(s.gammaCorrect);
    EXPECT_EQ(s.fogStart, RenderSettings{}.fogStart);
}

TEST(RenderSettingsTest, RejectsBadValuesNamingTheKey) {
    struct Case {
        const char* json;
        const char* mentions;
    };
    // The fog pair is rejected for its order, since the end at 50 lies before the start at 100.
    // The misspelt "shadowDistanse" shows that an unknown key is an error and not skipped. The
    // last text lacks its closing brace and gets the same "JSON object" wording as an array.
    const Case cases[] = {
        {R"({"shadowMapSize": 100})", "shadowMapSize"},
        {R"({"shadowMapSize": 1024.5})", "shadowMapSize"},
        {R"({"vignette": "strong"})", "vignette"},
        {R"({"fogAmount": 1.5})", "fogAmount"},
        {R"({"fogStart": 100, "fogEnd": 50})", "fogEnd"},
        {R"({"gammaCorrect": 1})", "gammaCorrect"},
        {R"({"shadowDistanse": 10})", "shadowDistanse"},
        {R"([1, 2])", "JSON object"},
        {R"({"vignette": 0.2)", "JSON object"},
    };
    for (const Case& c : cases) {
        RenderSettings s;
        const RenderSettings before = s;
        const std::string err = RenderSettings::FromJson(c.json, s);
        EXPECT_NE(err.find(c.mentions), std::string::npos) << c.json << " -> " << err;
        EXPECT_EQ(s.shadowMapSize, before.shadowMapSize) << "settings untouched on error";
        EXPECT_EQ(s.fogEnd, before.fogEnd);
    }
}

TEST(RenderSettingsTest, RefusesOversizedInput) {
    RenderSettings s;
    const std::string huge(RenderSettings::MAX_FILE_BYTES + 10, ' ');
    EXPECT_NE(RenderSettings::FromJson(huge, s), "");
}

}  // namespace

namespace {

using bt::render::RenderQuality;

TEST(RenderQualityTest, ParsesOnlyTheTwoNames) {
    EXPECT_EQ(bt::render::ParseQuality("low"), RenderQuality::LOW);
    EXPECT_EQ(bt::render::ParseQuality("high"), RenderQuality::HIGH);
    // Matching is exact: a capital letter or a trailing space is enough to refuse a name.
    for (const char* bad : {"", "Low", "medium", "high "}) EXPECT_FALSE(bt::render::ParseQuality(bad)) << bad;
}

TEST(RenderQualityTest, IsRememberedInThePreferences) {
    bt::Preferences prefs;
    EXPECT_EQ(bt::render::QualityFromPreferences(prefs), RenderQuality::HIGH) << "nothing stored yet";
    bt::render::RememberQuality(prefs, RenderQuality::LOW);
    EXPECT_EQ(prefs.GetString(bt::render::PREF_QUALITY), "low");
    EXPECT_TRUE(prefs.Dirty());
    EXPECT_EQ(bt::render::QualityFromPreferences(prefs), RenderQuality::LOW);
    bt::render::RememberQuality(prefs, RenderQuality::HIGH);
    EXPECT_EQ(bt::render::QualityFromPreferences(prefs), RenderQuality::HIGH);
    // An unknown stored word falls back to HIGH, just as an empty store does.
    prefs.SetString(bt::render::PREF_QUALITY, "ultra");  // an edited file
    EXPECT_EQ(bt::render::QualityFromPreferences(prefs), RenderQuality::HIGH);
}

TEST(RenderQualityTest, LowDropsTheShadowPassAndVignetteHighKeepsTheFile) {
    RenderSettings fromFile;
    ASSERT_EQ(RenderSettings::FromJson(R"({"shadowMapSize": 512, "vignette": 0.3})", fromFile), "");
    RenderSettings high = fromFile;
    bt::render::ApplyQuality(RenderQuality::HIGH, high);
    EXPECT_EQ(high.shadowTaps, 4);
    EXPECT_EQ(high.shadowMapSize, 512);
    EXPECT_FLOAT_EQ(high.vignette, 0.3f);
    // Starts again from the settings as read, so nothing ApplyQuality did to the other copy
    // carries over.
    RenderSettings low = fromFile;
    bt::render::ApplyQuality(RenderQuality::LOW, low);
    EXPECT_EQ(low.shadowTaps, 0);
    EXPECT_EQ(low.vignette, 0.0f);
    EXPECT_FLOAT_EQ(low.fogEnd, fromFile.fogEnd) << "the rest of the look stays";
}

}  // namespace
