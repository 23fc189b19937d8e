// Each world's block: the generator fed with the template lists of
// data/levels/<World>.json builds only that world's pieces, the same ones for
// a seed; street clutter stands on the roads; the spawn points move onto the
// layout's roads, clear of clutter and far enough from the start.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <glm/geometric.hpp>

#include "arena/ArenaComponents.h"
#include "arena/LevelManager.h"
#include "host/JsonFile.h"
#include "host/Scene.h"
#include "host/TestEngine.h"

namespace bt {
namespace {

// Runs LevelManager in a bare test engine and checks what it places. WorldLists reads one world's
// template names, Block turns such names into stub templates, wires a generator and runs it inside
// its own constructor, and Generate keeps only the results so that two blocks can be compared. The
// geometry tests feed short made-up lists instead of the shipped ones. Clutter is recorded in the
// generator's unturned grid, while spawn points are read in world space, so Unturned must bring
// those back before OffRoad can measure them.
const char* const WORLDS[] = {"Downtown", "Harbor", "Suburb"};
const char* const LISTS[] = {"m_crossingPrefabList", "m_centerPrefabList", "m_wallPrefabList",
                             "m_clutterPrefabList"};

// The world file's template lists of the block generator, by field name.
std::map<std::string, std::vector<std::string>> WorldLists(const std::string& world) {
    nlohmann::json j;
    std::string err;
    const Path file = Path(BT_SOURCE_DIR) / "data" / "levels" / (world + ".json");
    EXPECT_TRUE(ReadJsonFile(file, j, err)) << err;
    std::map<std::string, std::vector<std::string>> out;
    // j is not const, so operator[] yields a null value for a missing key; contains is then false
    // and the map comes back empty, which the ASSERT on each list in the first test reports.
    const nlohmann::json& lm = j["worldObjects"]["City"]["LevelManager"];
    for (const char* list : LISTS) {
        if (lm.contains(list)) out[list] = lm[list].get<std::vector<std::string>>();
    }
    return out;
}

// One generated piece as the tests compare them.
using Made = std::tuple<std::string, LevelManager::Piece::Kind, float, float, float>;

// A level scene reduced to the generator, stand-in templates of the world's
// names and a spawn-point parent with 24 children.
struct Block {
    test::TestEngine e;
    LevelManager* lm = nullptr;
    SceneObject* spawns = nullptr;
    std::vector<Made> made;

    // The whole generation runs in here, so a test can only set what the parameters offer. The
    // onPieceMade callback captures this, so a Block must stay where it was built.
    Block(uint64_t seed, const std::map<std::string, std::vector<std::string>>& lists, int clutter)
        : e(seed) {
        RegisterArenaComponents();
        // Turns the names of one list into templates that hold nothing but a name. A list absent
        // from the map gives an empty vector, as at() would throw.
        auto stubs = [&](const std::string& list) {
            std::vector<const Template*> out;
            if (!lists.count(list)) return out;
            for (const std::string& n : lists.at(list)) {
                // A name may come up again in the same or another list; looking it up first reuses
                // the template instead of adding it twice.
                const Template* t = e->Templates().Find(n);
                out.push_back(t != nullptr ? t : e->Templates().Add(n, {{"name", n}}));
            }
            return out;
        };
        spawns = e.GetScene().CreateObject("SpawnPoints");
        for (int i = 0; i < 24; ++i)
            e.GetScene().CreateObject("Spawn " + std::to_string(i + 1), &spawns->GetTransform());
        SceneObject* root = e.GetScene().CreateObject("City");
        // The object stays inactive until every field below is set, so that the component does not
        // start up half wired.
        root->SetActive(false);
        lm = root->AddComponent<LevelManager>();
        lm->m_generateOnStart = false;
        lm->m_wallParent = e.GetScene().CreateObject("Walls", &root->GetTransform());
        lm->m_crossingPrefabList = stubs("m_crossingPrefabList");
        lm->m_centerPrefabList = stubs("m_centerPrefabList");
        lm->m_wallPrefabList = stubs("m_wallPrefabList");
        lm->m_clutterPrefabList = stubs("m_clutterPrefabList");
        lm->m_clutterCount = clutter;
        lm->m_spawnPointsParent = spawns;
        // Must be set before GenetareBlocks runs, since pieces are recorded as they are made. The
        // position is read at that moment and does not show any later turn of the whole block.
        lm->onPieceMade = [this](const LevelManager::Piece& p) {
            const glm::vec3 at = p.object->GetTransform().Position();
            made.emplace_back(p.source->Name(), p.kind, at.x, at.z, p.object->GetTransform().EulerAngles().y);
        };
        root->SetActive(true);
        lm->GenetareBlocks();
    }
    std::vector<glm::vec3> SpawnPositions() const {
        std::vector<glm::vec3> out;
        for (Transform* c : spawns->GetTransform().Children()) out.push_back(c->Position());
        return out;
    }
};

// What one generation made, kept after its engine is gone (one engine at a time).
struct Outcome {
    std::vector<Made> made;
    std::vector<glm::vec3> spawns;
    // Compares element by element with exact floats, so the order in which pieces were made counts
    // too.
    bool operator==(const Outcome&) const = default;
};
// Both members are copies, so nothing in the Outcome points into the engine that ends with b.
Outcome Generate(uint64_t seed, const std::map<std::string, std::vector<std::string>>& lists, int clutter) {
    Block b(seed, lists, clutter);
    return {b.made, b.SpawnPositions()};
}

TEST(WorldBlocksTest, EachWorldBuildsOnlyItsOwnPiecesTheSameForASeed) {
    std::map<std::string, std::map<std::string, std::vector<std::string>>> lists;
    for (const char* w : WORLDS) lists[w] = WorldLists(w);
    {
        // Every name is a shipped template.
        test::TestEngine shipped;
        // The enclosing braces end this engine before Generate builds the next one, as only one
        // may live at a time.
        ASSERT_EQ(shipped->Templates().LoadDirectory(Path(BT_SOURCE_DIR) / "data" / "templates"), "");
        for (const auto& [world, byList] : lists) {
            for (const char* list : LISTS) {
                // Stops the test on a missing or empty list; otherwise the loops further down
                // would pass without checking a single name.
                ASSERT_TRUE(byList.count(list) && !byList.at(list).empty()) << world << " has no " << list;
                for (const std::string& n : byList.at(list)) {
                    EXPECT_NE(shipped->Templates().Find(n), nullptr) << world << " " << list << ": " << n;
                }
            }
        }
    }
    for (const char* w : WORLDS) {
        SCOPED_TRACE(w);
        // Ground pieces and walls belong to one world (clutter may be shared).
        std::set<std::string> own, others;
        for (const auto& [world, byList] : lists) {
            for (const auto& [list, names] : byList) {
                // Clutter names are left out of both sets, so a piece shared by two worlds does
                // not fail the check below.
                if (list == "m_clutterPrefabList") continue;
                (world == w ? own : others).insert(names.begin(), names.end());
            }
        }
        for (const std::string& n : own) EXPECT_FALSE(others.count(n)) << n << " is in two worlds";

        const Outcome a = Generate(7, lists[w], 10);
        std::set<std::string> seen;
        for (const Made& m : a.made) {
            const std::string& name = std::get<0>(m);
            const auto kind = std::get<1>(m);
            seen.insert(name);
            if (kind == LevelManager::Piece::Kind::CLUTTER) {
                const auto& c = lists[w]["m_clutterPrefabList"];
                EXPECT_NE(std::find(c.begin(), c.end(), name), c.end()) << name;
            } else {
                EXPECT_TRUE(own.count(name)) << name << " is not " << w << "'s";
            }
        }
        // 25 crossings and 16 centres draw from short lists: all show up.
        for (const char* list : {"m_crossingPrefabList", "m_centerPrefabList"}) {
            for (const std::string& n : lists[w][list]) EXPECT_TRUE(seen.count(n)) << n << " never drawn";
        }
        // The same seed must repeat pieces and spawn points alike; for another seed it is enough
        // that the pieces differ.
        EXPECT_TRUE(a == Generate(7, lists[w], 10)) << "one seed, two blocks";
        EXPECT_NE(a.made, Generate(8, lists[w], 10).made);
    }
}

// A point of the generator's unturned grid: the world point turned back by 45 degrees.
glm::vec3 Unturned(glm::vec3 p) {
    // Turning about the y axis keeps lengths, so distances from the origin hold in both frames.
    // For example the world point (0, 0, 28.28) becomes about (-20, 0, 20), which is a crossing
    // when the spacing is 20.
    const float c = std::cos(glm::radians(45.0f)), s = std::sin(glm::radians(45.0f));
    return {c * p.x - s * p.z, p.y, s * p.x + c * p.z};
}

// Distance from the nearest road middle line (x or z on the crossing grid).
float OffRoad(glm::vec3 local, float l) {
    // Distance to the nearest multiple of l: with l = 20, 23 gives 3 and 47 gives 7, so the point
    // (23, 47) is 3 off the road. Lines beyond the block count as roads too, which is why the
    // tests check the outer bound separately.
    const auto off = [l](float v) { return std::abs(v - l * std::round(v / l)); };
    return std::min(off(local.x), off(local.z));
}

TEST(WorldBlocksTest, ClutterStandsOnTheRoadsAwayFromTheStart) {
    const std::map<std::string, std::vector<std::string>> lists = {
        {"m_crossingPrefabList", {"C"}},
        {"m_centerPrefabList", {"G"}},
        {"m_wallPrefabList", {"W"}},
        {"m_clutterPrefabList", {"Car", "Debris"}}};
    // No clutter, fewer pieces than free stretches, and far more than fit, where the count must be
    // capped.
    for (const int count : {0, 10, 1000}) {
        SCOPED_TRACE(count);
        Block b(3, lists, count);
        std::vector<glm::vec3> clutter;
        for (const Made& m : b.made) {
            if (std::get<1>(m) == LevelManager::Piece::Kind::CLUTTER) {
                clutter.emplace_back(std::get<2>(m), 0.0f, std::get<3>(m));  // made before the turn
            }
        }
        // At most one per road stretch: 40 stretches on a 5 by 5 grid, the
        // four next to the start left free.
        EXPECT_EQ(clutter.size(), static_cast<size_t>(std::min(count, 36)));
        EXPECT_EQ(b.lm->m_clutterPositionList.size(), clutter.size());
        std::set<std::pair<long, long>> stretches;
        for (const glm::vec3& p : clutter) {
            EXPECT_LE(OffRoad(p, 20.0f), LevelManager::CLUTTER_LANE + 0.01f) << p.x << "," << p.z;
            // The outermost crossings lie at 40, two spacings of 20 from the middle; a piece may
            // only pass that by its sideways shift in the lane.
            EXPECT_LE(std::max(std::abs(p.x), std::abs(p.z)), 40.0f + LevelManager::CLUTTER_LANE + 0.01f)
                << "off the block";
            EXPECT_GE(glm::length(p), 12.0f) << "next to the start";
            // Stretch middles lie at multiples of 10, so rounding to tens gives a key for the
            // stretch: a piece at (28, 1.5) becomes (3, 0). Two pieces with one key would make the
            // set smaller than the list.
            stretches.insert({std::lround(p.x / 10.0f), std::lround(p.z / 10.0f)});
        }
        EXPECT_EQ(stretches.size(), clutter.size()) << "two pieces on one stretch";
    }
}

TEST(WorldBlocksTest, SpawnPointsFollowTheLayout) {
    const std::map<std::string, std::vector<std::string>> lists = {{"m_crossingPrefabList", {"C"}},
                                                                   {"m_centerPrefabList", {"G"}},
                                                                   {"m_wallPrefabList", {"W"}},
                                                                   {"m_clutterPrefabList", {"Car"}}};
    // Declared outside the loop because each Block and its engine end with their round, before the
    // next seed's engine is built.
    std::vector<std::vector<glm::vec3>> sets;
    for (const uint64_t seed : {11u, 12u}) {
        Block block(seed, lists, 12);
        Block* blk = &block;
        const auto points = blk->SpawnPositions();
        sets.push_back(points);
        ASSERT_EQ(points.size(), 24u);
        // The list must hold the final world positions in the order of the parent's children, as
        // the vectors are compared index by index.
        EXPECT_EQ(blk->lm->m_spawnPositionList, points);
        std::set<std::pair<long, long>> distinct;
        for (const glm::vec3& p : points) {
            const glm::vec3 local = Unturned(p);
            EXPECT_LT(OffRoad(local, 20.0f), 0.01f) << "off the road middle: " << local.x << "," << local.z;
            EXPECT_LE(std::max(std::abs(local.x), std::abs(local.z)), 40.01f) << "outside the crossings";
            EXPECT_GE(glm::length(p), blk->lm->m_spawnMinDistance);
            // The clutter positions are in the unturned grid, so they are compared with local and
            // not with p.
            for (const glm::vec3& c : blk->lm->m_clutterPositionList) {
                EXPECT_GE(glm::length(local - c), LevelManager::CLUTTER_CLEARANCE) << "spawn beside clutter";
            }
            // Tenths of a unit serve as the key, so that float noise cannot make two spawn points
            // on one spot look distinct.
            distinct.insert({std::lround(p.x * 10), std::lround(p.z * 10)});
        }
        EXPECT_EQ(distinct.size(), 24u) << "enough road points for every spawn point";
    }
    EXPECT_NE(sets[0], sets[1]);
}

// Block cannot be used here, since it generates before a test could change m_mapRadius or
// m_spawnMinDistance.
TEST(WorldBlocksTest, NoRoadFarEnoughLeavesTheSpawnPointsWhereTheyWere) {
    test::TestEngine e;
    RegisterArenaComponents();
    SceneObject* spawns = e.GetScene().CreateObject("SpawnPoints");
    SceneObject* one = e.GetScene().CreateObject("Spawn 1", &spawns->GetTransform());
    // A place away from the origin, so that a reset to zero would show as well as a move onto a
    // road.
    one->GetTransform().SetPosition({5, 0, 7});
    SceneObject* root = e.GetScene().CreateObject("City");
    root->SetActive(false);
    auto* lm = root->AddComponent<LevelManager>();
    lm->m_generateOnStart = false;
    lm->m_mapRadius = 1;
    lm->m_wallParent = e.GetScene().CreateObject("Walls", &root->GetTransform());
    lm->m_crossingPrefabList = {e->Templates().Add("C", {{"name", "C"}})};
    lm->m_centerPrefabList = {e->Templates().Add("G", {{"name", "G"}})};
    lm->m_wallPrefabList = {e->Templates().Add("W", {{"name", "W"}})};
    lm->m_spawnPointsParent = spawns;
    // With a radius of 1 the block is far smaller than 1000 units, so no road point qualifies.
    lm->m_spawnMinDistance = 1000.0f;
    root->SetActive(true);
    lm->GenetareBlocks();
    EXPECT_EQ(one->GetTransform().Position(), glm::vec3(5, 0, 7));
    EXPECT_TRUE(lm->m_spawnPositionList.empty());
}

}  // namespace
}  // namespace bt
