// Building scenes and templates from data, and the errors bad data gives.

#include <gtest/gtest.h>

#include <string>

#include "TestEngine.h"
#include "host/Scene.h"
#include "host/Template.h"

namespace bt {
namespace {

struct Range {
    float lo = 0, hi = 1;
    static void Reflect(Fields<Range>& f) { f.Field("lo", &Range::lo).Field("hi", &Range::hi); }
};

class Configured : public Component {
public:
    static void Reflect(Fields<Configured>& f) {
        f.Field("speed", &Configured::speed)
            .Field("count", &Configured::count)
            .Field("label", &Configured::label)
            .Field("offset", &Configured::offset)
            .Field("target", &Configured::target)
            .Field("peer", &Configured::peer)
            .Field("spawn", &Configured::spawn)
            .Field("ranges", &Configured::ranges);
    }
    float speed = 0;
    int32_t count = 0;
    std::string label;
    glm::vec3 offset{0};
    Handle<SceneObject> target;
    Handle<Configured> peer;
    const Template* spawn = nullptr;
    std::vector<Range> ranges;
    bool createdWithFields = false;

protected:
    // Fields are bound before the creation step runs.
    void OnCreate() override { createdWithFields = speed != 0; }
};

class SceneDataTest : public ::testing::Test {
protected:
    void SetUp() override { ComponentRegistry::Global().Register<Configured>("Configured"); }
    test::TestEngine e;
};

TEST_F(SceneDataTest, FieldsAndReferencesAreBoundBeforeCreation) {
    e->Templates().Add("Bullet", nlohmann::json::parse(R"({"name": "Bullet", "tag": "Bullet"})"));
    auto objects = nlohmann::json::parse(R"([
      {"name": "A", "tag": "Player", "layer": "Enemy", "position": [1, 2, 3],
       "components": [{"type": "Configured", "fields": {
          "speed": 2.5, "count": 3, "label": "水", "offset": [0, 1, 0],
          "target": {"ref": "B/C"}, "peer": {"ref": "B/C"}, "spawn": "Bullet",
          "ranges": [{"lo": 1, "hi": 2}, {"hi": 5}]}}]},
      {"name": "B", "active": false, "children": [
          {"name": "C", "components": [{"type": "Configured"}]}]}
    ])");
    ASSERT_EQ(e.GetScene().BuildFromJson(objects, "test.json"), "");
    SceneObject* a = e.GetScene().Find("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Tag(), "Player");
    EXPECT_EQ(a->Layer(), 2);
    auto* c = a->GetComponent<Configured>();
    EXPECT_TRUE(c->createdWithFields);
    EXPECT_EQ(c->count, 3);
    EXPECT_EQ(c->label, "水");
    ASSERT_TRUE(c->target);
    EXPECT_EQ(c->target->Name(), "C");
    ASSERT_TRUE(c->peer);
    EXPECT_EQ(c->peer->Owner()->Name(), "C");
    ASSERT_NE(c->spawn, nullptr);
    EXPECT_EQ(c->spawn->Tag(), "Bullet");
    ASSERT_EQ(c->ranges.size(), 2u);
    EXPECT_EQ(c->ranges[1].lo, 0.0f);
    EXPECT_EQ(c->ranges[1].hi, 5.0f);
    // C sits under an inactive parent: not created yet.
    EXPECT_FALSE(c->peer->createdWithFields);
    EXPECT_FALSE(c->peer->Owner()->ActiveInHierarchy());
}

TEST_F(SceneDataTest, BadDataNamesFileObjectComponentAndField) {
    struct Case {
        const char* json;
        const char* expected;
    };
    const Case cases[] = {
        {R"([{"name": "A", "components": [{"type": "Configured", "fields": {"sped": 1}}]}])",
         "level.json: object 'A' component 'Configured' field 'sped': unknown field"},
        {R"([{"name": "A", "components": [{"type": "Configured", "fields": {"count": 1.5}}]}])",
         "level.json: object 'A' component 'Configured' field 'count': expected an integer"},
        {R"([{"name": "A", "children": [{"name": "K", "components": [{"type": "Configured", "fields": {"target": {"ref": "Nope"}}}]}]}])",
         "level.json: object 'A/K' component 'Configured' field 'target': no object at path 'Nope'"},
        {R"([{"name": "A", "components": [{"type": "Configured", "fields": {"spawn": "Missing"}}]}])",
         "level.json: object 'A' component 'Configured' field 'spawn': no template named 'Missing'"},
        {R"([{"name": "A", "components": [{"type": "Nonexistent"}]}])",
         "level.json: object 'A' component 'Nonexistent': unknown component type"},
        {R"([{"name": "A", "components": [{"type": "Configured", "fields": {"ranges": [{"lo": "x"}]}}]}])",
         "level.json: object 'A' component 'Configured' field 'ranges': [0]: field 'lo': expected a number"},
        {R"([{"name": "A", "layer": "Nowhere"}])", "level.json: object 'A': 'layer': unknown layer \"Nowhere\""},
        {R"([{"name": "A", "colour": 1}])", "level.json: object under '': unknown key 'colour'"},
    };
    for (const auto& c : cases) {
        const size_t before = e.GetScene().ObjectCount();
        EXPECT_EQ(e.GetScene().BuildFromJson(nlohmann::json::parse(c.json), "level.json"), c.expected) << c.json;
        // Nothing half-built stays behind.
        e.Frames(1);
        EXPECT_EQ(e.GetScene().ObjectCount(), before) << c.json;
    }
}

TEST_F(SceneDataTest, TemplatesInstantiateWithRelativeReferencesAndPlacement) {
    const Template* t = e->Templates().Add("Zombie", nlohmann::json::parse(R"({
        "name": "Zombie", "tag": "Enemy Walker",
        "components": [{"type": "Configured", "fields": {"speed": 1, "target": {"ref": "Head"}}}],
        "children": [{"name": "Head", "position": [0, 2, 0]}]})"));
    SceneObject* z1 = e.GetScene().Instantiate(*t, {5, 0, 0}, EulerDegrees({0, 90, 0}));
    SceneObject* z2 = e.GetScene().Instantiate(*t, {-5, 0, 0}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(z1, nullptr);
    ASSERT_NE(z2, nullptr);
    auto* c1 = z1->GetComponent<Configured>();
    auto* c2 = z2->GetComponent<Configured>();
    EXPECT_TRUE(c1->createdWithFields);
    EXPECT_EQ(c1->target->GetTransform().Parent(), &z1->GetTransform());
    EXPECT_EQ(c2->target->GetTransform().Parent(), &z2->GetTransform());
    EXPECT_NEAR(c1->target->GetTransform().Position().x, 5.0f, 1e-5f);
    EXPECT_NEAR(c1->target->GetTransform().Position().y, 2.0f, 1e-5f);
    EXPECT_EQ(z1->Tag(), "Enemy Walker");
}

TEST_F(SceneDataTest, SceneInstanceOfATemplateCanOverrideFields) {
    e->Templates().Add("Thing", nlohmann::json::parse(R"({
        "name": "Thing", "components": [{"type": "Configured", "fields": {"speed": 1, "count": 7}}]})"));
    auto objects = nlohmann::json::parse(R"([
        {"template": "Thing", "name": "Renamed", "components": [{"type": "Configured", "fields": {"speed": 9}}]}])");
    ASSERT_EQ(e.GetScene().BuildFromJson(objects, "s.json"), "");
    SceneObject* o = e.GetScene().Find("Renamed");
    ASSERT_NE(o, nullptr);
    std::vector<Configured*> all;
    o->GetComponents(all);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->speed, 9.0f);
    EXPECT_EQ(all[0]->count, 7);
}

}  // namespace
}  // namespace bt
