/*
 * Loads small scene texts and a few data files into a live scene and checks what comes out:
 * objects, components, references, event bindings and templates. The probe components defined here
 * give the loader fields of several types to fill and operations to bind, and a shared counter
 * tells how many creation steps ran. That counter separates what was merely described, as in a
 * template or a rejected file, from what came to life in the scene. The fixture makes the kinds
 * known and zeroes the counter before a test loads anything.
 */
#include "platform/scene/SceneLoader.h"

#include "platform/core/Event.h"
#include "platform/core/Scene.h"
#include "platform/math/Math.h"
#include "platform/resources/Resources.h"
#include "support/TestScene.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace platform;

namespace {

// One counter for the whole process, handed out by reference so that tests can set it as well as
// read it. It outlives a fixture, so SetUp must zero it.
int& creations() {
    static int n = 0;
    return n;
}

// Carries one field for each sort of value the tests load: text, integer, vector, component
// reference, object reference, event and curve. Its two operations leave a trace in plain members,
// so a test can tell which object an event reached.
class LoaderProbe : public Component {
  public:
    // The strings are the names scene texts use, so renaming one breaks the JSON below. `pings`
    // and `total` are left unbound: they record what happened and are not loaded.
    static void bind(KindBuilder<LoaderProbe>& k) {
        k.name("LoaderProbe");
        k.field<&LoaderProbe::label>("label");
        k.field<&LoaderProbe::count>("count");
        k.field<&LoaderProbe::offset>("offset");
        k.field<&LoaderProbe::other>("other");
        k.field<&LoaderProbe::friendObject>("friendObject");
        k.field<&LoaderProbe::onPing>("onPing");
        k.field<&LoaderProbe::curve>("curve");
        k.op<&LoaderProbe::Ping>("Ping");
        k.op<&LoaderProbe::Add>("Add");
    }
    // Also inherited by LoaderProbeChild, so a component of that kind adds one to the same
    // counter.
    void onCreate() override { ++creations(); }
    void Ping() {
        ++pings;
        onPing.raise();
    }
    // Takes the number bound as "arg" in the scene text. The sum shows both that the call arrived
    // and with which value.
    void Add(int32_t n) { total += n; }

    std::string label;
    int32_t count = 0;
    Vec3 offset{0.f};
    Ref<LoaderProbe> other;
    Ref<Object> friendObject;
    Event onPing;
    Curve curve;
    int pings = 0;
    int total = 0;
};

// Adds nothing of its own. It is there to show that a lookup or reference asking for LoaderProbe
// also accepts a derived kind.
class LoaderProbeChild : public LoaderProbe {
  public:
    static void bind(KindBuilder<LoaderProbeChild>& k) {
        k.name("LoaderProbeChild");
        k.base<LoaderProbe>();
    }
};

// Adding it also adds a LoaderProbe, which a later entry of that kind describes.
class LoaderCompanionUser : public Component {
  public:
    static void bind(KindBuilder<LoaderCompanionUser>& k) {
        k.name("LoaderCompanionUser");
        k.companion<LoaderProbe>();
    }
};

struct SceneLoaderTest : ::testing::Test {
    // Scene texts name kinds by string, so each kind is asked for here before a load has to look
    // it up.
    void SetUp() override {
        kindOf<LoaderProbe>();
        kindOf<LoaderProbeChild>();
        kindOf<LoaderCompanionUser>();
        creations() = 0;
    }
    // "test.json" is no file on disk, just the name that error messages put in front of the place;
    // the expected messages below rely on it.
    SceneLoadResult load(const std::string& text) { return loadSceneText(scene, text, "test.json"); }
    // FARMHOP_TEST_DIR has to be defined by the build as a string; the files are found from there
    // whatever the working directory is.
    static std::string data(const std::string& name) {
        return std::string(FARMHOP_TEST_DIR) + "/platform/scene/data/" + name;
    }

    // The test framework builds a new fixture for each test, so objects from one test are gone in
    // the next.
    Scene scene;
};

TEST_F(SceneLoaderTest, BuildsObjectsComponentsAndReferencesThenRunsCreationSteps) {
    // Shows the ways to write a reference: "./Arm/Hand" starts at the object itself, "." is that
    // object, "Other" starts at the top of the scene, and an object with "object" and "kind" names
    // the component's kind outright. Root refers to Other, which comes later in the text, so
    // references can be settled only once all objects are known.
    auto r = load(R"({"objects": [
      {"name": "Root", "tag": "Player", "layer": 3, "position": [1, 2, 3], "rotation": [0, 90, 0],
       "components": [{"kind": "LoaderProbe", "fields": {
          "label": "root", "count": 7, "offset": {"x": 1, "y": 0, "z": -1},
          "friendObject": "./Arm/Hand", "other": "Other",
          "onPing": [{"target": "Other", "kind": "LoaderProbe", "op": "Add", "arg": 5},
                     {"target": ".", "kind": "LoaderProbe", "op": "Add", "arg": 1}]}}],
       "children": [{"name": "Arm", "active": false, "children": [{"name": "Hand"}]}]},
      {"name": "Other", "components": [{"kind": "LoaderProbeChild", "fields": {"other": {"object": "Root/Arm/..", "kind": "LoaderProbe"}}}]}
    ]})");
    ASSERT_TRUE(r.ok()) << r.message();
    ASSERT_EQ(r.roots.size(), 2u);
    // One for Root's probe and one for the derived probe on Other; Arm and Hand have no
    // components.
    EXPECT_EQ(creations(), 2);

    Object* root = scene.find("Root");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->tag(), "Player");
    EXPECT_EQ(root->layer(), 3);
    EXPECT_EQ(root->transform().localPosition(), Vec3(1, 2, 3));
    // Compared with a tolerance because the angle comes back from a rotation, not from the number
    // in the text.
    EXPECT_NEAR(root->transform().localEulerAngles().y, 90.f, 1e-3);
    EXPECT_FALSE(scene.find("Root/Arm")->activeSelf());

    auto* p = root->getComponent<LoaderProbe>();
    // Other carries a LoaderProbeChild, found here through its base kind.
    auto* o = scene.find("Other")->getComponent<LoaderProbe>();
    EXPECT_EQ(p->label, "root");
    EXPECT_EQ(p->count, 7);
    EXPECT_EQ(p->offset, Vec3(1, 0, -1));
    EXPECT_EQ(p->friendObject.get(), scene.find("Root/Arm/Hand"));
    // The text gives just "Other"; the type of the field decides which component on that object is
    // meant.
    EXPECT_EQ(p->other.get(), o);
    EXPECT_EQ(o->other.get(), p);  // "Root/Arm/.." is Root

    // Raising the event calls both bound listeners: Add with 5 on Other and Add with 1 on Root
    // itself.
    p->Ping();
    EXPECT_EQ(o->total, 5);
    EXPECT_EQ(p->total, 1);
}

TEST_F(SceneLoaderTest, TemplatesAreRegisteredAndCopiedWithOverrides) {
    // Inside a template "~" stands for the root of its own tree, so "~/Model" means a different
    // object in each copy. "@LoaderTestRunner" refers to the template itself instead of a copy.
    auto r = load(R"({
      "templates": [
        {"name": "LoaderTestRunner", "tag": "Car",
         "components": [{"kind": "LoaderProbe", "fields": {"label": "runner", "count": 1, "friendObject": "~/Model",
                          "onPing": [{"target": "~", "kind": "LoaderProbe", "op": "Add", "arg": 2}]}}],
         "children": [{"name": "Model"}]},
        {"name": "LoaderTestLane",
         "components": [{"kind": "LoaderProbe", "fields": {"friendObject": "@LoaderTestRunner"}}],
         "children": [{"name": "First", "template": "LoaderTestRunner"}]}
      ],
      "objects": [
        {"name": "Fast", "template": "LoaderTestRunner", "position": [0, 0, 5],
         "components": [{"kind": "LoaderProbe", "fields": {"count": 9}}],
         "children": [{"name": "Extra"}]}
      ]})");
    ASSERT_TRUE(r.ok()) << r.message();
    ASSERT_EQ(r.templates.size(), 2u);

    Object* runner = Resources::of(scene).findTemplate("LoaderTestRunner");
    ASSERT_NE(runner, nullptr);
    EXPECT_TRUE(runner->isTemplate());
    Object* lane = Resources::of(scene).findTemplate("LoaderTestLane");
    ASSERT_NE(lane, nullptr);
    // The "@" reference leads to the registered template object, not to the copy that sits below
    // the lane as First.
    EXPECT_EQ(lane->getComponent<LoaderProbe>()->friendObject.get(), runner);
    // A template used inside a template is a template too: its components never run.
    ASSERT_NE(lane->findChild("First"), nullptr);
    EXPECT_TRUE(lane->findChild("First")->isTemplate());
    EXPECT_EQ(creations(), 1);  // only the scene's copy

    Object* fast = scene.find("Fast");
    ASSERT_NE(fast, nullptr);
    // The entry for Fast gives no tag, so the template's is kept.
    EXPECT_EQ(fast->tag(), "Car");
    EXPECT_EQ(fast->components().size(), 1u);  // the entry adjusted the template's component
    auto* p = fast->getComponent<LoaderProbe>();
    EXPECT_EQ(p->label, "runner");
    // Overrides go field by field: count changes from 1 to 9, while label, which the entry leaves
    // out, is still "runner".
    EXPECT_EQ(p->count, 9);
    // Must be the Model below Fast; pointing at the template's Model would tie the copy to an
    // object that never runs.
    EXPECT_EQ(p->friendObject.get(), fast->findChild("Model"));
    // Children listed in the entry are added to those from the template and do not replace them:
    // Model and Extra are both there.
    EXPECT_NE(fast->findChild("Extra"), nullptr);

    // A copy made at run time points into itself.
    Object& copy = scene.instantiate(*runner, Vec3(1, 0, 0), Quat(1, 0, 0, 0));
    auto* cp = copy.getComponent<LoaderProbe>();
    EXPECT_EQ(cp->friendObject.get(), copy.findChild("Model"));
    // The listener's target was "~", so the bound 2 lands on the copy's own total.
    cp->Ping();
    EXPECT_EQ(cp->total, 2);
}

TEST_F(SceneLoaderTest, EntriesDescribeCompanionsInsteadOfAddingSecondOnes) {
    // The user's entry brings a probe with it. The first LoaderProbe entry finds that one still
    // undescribed and sets its count to 3; the second finds none left and adds a probe with the
    // default count of 0.
    auto r = load(R"({"objects": [{"name": "A", "components": [
      {"kind": "LoaderCompanionUser"}, {"kind": "LoaderProbe", "fields": {"count": 3}}, {"kind": "LoaderProbe"}]}]})");
    ASSERT_TRUE(r.ok()) << r.message();
    auto probes = scene.find("A")->getComponents<LoaderProbe>();
    ASSERT_EQ(probes.size(), 2u);  // the companion, described by the first entry, and one more
    EXPECT_EQ(probes[0]->count, 3);
    EXPECT_EQ(probes[1]->count, 0);
}

TEST_F(SceneLoaderTest, TemplatesMadeInCodeAreCopiedIntoTheSceneButNotIntoTemplates) {
    // Built by calls, so no scene text stands behind it. That is enough for a copy in the scene,
    // but a template that wants to contain it needs such text, as the second load shows.
    Object& made = scene.createTemplate("LoaderCodeTemplate");
    made.addComponent<LoaderProbe>().count = 4;
    Resources::of(scene).addTemplate("LoaderCodeTemplate", made);

    auto r =
        load(R"({"objects": [{"name": "Copy", "template": "LoaderCodeTemplate", "position": [1, 0, 0]}]})");
    ASSERT_TRUE(r.ok()) << r.message();
    Object* copy = scene.find("Copy");
    ASSERT_NE(copy, nullptr);
    // The mark of being a template must not be copied along, or the component on the copy would
    // never run.
    EXPECT_FALSE(copy->isTemplate());
    EXPECT_EQ(copy->getComponent<LoaderProbe>()->count, 4);
    EXPECT_EQ(copy->transform().localPosition(), Vec3(1, 0, 0));

    auto nested =
        load(R"({"templates": [{"name": "LoaderOuter", "children": [{"template": "LoaderCodeTemplate"}]}]})");
    EXPECT_FALSE(nested.ok());
    EXPECT_NE(nested.message().find("has no scene data to copy inside a template"), std::string::npos)
        << nested.message();
}

TEST_F(SceneLoaderTest, IncludedFilesContributeTemplates) {
    auto r = loadSceneFile(scene, data("level.json"));
    // The tag, position and child expected below come from the data files, so a change there has
    // to be matched here.
    ASSERT_TRUE(r.ok()) << r.message();
    Object* chest = scene.find("Chest");
    ASSERT_NE(chest, nullptr);
    EXPECT_EQ(chest->tag(), "Treasure");
    EXPECT_EQ(chest->transform().localPosition(), Vec3(3, 0, 1));
    // The reference has to end inside this very chest, as it does for templates written in the
    // same text.
    EXPECT_EQ(chest->getComponent<LoaderProbe>()->friendObject.get(), chest->findChild("Shine"));
}

// Each bad file names the place and the problem, and leaves nothing behind: no object, no
// creation step, no template.
TEST_F(SceneLoaderTest, RejectsBadFilesWholeWithThePlaceAndTheProblem) {
    struct Case {
        const char* what;
        std::string text;
        std::string expected;  // part of the message
    };
    // A valid object put beside the bad part in some cases. A loader that built objects as it went
    // would leave "Fine" in the scene. It also shifts the index: in the first case the bad object
    // is /objects/1.
    const std::string good = R"({"name": "Fine", "components": [{"kind": "LoaderProbe"}]})";
    // Expected texts are fragments, so some leave out the file name or the start of the path. The
    // cycle case closes through two different uses: LT1 has a child made from LT2, and LT2 is
    // itself made from LT1.
    std::vector<Case> cases = {
        {"unknown kind", R"({"objects": [)" + good + R"(, {"name": "A", "components": [{"kind": "Nope"}]}]})",
         "test.json:/objects/1/components/0/kind: unknown component kind 'Nope'"},
        {"unknown field",
         R"({"objects": [{"name": "A", "components": [{"kind": "LoaderProbe", "fields": {"colour": 1}}]}]})",
         "test.json:/objects/0/components/0/fields/colour: component kind 'LoaderProbe' has no field "
         "'colour'"},
        {"wrong type",
         R"({"objects": [{"name": "A", "components": [{"kind": "LoaderProbe", "fields": {"count": "7"}}]}]})",
         "/objects/0/components/0/fields/count: expected an integer, found a string"},
        {"unknown object",
         R"({"objects": [{"name": "A", "components": [{"kind": "LoaderProbe", "fields": {"friendObject": "A/Missing"}}]}]})",
         "/fields/friendObject: object 'A' has no child 'Missing'"},
        {"missing component",
         R"({"objects": [{"name": "A", "components": [{"kind": "LoaderProbe", "fields": {"other": "B"}}]}, {"name": "B"}]})",
         "object 'B' has no component of kind 'LoaderProbe'"},
        {"unknown operation",
         R"({"objects": [{"name": "A", "components": [{"kind": "LoaderProbe", "fields": {"onPing": [{"target": "A", "kind": "LoaderProbe", "op": "Jump"}]}}]}]})",
         "/fields/onPing/0/op: component kind 'LoaderProbe' has no operation 'Jump'"},
        {"wrong argument",
         R"({"objects": [{"name": "A", "components": [{"kind": "LoaderProbe", "fields": {"onPing": [{"target": "A", "kind": "LoaderProbe", "op": "Add", "arg": "x"}]}}]}]})",
         "operation 'Add' of 'LoaderProbe' does not take the bound argument"},
        {"template cycle",
         R"({"templates": [{"name": "LT1", "children": [{"template": "LT2"}]}, {"name": "LT2", "template": "LT1"}]})",
         "template cycle: LT1 -> LT2 -> LT1"},
        {"unknown template", R"({"objects": [{"template": "NoSuchTemplate"}]})",
         "/objects/0/template: unknown template 'NoSuchTemplate'"},
        {"scene path in a template",
         R"({"objects": [)" + good +
             R"(], "templates": [{"name": "LT3", "components": [{"kind": "LoaderProbe", "fields": {"friendObject": "Fine"}}]}]})",
         "a template can refer only to objects in its own tree"},
        {"value a field reader throws on",
         R"({"objects": [{"name": "A", "components": [{"kind": "LoaderProbe", "fields": {"curve": [{"time": 0, "value": 1, "in": "steep"}]}}]}]})",
         "/objects/0/components/0/fields/curve: bad value:"},
        {"typo in an object key", R"({"objects": [{"name": "A", "childs": []}]})",
         "/objects/0/childs: unknown key 'childs'"},
        {"malformed JSON", R"({"objects": [)", "test.json:/: malformed JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases load into the same scene, so the count is taken anew for each one and anything
        // left behind shows up in the case that caused it.
        size_t before = scene.objectCount();
        creations() = 0;
        auto r = load(c.text);
        EXPECT_FALSE(r.ok());
        EXPECT_NE(r.message().find(c.expected), std::string::npos) << r.message();
        EXPECT_TRUE(r.roots.empty());
        EXPECT_EQ(scene.objectCount(), before);
        EXPECT_EQ(creations(), 0);
        EXPECT_EQ(scene.find("Fine"), nullptr);
        // LT3 is well formed except for a reference out of its tree, so this shows that a template
        // is registered only once its references have been accepted too.
        EXPECT_EQ(Resources::of(scene).findTemplate("LT3"), nullptr);
    }
}

TEST_F(SceneLoaderTest, IncludeCyclesAndMissingFilesAreErrors) {
    // The error is placed at the include that closes the loop, the first entry in cycle_b.json,
    // and not in the file the load began with.
    auto cycle = loadSceneFile(scene, data("cycle_a.json"));
    EXPECT_FALSE(cycle.ok());
    EXPECT_NE(cycle.message().find(
                  "cycle_b.json:/include/0: include cycle: cycle_a.json -> cycle_b.json -> cycle_a.json"),
              std::string::npos)
        << cycle.message();

    // With no content to point into, the place is the root, "/".
    auto missing = loadSceneFile(scene, data("absent.json"));
    EXPECT_FALSE(missing.ok());
    EXPECT_NE(missing.message().find("absent.json:/: cannot open the file"), std::string::npos)
        << missing.message();
}

TEST_F(SceneLoaderTest, LoadingInsideABatchDefersCreationToItsEnd) {
    {
        // Holds back creation steps until it is destroyed, so the inner braces matter: they end it
        // before the last check.
        Scene::Batch batch(scene);
        auto r = load(R"({"objects": [{"name": "A", "components": [{"kind": "LoaderProbe"}]}]})");
        ASSERT_TRUE(r.ok()) << r.message();
        // The load has already succeeded here; just the component's creation step is still
        // waiting.
        EXPECT_EQ(creations(), 0);
    }
    EXPECT_EQ(creations(), 1);
}

}  // namespace
