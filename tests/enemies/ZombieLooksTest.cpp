// The five zombie kinds as the shipped templates and mesh recipes build them:
// each has a silhouette of its own (its bounds, as its parts are placed, set
// it apart from every other kind), the specials stand out from the normal
// kinds, every kind stays within the crowd's triangle budget, and the shared
// clips move each kind from its own rest pose instead of replacing it.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EnemyTestWorld.h"
#include "host/mesh/MeshLibrary.h"
#include "host/render/MeshRenderer.h"

namespace bt {
namespace {

using test::DataDir;
using test::EnemyWorld;

// About what a zombie cost when all kinds shared one set of parts.
constexpr size_t TRIANGLE_BUDGET = 420;
// Two kinds differ in height, width or depth by at least this share.
constexpr float CLEAR_MARGIN = 0.15f;

const char* const NORMAL[] = {"Enemy Walker", "Enemy Runner", "Enemy Fatty"};
const char* const SPECIAL[] = {"Enemy Brute", "Enemy Screamer"};

const mesh::MeshLibrary& Meshes() {
    static const mesh::MeshLibrary lib = [] {
        std::string error;
        auto l = mesh::MeshLibrary::LoadFile(DataDir() / "meshes" / "recipes.json", &error);
        EXPECT_TRUE(l.has_value()) << error;
        return l ? std::move(*l) : mesh::MeshLibrary{};
    }();
    return lib;
}

struct Look {
    glm::vec3 min{1e9f};
    glm::vec3 max{-1e9f};
    size_t triangles = 0;
    int parts = 0;
    glm::vec3 Size() const { return max - min; }
};

// The kind's bounds in the world, standing at the origin at its full scale:
// every part's mesh through the part's world placement.
Look Measure(SceneObject& root) {
    Look l;
    std::vector<MeshRenderer*> renderers;
    root.GetComponentsInChildren<MeshRenderer>(renderers, true);
    for (MeshRenderer* r : renderers) {
        const mesh::Mesh* m = Meshes().Find(r->MeshName());
        EXPECT_NE(m, nullptr) << root.Name() << ": no mesh \"" << r->MeshName() << "\"";
        if (m == nullptr) continue;
        const glm::mat4 toWorld = r->GetTransform().LocalToWorld();
        for (const glm::vec3& p : m->Positions) {
            const glm::vec3 w = glm::vec3(toWorld * glm::vec4(p, 1.0f));
            l.min = glm::min(l.min, w);
            l.max = glm::max(l.max, w);
        }
        l.triangles += m->TriangleCount();
        ++l.parts;
    }
    return l;
}

// A kind's template with its parts and animator only, so it can stand and
// walk on the spot without a level around it.
const Template* Mannequin(EnemyWorld& w, const std::string& kind) {
    const Template* t = w.T(kind);
    EXPECT_NE(t, nullptr) << kind;
    if (t == nullptr) return nullptr;
    nlohmann::json root = t->Root();
    nlohmann::json kept = nlohmann::json::array();
    for (const auto& c : root["components"]) {
        if (c["type"] == "Animator") {
            nlohmann::json a = c;
            a["fields"]["applyRootMotion"] = false;
            a["fields"]["cullingMode"] = "alwaysAnimate";
            kept.push_back(a);
        }
    }
    root["components"] = kept;
    root["name"] = kind + " Mannequin";
    return w.E().Templates().Add(kind + " Mannequin", root);
}

float Difference(float a, float b) { return std::abs(a - b) / std::max(a, b); }

class ZombieLooksTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(w.error, ""); }

    SceneObject* Stand(const std::string& kind) {
        const Template* t = Mannequin(w, kind);
        return t ? w.Scene().Instantiate(*t, glm::vec3(0.0f), glm::quat(1, 0, 0, 0)) : nullptr;
    }

    // Every pair of kinds told apart by one of its three extents.
    static void ExpectPairwiseApart(const std::vector<std::string>& kinds, const std::vector<Look>& looks) {
        for (size_t i = 0; i < kinds.size(); ++i) {
            for (size_t j = i + 1; j < kinds.size(); ++j) {
                const glm::vec3 a = looks[i].Size(), b = looks[j].Size();
                const float apart =
                    std::max({Difference(a.x, b.x), Difference(a.y, b.y), Difference(a.z, b.z)});
                EXPECT_GE(apart, CLEAR_MARGIN) << kinds[i] << " and " << kinds[j] << " look alike: " << a.x
                                               << " x " << a.y << " x " << a.z << " against " << b.x << " x "
                                               << b.y << " x " << b.z;
            }
        }
    }

    EnemyWorld w;
};

TEST_F(ZombieLooksTest, EachKindHasItsOwnSilhouetteWithinTheTriangleBudget) {
    std::vector<std::string> kinds(std::begin(NORMAL), std::end(NORMAL));
    kinds.insert(kinds.end(), std::begin(SPECIAL), std::end(SPECIAL));
    std::vector<Look> looks;
    for (const std::string& kind : kinds) {
        SCOPED_TRACE(kind);
        SceneObject* o = Stand(kind);
        ASSERT_NE(o, nullptr);
        const Look l = Measure(*o);
        EXPECT_EQ(l.parts, 6) << "head, torso, two arms, two legs";
        EXPECT_LE(l.triangles, TRIANGLE_BUDGET);
        EXPECT_NEAR(l.min.y, 0.0f, 0.08f) << "stands on the ground";
        looks.push_back(l);
    }
    ExpectPairwiseApart(kinds, looks);
    // The specials stand out: each is taller or wider than every normal kind
    // by the clear margin.
    for (size_t s = 3; s < kinds.size(); ++s) {
        for (size_t n = 0; n < 3; ++n) {
            const glm::vec3 sp = looks[s].Size(), no = looks[n].Size();
            EXPECT_TRUE(sp.y >= no.y * (1 + CLEAR_MARGIN) || sp.x >= no.x * (1 + CLEAR_MARGIN))
                << kinds[s] << " does not stand out from " << kinds[n];
        }
    }
}

// The clips add their swing to each kind's rest pose: the walker keeps its
// arms reaching forward while it walks (a clip that also carried the rest
// angle would throw them over its head), the screamer keeps its arms raised,
// and the kinds stay apart in motion.
TEST_F(ZombieLooksTest, WalkingKeepsEachKindsPosture) {
    std::vector<std::string> kinds(std::begin(NORMAL), std::end(NORMAL));
    kinds.insert(kinds.end(), std::begin(SPECIAL), std::end(SPECIAL));
    std::vector<SceneObject*> bodies;
    for (size_t i = 0; i < kinds.size(); ++i) {
        SceneObject* o = Stand(kinds[i]);
        ASSERT_NE(o, nullptr) << kinds[i];
        bodies.push_back(o);
    }
    std::vector<std::vector<Look>> samples;
    for (int step = 0; step < 6; ++step) {
        w.Frames(12);  // through one walk cycle (1.2 s) in five steps
        std::vector<Look> looks;
        for (SceneObject* o : bodies) looks.push_back(Measure(*o));
        ExpectPairwiseApart(kinds, looks);
        auto hand = [](SceneObject* o, const char* arm) {
            Transform* a = o->GetTransform().Find(std::string("Torso/") + arm);
            EXPECT_NE(a, nullptr) << arm;
            return a ? a->TransformPoint({0, -0.6f, 0}) : glm::vec3(0.0f);
        };
        auto eyes = [](SceneObject* o) {
            Transform* h = o->GetTransform().Find("Torso/Head");
            EXPECT_NE(h, nullptr);
            return h ? h->TransformPoint({0, 0.3f, 0}).y : 0.0f;
        };
        for (const char* arm : {"ArmL", "ArmR"}) {
            SCOPED_TRACE(arm);
            const glm::vec3 walker = hand(bodies[0], arm);
            EXPECT_GT(walker.z, 0.45f) << "the walker's hands reach forward";
            EXPECT_LT(walker.y, eyes(bodies[0]) - 0.3f) << "well below its eyes";
            EXPECT_GT(hand(bodies[4], arm).y, eyes(bodies[4])) << "the screamer's hands are raised";
        }
    }
}

// The mark a death leaves is flat, cheap and made from a shipped recipe.
TEST_F(ZombieLooksTest, TheBloodMarkIsAFlatCheapMesh) {
    const Template* t = w.T("Blood Mark");
    ASSERT_NE(t, nullptr);
    SceneObject* o = w.Scene().Instantiate(*t, glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
    const Look l = Measure(*o);
    ASSERT_EQ(l.parts, 1);
    EXPECT_LE(l.triangles, 24u);
    EXPECT_LT(l.Size().y, 0.02f);
    EXPECT_GT(std::min(l.Size().x, l.Size().z), 0.8f);
    EXPECT_FALSE(o->GetComponent<MeshRenderer>()->CastShadows());
}

}  // namespace
}  // namespace bt
