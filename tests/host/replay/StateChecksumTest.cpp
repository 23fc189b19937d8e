// The game-state checksum: any one change of play state shows in the next
// checksum; cosmetic state does not.

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "host/Scene.h"
#include "host/TestEngine.h"
#include "host/replay/StateChecksum.h"

namespace bt {
namespace {

// A gameplay component with reflected state.
class ChecksumProbe : public Component {
public:
    // The strings are the names the scene JSON uses under "fields"; World sets the enemy's m_wave
    // to 1 through them.
    static void Reflect(Fields<ChecksumProbe>& f) {
        f.Field("m_health", &ChecksumProbe::m_health).Field("m_wave", &ChecksumProbe::m_wave);
    }
    float m_health = 100.0f;
    int32_t m_wave = 3;
};

// A class the checksum counts as cosmetic (the camera's shake).
class ShakeProbe : public Component {
public:
    static void Reflect(Fields<ShakeProbe>& f) { f.Field("m_amount", &ShakeProbe::m_amount); }
    float m_amount = 1.0f;
};

// The default argument lets the test write FieldsHash<>, while `f.hash` still depends on a
// template parameter. A FieldInfo without that member therefore makes the concept false instead of
// breaking the build.
template <typename F = FieldInfo>
concept FieldsHash = requires(const F& f, const void* target, uint64_t& h) {
    f.hash(target, h);
};

// The smallest step up a float can take: 1.0 becomes about 1.00000012. A checksum that rounded its
// input would miss it.
float NextUp(float v) {
    return std::nextafter(v, std::numeric_limits<float>::infinity());
}

// Two runs of the same small scene, one of them changed at frame 30.
struct World {
    // Built with the same argument in every World, so two runs differ only by the change given to
    // RunTo60. The pointers below point into this engine's scene and are valid only as long as it
    // lives.
    test::TestEngine e{7};
    SceneObject* player = nullptr;
    SceneObject* enemy = nullptr;
    SceneObject* camera = nullptr;
    ChecksumProbe* probe = nullptr;
    ShakeProbe* shake = nullptr;

    World() {
        ComponentRegistry::Global().Register<ChecksumProbe>("ChecksumProbe");
        // The registered name is what the scene's "type" refers to, and it differs from the C++
        // class name. Each World registers both names again in the global registry, so repeating a
        // registration has to be accepted.
        ComponentRegistry::Global().Register<ShakeProbe>("CameraShake");
        const nlohmann::json objects = nlohmann::json::parse(R"([
            {"name": "Player", "position": [1, 0, 2], "components": [{"type": "ChecksumProbe"}]},
            {"name": "Enemy", "position": [5, 0, 5], "components": [{"type": "ChecksumProbe", "fields": {"m_wave": 1}}]},
            {"name": "Camera", "position": [0, 10, -5], "components": [{"type": "CameraShake"}]}
        ])");
        const std::string err = e.GetScene().BuildFromJson(objects, "test");
        // A constructor cannot use the fatal ASSERT macros, which return from the function, so a
        // failed build is only recorded.
        EXPECT_EQ(err, "");
        player = e.GetScene().Find("Player");
        enemy = e.GetScene().Find("Enemy");
        camera = e.GetScene().Find("Camera");
        probe = player->GetComponent<ChecksumProbe>();
        shake = camera->GetComponent<ShakeProbe>();
    }
    // Runs 60 frames in both cases, with the change halfway. The 30 frames after it mean that a
    // change must last, or leave a trace, to be seen. A null function gives the unchanged run.
    uint64_t RunTo60(const std::function<void(World&)>& change) {
        e.Frames(30);
        if (change) change(*this);
        e.Frames(30);
        return checksum.Compute(*e);
    }
    StateChecksum checksum;
};

TEST(StateChecksumTest, AnyChangeOfPlayStateShowsInTheNextChecksum) {
    const struct {
        const char* what;
        std::function<void(World&)> change;
        // Set for the cases that change a reflected field's value, which the checksum can only
        // notice if the field table can hash values.
        bool needsFieldHash = false;
    } cases[] = {
        {"a position, one bit",
         [](World& w) {
             glm::vec3 p = w.enemy->GetTransform().LocalPosition();
             p.x = NextUp(p.x);
             w.enemy->GetTransform().SetLocalPosition(p);
         }},
        {"a rotation",
         [](World& w) {
             // A turn of a thousandth of a radian about the vertical axis, small but well above
             // float rounding.
             w.player->GetTransform().SetLocalRotation(glm::angleAxis(1e-3f, glm::vec3(0, 1, 0)));
         }},
        {"a scale, one bit",
         [](World& w) { w.enemy->GetTransform().SetLocalScale(glm::vec3(NextUp(1.0f), 1.0f, 1.0f)); }},
        {"an object's active flag", [](World& w) { w.enemy->SetActive(false); }},
        {"a component's enabled flag", [](World& w) { w.probe->SetEnabled(false); }},
        {"the gameplay random stream, one draw", [](World& w) { w.e->Rng().NextU64(); }},
        {"the time scale", [](World& w) { w.e->Time().SetTimeScale(NextUp(1.0f)); }},
        {"a reflected float field, one bit", [](World& w) { w.probe->m_health = NextUp(w.probe->m_health); },
         true},
        {"a reflected integer field", [](World& w) { w.probe->m_wave ^= 1; }, true},
    };
    const uint64_t reference = World().RunTo60(nullptr);
    // Checked before the cases, because the inequalities below would mean nothing if two identical
    // runs already differed.
    EXPECT_EQ(World().RunTo60(nullptr), reference) << "the same run gives the same checksum";
    for (const auto& c : cases) {
        // Reports the missing hash as a failure of this case and goes on, so the remaining cases
        // still run.
        if (c.needsFieldHash && !FieldsHash<>) {
            ADD_FAILURE() << c.what << ": the field table cannot hash field values (FieldInfo::hash)";
            continue;
        }
        // A fresh World per case, so changes do not add up.
        EXPECT_NE(World().RunTo60(c.change), reference) << c.what;
    }
}

TEST(StateChecksumTest, CosmeticStateLeavesTheChecksumAlone) {
    // The mirror of the test above: the same kinds of change, a random draw, a position and a
    // field, but on state that only affects what is seen. Here the checksum must stay equal.
    const struct {
        const char* what;
        std::function<void(World&)> change;
    } cases[] = {
        {"a cosmetic stream's draw", [](World& w) { w.e->CosmeticRng(CosmeticStream::PARTICLES).NextU64(); }},
        {"the camera's object moved",
         [](World& w) { w.camera->GetTransform().SetLocalPosition(glm::vec3(0, 11, -5)); }},
        {"a cosmetic component's field", [](World& w) { w.shake->m_amount = 2.0f; }},
    };
    const uint64_t reference = World().RunTo60(nullptr);
    for (const auto& c : cases) {
        EXPECT_EQ(World().RunTo60(c.change), reference) << c.what;
    }
}

}  // namespace
}  // namespace bt
