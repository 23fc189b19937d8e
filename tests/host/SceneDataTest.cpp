// Building scenes and templates from data, and the errors bad data gives.

#include <gtest/gtest.h>

#include <string>

#include "TestEngine.h"
#include "host/Scene.h"
#include "host/Template.h"

namespace bt {
namespace {

// Turns JSON text into scene objects and templates and checks both the finished objects and the
// exact error strings. The component types declare their bindable fields in Reflect, the fixture
// registers them by name, and each test then passes data to BuildFromJson or Instantiate and reads
// the resulting components back. Registration has to come before a build, and so does adding a
// template that the data names. BuildFromJson reports success as an empty string, while
// Instantiate reports failure as a null pointer. The failure tests also compare object counts from
// before and after.
struct Range {
    float lo = 0, hi = 1;
    static void Reflect(Fields<Range>& f) { f.Field("lo", &Range::lo).Field("hi", &Range::hi); }
};

class Configured : public Component {
public:
    // The strings here are the keys the JSON must use under "fields"; a key outside this list,
    // such as "sped", fails the build. The members cover the different kinds of value a field can
    // bind: numbers, text, a vector, object and component links, a template and a list of structs.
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
    // Written in data just like an object link, as a "ref" path to an object; the handle ends up
    // on the Configured component found there.
    Handle<Configured> peer;
    // Given in data as a template's name, so that template must already be in the engine's
    // collection when the scene is built.
    const Template* spawn = nullptr;
    std::vector<Range> ranges;
    bool createdWithFields = false;

protected:
    // Fields are bound before the creation step runs.
    void OnCreate() override { createdWithFields = speed != 0; }
};

// A component with declared links: two it cannot do without, one it can.
class Linked : public Component {
public:
    // Required and Optional qualify the field named just before them in the chain, so moving a
    // line changes which link is checked. "speed" carries neither mark and may be left out without
    // an error, keeping its default of 0.
    static void Reflect(Fields<Linked>& f) {
        f.Field("target", &Linked::target)
            .Required()
            .Field("effect", &Linked::effect)
            .Required()
            .Field("extra", &Linked::extra)
            .Optional()
            .Field("speed", &Linked::speed);
    }
    Handle<SceneObject> target;
    const Template* effect = nullptr;
    Handle<SceneObject> extra;
    float speed = 0;
    bool created = false;

protected:
    void OnCreate() override { created = true; }
};

class SceneDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        ComponentRegistry::Global().Register<Configured>("Configured");
        ComponentRegistry::Global().Register<Linked>("Linked");
    }
    // The test framework makes a new fixture for each test, so objects and templates added to this
    // engine don't carry over from one test to the next.
    test::TestEngine e;
};

TEST_F(SceneDataTest, FieldsAndReferencesAreBoundBeforeCreation) {
    e->Templates().Add("Bullet", nlohmann::json::parse(R"({"name": "Bullet", "tag": "Bullet"})"));
    // A comes first but refers to "B/C", which is listed after it, so links can't be resolved
    // while objects are still being read one by one. The path is followed by name from a root
    // object down to its child, even though B is inactive.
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
    // The layer is given by name in the data and read back as its number: "Enemy" is 2.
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
    // The second entry gives only "hi", so "lo" keeps the struct's own default of 0 and takes
    // nothing from the entry before it, whose "lo" is 1.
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
    // The strings are compared whole, so wording and order are fixed: file label, object path,
    // component, field. A nested object shows its path, as in 'A/K'. A fault inside a list adds
    // the index and inner field after the outer one, as in 'ranges': [0]: field 'lo'. A fractional
    // 1.5 for an integer is refused, not rounded.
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
        // Counted after a frame has run, so the check holds whether the failed build's objects go
        // at once or at the end of a frame.
        EXPECT_EQ(e.GetScene().ObjectCount(), before) << c.json;
    }
}

TEST_F(SceneDataTest, TemplatesInstantiateWithRelativeReferencesAndPlacement) {
    const Template* t = e->Templates().Add("Zombie", nlohmann::json::parse(R"({
        "name": "Zombie", "tag": "Enemy Walker",
        "components": [{"type": "Configured", "fields": {"speed": 1, "target": {"ref": "Head"}}}],
        "children": [{"name": "Head", "position": [0, 2, 0]}]})"));
    // The quarter turn is about the Y axis and Head sits 2 up that same axis, so the turn leaves
    // its offset alone: (0, 2, 0) plus the placement (5, 0, 0) gives the (5, 2) checked below.
    SceneObject* z1 = e.GetScene().Instantiate(*t, {5, 0, 0}, EulerDegrees({0, 90, 0}));
    // The quaternion constructor takes w first, so this is no rotation.
    SceneObject* z2 = e.GetScene().Instantiate(*t, {-5, 0, 0}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(z1, nullptr);
    ASSERT_NE(z2, nullptr);
    auto* c1 = z1->GetComponent<Configured>();
    auto* c2 = z2->GetComponent<Configured>();
    EXPECT_TRUE(c1->createdWithFields);
    // Both copies come from one template with the same "Head" path. Comparing parents shows that
    // each link leads to the copy's own child and not to the other copy's.
    EXPECT_EQ(c1->target->GetTransform().Parent(), &z1->GetTransform());
    EXPECT_EQ(c2->target->GetTransform().Parent(), &z2->GetTransform());
    EXPECT_NEAR(c1->target->GetTransform().Position().x, 5.0f, 1e-5f);
    EXPECT_NEAR(c1->target->GetTransform().Position().y, 2.0f, 1e-5f);
    EXPECT_EQ(z1->Tag(), "Enemy Walker");
}

TEST_F(SceneDataTest, SceneInstanceOfATemplateCanOverrideFields) {
    e->Templates().Add("Thing", nlohmann::json::parse(R"({
        "name": "Thing", "components": [{"type": "Configured", "fields": {"speed": 1, "count": 7}}]})"));
    // The scene lists the component type the template already has. That listing is laid over the
    // template's: speed 9 replaces 1, and count, which isn't mentioned, stays 7.
    auto objects = nlohmann::json::parse(R"([
        {"template": "Thing", "name": "Renamed", "components": [{"type": "Configured", "fields": {"speed": 9}}]}])");
    ASSERT_EQ(e.GetScene().BuildFromJson(objects, "s.json"), "");
    SceneObject* o = e.GetScene().Find("Renamed");
    ASSERT_NE(o, nullptr);
    std::vector<Configured*> all;
    o->GetComponents(all);
    // A count of one shows that the scene's listing changed the template's component and did not
    // add a second beside it.
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->speed, 9.0f);
    EXPECT_EQ(all[0]->count, 7);
}

TEST_F(SceneDataTest, RequiredLinksMustBeGivenAndResolveOptionalOnesMayBeAbsent) {
    e->Templates().Add("Spark", nlohmann::json::parse(R"({"name": "Spark"})"));
    struct Case {
        const char* json;
        const char* expected;
    };
    // Leaving a required link out and giving it as null are different errors: "not given" against
    // "does not resolve". When both links are missing, as with the bare Linked component, the
    // message names only "target", the first declared.
    const Case cases[] = {
        // Both required links given, the optional one left out.
        {R"([{"name": "T"}, {"name": "A", "components": [{"type": "Linked", "fields": {"target": {"ref": "T"}, "effect": "Spark"}}]}])",
         ""},
        {R"([{"name": "A", "children": [{"name": "K", "components": [{"type": "Linked", "fields": {"effect": "Spark"}}]}]}])",
         "level.json: object 'A/K' component 'Linked' field 'target': required, not given"},
        {R"([{"name": "A", "components": [{"type": "Linked"}]}])",
         "level.json: object 'A' component 'Linked' field 'target': required, not given"},
        {R"([{"name": "A", "components": [{"type": "Linked", "fields": {"target": null, "effect": "Spark"}}]}])",
         "level.json: object 'A' component 'Linked' field 'target': required, does not resolve"},
        {R"([{"name": "T"}, {"name": "A", "components": [{"type": "Linked", "fields": {"target": {"ref": "T"}, "effect": null}}]}])",
         "level.json: object 'A' component 'Linked' field 'effect': required, does not resolve"},
    };
    for (const auto& c : cases) {
        const size_t before = e.GetScene().ObjectCount();
        const std::string err = e.GetScene().BuildFromJson(nlohmann::json::parse(c.json), "level.json");
        EXPECT_EQ(err, c.expected) << c.json;
        if (err.empty()) {
            auto* l = e.GetScene().Find("A")->GetComponent<Linked>();
            EXPECT_TRUE(l->created);
            EXPECT_FALSE(l->extra);
            // The case that succeeds leaves A and T in the scene. Both must go, or the count below
            // would be two too high and later lookups by name could meet them.
            e.GetScene().DestroyImmediate(e.GetScene().Find("A"));
            e.GetScene().DestroyImmediate(e.GetScene().Find("T"));
        }
        // A failed build leaves nothing half-built and creates nothing.
        e.Frames(1);
        EXPECT_EQ(e.GetScene().ObjectCount(), before) << c.json;
    }
}

TEST_F(SceneDataTest, ASceneGivesTheLinksATemplateInstanceNeedsAndATemplateAloneFailsWithout) {
    // Adding the template succeeds although its required "target" is missing; the lack only shows
    // when an instance is made. Its "effect" names the template itself, which resolves because the
    // lookup happens at that later point. The last argument is the label that errors use for this
    // data.
    const Template* t = e->Templates().Add("Needy", nlohmann::json::parse(R"({
        "name": "Needy", "components": [{"type": "Linked", "fields": {"effect": "Needy", "speed": 2}}]})"),
                                           "needy.json");
    // The scene's listing of the component gives the link the template lacks.
    auto objects = nlohmann::json::parse(R"([{"name": "Goal"},
        {"template": "Needy", "components": [{"type": "Linked", "fields": {"target": {"ref": "Goal"}}}]}])");
    ASSERT_EQ(e.GetScene().BuildFromJson(objects, "s.json"), "");
    // The scene entry gives no name, so the instance is found under the template's own.
    auto* l = e.GetScene().Find("Needy")->GetComponent<Linked>();
    EXPECT_EQ(l->target->Name(), "Goal");
    EXPECT_EQ(l->speed, 2.0f);
    // Without it the error names the template's own listing...
    EXPECT_EQ(e.GetScene().BuildFromJson(nlohmann::json::parse(R"([{"template": "Needy"}])"), "t.json"),
              "needy.json: object 'Needy' component 'Linked' field 'target': required, not given");
    // ... and instantiating the template alone gives no half-made copy.
    const size_t before = e.GetScene().ObjectCount();
    EXPECT_EQ(e.GetScene().Instantiate(*t), nullptr);
    e.Frames(1);
    // Goal and the first Needy are still in the scene, so the count is compared with the one taken
    // just before and not with zero.
    EXPECT_EQ(e.GetScene().ObjectCount(), before);
}

}  // namespace
}  // namespace bt
