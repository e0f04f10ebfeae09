/*
 * Runs a live Scene through creation, activation, frames, named calls, copying, loading and
 * destruction, and checks what components and references see at each point. Two small components
 * serve as instruments: one writes its lifecycle steps to a shared journal and counts its calls,
 * the other counts how often its memory is released. Both records are function statics that
 * outlive a test, so they have to be reset before use, while the scene itself is new for each
 * test. Much depends on order: creation steps come before first-active steps, references go absent
 * at destruction, and memory follows at the end of the frame.
 */
#include "platform/core/Scene.h"
#include "platform/core/Event.h"
#include "platform/math/Math.h"
#include "support/TestScene.h"

#include <gtest/gtest.h>

using namespace platform;
using testing_support::runFrames;

namespace {

// A function static shared by all probes, so entries from several objects land in one list in the
// order they happened. It outlives a test, hence the clearing in SetUp.
std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}

class Probe : public Component {
  public:
    Probe() { useFrameStep(); }
    // The operation names are the strings invoke() takes; a name not bound here is refused. The
    // counters frames, pings and total are left unbound, while label, the two references and the
    // event are what the instantiate test expects to find in a copy.
    static void bind(KindBuilder<Probe>& k) {
        k.name("Probe");
        k.field<&Probe::label>("label");
        k.field<&Probe::other>("other");
        k.field<&Probe::friendObject>("friendObject");
        k.field<&Probe::onPing>("onPing");
        k.op<&Probe::Ping>("Ping");
        k.op<&Probe::Add>("Add");
        k.op<&Probe::Fail>("Fail");
    }
    // The entry uses the label as it is when the step runs. A test that wants something other than
    // "p" must set the label before that, which the batch test does by holding the creation steps
    // back.
    void onCreate() override { journal().push_back(label + ".create"); }
    void onFirstActive() override { journal().push_back(label + ".start"); }
    void onFrame() override { ++frames; }
    void onDestroy() override { journal().push_back(label + ".destroy"); }
    // Counts before raising, so a listener that schedules the next Ping already sees this one
    // counted.
    void Ping() {
        ++pings;
        onPing.raise();
    }
    void Add(int32_t n) { total += n; }
    // Using an empty Ref through the arrow throws AbsentObject, which leaves the operation before
    // the counter. A pings value of 0 therefore shows that the call stopped at that line.
    void Fail() {
        Ref<Object> none;
        none->setName("never");
        ++pings;  // not reached
    }

    std::string label = "p";
    Ref<Probe> other;
    Ref<Object> friendObject;
    Event onPing;
    int frames = 0;
    int pings = 0;
    int total = 0;
};

struct SceneTest : ::testing::Test {
    void SetUp() override { journal().clear(); }
    Scene scene;
};

TEST_F(SceneTest, CreationStepsOfABatchRunBeforeAnyFirstActiveStep) {
    {
        // The batch's destructor, at the end of this inner scope, runs the creation steps. Labels
        // set after addComponent are therefore in place when onCreate reads them.
        Scene::Batch batch(scene);
        auto& a = scene.createObject("A").addComponent<Probe>();
        a.label = "a";
        auto& b = scene.createObject("B").addComponent<Probe>();
        b.label = "b";
        EXPECT_TRUE(journal().empty());
    }
    EXPECT_EQ(journal(), (std::vector<std::string>{"a.create", "b.create"}));
    // The first-active steps wait for a frame; ending the batch runs the creation steps alone.
    scene.frame(0.1f);
    EXPECT_EQ(journal(), (std::vector<std::string>{"a.create", "b.create", "a.start", "b.start"}));
}

TEST_F(SceneTest, InactiveObjectsStartWhenActivatedAndOnlyActiveOnesStep) {
    Object& o = scene.createObject("O");
    // Switched off before the component is added, so the probe has no active moment until
    // setActive(true) below.
    o.setActive(false);
    auto& p = o.addComponent<Probe>();
    runFrames(scene, 2);
    EXPECT_FALSE(p.started());
    EXPECT_EQ(p.frames, 0);
    o.setActive(true);
    runFrames(scene, 2);
    EXPECT_TRUE(p.started());
    // Two, not four: the inactive frames are not made up for. It is also not one, so the first
    // step comes in the same frame as the start.
    EXPECT_EQ(p.frames, 2);
}

TEST_F(SceneTest, DestroyMakesRefsAbsentAtOnceAndRunsDestroySteps) {
    Object& parent = scene.createObject("Parent");
    Object& child = scene.createObject("Child", &parent);
    auto& p = child.addComponent<Probe>();
    Ref<Object> parentRef(parent), childRef(child);
    Ref<Probe> probeRef(p);
    // Destroying the parent takes the child and its component along, so all three references go
    // absent although just one object is named.
    scene.destroy(parent);
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(probeRef);
    // Checked before a frame has run: onDestroy is called inside destroy(), not when the memory is
    // released.
    EXPECT_EQ(journal().back(), "p.destroy");
    EXPECT_EQ(scene.find("Parent"), nullptr);
    scene.frame(0.1f);  // memory released here; refs stay absent
    EXPECT_FALSE(probeRef);
    EXPECT_THROW(probeRef->Ping(), AbsentObject);
}

int& freedTallies() {
    static int n = 0;
    return n;
}

// Counts its own release from memory; with `victim` set, destroys it in its frame step.
class Tally : public Component {
  public:
    Tally() { useFrameStep(); }
    ~Tally() override { ++freedTallies(); }
    static void bind(KindBuilder<Tally>& k) { k.name("SceneTestTally"); }
    // get() gives null for an unset victim and for one already destroyed, so the Tally on "Killer"
    // is the one that acts, and it would not destroy twice in later frames.
    void onFrame() override {
        if (Object* v = victim.get()) scene().destroy(*v);
    }
    Ref<Object> victim;
};

// What is destroyed stays in memory until the end of the frame (pointers taken during the frame
// stay good), and no longer: the frame's last stage releases it, whoever destroyed it and when.
TEST_F(SceneTest, DestroyedObjectsAndComponentsAreReleasedAtTheEndOfTheFrame) {
    freedTallies() = 0;
    Object& between = scene.createObject("Between");
    between.addComponent<Tally>();
    Object& during = scene.createObject("During");
    during.addComponent<Tally>();
    Object& keeper = scene.createObject("Keeper");
    Tally& lone = keeper.addComponent<Tally>();
    scene.createObject("Killer").addComponent<Tally>().victim = Ref<Object>(during);
    scene.destroy(between);
    // Destroys the component alone; its object has to remain, as the last check shows.
    scene.destroy(lone);
    EXPECT_EQ(freedTallies(), 0);
    scene.frame(0.1f);
    // The Killer's own Tally is still alive, so the count is 3 of the 4 made.
    EXPECT_EQ(freedTallies(), 3);  // the two destroyed before the frame, and the one during it
    EXPECT_NE(scene.find("Keeper"), nullptr);
}

TEST_F(SceneTest, DelayedDestroyHappensAfterItsTime) {
    Object& o = scene.createObject("O");
    Ref<Object> ref(o);
    scene.destroy(o, 0.5f);
    // 0.45 s falls short of the 0.5 s delay; the further 0.05 s below brings the total to it.
    testing_support::runFor(scene, 0.45f);
    EXPECT_TRUE(ref);
    testing_support::runFor(scene, 0.05f);
    EXPECT_FALSE(ref);
}

TEST_F(SceneTest, NamedCallsDelayRepeatAndCancelPerComponent) {
    auto& a = scene.createObject("A").addComponent<Probe>();
    auto& b = scene.createObject("B").addComponent<Probe>();
    EXPECT_TRUE(a.invoke("Ping", 0.1f));
    EXPECT_TRUE(b.invokeRepeating("Ping", 0.f, 0.5f));
    // Five frames are about 0.083 s, still short of the 0.1 s that the call on A waits for.
    runFrames(scene, 5);
    EXPECT_EQ(a.pings, 0);
    EXPECT_EQ(b.pings, 1);  // delay 0: due in the first frame
    runFrames(scene, 1);
    EXPECT_EQ(a.pings, 1);  // 6 frames of 1/60 s make 0.1 s
    testing_support::runFor(scene, 0.9f);
    EXPECT_EQ(b.pings, 3);  // at 0, 0.5 and 1.0 s
    a.invoke("Ping", 0.2f);
    // Without a name it drops whatever this component has scheduled. B's repeating call of the
    // same name must go on, since the schedule is kept per component.
    a.cancelInvoke();
    EXPECT_TRUE(b.isInvoking("Ping"));
    testing_support::runFor(scene, 0.5f);
    EXPECT_EQ(a.pings, 1);
    Ref<Probe> bref(b);
    // A repeating call has no end of its own; destroying its component has to remove it, or the
    // pending count would never return to 0.
    scene.destroy(b.object());
    testing_support::runFor(scene, 1.f);
    EXPECT_EQ(scene.pendingCallCount(), 0u);
}

TEST_F(SceneTest, AComponentReschedulingItselfKeepsASmallSchedule) {
    // A lane that schedules its next spawn from each spawn, forever.
    auto& p = scene.createObject("Lane").addComponent<Probe>();
    // A call scheduled with delay 0 from inside a running call is due in the next frame, not in
    // the same one. Otherwise this listener would loop without end; as it is, 2000 frames give
    // exactly 2000 pings.
    p.onPing.addListener([&p] { p.invoke("Ping", 0.f); });
    p.invoke("Ping", 0.f);
    runFrames(scene, 2000);
    EXPECT_EQ(p.pings, 2000);
    // Spent entries must be dropped or reused: a schedule that kept them would hold about 2000 by
    // now.
    EXPECT_LE(p.scheduleEntryCount(), 4u);
    EXPECT_TRUE(p.isInvoking("Ping"));
    p.cancelInvoke("Ping");
    EXPECT_FALSE(p.isInvoking());
    runFrames(scene, 2);
    EXPECT_EQ(p.pings, 2000);
}

TEST_F(SceneTest, UnknownNamedCallIsReportedAndNotScheduled) {
    LogCapture logs;
    auto& a = scene.createObject("A").addComponent<Probe>();
    // The name is looked up when the call is asked for, so a misspelt one fails here and not 0.1 s
    // later.
    EXPECT_FALSE(a.invoke("Nope", 0.1f));
    EXPECT_TRUE(logs.contains("has no operation 'Nope'"));
    EXPECT_EQ(scene.pendingCallCount(), 0u);
}

TEST_F(SceneTest, FailureBoundaryStopsOneCallAndTheFrameGoesOn) {
    LogCapture logs;
    auto& a = scene.createObject("A").addComponent<Probe>();
    auto& b = scene.createObject("B").addComponent<Probe>();
    // Both calls are due in the same frame and the failing one was scheduled first, so B's ping
    // shows that the exception did not end the frame.
    a.invoke("Fail", 0.f);
    b.invoke("Ping", 0.f);
    scene.frame(0.1f);
    EXPECT_EQ(a.pings, 0);
    EXPECT_EQ(b.pings, 1);
    EXPECT_TRUE(logs.contains("absent Object (in Probe.Fail on 'A')"));
}

TEST_F(SceneTest, InstantiateCopiesFieldsAndRetargetsReferencesInsideTheTree) {
    Object& tmpl = scene.createTemplate("Runner");
    Object& model = scene.createObject("Model", &tmpl);
    auto& root = tmpl.addComponent<Probe>();
    auto& inner = model.addComponent<Probe>();
    Object& outside = scene.createObject("Outside");
    root.label = "root";
    root.other = &inner;
    root.friendObject = &outside;
    inner.label = "inner";
    // Bound by component and operation, not by a lambda, so the copy can be given its own inner
    // probe as the target.
    root.onPing.addBinding(inner, *kindOf<Probe>().findOperation("Ping"));
    EXPECT_TRUE(journal().empty());  // template components never run

    Object& copy = scene.instantiate(tmpl, Vec3(1, 2, 3), quatFromEuler({0, 180, 0}));
    auto* c = copy.getComponent<Probe>();
    auto* ci = copy.child(0)->getComponent<Probe>();
    ASSERT_NE(c, nullptr);
    ASSERT_NE(ci, nullptr);
    EXPECT_EQ(c->label, "root");
    // A reference to something inside the copied tree now points at the counterpart in the copy;
    // one to an object outside, checked next, still points at the same object.
    EXPECT_EQ(c->other.get(), ci);
    EXPECT_EQ(c->friendObject.get(), &outside);
    EXPECT_EQ(copy.transform().position(), Vec3(1, 2, 3));
    EXPECT_NEAR(copy.transform().localEulerAngles().y, 180.f, 1e-3);
    c->Ping();
    EXPECT_EQ(ci->pings, 1);
    EXPECT_EQ(inner.pings, 0);
    // The entries read "root.create" and "inner.create", not "p.create": fields are copied before
    // the creation steps run, and the parent's step comes before the child's.
    EXPECT_EQ(journal(), (std::vector<std::string>{"root.create", "inner.create"}));
}

TEST_F(SceneTest, LoadSceneKeepsObjectsMarkedToSurvive) {
    Object& kept = scene.createObject("Kept");
    scene.keepAcrossLoads(kept);
    Object& gone = scene.createObject("Gone");
    Ref<Object> keptRef(kept), goneRef(gone);
    scene.loadScene([](Scene& s) { s.createObject("New"); });
    EXPECT_TRUE(keptRef);
    EXPECT_FALSE(goneRef);
    EXPECT_NE(scene.find("New"), nullptr);
}

TEST_F(SceneTest, TagsAndPaths) {
    Object& a = scene.createObject("A");
    Object& b = scene.createObject("B", &a);
    b.setTag("Car");
    scene.createObject("C").setTag("Car");
    EXPECT_EQ(scene.findWithTag("Car").size(), 2u);
    EXPECT_EQ(scene.find("A/B"), &b);
    EXPECT_EQ(b.path(), "A/B");
    // The tag lookup leaves the destroyed object out at once, without a frame in between.
    scene.destroy(b);
    EXPECT_EQ(scene.findWithTag("Car").size(), 1u);
}

TEST_F(SceneTest, TheMainCameraIsTheFirstActiveOneInSceneOrder) {
    EXPECT_EQ(scene.mainCamera(), nullptr);
    Object& rig = scene.createObject("Rig");
    Object& late = scene.createObject("Late");
    late.setTag("MainCamera");
    EXPECT_EQ(scene.mainCamera(), &late);
    Object& early = scene.createObject("Early", &rig);  // made last, but first in scene order
    early.setTag("MainCamera");
    EXPECT_EQ(scene.mainCamera(), &early);
    // Early's own active flag is untouched; an inactive parent is enough to rule it out.
    rig.setActive(false);
    EXPECT_EQ(scene.mainCamera(), &late);
    late.setActive(false);
    EXPECT_EQ(scene.mainCamera(), nullptr);
}

TEST_F(SceneTest, WorldPositionsFollowTheParentChain) {
    Object& p = scene.createObject("P");
    p.transform().setLocalPosition({10, 0, 0});
    p.transform().setLocalEulerAngles({0, 90, 0});
    Object& c = scene.createObject("C", &p);
    c.transform().setLocalPosition({0, 0, 1});
    Vec3 w = c.transform().position();
    // A turn of 90 degrees about y carries the child's local (0, 0, 1) to (1, 0, 0) in the world;
    // added to the parent's (10, 0, 0), that gives x = 11 and z = 0.
    EXPECT_NEAR(w.x, 11.f, 1e-5);
    EXPECT_NEAR(w.z, 0.f, 1e-5);
    // Takes a world position and has to store a local one. The offset from the parent is (-7, 4,
    // 5), which turned back by 90 degrees is the local (-5, 4, -7).
    c.transform().setPosition({3, 4, 5});
    EXPECT_NEAR(c.transform().position().x, 3.f, 1e-4);
    EXPECT_NEAR(c.transform().position().z, 5.f, 1e-4);
}

// The journal holds each marked object once with all its marks, also after destroyed objects
// before it left (their entries go when their memory does), and forgets everything once cleared.
TEST_F(SceneTest, TheMovedJournalKeepsOneEntryPerObjectWithAllItsMarks) {
    Object& a = scene.createObject("a");
    Object& gone = scene.createObject("gone");
    Object& b = scene.createObject("b", &a);
    Object& c = scene.createObject("c");
    auto entries = [&] {
        std::string s;
        for (const Scene::Moved& m : scene.movedObjects()) {
            s += m.object->name() + ":" + std::to_string(m.marks) + (m.root ? "r " : " ");
            // Its stable id, which a consumer keys its own records by, and its position now.
            EXPECT_EQ(m.slot, m.object->liveHandle().slot);
            EXPECT_EQ(m.generation, m.object->liveHandle().generation);
            EXPECT_EQ(m.position, m.object->transform().localPosition()) << m.object->name();
        }
        return s;
    };
    gone.transform().setLocalPosition({1, 0, 0});
    a.transform().setLocalPosition({1, 0, 0});
    b.transform().setLocalScale({2, 2, 2});
    c.transform().setLocalPosition({1, 0, 0});
    scene.destroy(gone);
    // Releases the destroyed object without running a frame. Its entry was first in the journal,
    // so the marks that follow must still find the entries of a, b and c after it has gone.
    scene.collectDestroyed();
    a.setActive(false);
    c.transform().setLocalEulerAngles({0, 90, 0});
    // Changes where b's local position counts from, so it adds the translation mark as well as the
    // parent mark; the earlier scale change alone gave b the turn marks.
    b.setParent(nullptr);
    const uint8_t shift = Object::kMovedTransform | Object::kMovedTranslation;
    const uint8_t turn = Object::kMovedTransform | Object::kMovedRotationScale;
    EXPECT_EQ(entries(), "a:" + std::to_string(shift | Object::kMovedActive) + "r " +
                             "b:" + std::to_string(turn | shift | Object::kMovedParent) +
                             " c:" + std::to_string(shift | turn) + "r ")
        << "a child when first marked stays marked as one";
    EXPECT_EQ(c.moveMarks(), shift | turn);
    scene.clearMoved();
    // Clearing resets the marks on the objects too, so the next move of c starts a new entry with
    // the shift marks and none of its old turn marks.
    EXPECT_EQ(c.moveMarks(), 0);
    c.transform().setLocalPosition({2, 0, 0});
    EXPECT_EQ(entries(), "c:" + std::to_string(shift) + "r ");
}

}  // namespace
