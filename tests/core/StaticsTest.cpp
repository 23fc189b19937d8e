// Enemy recognition by tag and weapon fire sounds.

#include <gtest/gtest.h>

#include "core/Statics.h"

namespace bt {
namespace {

// Checks the tag test for enemies and the lookup of fire sound names by weapon type.
TEST(StaticsTest, EnemyTagsByTheirFirstWord) {
    // The first word must be exactly "Enemy": case counts, a longer word fails, and a leading
    // space makes the first word empty.
    const std::pair<const char*, bool> cases[] = {
        {"Enemy Walker", true}, {"Enemy", true}, {"Enemy ", true}, {"Enemyish Walker", false},
        {"enemy Walker", false}, {"Player", false}, {"", false}, {" Enemy", false},
    };
    for (auto [tag, expected] : cases) EXPECT_EQ(IsEnemyTag(tag), expected) << tag;
}

TEST(StaticsTest, FireSoundsByWeaponType) {
    EXPECT_EQ(FireSoundName(WEAPON_TYPE::SHOOTGUN), "shotGunFX");
    EXPECT_EQ(FireSoundName(WEAPON_TYPE::ASSAULT_RIFLE), "M16FX");
    EXPECT_EQ(FireSoundName(WEAPON_TYPE::BOW_EXPLODING), "bowFX");
    // These two weapon types have no fire sound, which is reported as an empty name.
    EXPECT_TRUE(FireSoundName(WEAPON_TYPE::GRANATE).empty());
    EXPECT_TRUE(FireSoundName(WEAPON_TYPE::ELECTRIC_GUN).empty());
    // The panel sounds hold each other's names.
    EXPECT_EQ(Statics::OPEN_PANEL_FX, "closePanelFX");
    EXPECT_EQ(Statics::CLOSE_PANEL_FX, "openPanelX");
}

}  // namespace
}  // namespace bt
