// Every shipped scene (the menu and all thirty levels) builds with every
// required link given and resolved, and keeps them once the level has filled
// its pools and run its first frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/GameSetup.h"
#include "host/JsonFile.h"
#include "host/Reflection.h"
#include "host/Scene.h"
#include "host/TestEngine.h"
#include "host/world/WorldSetup.h"

namespace bt {
namespace {

// "object path: Component.field" for every required field that holds nothing.
std::vector<std::string> UnsetRequiredLinks(Scene& scene) {
    std::vector<Component*> all;
    scene.FindObjectsOfType<Component>(all, true);
    std::vector<std::string> out;
    for (Component* c : all) {
        const ClassInfo* info = ComponentRegistry::Global().Find(c->TypeName());
        if (info == nullptr) continue;
        for (const std::string& field : UnsetRequiredFields(c, info->fields)) {
            out.push_back(c->Owner()->Name() + ": " + c->TypeName() + "." + field);
        }
    }
    return out;
}

TEST(SceneLinksTest, EveryShippedSceneResolvesEveryRequiredLink) {
    test::TempDir dir;
    EngineOptions o;
    o.headless = true;
    o.dataDir = dir.Path() / "data";
    o.configDir = dir.Path() / "config";
    o.assetDir = Path(BT_SOURCE_DIR) / "data";
    o.seed = 1;
    Engine engine(o);
    WorldSystems world;
    ASSERT_EQ(LoadGameData(engine), "");
    ASSERT_EQ(CreateWorldSystems(engine, world), "");

    std::vector<std::string> expected = {"Start"};
    for (const char* w : {"Downtown", "Suburb", "Harbor"}) {
        for (int n = 1; n <= 10; ++n) expected.push_back(std::string(w) + " " + std::to_string(n));
    }
    const std::vector<std::string> names = engine.Scenes().Names();
    for (const std::string& name : expected) {
        ASSERT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }

    size_t requiredChecked = 0;
    for (const std::string& name : expected) {
        // A missing or broken required link fails the build of the scene.
        ASSERT_EQ(engine.LoadScene(name), "") << name;
        // The pools fill on the first frame: their copies are checked too.
        for (int i = 0; i < 3; ++i) engine.RunFrame();
        EXPECT_EQ(UnsetRequiredLinks(engine.GetScene()), std::vector<std::string>{}) << name;
        std::vector<Component*> all;
        engine.GetScene().FindObjectsOfType<Component>(all, true);
        for (Component* c : all) {
            const ClassInfo* info = ComponentRegistry::Global().Find(c->TypeName());
            if (info == nullptr) continue;
            requiredChecked += static_cast<size_t>(std::count_if(info->fields.begin(), info->fields.end(), [](const FieldInfo& f) {
                return f.need == FieldNeed::REQUIRED;
            }));
        }
    }
    // The levels declare their links (wave director, score, HUD, player), so
    // the check above has something to check.
    EXPECT_GT(requiredChecked, expected.size() * 10);
}

// The shipped base level with the first Downtown level's wave director
// values, and one field of one component taken out, or replaced by `value`
// when it is given.
nlohmann::json LevelWith(const std::string& component, const std::string& field, const nlohmann::json* value) {
    const Path data = Path(BT_SOURCE_DIR) / "data";
    nlohmann::json level, world;
    std::string err;
    EXPECT_TRUE(ReadJsonFile(data / "scenes" / "levels" / "Level.json", level, err)) << err;
    EXPECT_TRUE(ReadJsonFile(data / "levels" / "Downtown.json", world, err)) << err;
    for (auto& obj : level["objects"]) {
        if (!obj.contains("components")) continue;
        for (auto& c : obj["components"]) {
            if (c["type"] == "EnemyManager") c["fields"].update(world["levels"][0]["EnemyManager"]);
            if (c["type"] != component) continue;
            if (value != nullptr) {
                c["fields"][field] = *value;
            } else {
                c["fields"].erase(field);
            }
        }
    }
    return level["objects"];
}

TEST(SceneLinksTest, ALevelWithoutARequiredLinkIsOneErrorNamingFileObjectComponentAndField) {
    test::TempDir dir;
    EngineOptions o;
    o.headless = true;
    o.dataDir = dir.Path() / "data";
    o.configDir = dir.Path() / "config";
    o.assetDir = Path(BT_SOURCE_DIR) / "data";
    Engine engine(o);
    WorldSystems world;
    ASSERT_EQ(LoadGameData(engine), "");
    ASSERT_EQ(CreateWorldSystems(engine, world), "");
    const nlohmann::json nowhere = {{"ref", "HUD/Nowhere"}};
    const nlohmann::json none = nullptr;
    struct Case {
        const char* component;
        const char* field;
        const nlohmann::json* value;
        const char* expected;
    };
    const Case cases[] = {
        {"GameManager", "m_topCanvas", nullptr,
         "Level.json: object 'Level' component 'GameManager' field 'm_topCanvas': required, not given"},
        {"EnemyManager", "m_waveCounterText", &nowhere,
         "Level.json: object 'EnemyManager' component 'EnemyManager' field 'm_waveCounterText': no object at path "
         "'HUD/Nowhere'"},
        {"ScoreManager", "m_scoreText", &none,
         "Level.json: object 'ScoreManager' component 'ScoreManager' field 'm_scoreText': required, does not resolve"},
        {"PlayerHealth", "m_healthSlider", nullptr,
         "Level.json: object 'Player' component 'PlayerHealth' field 'm_healthSlider': required, not given"},
    };
    for (const Case& c : cases) {
        const size_t before = engine.GetScene().ObjectCount();
        EXPECT_EQ(engine.GetScene().BuildFromJson(LevelWith(c.component, c.field, c.value), "Level.json"), c.expected);
        engine.RunFrame();
        EXPECT_EQ(engine.GetScene().ObjectCount(), before) << c.field;
    }
}

}  // namespace
}  // namespace bt
