// The world matrix a renderer reads: it agrees with the transform's own point mapping through a
// chain of turned and scaled parents, and follows every kind of change above or at an object.
#include "platform/core/Scene.h"

#include "platform/math/Math.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

Vec3 mapped(const Transform& t, Vec3 p) {
    return Vec3(t.localToWorldMatrix() * glm::vec4(p, 1.f));
}

void expectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST(TransformMatrix, AgreesWithTransformPointThroughTurnedAndScaledParents) {
    Scene scene;
    Object& root = scene.createObject("Root");
    Object& mid = scene.createObject("Mid", &root);
    Object& leaf = scene.createObject("Leaf", &mid);
    root.transform().setLocalPosition({3.f, 0.f, -2.f});
    root.transform().setLocalEulerAngles({0.f, 90.f, 0.f});
    mid.transform().setLocalScale({2.f, 1.f, 0.5f});
    mid.transform().setLocalPosition({0.f, 1.f, 4.f});
    leaf.transform().setLocalEulerAngles({30.f, 0.f, 45.f});
    for (Vec3 p : {Vec3(0.f), Vec3(1.f, 2.f, 3.f), Vec3(-0.5f, 0.f, 7.f)})
        expectNear(mapped(leaf.transform(), p), leaf.transform().transformPoint(p));
}

TEST(TransformMatrix, FollowsChangesAboveAndAtTheObject) {
    Scene scene;
    Object& root = scene.createObject("Root");
    Object& leaf = scene.createObject("Leaf", &root);
    Object& other = scene.createObject("Other");
    leaf.transform().setLocalPosition({1.f, 0.f, 0.f});
    expectNear(mapped(leaf.transform(), Vec3(0.f)), {1.f, 0.f, 0.f});

    root.transform().setLocalPosition({0.f, 0.f, 5.f});  // a move above
    expectNear(mapped(leaf.transform(), Vec3(0.f)), {1.f, 0.f, 5.f});

    root.transform().setLocalScale({2.f, 2.f, 2.f});  // a scale above
    expectNear(mapped(leaf.transform(), Vec3(0.f)), {2.f, 0.f, 5.f});

    leaf.transform().setLocalEulerAngles({0.f, 90.f, 0.f});  // a turn at the object
    expectNear(mapped(leaf.transform(), Vec3(0.f, 0.f, 1.f)),
               leaf.transform().transformPoint({0.f, 0.f, 1.f}));

    other.transform().setLocalPosition({-10.f, 0.f, 0.f});
    leaf.setParent(&other, false);  // another parent, local values kept
    expectNear(mapped(leaf.transform(), Vec3(0.f)), {-9.f, 0.f, 0.f});

    Object& copy = scene.instantiate(root, Vec3(7.f, 0.f, 0.f), Quat{1.f, 0.f, 0.f, 0.f});
    expectNear(mapped(copy.transform(), Vec3(0.f)), {7.f, 0.f, 0.f});
}

}  // namespace
