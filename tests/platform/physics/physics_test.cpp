#include "platform/math/Random.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "support/TestScene.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

using namespace platform;
using testing_support::runFrames;

namespace {

// Records every trigger entry its object receives, as "own object <- other object".
class TriggerProbe : public Component {
  public:
    static void bind(KindBuilder<TriggerProbe>& k) { k.name("TriggerProbe"); }
    // Notes the entry before any destroy, since both names are read from objects that must still
    // exist. With destroyOther set, the other object goes away in the middle of the step's
    // reports.
    void onTriggerEnter(Collider& other) override {
        seen.push_back(object().name() + "<-" + other.object().name());
        everyEntry().push_back(seen.back());
        if (destroyOther) scene().destroy(other.object());
    }
    // Outlives the probes, for tests that destroy one.
    static std::vector<std::string>& everyEntry() {
        // One list for the whole process, not emptied between tests, so a test that reads it
        // clears it first.
        static std::vector<std::string> all;
        return all;
    }
    std::vector<std::string> seen;
    bool destroyOther = false;
};

struct PhysicsTest : ::testing::Test {
    Scene scene;
    PhysicsWorld& world = scene.service<PhysicsWorld>();

    // Creates an object with one box collider. The position is local, so under a parent it is an
    // offset. The reference is good until the collider or its object is destroyed.
    BoxCollider& box(const std::string& name, Vec3 pos, Vec3 size = Vec3(1.f), bool trigger = false,
                     Object* parent = nullptr) {
        Object& o = scene.createObject(name, parent);
        o.transform().setLocalPosition(pos);
        auto& c = o.addComponent<BoxCollider>();
        c.setSize(size);
        c.isTrigger = trigger;
        return c;
    }
    RaycastHit cast(Vec3 from, Vec3 dir, float dist, uint32_t mask = PhysicsWorld::kDefaultRaycastLayers) {
        RaycastHit hit;
        world.raycast(from, dir, dist, hit, mask);
        return hit;
    }
    std::string hitName(Vec3 from, Vec3 dir, float dist,
                        uint32_t mask = PhysicsWorld::kDefaultRaycastLayers) {
        RaycastHit hit = cast(from, dir, dist, mask);
        return hit.collider ? hit.object()->name() : "-";
    }
};

TEST_F(PhysicsTest, RayReturnsTheNearestColliderWithItsTagDistanceAndNormal) {
    // Added before the nearer box, so an answer in order of creation would be wrong.
    box("far", {3, 0, 0}).object().setTag("Tree");
    box("near", {1, 0, 0}, Vec3(1.f), true).object().setTag("Water");
    RaycastHit hit = cast({0, 0, 0}, {2, 0, 0}, 10.f);  // direction need not be unit length
    ASSERT_NE(hit.collider, nullptr);
    EXPECT_EQ(hit.object()->name(), "near");  // a trigger volume is hit like a solid
    EXPECT_EQ(hit.tag(), "Water");
    EXPECT_TRUE(hit.compareTag("Water"));
    // The near box spans x 0.5 to 1.5. The distance is in world units, not in multiples of the
    // direction's length of 2.
    EXPECT_FLOAT_EQ(hit.distance, 0.5f);
    EXPECT_EQ(hit.point, Vec3(0.5f, 0, 0));
    EXPECT_EQ(hit.normal, Vec3(-1, 0, 0));
}

TEST_F(PhysicsTest, RayCases) {
    // The rays from 0,0,0 start inside this box, and a box that holds the origin of a ray is not
    // hit by it.
    box("self", {0, 0, 0});
    box("ahead", {1, 0, 0});
    // Spans z 2.5 to 3.5, so a ray of 2.5 from the origin just reaches it and one of 2.49 does
    // not.
    box("left", {0, 0, 3});
    box("ignored", {0, 0, -1}).object().setLayer(PhysicsWorld::kIgnoreRaycastLayer);
    struct Case {
        const char* what;
        Vec3 from, dir;
        float dist;
        uint32_t mask;
        const char* expect;
    } cases[] = {
        {"own collider skipped, the next one hit",
         {0, 0, 0},
         {1, 0, 0},
         1.f,
         PhysicsWorld::kDefaultRaycastLayers,
         "ahead"},
        {"face exactly at the end of the ray",
         {0, 0, 0},
         {0, 0, 1},
         2.5f,
         PhysicsWorld::kDefaultRaycastLayers,
         "left"},
        {"stops short of it", {0, 0, 0}, {0, 0, 1}, 2.49f, PhysicsWorld::kDefaultRaycastLayers, "-"},
        {"pointing away", {0, 0, 0}, {-1, 0, 0}, 5.f, PhysicsWorld::kDefaultRaycastLayers, "-"},
        {"layer 2 skipped by default", {0, 0, 0}, {0, 0, -1}, 5.f, PhysicsWorld::kDefaultRaycastLayers, "-"},
        {"layer 2 hit with every layer", {0, 0, 0}, {0, 0, -1}, 5.f, PhysicsWorld::kAllLayers, "ignored"},
        {"mask without layer 0", {0, 0, 0}, {1, 0, 0}, 5.f, 1u << 2, "-"},
        {"zero direction", {-3, 0, 0}, {0, 0, 0}, 5.f, PhysicsWorld::kAllLayers, "-"},
        {"negative length", {-3, 0, 0}, {1, 0, 0}, -1.f, PhysicsWorld::kAllLayers, "-"},
        {"unlimited length",
         {-30, 0, 0},
         {1, 0, 0},
         std::numeric_limits<float>::infinity(),
         PhysicsWorld::kAllLayers,
         "self"},
        {"grazing a face counts", {-3, 0.5f, 0}, {1, 0, 0}, 5.f, PhysicsWorld::kAllLayers, "self"},
        {"from above", {1, 5, 0}, {0, -1, 0}, 10.f, PhysicsWorld::kAllLayers, "ahead"},
        {"NaN origin", {std::nanf(""), 0, 0}, {1, 0, 0}, 5.f, PhysicsWorld::kAllLayers, "-"},
    };
    for (const Case& c : cases) EXPECT_EQ(hitName(c.from, c.dir, c.dist, c.mask), c.expect) << c.what;
}

TEST_F(PhysicsTest, InactiveAndDestroyedCollidersAreNotHit) {
    auto& a = box("a", {1, 0, 0});
    box("b", {3, 0, 0});
    a.object().setActive(false);
    EXPECT_EQ(hitName({0, 0, 0}, {1, 0, 0}, 5.f), "b");
    a.object().setActive(true);
    EXPECT_EQ(hitName({0, 0, 0}, {1, 0, 0}, 5.f), "a");
    scene.destroy(a);  // the component alone, no frame in between
    EXPECT_EQ(hitName({0, 0, 0}, {1, 0, 0}, 5.f), "b");
    EXPECT_EQ(world.colliderCount(), 1u);
}

TEST_F(PhysicsTest, BoxesFollowParentScaleAndQuarterTurns) {
    Object& root = scene.createObject("root");
    root.transform().setLocalPosition({10, 0, 0});
    root.transform().setLocalScale({2, 1, 1});
    auto& c = box("long", {1, 0, 0}, {1, 1, 3}, false, &root);  // 1 wide in x, 3 deep in z
    // In z the box runs from 0.5 - 1.5 = -1 to 0.5 + 1.5 = 2. In x its centre is 10 + 2 * 1 = 12
    // and its half width 1, hence 11 to 13.
    c.setCenter({0, 0, 0.5f});
    Bounds b = c.worldBounds();
    EXPECT_NEAR(b.min.x, 11.f, 1e-5);  // parent scale doubles the x offset and width
    EXPECT_NEAR(b.max.x, 13.f, 1e-5);
    EXPECT_NEAR(b.min.z, -1.f, 1e-5);
    EXPECT_NEAR(b.max.z, 2.f, 1e-5);

    c.object().transform().setLocalEulerAngles({0, 90, 0});  // the long side now lies along x
    b = c.worldBounds();
    EXPECT_NEAR(b.size().x, 6.f, 1e-4);  // 3 deep, doubled by the parent's x scale
    EXPECT_NEAR(b.size().z, 1.f, 1e-4);
    world.syncTransforms();
    // The x comes from the bounds because the turn has swung the centre's offset of 0.5 from z to
    // x.
    RaycastHit hit = cast({b.center().x, 0, 5}, {0, 0, -1}, 10.f);
    EXPECT_EQ(hit.collider, &c);
}

TEST_F(PhysicsTest, TemplatesTakeNoPartButTheirCopiesDoWhereTheyArePlaced) {
    Object& tree = scene.createTemplate("Tree");
    tree.addComponent<BoxCollider>();
    EXPECT_EQ(world.colliderCount(), 0u);
    EXPECT_EQ(hitName({-3, 0, 0}, {1, 0, 0}, 10.f), "-");
    Object& copy = scene.instantiate(tree, {2, 0, 0}, quatFromEuler({0, 90, 0}));
    EXPECT_EQ(world.colliderCount(), 1u);
    RaycastHit hit = cast({-3, 0, 0}, {1, 0, 0}, 10.f);
    EXPECT_EQ(hit.object(), &copy);
    // A quarter turn leaves the unit box's extent as it was: its near face is at 1.5, and 1.5 + 3
    // = 4.5.
    EXPECT_NEAR(hit.distance, 4.5f, 1e-5);
}

// The grid must give exactly the answers of testing every collider, however things move: the
// colliders themselves, their parents (moved, turned, scaled, switched off and on), and colliders
// handed from one parent to another. Nothing calls syncTransforms(): the casts and steps must
// pick the moves up by themselves. Run with the default table and, once the colliders are in,
// switched to a tiny one where most buckets hold cells from all over the field.
struct GridTest : PhysicsTest, ::testing::WithParamInterface<size_t> {};

TEST_P(GridTest, AgreesWithTestingEveryColliderWhileThingsMove) {
    // A fixed seed, so that a failing round and ray come up again in the next run.
    Random rng(7);
    std::vector<Object*> parents;
    for (int i = 0; i < 8; ++i) {
        Object& p = scene.createObject(fmt::format("p{}", i));
        p.transform().setLocalPosition({rng.range(-30.f, 30.f), 0, rng.range(-30.f, 30.f)});
        parents.push_back(&p);
    }
    // Boxes below this parent have a body through it, and two boxes of the same body make no
    // contact.
    parents[0]->addComponent<Rigidbody>();
    std::vector<BoxCollider*> all;
    for (int i = 0; i < 150; ++i) {
        Vec3 p(rng.range(-40.f, 40.f), rng.range(-1.f, 1.f), rng.range(-40.f, 40.f));
        Vec3 s(rng.range(0.2f, 5.f), rng.range(0.2f, 3.f), rng.range(0.2f, 5.f));
        // The last 40 boxes start as children, spread over the eight parents: box 110 goes to
        // parent 6.
        Object* parent = i >= 110 ? parents[i % parents.size()] : nullptr;
        if (parent) p *= 0.2f;
        all.push_back(&box(fmt::format("c{}", i), p, s, i % 3 == 0, parent));
    }
    all[0]->setSize({30, 1, 30});  // one box large enough to be kept apart from the cells
    all[1]->setSize({200, 1, 200});
    all[2]->object().addComponent<Rigidbody>();
    // Zero stands for the default table. The switch comes after the boxes are in, so they have to
    // be listed again in the new one.
    if (GetParam() != 0) {
        world.setBucketCount(GetParam());
        ASSERT_EQ(world.bucketCount(), GetParam());
    }

    auto expectedContacts = [&] {
        size_t n = 0;
        for (size_t i = 0; i < all.size(); ++i)
            for (size_t j = i + 1; j < all.size(); ++j) {
                BoxCollider* a = all[i];
                BoxCollider* b = all[j];
                if (!a->object().activeInHierarchy() || !b->object().activeInHierarchy()) continue;
                if (!a->isTrigger && !b->isTrigger) continue;
                Rigidbody* ba = a->attachedRigidbody();
                Rigidbody* bb = b->attachedRigidbody();
                // Covers two boxes without a body and two that hang on the same one.
                if ((!ba && !bb) || ba == bb) continue;
                n += a->worldBounds().overlaps(b->worldBounds());
            }
        return n;
    };

    for (int round = 0; round < 8; ++round) {
        for (int i = 0; i < 40; ++i) {
            Transform& t = all[rng.range(0, 149)]->transform();
            t.setLocalPosition(t.localPosition() + Vec3(rng.range(-6.f, 6.f), 0, rng.range(-6.f, 6.f)));
        }
        for (int i = 0; i < 6; ++i) {
            Object& p = *parents[rng.range(0, int(parents.size()) - 1)];
            switch (rng.range(0, 3)) {
                case 0:
                    p.transform().setLocalPosition(p.transform().localPosition() +
                                                   Vec3(rng.range(-10.f, 10.f), 0, rng.range(-10.f, 10.f)));
                    break;
                case 1:
                    p.transform().setLocalEulerAngles({0, 90.f * rng.range(0, 3), 0});
                    break;
                case 2:
                    p.transform().setLocalScale(Vec3(rng.range(0.5f, 2.f)));
                    break;
                default:
                    p.setActive(!p.activeSelf());
                    break;
            }
        }
        for (int i = 0; i < 5; ++i) {
            Object& child = all[rng.range(100, 149)]->object();
            // -1 turns the child into a root object. The flag below keeps its place in the world
            // when true and its local position when false.
            int to = rng.range(-1, int(parents.size()) - 1);
            child.setParent(to < 0 ? nullptr : parents[to], rng.range(0, 1) == 1);
        }
        for (int i = 0; i < 6; ++i) {  // colliders leave and new ones take their places
            // Boxes 0 to 2 are the two large ones and one with a body of its own, so they are
            // never replaced; those from 110 on started under parents.
            int k = rng.range(3, 109);
            Vec3 p = all[k]->transform().localPosition();
            if (i % 2 == 0)
                scene.destroy(all[k]->object());
            else
                scene.destroy(*all[k]);
            // The pointer is replaced at once, because the loops below visit the whole of all and
            // must not meet a destroyed collider.
            all[k] = &box(fmt::format("n{}_{}", round, i), p, Vec3(rng.range(0.5f, 4.f)), k % 3 == 0);
        }
        // Boxes change shape with no move of their own, some of them on roots shifted above.
        for (int i = 0; i < 6; ++i) {
            BoxCollider& c = *all[rng.range(3, 149)];
            if (i % 2 == 0)
                c.setSize({rng.range(0.2f, 6.f), rng.range(0.2f, 3.f), rng.range(0.2f, 6.f)});
            else
                c.setCenter({rng.range(-3.f, 3.f), 0, rng.range(-3.f, 3.f)});
        }
        // Steps run in odd rounds only; in the even ones the casts are the first to see the moves.
        if (round % 2 == 1) {
            world.stepContacts();
            ASSERT_EQ(world.contactCount(), expectedContacts()) << "round " << round;
        }
        for (int ray = 0; ray < 200; ++ray) {
            Vec3 o(rng.range(-50.f, 50.f), rng.range(-1.f, 1.f), rng.range(-50.f, 50.f));
            Vec3 d(rng.range(-1.f, 1.f), rng.range(-0.2f, 0.2f), rng.range(-1.f, 1.f));
            float len = ray % 4 == 0 ? std::numeric_limits<float>::infinity() : rng.range(0.5f, 30.f);
            Collider* expect = nullptr;
            float bestT = std::numeric_limits<float>::infinity();
            // A unit direction makes t0 below a distance, so it can be compared with len; raycast
            // gets d as it is.
            Vec3 dn = normalized(d);
            for (BoxCollider* c : all) {
                if (!c->object().activeInHierarchy()) continue;
                Bounds b = c->worldBounds();
                if (b.contains(o)) continue;
                // The ray is inside the box from t0 to t1, narrowed axis by axis. Starting t0 at 0
                // rules out boxes behind the origin, whose t1 comes out negative.
                float t0 = 0.f, t1 = std::numeric_limits<float>::infinity();
                bool ok = true;
                for (int k = 0; k < 3 && ok; ++k) {
                    // Parallel to these two faces: the ray never crosses them, so it must start
                    // between them, and the division by zero is avoided.
                    if (dn[k] == 0.f) {
                        ok = o[k] >= b.min[k] && o[k] <= b.max[k];
                        continue;
                    }
                    float a = (b.min[k] - o[k]) / dn[k], e = (b.max[k] - o[k]) / dn[k];
                    // With a negative direction the ray meets the max face first.
                    if (a > e) std::swap(a, e);
                    t0 = std::max(t0, a);
                    t1 = std::min(t1, e);
                    ok = t0 <= t1;
                }
                // The strict comparison leaves the earlier box in all as the answer when two are
                // equally near.
                if (ok && t0 <= len && t0 < bestT) {
                    bestT = t0;
                    expect = c;
                }
            }
            RaycastHit hit;
            world.raycast(o, d, len, hit);
            ASSERT_EQ(hit.collider, expect) << "round " << round << " ray " << ray;
            if (ray == 100) {  // a move between two casts of one frame is seen by the second
                Transform& t = all[rng.range(3, 149)]->transform();
                t.setLocalPosition(t.localPosition() + Vec3(rng.range(-8.f, 8.f), 0, rng.range(-8.f, 8.f)));
            }
        }
    }
}

TEST_F(PhysicsTest, BoxesDeepInMovedTreesFollowEveryChangeOfTheirAncestors) {
    // Boxes two and three levels down, under objects that hold none, and whole branches moved
    // between roots: a root's move reaches exactly the boxes below it at the time.
    Object& a = scene.createObject("a");
    Object& b = scene.createObject("b");
    b.transform().setLocalPosition({0, 0, 20});
    Object& mid = scene.createObject("mid", &a);
    Object& deep = scene.createObject("deep", &mid);
    box("low", {1, 0, 0}, Vec3(1.f), false, &mid);
    box("lower", {2, 0, 0}, Vec3(1.f), false, &deep);
    scene.createObject("empty", &a).transform().setLocalPosition({5, 0, 0});

    // Looks straight down from y = 5, so the name tells which box stands at that x and z.
    auto at = [&](float x, float z) { return hitName({x, 5, z}, {0, -1, 0}, 10); };
    a.transform().setLocalPosition({10, 0, 0});
    // The move of a reaches the box two levels down: 10 + 1 = 11, and the one below deep is at 10
    // + 2 = 12.
    EXPECT_EQ(at(11, 0), "low");
    EXPECT_EQ(at(12, 0), "lower");
    // With false the branch keeps its local position, so it jumps from a to b, and the next move
    // of a must leave it alone.
    mid.setParent(&b, false);
    a.transform().setLocalPosition({30, 0, 0});
    b.transform().setLocalPosition({0, 0, 40});
    EXPECT_EQ(at(1, 40), "low") << "the branch follows its new root";
    EXPECT_EQ(at(2, 40), "lower");
    EXPECT_EQ(at(11, 0), "-");
    // With true deep stays at z 40, where b had carried it, so "lower" remains at 2,40 when b
    // moves on.
    deep.setParent(nullptr, true);
    b.transform().setLocalPosition({0, 0, 60});
    EXPECT_EQ(at(1, 60), "low");
    EXPECT_EQ(at(2, 40), "lower") << "a branch made a root stays where it was";
    scene.destroy(mid);
    b.transform().setLocalPosition({0, 0, 80});
    deep.transform().setLocalPosition({0, 0, -10});
    EXPECT_EQ(at(1, 80), "-");
    EXPECT_EQ(at(2, -10), "lower");
}

// A shifted root moves its tree's boxes without looking at them while it stays where none of
// them leaves its cells; that stretch must never let a box out of the cells it is listed in,
// whether it starts on a cell edge or creeps over one by a hair.
TEST_F(PhysicsTest, BoxesOfAShiftedTreeKeepToTheirCellsAsTheRootCreepsOverCellEdges) {
    // The root reaches `edge`, where the first box (0.8 wide) touches a cell edge, after 30 steps.
    struct Case {
        float step;
        Vec3 direction;
        Vec3 edge;
    };
    const Case cases[] = {{1.f / 64.f, {1, 0, 0}, {1.6f, 0, 7.6f}},
                          {0.1f, {0, 0, -1}, {1.f, 0, 0.4f}},
                          {0.37f, {-1, 0, 1}, {0.4f, 0, 7.6f}},
                          {1e-5f, {1, 0, 1}, {1.6f, 0, 7.6f}},
                          {3e-6f, {-1, 0, -1}, {4.4f, 0, 4.4f}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.step);
        Scene s;
        PhysicsWorld& w = s.service<PhysicsWorld>();
        Object& root = s.createObject("root");
        root.transform().setLocalPosition(k.edge - k.direction * (30.f * k.step));
        std::vector<BoxCollider*> boxes;
        const Vec3 offsets[] = {{0, 0, 0}, {3, 0, -0.6f}, {-2.5f, 1, 4.2f}};
        for (size_t i = 0; i < std::size(offsets); ++i) {
            Object& o = s.createObject(fmt::format("b{}", i), i == 0 ? &root : &s.createObject("mid", &root));
            o.transform().setLocalPosition(offsets[i]);
            auto& c = o.addComponent<BoxCollider>();
            c.setSize(Vec3(0.8f + 0.3f * float(i)));
            boxes.push_back(&c);
        }
        for (int i = 0; i < 60; ++i) {
            root.transform().setLocalPosition(root.transform().localPosition() + k.direction * k.step);
            w.stepContacts();
            for (BoxCollider* c : boxes) {
                const Bounds b = c->worldBounds();
                for (Vec3 corner : {b.min, b.max, Vec3{b.min.x, 0, b.max.z}, Vec3{b.max.x, 0, b.min.z}}) {
                    RaycastHit hit;
                    w.raycast({corner.x, 10, corner.z}, {0, -1, 0}, 20, hit);
                    ASSERT_EQ(hit.collider, c) << "step " << i << " at " << corner.x << ", " << corner.z;
                }
            }
        }
        // Sent out of every finite place, the tree takes no part; back again, it does.
        const Vec3 back = root.transform().localPosition();
        RaycastHit hit;
        root.transform().setLocalPosition({back.x, std::numeric_limits<float>::infinity(), back.z});
        w.raycast(boxes[0]->worldBounds().center() * Vec3(1, 0, 1) + Vec3(0, 10, 0), {0, -1, 0}, 20, hit);
        EXPECT_EQ(hit.collider, nullptr);
        root.transform().setLocalPosition(back);
        w.raycast({back.x, 10, back.z}, {0, -1, 0}, 20, hit);
        EXPECT_EQ(hit.collider, boxes[0]);
    }
}

// The world keeps what it knows of objects by their stable ids: a root destroyed after a branch
// was taken out of it, and a new object that takes its place in the liveness table (and maybe
// its memory) before the next step, must not be taken for one another.
TEST_F(PhysicsTest, ABranchLeavingARootThatIsDestroyedFollowsItsNewRoot) {
    Object& q = scene.createObject("q");
    q.transform().setLocalPosition({0, 0, 30});
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Object& old = scene.createObject("old");
        old.transform().setLocalPosition({-10, 0, 0});
        BoxCollider& branch =
            box(fmt::format("branch{}", round), {float(round) * 3, 0, 0}, Vec3(1.f), false, &old);
        runFrames(scene, 1);
        branch.object().setParent(&q, false);
        scene.destroy(old);
        scene.collectDestroyed();
        Object& fresh = scene.createObject("fresh");
        fresh.addComponent<BoxCollider>();
        fresh.transform().setLocalPosition({-10, 0, 10});
        q.transform().setLocalPosition({0, 0, 40.f + float(round)});
        runFrames(scene, 1);
        EXPECT_EQ(hitName({float(round) * 3, 5, 40.f + float(round)}, {0, -1, 0}, 10),
                  branch.object().name());
        EXPECT_EQ(hitName({-10, 5, 10}, {0, -1, 0}, 10), "fresh");
        EXPECT_EQ(hitName({float(round) * 3 - 10, 5, 0}, {0, -1, 0}, 10), "-");
        fresh.transform().setLocalPosition({-10, 0, 12});
        EXPECT_EQ(hitName({-10, 5, 12}, {0, -1, 0}, 10), "fresh");
        scene.destroy(fresh);
    }
}

TEST_F(PhysicsTest, BoxesFarOutsideTheWorldStayExactAsTheyMove) {
    // Beyond some eight million units a cell's edges are no longer exact in float.
    for (float x : {1.0e3f, 3.0e7f, -3.0e7f}) {
        BoxCollider& c = box(fmt::format("far{}", x), {x, 0, 0}, Vec3(0.5f));
        // Near 3e7 neighbouring floats are 2 apart, so the step grows to about 3 there, or a move
        // could round away to nothing; at 1000 it is 0.25.
        const float step = std::max(0.25f, std::abs(x) * 1e-7f);
        for (int i = 0; i < 12; ++i) {
            c.transform().setLocalPosition({x + step * static_cast<float>(i), 0, 0});
            // Aims at the centre the box really has after rounding, not at the one asked for.
            const float cx = c.worldBounds().center().x;
            EXPECT_EQ(hitName({cx, 5, 0}, {0, -1, 0}, 10), c.object().name()) << x << " step " << i;
        }
        scene.destroy(c.object());
    }
}

INSTANTIATE_TEST_SUITE_P(Buckets, GridTest, ::testing::Values(size_t{0}, size_t{16}),
                         [](const ::testing::TestParamInfo<size_t>& p) {
                             // Test names may hold only letters, digits and underscores, so the
                             // size is put into a plain word.
                             return p.param == 0 ? std::string("DefaultTable")
                                                 : "Buckets" + std::to_string(p.param);
                         });

// A solid player with a body at z 0 and a trigger without one at z 5. Both boxes are 1 deep, so
// they overlap while the runner is less than 1 away.
struct TriggerTest : PhysicsTest {
    BoxCollider& player = box("player", {0, 0, 0});
    TriggerProbe& playerProbe = player.object().addComponent<TriggerProbe>();
    BoxCollider& runner = box("runner", {0, 0, 5}, Vec3(1.f), true);
    TriggerProbe& runnerProbe = runner.object().addComponent<TriggerProbe>();

    TriggerTest() { player.object().addComponent<Rigidbody>(); }
    void moveRunner(float z) { runner.transform().setLocalPosition({0, 0, z}); }
};

TEST_F(TriggerTest, EntryIsReportedOnceToBothObjectsUntilTheyPartAgain) {
    runFrames(scene, 1);
    EXPECT_TRUE(runnerProbe.seen.empty());
    moveRunner(0.9f);
    runFrames(scene, 3);
    moveRunner(0.2f);  // still inside: no second entry
    runFrames(scene, 2);
    EXPECT_EQ(runnerProbe.seen, std::vector<std::string>{"runner<-player"});
    EXPECT_EQ(playerProbe.seen, std::vector<std::string>{"player<-runner"});
    moveRunner(1.0f);  // faces touch: parted
    runFrames(scene, 1);
    EXPECT_EQ(world.contactCount(), 0u);
    moveRunner(0.5f);
    runFrames(scene, 1);
    EXPECT_EQ(runnerProbe.seen.size(), 2u);
}

TEST_F(TriggerTest, NoEntryWithoutABodyOrATriggerOrWhileInactive) {
    // Destroys the component alone; the player keeps its collider. The two boxes overlap from the
    // next move on, so each part below lacks just one condition for an entry.
    scene.destroy(*player.getComponent<Rigidbody>());
    moveRunner(0.f);
    runFrames(scene, 2);
    EXPECT_TRUE(runnerProbe.seen.empty()) << "no rigid body on either side";

    player.object().addComponent<Rigidbody>();
    runner.isTrigger = false;
    runFrames(scene, 2);
    EXPECT_TRUE(runnerProbe.seen.empty()) << "two solid colliders";

    runner.isTrigger = true;
    runner.object().setActive(false);
    runFrames(scene, 2);
    EXPECT_TRUE(runnerProbe.seen.empty()) << "inactive";
    // Nothing moves here: becoming active while overlapping counts as an entry.
    runner.object().setActive(true);
    runFrames(scene, 1);
    EXPECT_EQ(runnerProbe.seen.size(), 1u);
}

TEST_F(TriggerTest, RemovingTheBodyAndColliderEndsContactsAtOnce) {
    moveRunner(3.f);
    runFrames(scene, 1);
    scene.destroy(*player.getComponent<Rigidbody>());
    scene.destroy(player);
    // The runner now stands where the player was; a contact or a hit on the removed collider would
    // show.
    moveRunner(0.f);
    runFrames(scene, 3);
    EXPECT_TRUE(runnerProbe.seen.empty());
    EXPECT_EQ(hitName({0, 0, -3}, {0, 0, 1}, 10.f), "runner");
}

TEST_F(TriggerTest, ABodyOnAParentCountsForItsChildColliders) {
    Object& car = scene.createObject("car");
    car.addComponent<Rigidbody>();
    // Spans z 3.5 to 4.5, so it just touches the runner's face, which is no contact.
    auto& model = box("model", {0, 0, 4}, Vec3(1.f), true, &car);
    auto& modelProbe = model.object().addComponent<TriggerProbe>();
    scene.destroy(*player.getComponent<Rigidbody>());
    runFrames(scene, 1);
    // -4.5 + 4 = -0.5, so the model reaches into the player. The car's body is the only one left
    // in the scene.
    car.transform().setLocalPosition({0, 0, -4.5f});
    runFrames(scene, 1);
    EXPECT_EQ(modelProbe.seen, std::vector<std::string>{"model<-player"});
}

TEST_F(TriggerTest, AReceiverMayDestroyTheOtherObject) {
    runnerProbe.destroyOther = true;
    TriggerProbe::everyEntry().clear();
    moveRunner(0.f);
    runFrames(scene, 2);
    // The player was gone before its turn.
    EXPECT_EQ(TriggerProbe::everyEntry(), std::vector<std::string>{"runner<-player"});
    EXPECT_EQ(world.colliderCount(), 1u);
}

// Moved objects wait in the scene's journal until the next step; one destroyed and released in
// between must be forgotten, not visited (the sanitizer build catches a visit of freed memory).
TEST_F(TriggerTest, AMovedObjectReleasedBeforeTheNextStepIsForgotten) {
    Object& holder = scene.createObject("holder");
    box("held", {0, 0, 9}, Vec3(1.f), true, &holder);
    runFrames(scene, 1);
    holder.transform().setLocalPosition({0, 0, -9});
    scene.destroy(holder);
    moveRunner(0.f);
    // Releases the destroyed objects without running a frame, so the journal must have dropped
    // holder and its child before the next step.
    scene.collectDestroyed();
    EXPECT_EQ(scene.movedObjects().size(), 1u);  // the runner only
    runFrames(scene, 1);
    EXPECT_EQ(runnerProbe.seen, std::vector<std::string>{"runner<-player"});
    EXPECT_EQ(world.colliderCount(), 2u);
    EXPECT_TRUE(scene.movedObjects().empty());
}

TEST_F(TriggerTest, OnlyCollidersThatLeaveTheirCellsAreRelisted) {
    // Trees that stand still, so a count above 1 below would mean that colliders which did not
    // move were listed again.
    for (int i = 0; i < 50; ++i) box(fmt::format("tree{}", i), {float(i * 3), 0, 20});
    runFrames(scene, 1);
    moveRunner(5.1f);  // same cell
    runFrames(scene, 1);
    EXPECT_EQ(world.lastRebinCount(), 0u);
    moveRunner(9.f);
    runFrames(scene, 1);
    EXPECT_EQ(world.lastRebinCount(), 1u);
}

// A run goes forward for ever, with runners crossing lanes around the player: once the table has
// seen the most listings at a time, the walk over new ground needs no more room.
TEST_F(TriggerTest, ALongRunOverNewGroundNeedsNoMoreRoom) {
    std::vector<Transform*> lane;
    for (int i = 0; i < 40; ++i)
        lane.push_back(&box(fmt::format("lane{}", i), {0, 0, 0}, Vec3(0.9f), true).transform());
    size_t capacity = 0;
    for (int step = 0; step < 5000; ++step) {
        const float x = step * 0.5f;
        player.transform().setLocalPosition({x, 0, 0});
        for (size_t i = 0; i < lane.size(); ++i)  // rows ahead of the player, crossing back and forth
            lane[i]->setLocalPosition(
                {x + 2.f + float(i / 8) * 1.5f, 0, float(i % 8) - 4.f + std::sin(step * 0.1f + i)});
        world.stepContacts();
        // After 200 steps the lanes have swung about three times (20 / 6.28), so the most crowded
        // table is taken as seen.
        if (step == 200) capacity = world.listingCapacity();
    }
    EXPECT_EQ(world.listingCapacity(), capacity);
    EXPECT_EQ(world.bucketCount(), PhysicsWorld::kDefaultBucketCount);
    // The last step left the player at 4999 * 0.5 = 2499.5, with the lanes ahead of it, so a ray
    // from 2490 meets it first.
    EXPECT_EQ(hitName({2490, 0, 0}, {1, 0, 0}, 100.f), "player");
    // The runner never moved and must still be found where the run began.
    EXPECT_EQ(hitName({0, 0, 30}, {0, 0, -1}, std::numeric_limits<float>::infinity()), "runner");
}

// Entries of one step come in the order the colliders registered, whatever their places or the
// size of the cell table, so the same script always plays out the same.
TEST_F(TriggerTest, EntriesOfOneStepComeInRegistrationOrder) {
    const Vec3 places[] = {{40, 0, 40}, {-60, 0, 8}, {7, 0, -90}, {300, 0, 2}, {-5, 0, -5}};
    for (size_t buckets : {PhysicsWorld::kDefaultBucketCount, size_t{16}}) {
        SCOPED_TRACE(buckets);
        Scene s;
        auto& w = s.service<PhysicsWorld>();
        w.setBucketCount(buckets);
        Object& body = s.createObject("body");
        // Spans -2 to 2, wide enough for all five triggers at once and clear of the places they
        // start from.
        body.addComponent<BoxCollider>().setSize(Vec3(4.f));
        body.addComponent<Rigidbody>();
        body.addComponent<TriggerProbe>();
        std::vector<Transform*> triggers;
        for (size_t i = 0; i < std::size(places); ++i) {
            Object& o = s.createObject(fmt::format("t{}", i));
            o.transform().setLocalPosition(places[i]);
            o.addComponent<BoxCollider>().isTrigger = true;
            triggers.push_back(&o.transform());
        }
        // Lists the triggers at their far places, so the next step sees five new contacts
        // together.
        w.stepContacts();
        // The positions run from -0.6 to 0.6, with t4 moved first and t0 last, the reverse of the
        // expected order.
        for (size_t i = 0; i < triggers.size(); ++i)  // all arrive in one step, last placed first
            triggers[triggers.size() - 1 - i]->setLocalPosition({0.3f * float(i) - 0.6f, 0, 0});
        w.stepContacts();
        EXPECT_EQ(body.getComponent<TriggerProbe>()->seen,
                  (std::vector<std::string>{"body<-t0", "body<-t1", "body<-t2", "body<-t3", "body<-t4"}));
    }
}

}  // namespace
