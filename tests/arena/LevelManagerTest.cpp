// The city block generator against its worked example and edge cases.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "arena/ArenaComponents.h"
#include "arena/LevelManager.h"
#include "host/Scene.h"
#include "host/TestEngine.h"

namespace bt {
namespace {

// A copy of a piece's world transform at the moment it was made. It has to be a copy because the
// generator turns afterwards and takes the pieces with it.
struct Placed {
    LevelManager::Piece::Kind kind;
    glm::vec3 position;
    float yaw;
    glm::vec3 scale;
};

class LevelManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterArenaComponents();
        // The templates need no more than a name, because only the number and the transforms of
        // the pieces are tested.
        crossing = e->Templates().Add("C", nlohmann::json::parse(R"({"name": "C"})"));
        centre = e->Templates().Add("G", nlohmann::json::parse(R"({"name": "G"})"));
        centre2 = e->Templates().Add("B", nlohmann::json::parse(R"({"name": "B"})"));
        wall = e->Templates().Add("W", nlohmann::json::parse(R"({"name": "W"})"));
    }
    LevelManager* Make(int r, float l, int p) {
        SceneObject* root = e.GetScene().CreateObject("City");
        // Kept inactive until all settings and the callback are in place, and activated last, so
        // the component does not start up half configured. With m_generateOnStart off, the tests
        // choose when blocks are made.
        root->SetActive(false);
        auto* lm = root->AddComponent<LevelManager>();
        lm->m_generateOnStart = false;
        lm->m_mapRadius = r;
        lm->m_crossingLenght = l;
        lm->m_wallPieceLenght = p;
        // Made before any piece, so it is the root's first child and the first crossing becomes
        // child 1, on which the worked example relies.
        lm->m_wallParent = e.GetScene().CreateObject("Walls", &root->GetTransform());
        lm->m_crossingPrefabList = {crossing};
        lm->m_centerPrefabList = {centre, centre2};
        lm->m_wallPrefabList = {wall};
        lm->onPieceMade = [this](const LevelManager::Piece& piece) {
            Transform& t = piece.object->GetTransform();
            // The yaw is taken from where the piece's local +z points: 0 along +z, 90 along +x.
            // Rounding to whole degrees lets the tests compare with ==, and negative angles are
            // moved up by 360.
            const glm::vec3 f = t.Rotation() * glm::vec3(0, 0, 1);
            float yaw = std::round(glm::degrees(std::atan2(f.x, f.z)));
            if (yaw < 0) yaw += 360;
            placed.push_back({piece.kind, t.Position(), yaw, t.LocalScale()});
        };
        root->SetActive(true);
        return lm;
    }
    std::vector<Placed> Of(LevelManager::Piece::Kind k) const {
        std::vector<Placed> out;
        // Keeps the order in which the pieces were made, which the checks on the crossings depend
        // on.
        std::copy_if(placed.begin(), placed.end(), std::back_inserter(out), [k](const Placed& p) { return p.kind == k; });
        return out;
    }
    test::TestEngine e;
    const Template *crossing, *centre, *centre2, *wall;
    std::vector<Placed> placed;
};

using Kind = LevelManager::Piece::Kind;

TEST_F(LevelManagerTest, TheWorkedExample) {
    LevelManager* lm = Make(2, 20.0f, 10);
    lm->GenetareBlocks();
    // Radius 2 gives 2 * 2 + 1 = 5 crossings a side, and 5 times 20 is 100.
    EXPECT_EQ(lm->m_wallLenght, 100);
    const auto crossings = Of(Kind::CROSSING);
    ASSERT_EQ(crossings.size(), 25u);
    // Outer loop over x, inner over z.
    EXPECT_EQ(crossings[0].position, glm::vec3(-40, 0, -40));
    EXPECT_EQ(crossings[1].position, glm::vec3(-40, 0, -20));
    EXPECT_EQ(crossings[5].position, glm::vec3(-20, 0, -40));
    const auto centres = Of(Kind::CENTRE);
    // Centres sit half a crossing off the grid, at 10 and 30 on either side, so 4 by 4. Those at
    // 50 would stand on the wall line and are not made.
    ASSERT_EQ(centres.size(), 16u);
    for (const auto& c : centres) {
        EXPECT_FLOAT_EQ(c.position.y, -0.01f);
        EXPECT_TRUE(std::abs(c.position.x) == 10 || std::abs(c.position.x) == 30) << c.position.x;
        EXPECT_TRUE(std::abs(c.position.z) == 10 || std::abs(c.position.z) == 30) << c.position.z;
        EXPECT_EQ(std::fmod(c.yaw, 90.0f), 0.0f);
    }
    const auto walls = Of(Kind::WALL);
    ASSERT_EQ(walls.size(), 50u);
    int west = 0, east = 0, north = 0, south = 0, trimmed = 0;
    for (const auto& w : walls) {
        // Pieces with yaw 90 form the two rows at fixed x, those with yaw 0 the two rows at fixed
        // z.
        if (w.yaw == 90) {
            EXPECT_TRUE(w.position.x == -50 || w.position.x == 90);
            (w.position.x == -50 ? west : east)++;
            EXPECT_EQ(w.scale.x, 1.0f) << "no +z piece is trimmed";
        } else {
            EXPECT_EQ(w.yaw, 0.0f);
            EXPECT_TRUE(w.position.z == 50 || w.position.z == -50);
            (w.position.z == 50 ? north : south)++;
            // The rows along x go from 90 down to -50 in steps of 10, 15 pieces each. Only the
            // last one reaches past the limit of (100 - 10) / 2 = 45, and its scale is (-50 + 50)
            // / 10 = 0, which makes one trimmed piece a row.
            if (w.scale.x != 1.0f) {
                ++trimmed;
                EXPECT_EQ(w.position.x, -50.0f);
                EXPECT_EQ(w.scale.x, 0.0f);
            }
        }
    }
    EXPECT_EQ(west, 10);
    EXPECT_EQ(east, 10);
    EXPECT_EQ(north, 15);
    EXPECT_EQ(south, 15);
    EXPECT_EQ(trimmed, 2);
    // Crossings and centres turn with the generator; so do the walls, whose
    // parent lies under it.
    const glm::vec3 turned = lm->Owner()->GetTransform().GetChild(1)->Position();
    // Turning about the centre keeps the distance, here the square root of 3200, about 56.5685, so
    // a wrong length would mean that the piece was moved and not just turned.
    EXPECT_NEAR(glm::length(turned), glm::length(glm::vec3(-40, 0, -40)), 1e-3f);
    EXPECT_NEAR(turned.z, 0.0f, 1e-3f);  // (-40, -40) turned by 45 degrees lies on the x axis
    EXPECT_NEAR(turned.x, -56.5685f, 1e-3f);
}

TEST_F(LevelManagerTest, RadiusZeroKeepsCentresOnlyInsideTheWalls) {
    for (float l : {16.0f, 20.0f}) {
        SCOPED_TRACE(l);
        // The list belongs to the fixture and still holds the pieces of the pass before.
        placed.clear();
        LevelManager* lm = Make(0, l, 10);
        lm->GenetareBlocks();
        EXPECT_EQ(lm->m_wallLenght, 20);
        EXPECT_EQ(Of(Kind::CROSSING).size(), 1u);
        // The walls stand 10 from the middle. With 16 the four centres lie at 8 and fit inside;
        // with 20 they would lie exactly at 10, which no longer counts as inside.
        EXPECT_EQ(Of(Kind::CENTRE).size(), l / 2 < 10 ? 4u : 0u);
        e.GetScene().Destroy(lm->Owner());
        e.Frames(1);
    }
}

TEST_F(LevelManagerTest, TrimmedPiecesKeepNegativeScalesAndGeneratingTwiceTurnsAgain) {
    LevelManager* lm = Make(1, 15.0f, 7);
    lm->GenetareBlocks();
    // W = 50, h = 25: pieces along -x at x = 40, 33, ... -30 (d < 75); those
    // with -x > (50 - 7) / 2 = 21 are trimmed to (x + 25) / 7.
    bool sawNegative = false;
    for (const auto& w : Of(Kind::WALL)) {
        // Two pieces in each row along x pass this limit: x = -23 gets 2 / 7, about 0.29, and x =
        // -30 gets -5 / 7, about -0.71. The negative scale is expected and must not be clamped to
        // 0.
        if (w.yaw == 0 && -w.position.x > 21) {
            EXPECT_FLOAT_EQ(w.scale.x, (w.position.x + 25.0f) / 7.0f);
            sawNegative |= w.scale.x < 0;
        }
    }
    // Without this the loop would also pass if no piece had been trimmed below zero.
    EXPECT_TRUE(sawNegative);
    const size_t firstCount = placed.size();
    lm->GenetareBlocks();
    // A second call makes the full set again, whatever the first one left in the scene.
    EXPECT_EQ(placed.size(), 2 * firstCount);
    // Each generation adds 45 degrees to the turn already there, so two of them swing forward from
    // +z to +x.
    const glm::vec3 f = lm->GetTransform().Forward();
    EXPECT_NEAR(f.x, 1.0f, 1e-5f);  // 90 degrees after two generations
}

}  // namespace
}  // namespace bt
