/*
 * Checks who holds the single instance of a component, and what run state outlives a destroy or a
 * scene load. Two small components defined here cover two instance patterns: one leaves later
 * copies alive but unadopted, the other destroys a later copy's object. The remaining tests drive
 * the game's own shared classes through the same steps: create, destroy or reload, then compare
 * the accessor's result with the address kept from the start.
 */
#include "game/core/SharedData.h"
#include "game/core/Singletons.h"
#include "support/GameScene.h"

#include <gtest/gtest.h>

using namespace game;
using platform::Object;
using platform::Ref;
using platform::Scene;
using testing_support::GameScene;

namespace {

class OneOfAKind : public SingletonBehavior<OneOfAKind> {
  public:
    static void bind(platform::KindBuilder<OneOfAKind>& k) { k.name("TestOneOfAKind"); }
};

// The static-instance pattern as the game's classes write it.
class OnlyOne : public platform::Component {
  public:
    // The instance slot is looked up per game context, which is why the accessor needs a scene.
    static void bind(platform::KindBuilder<OnlyOne>& k) { k.name("TestOnlyOne"); }
    static Ref<OnlyOne> Instance(const platform::Context& game) { return instance.in(game); }
    void onCreate() override {
        // A copy that is not adopted leaves here, so the flag below stays false on it.
        if (!adoptStaticInstance(instance, *this)) return;
        adopted = true;
    }
    bool adopted = false;

  private:
    static inline platform::PerGame<Ref<OnlyOne>> instance;
};

// Counts objects that carry the kind; an object adds at most one, since the comparison yields 0 or
// 1.
size_t countComponents(Scene& scene, const platform::KindInfo& kind) {
    size_t n = 0;
    scene.forEachObject([&](Object& o) { n += o.getComponent(kind) != nullptr; });
    return n;
}

TEST(SingletonBehaviorTest, FirstCopyIsAdoptedUntilDestroyedThenOnlyANewCopyTakesOver) {
    Scene scene;
    auto& first = scene.createObject("First").addComponent<OneOfAKind>();
    auto& second = scene.createObject("Second").addComponent<OneOfAKind>();
    EXPECT_EQ(OneOfAKind::instance(scene).get(), &first);
    EXPECT_FALSE(second.destroyed());  // later copies stay, unadopted
    // Destroying the holder empties the slot at once, with no frame in between; only a component
    // created after that can fill it.
    scene.destroy(first.object());
    EXPECT_FALSE(OneOfAKind::instance(scene));  // the waiting copy is not promoted
    auto& third = scene.createObject("Third").addComponent<OneOfAKind>();
    EXPECT_EQ(OneOfAKind::instance(scene).get(), &third);
}

TEST(StaticInstanceTest, LaterCopyDestroysItsOwnObjectWhileTheFirstLives) {
    Scene scene;
    auto& first = scene.createObject("First").addComponent<OnlyOne>();
    Object& secondObject = scene.createObject("Second");
    Object& bystander = scene.createObject("Child", &secondObject);
    // The return value is dropped on purpose: adding the component already destroys the object it
    // was added to, and its child with it.
    secondObject.addComponent<OnlyOne>();
    EXPECT_TRUE(secondObject.destroyed());
    EXPECT_TRUE(bystander.destroyed());
    EXPECT_EQ(OnlyOne::Instance(scene).get(), &first);
    scene.destroy(first.object());
    EXPECT_FALSE(OnlyOne::Instance(scene));
    auto& next = scene.createObject("Next").addComponent<OnlyOne>();
    EXPECT_TRUE(next.adopted);
    EXPECT_EQ(OnlyOne::Instance(scene).get(), &next);
}

TEST(SharedRunDataTest, PlayerReadsAbsentOnceDestroyedAndResetValClearsBoth) {
    GameScene g;
    Object& player = g.scene.createObject("Player");
    g.data.Player = &player;
    g.data.HowFar = 12;
    EXPECT_EQ(VarDataBase::instance(g.scene).get(), &g.data);
    // The data holds a reference that reads empty after the destroy, so nobody has to clear the
    // field by hand.
    g.scene.destroy(player);
    EXPECT_FALSE(VarDataBase::instance(g.scene)->Player);
    EXPECT_EQ(g.data.HowFar, 12);  // only ResetVal clears the far record
    g.data.Player = &g.scene.createObject("Player2");
    g.data.ResetVal();
    EXPECT_FALSE(g.data.Player);
    EXPECT_EQ(g.data.HowFar, 0);
}

TEST(SharedRunDataTest, DontDestroyKeepsItsObjectAcrossASceneLoad) {
    Scene scene;
    Object& kept = scene.createObject("Kept");
    kept.addComponent<DontDestroy>();
    // The child has no DontDestroy of its own; it survives because its parent does.
    Object& child = scene.createObject("KeptChild", &kept);
    Object& gone = scene.createObject("Gone");
    scene.frame(0.1f);
    scene.loadScene([](Scene& s) { s.createObject("Fresh"); });
    EXPECT_FALSE(kept.destroyed());
    EXPECT_FALSE(child.destroyed());
    // Looked up by name, so the reference to the removed object is not used after the load.
    EXPECT_EQ(scene.findByName("Gone"), nullptr);
    EXPECT_NE(scene.findByName("Fresh"), nullptr);
    (void)gone;
}

TEST(SharedRunDataTest, GlobalVarSurvivesReloadsAndItsNewCopiesRemoveThemselves) {
    Scene scene;
    auto build = [](Scene& s) {
        Object& o = s.createObject("GlobalVar");
        o.addComponent<GlobalVar>();
        s.createObject("Level");
    };
    build(scene);
    scene.frame(0.1f);
    const auto& kind = platform::kindOf<GlobalVar>();
    ASSERT_TRUE(GlobalVar::instance(scene));
    GlobalVar* original = &GlobalVar::instance(scene).require();
    EXPECT_FALSE(original->IsRestart);
    // Marks the survivor: a fresh copy starts with false, so reading true after a reload proves
    // the old object is still the one in use.
    original->IsRestart = true;

    // The second round shows that the survivor outlasts repeated loads and that copies do not pile
    // up: the count goes from 2 back to 1 each time.
    for (int reload = 0; reload < 2; ++reload) {
        scene.loadScene(build);
        // The new copy meets the live survivor and is not adopted...
        EXPECT_EQ(GlobalVar::instance(scene).get(), original);
        EXPECT_EQ(countComponents(scene, kind), 2u);
        scene.frame(0.1f);
        // ...and removes its own object when it first becomes active.
        EXPECT_EQ(countComponents(scene, kind), 1u) << "reload " << reload;
        EXPECT_TRUE(GlobalVar::instance(scene)->IsRestart);
        EXPECT_NE(scene.findByName("Level"), nullptr);
    }
}

TEST(SharedRunDataTest, GlobalVarCopyInTheSameSceneRemovesItself) {
    Scene scene;
    auto& first = scene.createObject("G1").addComponent<GlobalVar>();
    Object& second = scene.createObject("G2");
    second.addComponent<GlobalVar>();
    // A Ref reads empty once its object is gone, so the check after the frame does not touch the
    // plain reference.
    Ref<Object> secondRef(&second);
    scene.frame(0.1f);
    EXPECT_FALSE(secondRef);
    EXPECT_EQ(GlobalVar::instance(scene).get(), &first);
}

}  // namespace
