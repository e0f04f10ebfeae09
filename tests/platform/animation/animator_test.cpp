/*
 * Plays small clips on real scene objects and checks state changes, poses, events and the parsing
 * of animator data. The data goes in as JSON through Animator's field table or straight into its
 * lists, and Scene::frame then advances playback by the given seconds. In a step the animator
 * takes a fitting trigger, moves time on, writes the pose and fires the events it passes, which
 * Receiver counts. AnimatorTest begins with a filled animator that has already started, while the
 * data tests build bare ones. Errors within a field surface when it is set, broken links between
 * fields when the animator starts.
 */
#include "platform/animation/Animator.h"
#include "platform/Kinds.h"
#include "platform/core/Scene.h"
#include "platform/log/Log.h"
#include "platform/scene/SceneLoader.h"
#include "platform/ui/CanvasGroup.h"
#include "support/TestScene.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace platform;
using nlohmann::json;
using testing_support::runFrames;

namespace {

// Receives animation events.
class Receiver : public Component {
  public:
    // Clip events find these operations by the strings given here. Ping takes no argument and Add
    // takes a number, a difference the argument check is tested with.
    static void bind(KindBuilder<Receiver>& k) {
        k.name("AnimReceiver");
        k.op<&Receiver::Ping>("Ping");
        k.op<&Receiver::Add>("Add");
        k.op<&Receiver::Vanish>("Vanish");
    }
    void Ping() {
        ++pings;
        if (pingSink) ++*pingSink;
    }
    void Add(int32_t n) { total += n; }
    // Destroys the receiver's own object, and with it the animator that is in the middle of firing
    // the event.
    void Vanish() { scene().destroy(object()); }
    int* pingSink = nullptr;  // counts pings beyond the component's life
    int pings = 0;
    int total = 0;
};

// Collects the loader's errors with their place.
class Ctx : public LoadContext {
  public:
    // The animator data used here holds no references to objects or components, so both lookups
    // can return null.
    Object* resolveObject(const json&) override { return nullptr; }
    Component* resolveComponent(const json&, const KindInfo&) override { return nullptr; }
    void error(const std::string& problem) override {
        std::string at;
        // Joins the pushed tokens into a pointer such as /0/events/0/time. At the top level the
        // path is empty and the message starts with a bare colon.
        for (auto& p : path) at += "/" + p;
        errors.push_back(at + ": " + problem);
    }
    void push(const std::string& token) override { path.push_back(token); }
    void pop() override { path.pop_back(); }
    std::vector<std::string> path;
    std::vector<std::string> errors;
};

// Returns whether the value was accepted. The field has to be a name that Animator binds, since
// the lookup result is used at once.
bool setField(Animator& a, const char* field, const json& j, Ctx& ctx) {
    return kindOf<Animator>().findField(field)->fromJson(a, j, ctx);
}

struct AnimatorTest : ::testing::Test {
    Scene scene;
    Object& root = scene.createObject("Chick");
    // Body hangs under a Model made in the same expression, so the clip path Model/Body resolves
    // from root, which must be declared first.
    Object& body = scene.createObject("Body", &scene.createObject("Model", &root));
    Animator& anim = root.addComponent<Animator>();
    Receiver& receiver = root.addComponent<Receiver>();

    // A hop that lifts Model/Body and returns to idle, a looping walk, and a dead pose.
    void SetUp() override {
        Ctx ctx;
        // Flat gives no length and so gets 1 from its last key. Hop's event sits at the peak of
        // the curve, halfway through.
        ASSERT_TRUE(setField(anim, "clips", json::parse(R"([
            {"name": "Hop", "length": 0.2,
             "tracks": [{"path": "Model/Body", "property": "position.y", "curve": [[0, 0], [0.1, 1], [0.2, 0]]}],
             "events": [{"time": 0.1, "op": "Ping"}]},
            {"name": "Walk", "length": 0.5, "loop": true, "events": [{"time": 0, "op": "Add", "arg": 1}]},
            {"name": "Flat", "tracks": [{"path": "Model", "property": "scale.y", "curve": [[0, 1], [1, 0.25]]},
                                        {"path": "Model", "property": "rotation.z", "curve": [[0, 0], [1, 90]]}]}
        ])"),
                             ctx));
        // Idle comes first and is therefore the starting state. Hop names it as next, while Dead
        // names none and holds its last pose.
        ASSERT_TRUE(setField(anim, "states", json::parse(R"([
            {"name": "Idle"}, {"name": "Hop", "clip": "Hop", "next": "Idle"},
            {"name": "Walk", "clip": "Walk"}, {"name": "Dead", "clip": "Flat"}
        ])"),
                             ctx));
        ASSERT_TRUE(setField(anim, "transitions", json::parse(R"([
            {"from": "Idle", "trigger": "Run", "to": "Hop"},
            {"from": "*", "trigger": "Die", "to": "Dead"}
        ])"),
                             ctx));
        ASSERT_TRUE(ctx.errors.empty());
        // A step of zero seconds starts the animator without using up playback time, so the tests
        // count from 0.
        scene.frame(0.f);
    }
    float bodyY() const { return body.transform().localPosition().y; }
};

TEST_F(AnimatorTest, TriggerStartsTheHopWhichPlaysItsCurveAndHandsBackToIdle) {
    EXPECT_EQ(anim.currentState(0), "Idle") << "the first state of the layer plays from the start";
    anim.SetTrigger("Run");
    // 0.05 s is a quarter of the 0.2 s clip and half of the way to the key at 0.1 s, where y is 1,
    // so y is now 0.5.
    scene.frame(0.05f);
    EXPECT_EQ(anim.currentState(0), "Hop");
    EXPECT_NEAR(anim.normalizedTime(0), 0.25f, 1e-5);
    EXPECT_NEAR(bodyY(), 0.5f, 1e-5);
    EXPECT_FALSE(anim.isTriggerSet("Run")) << "the transition took the trigger";
    scene.frame(0.05f);
    EXPECT_NEAR(bodyY(), 1.f, 1e-5);
    EXPECT_EQ(receiver.pings, 1) << "the event at 0.1 s fired as playback reached it";
    scene.frame(0.1f);
    EXPECT_EQ(anim.currentState(0), "Idle");
    EXPECT_EQ(receiver.pings, 1);
}

TEST_F(AnimatorTest, TriggerWithoutATransitionFromTheCurrentStateWaitsUntilOneTakesIt) {
    anim.Play("Walk", 0, 0.f);
    anim.SetTrigger("Run");
    // Walk has no transition for Run, so the trigger stays set through these steps and is taken in
    // the first step after Idle is back.
    runFrames(scene, 3, 0.1f);
    EXPECT_EQ(anim.currentState(0), "Walk");
    EXPECT_TRUE(anim.isTriggerSet("Run"));
    anim.Play("Idle");
    scene.frame(0.01f);
    EXPECT_EQ(anim.currentState(0), "Hop");

    anim.Play("Idle");
    anim.SetTrigger("Run");
    // The reset comes before a step could take the trigger, so Idle stays.
    anim.ResetTrigger("Run");
    scene.frame(0.01f);
    EXPECT_EQ(anim.currentState(0), "Idle");
}

TEST_F(AnimatorTest, AnyStateTransitionLeavesEveryState) {
    for (const char* from : {"Idle", "Hop", "Walk"}) {
        anim.Play(from);
        anim.SetTrigger("Die");
        scene.frame(0.01f);
        EXPECT_EQ(anim.currentState(0), "Dead") << "from " << from;
    }
}

TEST_F(AnimatorTest, PlayJumpsToANormalizedTimeAndAppliesThatPoseAtOnce) {
    Transform& model = *&root.findChild("Model")->transform();
    // No frame runs before the checks: Play itself writes the pose, here the last key of both
    // tracks.
    anim.Play("Dead", 0, 1.f);
    EXPECT_EQ(anim.currentState(0), "Dead");
    EXPECT_FLOAT_EQ(anim.normalizedTime(0), 1.f);
    EXPECT_NEAR(model.localScale().y, 0.25f, 1e-5);
    EXPECT_NEAR(model.localEulerAngles().z, 90.f, 1e-3);
    // Layer -1 leaves the layer to the animator. Halfway, the scale is 1 - 0.5 * 0.75 = 0.625; the
    // 2 s step then ends at 2.5 lengths.
    anim.Play("Dead", -1, 0.5f);
    EXPECT_NEAR(model.localScale().y, 0.625f, 1e-5);
    scene.frame(2.f);
    EXPECT_GT(anim.normalizedTime(0), 1.f) << "a finished state keeps counting";
    EXPECT_NEAR(model.localScale().y, 0.25f, 1e-5) << "and holds its last pose";
}

TEST_F(AnimatorTest, AHeldPoseWritesNothingUntilSomethingElseMovesItsTarget) {
    Transform& model = root.findChild("Model")->transform();
    anim.Play("Dead", 0, 1.f);
    // This step lets the pose settle, so that clearing the moved list and reading the version give
    // a baseline with no write left over.
    scene.frame(0.1f);
    scene.clearMoved();
    const uint32_t version = model.version();
    runFrames(scene, 3, 0.1f);
    EXPECT_EQ(model.version(), version) << "a finished clip holding its last key writes nothing";
    EXPECT_TRUE(scene.movedObjects().empty());

    // Another writer changes the held parts, then only an untouched part: each time the next
    // step puts the clip's pose back, as it does while the clip plays.
    model.setLocalScale({1.f, 3.f, 1.f});
    scene.frame(0.1f);
    EXPECT_NEAR(model.localScale().y, 0.25f, 1e-5);
    model.setLocalEulerAngles({0.f, 0.f, 10.f});
    scene.frame(0.1f);
    EXPECT_NEAR(model.localEulerAngles().z, 90.f, 1e-3);
    model.setLocalPosition({2.f, 0.f, 0.f});
    scene.frame(0.1f);
    EXPECT_EQ(model.localPosition().x, 2.f) << "a part the clip does not animate is left alone";

    // A new object of the same name in the target's place takes the pose too.
    scene.destroy(*root.findChild("Model"));
    // A step passes with the target gone, so the animator has to look the path up again once a
    // Model is back.
    scene.frame(0.1f);
    Object& again = scene.createObject("Model", &root);
    scene.frame(0.1f);
    EXPECT_NEAR(again.transform().localScale().y, 0.25f, 1e-5);
}

TEST_F(AnimatorTest, SpeedScalesPlaybackAndZeroHoldsTheFirstFrame) {
    anim.speed = 0.f;
    anim.Play("Hop", 0, 0.f);
    runFrames(scene, 10, 0.1f);
    EXPECT_EQ(anim.currentState(0), "Hop");
    EXPECT_FLOAT_EQ(anim.normalizedTime(0), 0.f);
    EXPECT_EQ(receiver.pings, 0);
    anim.speed = 0.5f;
    // 0.1 s at half speed is 0.05 s of the clip, a quarter of its 0.2 s.
    scene.frame(0.1f);
    EXPECT_NEAR(anim.normalizedTime(0), 0.25f, 1e-5);
    anim.speed = -3.f;
    scene.frame(0.1f);
    EXPECT_NEAR(anim.normalizedTime(0), 0.25f, 1e-5) << "negative speed holds like 0";
}

// Time counts on across loops of 0.5 s. The steps end at 0.25, 0.5 and 1.5 s, so the event fires
// at 0, 0.5, 1.0 and 1.5 s, the last two within one step. 1.5 s is 3 lengths, which normalizedTime
// reports without wrapping.
TEST_F(AnimatorTest, LoopingEventsFireOncePerLoopIncludingTheStart) {
    anim.Play("Walk", 0, 0.f);
    scene.frame(0.25f);
    EXPECT_EQ(receiver.total, 1) << "the event at 0 s fires on the first step";
    scene.frame(0.25f);
    EXPECT_EQ(receiver.total, 2) << "and again where the next loop begins";
    scene.frame(1.0f);
    EXPECT_EQ(receiver.total, 4);
    EXPECT_NEAR(anim.normalizedTime(0), 3.f, 1e-5);
}

TEST_F(AnimatorTest, BadPlayRequestsAreLoggedAndChangeNothing) {
    LogCapture logs;
    anim.Play("Walk");
    anim.Play("Swim");
    // A layer other than the state's own is refused even though the state exists.
    anim.Play("Walk", 2, 0.f);
    EXPECT_EQ(anim.currentState(0), "Walk");
    EXPECT_TRUE(logs.contains("Animator on 'Chick': cannot play state 'Swim'")) << logs.lines().size();
    EXPECT_TRUE(logs.contains("'Walk' on layer 2; it is on layer 0"));
}

TEST_F(AnimatorTest, EventsReachEveryComponentWithTheOperationAndReportWhenNoneHasIt) {
    Receiver& second = root.addComponent<Receiver>();
    Ctx ctx;
    ASSERT_TRUE(setField(anim, "clips", json::parse(R"([
        {"name": "Pay", "events": [{"time": 0, "op": "Add", "arg": 5}, {"time": 0, "op": "Ping", "arg": 2},
                                   {"time": 0, "op": "Nobody"}]}])"),
                         ctx));
    ASSERT_TRUE(setField(anim, "states", json::parse(R"([{"name": "Pay", "clip": "Pay"}])"), ctx));
    Animator& fresh = root.addComponent<Animator>();  // a second animator reads the new data
    fresh.clips = anim.clips;
    fresh.states = anim.states;
    LogCapture logs;
    fresh.Play("Pay");
    scene.frame(0.1f);
    // Each receiver gets Add once. The two events that cannot be delivered are logged and do not
    // undo it.
    EXPECT_EQ(receiver.total, 5);
    EXPECT_EQ(second.total, 5);
    EXPECT_TRUE(
        logs.contains("clip 'Pay' event at 0 s calls 'Ping', but operation 'Ping' of 'AnimReceiver' does "
                      "not take the argument"));
    EXPECT_TRUE(logs.contains("calls 'Nobody', which no component of the object has"));
}

TEST_F(AnimatorTest, AnEventThatDestroysTheObjectEndsTheStepSafely) {
    Object& doomed = scene.createObject("Doomed");
    Animator& a = doomed.addComponent<Animator>();
    Receiver& r = doomed.addComponent<Receiver>();
    Ctx ctx;
    ASSERT_TRUE(setField(a, "clips", json::parse(R"([{"name": "Go", "length": 1, "loop": true,
        "events": [{"time": 0.1, "op": "Ping"}, {"time": 0.2, "op": "Vanish"}, {"time": 0.3, "op": "Ping"}]}])"),
                         ctx));
    ASSERT_TRUE(setField(a, "states", json::parse(R"([{"name": "Go", "clip": "Go"}])"), ctx));
    Ref<Object> alive(doomed);
    scene.frame(0.f);
    int pingsSeen = 0;
    // The receiver dies with the object, so its own count cannot be read afterwards; this one
    // belongs to the test.
    r.pingSink = &pingsSeen;
    // In the first loop Ping fires at 0.1 s and Vanish at 0.2 s. The Ping at 0.3 s and those of
    // the later loops must not follow, or the count would exceed 1.
    scene.frame(5.f);  // five loops due in one step: the step ends where the object goes
    EXPECT_FALSE(alive);
    EXPECT_EQ(pingsSeen, 1);
}

TEST_F(AnimatorTest, AnEventThatSwitchesStateCutsOffTheRestOfTheOldClip) {
    // The animator is itself a receiver: an event can set a trigger or play a state.
    Ctx ctx;
    ASSERT_TRUE(setField(anim, "clips", json::parse(R"([
        {"name": "Intro", "length": 1, "events": [{"time": 0.1, "op": "Play", "arg": "Rest"}, {"time": 0.2, "op": "Ping"}]},
        {"name": "Rest", "length": 1, "events": [{"time": 0.5, "op": "Add", "arg": 7}]}])"),
                         ctx));
    ASSERT_TRUE(setField(
        anim, "states",
        json::parse(R"([{"name": "Intro", "clip": "Intro"}, {"name": "Rest", "clip": "Rest"}])"), ctx));
    // Here anim serves to parse the data; the copy plays on an object of its own that has not
    // started any other state.
    Animator& a = scene.createObject("Stage").addComponent<Animator>();
    Receiver& r = a.object().addComponent<Receiver>();
    a.clips = anim.clips;
    a.states = anim.states;
    scene.frame(0.f);
    // The step spans both Intro events. Its remaining 0.4 s are not handed on to Rest, whose event
    // at 0.5 s needs the whole next step.
    scene.frame(0.5f);
    EXPECT_EQ(a.currentState(0), "Rest");
    EXPECT_EQ(r.pings, 0) << "the Intro event after the switch does not fire";
    EXPECT_EQ(r.total, 0) << "Rest starts from its beginning at the next step";
    scene.frame(0.5f);
    EXPECT_EQ(r.total, 7);
}

TEST_F(AnimatorTest, MissingTargetsAreReportedOnce) {
    Ctx ctx;
    ASSERT_TRUE(setField(anim, "clips", json::parse(R"([{"name": "Fade", "length": 1, "tracks": [
        {"path": "Model/Tail", "property": "position.x", "curve": [[0, 0], [1, 1]]},
        {"path": "Model", "property": "alpha", "curve": [[0, 1], [1, 0]]}]}])"),
                         ctx));
    ASSERT_TRUE(setField(anim, "states", json::parse(R"([{"name": "Fade", "clip": "Fade"}])"), ctx));
    Animator& fade = scene.createObject("Other").addComponent<Animator>();
    fade.clips = anim.clips;
    fade.states = anim.states;
    // This target exists but lacks the component, a different problem from the missing Model/Tail,
    // with its own message.
    Object& model = scene.createObject("Model", &fade.object());
    LogCapture logs;
    runFrames(scene, 3, 0.1f);
    EXPECT_EQ(
        logs.count("Animator on 'Other': clip 'Fade' animates 'Model/Tail', which is not under the object"),
        1u);
    EXPECT_EQ(logs.count("Animator on 'Other': clip 'Fade' fades 'Model', which has no CanvasGroup"), 1u);
    // A component added later is picked up. Time ran on meanwhile: 0.3 s plus 0.2 s is half of the
    // fade, so alpha is 0.5.
    auto& group = model.addComponent<CanvasGroup>();
    scene.frame(0.2f);
    EXPECT_NEAR(group.alpha, 0.5f, 1e-5);
}

TEST(AnimatorData, ClipLengthDefaultsToItsLastKeyOrEventAndEventsAreSorted) {
    Scene scene;
    Animator& a = scene.createObject("A").addComponent<Animator>();
    Ctx ctx;
    ASSERT_TRUE(setField(a, "clips", json::parse(R"([{"name": "C",
        "tracks": [{"property": "alpha", "curve": [[0, 0], [0.4, 1]]}],
        "events": [{"time": 0.7, "op": "B"}, {"time": 0.2, "op": "A", "arg": "x"}]}])"),
                         ctx))
        << ctx.errors[0];
    ASSERT_EQ(a.clips.size(), 1u);
    // The event at 0.7 s lies past the last key at 0.4 s, and the later of the two sets the
    // length.
    EXPECT_FLOAT_EQ(a.clips[0].length, 0.7f);
    EXPECT_EQ(a.clips[0].events[0].op, "A");
    EXPECT_EQ(a.clips[0].events[0].arg.asString(), "x");
    EXPECT_EQ(a.clips[0].tracks[0].property, AnimatedProperty::Alpha);
}

TEST(AnimatorData, MalformedDataIsRejectedWithThePlaceAndTheProblem) {
    // The error is a fragment that must occur in the first reported problem, so an entry may give
    // just the start of a message.
    struct Case {
        const char* field;
        const char* json;
        const char* error;
    };
    const Case cases[] = {
        {"clips", R"([{"name": "C", "lenght": 1}])", "/0/lenght: unknown key 'lenght'"},
        {"clips", R"([{"name": "C", "tracks": [{"property": "colour", "curve": []}]}])",
         "/0/tracks/0/property: unknown property 'colour'"},
        {"clips", R"([{"name": "C", "length": 1, "events": [{"time": 2, "op": "X"}]}])",
         "/0/events/0/time: time 2 is past the clip's length 1"},
        {"clips", R"([{"name": "C", "events": [{"time": -1, "op": "X"}]}])",
         "/0/events/0/time: time must be"},
        {"clips", R"([{"name": "C", "events": [{"time": 0, "op": "X", "arg": [1]}]}])",
         "/0/events/0/arg: expected a bool, number or string argument"},
        {"clips", R"([{"length": 1}])", "/0: missing 'name'"},
        {"clips", R"({"name": "C"})", ": expected an array"},
        {"states", R"([{"name": "S", "layer": -1}])", "/0/layer: layer must be from 0 to 31"},
        {"states", R"([{"name": ""}])", "/0/name: 'name' must not be empty"},
        {"transitions", R"([{"from": "A", "to": "B"}])", "/0: missing 'trigger'"},
    };
    for (const Case& c : cases) {
        Scene scene;
        Animator& a = scene.createObject("A").addComponent<Animator>();
        Ctx ctx;
        EXPECT_FALSE(setField(a, c.field, json::parse(c.json), ctx)) << c.json;
        ASSERT_FALSE(ctx.errors.empty()) << c.json;
        EXPECT_NE(ctx.errors[0].find(c.error), std::string::npos) << ctx.errors[0];
        EXPECT_TRUE(a.clips.empty() && a.states.empty() && a.transitions.empty())
            << "nothing half-set: " << c.json;
    }
}

TEST(AnimatorData, StatesNamingMissingClipsOrStatesAreReportedWhenTheAnimatorStarts) {
    Scene scene;
    Animator& a = scene.createObject("A").addComponent<Animator>();
    // The lists are filled in directly. Names that link states, clips and transitions are checked
    // in the first step, when all three lists are in place.
    a.states = {{"S", "NoClip", 0, 1.f, "Nowhere"}};
    a.transitions = {{"S", "Go", "Missing"}};
    LogCapture logs;
    scene.frame(0.1f);
    EXPECT_TRUE(logs.contains("state 'S' plays clip 'NoClip', which the animator does not have"));
    EXPECT_TRUE(logs.contains("state 'S' is followed by 'Nowhere'"));
    EXPECT_TRUE(logs.contains("transition 'S' --Go--> 'Missing' names a state"));
    // Broken links are reported but do not keep the first state from being entered.
    EXPECT_EQ(a.currentState(0), "S");
}

}  // namespace

namespace {

TEST(AnimatorSceneData, LoadsFromASceneFileAndBadDataNamesTheFileAndPointer) {
    // The scene text names the Animator kind by string, so it must be registered before the text
    // is loaded.
    registerAnimationKinds();
    Scene scene;
    auto ok =
        loadSceneText(scene, R"({"objects": [{"name": "Chest", "components": [{"kind": "Animator", "fields": {
        "speed": 0,
        "clips": [{"name": "open", "length": 0.5,
                   "tracks": [{"path": "Lid", "property": "rotation.x", "curve": [[0, 0], [0.5, -100]]}]}],
        "states": [{"name": "Closed"}, {"name": "Open", "clip": "open"}]}}],
        "children": [{"name": "Lid"}]}]})",
                      "chest.json");
    ASSERT_TRUE(ok.ok()) << ok.message();
    // This step starts the animator in Closed. The loaded speed is 0, so it has to be raised
    // before the lid can move.
    scene.frame(0.f);
    auto* anim = scene.find("Chest")->getComponent<Animator>();
    anim->speed = 1.f;
    anim->Play("Open", 0, 0.f);
    // Half of the 0.5 s clip, so half of the way to -100 degrees.
    scene.frame(0.25f);
    EXPECT_NEAR(scene.find("Chest/Lid")->transform().localEulerAngles().x, -50.f, 1e-3);

    Scene other;
    // The name chest.json is just a label here: the text comes from the string, and the label goes
    // in front of the pointer in the message.
    auto bad =
        loadSceneText(other, R"({"objects": [{"name": "Chest", "components": [{"kind": "Animator", "fields": {
        "clips": [{"name": "open", "tracks": [{"path": "Lid", "property": "rotation.w", "curve": []}]}]}}]}]})",
                      "chest.json");
    ASSERT_FALSE(bad.ok());
    EXPECT_NE(
        bad.message().find("chest.json:/objects/0/components/0/fields/clips/0/tracks/0/property: unknown "
                           "property 'rotation.w'"),
        std::string::npos)
        << bad.message();
}

}  // namespace
