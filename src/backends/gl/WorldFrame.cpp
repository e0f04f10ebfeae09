#include "backends/gl/WorldFrame.h"

#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/log/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/Looks.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace gl {

using platform::Vec3;

namespace {

// Unknown colours show in this loud pink, so a missing palette entry is easy to spot.
constexpr uint32_t kMissingColor = 0xffff00ffu;
// The haze things appear out of where the palette names no "sky_horizon".
constexpr uint32_t kDefaultHaze = 0xfffaf0d9u;

// parent * (translation * rotation * scale) of the transform. Most objects of a scene (ground
// strips, spawners, parts of models) are neither turned nor scaled: for them it is a translation.
glm::mat4 compose(const glm::mat4& parent, const platform::Transform& t) {
    const Vec3 p = t.localPosition();
    const platform::Quat q = t.localRotation();
    const Vec3 s = t.localScale();
    glm::mat4 m;
    if (q.w == 1.f && q.x == 0.f && q.y == 0.f && q.z == 0.f && s == Vec3(1.f)) {
        m = parent;
    } else {
        glm::mat3 r = glm::mat3_cast(q);
        r[0] *= s.x;
        r[1] *= s.y;
        r[2] *= s.z;
        m[0] = parent * glm::vec4(r[0], 0.f);
        m[1] = parent * glm::vec4(r[1], 0.f);
        m[2] = parent * glm::vec4(r[2], 0.f);
    }
    m[3] = parent[0] * p.x + parent[1] * p.y + parent[2] * p.z + parent[3];
    return m;
}

const platform::Looks* looksOf(const platform::Object& o) {
    const platform::KindInfo* kind = &platform::kindOf<platform::Looks>();
    for (const auto& c : o.components())
        if (&c->kind() == kind && !c->destroyed()) return static_cast<const platform::Looks*>(c.get());
    return nullptr;
}

}  // namespace

void WorldFrame::clear() {
    view = {};
    boxes.clear();
    shadows.clear();
    objectsDrawn = objectsCulled = 0;
}

void WorldFrameBuilder::forgetGame(uint64_t serial) {
    game_ = serial;
    walk_ = 0;
    camera_.reset();  // a handle into the old game's table, which may be gone: never read again
    for (Prepared& p : records_) p.generation = 0;
}

void WorldFrameBuilder::build(const platform::Scene& scene, float aspect, WorldFrame& out) {
    out.clear();
    if (scene.serial() != game_) forgetGame(scene.serial());
    if (!camera_ || &camera_->scene() != &scene || !camera_->compareTag("MainCamera") ||
        !camera_->activeInHierarchy())
        camera_ = platform::Ref<platform::Object>(scene.mainCamera());
    const platform::Object* camObject = camera_.get();
    if (!camObject || !(aspect > 0.f) || !std::isfinite(aspect)) return;

    platform::Camera lensDefaults;
    const platform::Camera* lens = camObject->getComponent<platform::Camera>();
    if (!lens) lens = &lensDefaults;

    // The scene's axes are left-handed (+z is to the left of an eye looking along +x with +y up);
    // GL's eye space is right-handed and looks along -z. Turning the camera's local +z into -z
    // maps one to the other and keeps left on the left.
    const platform::Transform& ct = camObject->transform();
    Vec3 eye = ct.position();
    glm::mat4 view = glm::mat4_cast(glm::conjugate(ct.rotation())) * glm::translate(glm::mat4(1.f), -eye);
    view = glm::scale(glm::mat4(1.f), Vec3(1.f, 1.f, -1.f)) * view;
    float fov = std::clamp(lens->fieldOfView, 1.f, 179.f);
    if (lens->minHorizontalFieldOfView > 0.f) {
        float minHorizontal = std::clamp(lens->minHorizontalFieldOfView, 1.f, 179.f);
        float needed = glm::degrees(2.f * std::atan(std::tan(glm::radians(minHorizontal) * 0.5f) / aspect));
        fov = std::clamp(std::max(fov, needed), 1.f, 150.f);
    }
    float nearClip = std::max(lens->nearClip, 0.001f);
    float farClip = std::max(lens->farClip, nearClip * 2.f);
    glm::mat4 projection = glm::perspective(glm::radians(fov), aspect, nearClip, farClip);

    out.view.hasCamera = true;
    out.view.viewProjection = projection * view;
    out.view.eye = eye;
    out.view.fogStart = lens->fogStart;
    out.view.fogEnd = lens->fogEnd;

    // The six planes of the view volume, pointing inward (from the rows of the matrix).
    const glm::mat4& m = out.view.viewProjection;
    glm::vec4 row[4];
    for (int i = 0; i < 4; ++i) row[i] = glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]);
    planes_[0] = row[3] + row[0];
    planes_[1] = row[3] - row[0];
    planes_[2] = row[3] + row[1];
    planes_[3] = row[3] - row[1];
    planes_[4] = row[3] + row[2];
    planes_[5] = row[3] - row[2];
    for (auto& p : planes_) p /= glm::length(glm::vec3(p));

    ++walk_;
    now_ = scene.worldTime();
    haze_ = palette_->find("sky_horizon")
                .value_or(kDefaultHaze);  // a pop in progress holds while the world is paused
    const glm::mat4 identity(1.f);
    for (const platform::Object* root : scene.roots()) visit(*root, identity, out);
}

WorldFrameBuilder::Prepared& WorldFrameBuilder::preparedFor(const platform::Looks& looks) {
    const platform::LiveHandle h = looks.liveHandle();
    if (h.slot >= slotRecord_.size()) slotRecord_.resize(h.slot + 1, 0);
    uint32_t& index = slotRecord_[h.slot];
    if (index == 0) {
        records_.emplace_back();
        index = static_cast<uint32_t>(records_.size());
    }
    Prepared& prep = records_[index - 1];
    // What is there at the first walk was there all along; later, a looks the last walk did not
    // meet (new in this cell, or back from inactive) has just appeared.
    const bool fresh = prep.generation != h.generation;
    if (fresh || prep.walk + 1 != walk_) prep.since = walk_ == 1 ? -1e9 : now_;
    prep.walk = walk_;
    if (fresh || prep.palette != palette_ || prep.boxCount != looks.boxes.size()) {
        prep.generation = h.generation;
        prepare(looks, prep);
    }
    return prep;
}

float WorldFrameBuilder::growth(const Prepared& prep) const {
    const float t = static_cast<float>((now_ - prep.since) / kGrowSeconds);
    if (t >= 1.f) return 1.f;
    // Out from nothing with a small overshoot: a pop rather than a slide.
    const float u = std::max(t, 0.f) - 1.f, c = 1.70158f;
    return std::max(0.02f, 1.f + (c + 1.f) * u * u * u + c * u * u);  // never flat: its axes stay usable
}

float WorldFrameBuilder::clearing(const Prepared& prep) const {
    const float t = std::clamp(static_cast<float>((now_ - prep.since) / kFadeSeconds), 0.f, 1.f);
    return t * t * (3.f - 2.f * t);
}

namespace {

// `c` moved toward `haze` by 1 - k, channel by channel (RGBA8, red in the low byte); alpha kept.
uint32_t hazed(uint32_t c, uint32_t haze, float k) {
    uint32_t out = c & 0xff000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const float a = static_cast<float>((c >> shift) & 0xffu),
                    b = static_cast<float>((haze >> shift) & 0xffu);
        out |= static_cast<uint32_t>(std::lround(b + (a - b) * k)) << shift;
    }
    return out;
}

}  // namespace

void WorldFrameBuilder::visit(const platform::Object& o, const glm::mat4& parent, WorldFrame& out) {
    if (o.destroyed() || !o.activeSelf() || o.isTemplate()) return;
    const platform::Looks* looks = looksOf(o);
    if (!looks && o.children().empty()) return;  // nothing drawn here or below
    glm::mat4 world = compose(parent, o.transform());
    Prepared* prep = looks ? &preparedFor(*looks) : nullptr;
    float clear = 1.f;
    if (looks && looks->shadow.x > 0.f && looks->shadow.y > 0.f) {
        clear = clearing(*prep);
        // Grows about its own origin, at its feet, children (a chest's lid) and shadow with it.
        if (float g = reducedMotion_ ? 1.f : growth(*prep); g != 1.f) {
            world[0] *= g;
            world[1] *= g;
            world[2] *= g;
        }
    }

    if (looks) {
        glm::mat4 drawn = world;
        if (looks->bob > 0.f && looks->stride > 0.f && !reducedMotion_) {
            // How far along its own +z the object stands decides the phase of its step.
            const glm::vec3 forward = glm::normalize(glm::vec3(world[2]));
            const float travelled = glm::dot(glm::vec3(world[3]), forward);
            drawn[3].y += looks->bob * std::abs(std::sin(travelled / looks->stride * 3.14159265f));
        }
        // Sphere test against the view volume.
        glm::vec4 c = world * glm::vec4(prep->sphereCenter, 1.f);
        float scale = std::max({glm::length(glm::vec3(world[0])), glm::length(glm::vec3(world[1])),
                                glm::length(glm::vec3(world[2]))});
        float r = prep->sphereRadius * scale;
        bool visible = true;
        for (const auto& p : planes_)
            if (glm::dot(glm::vec3(p), glm::vec3(c)) + p.w < -r) {
                visible = false;
                break;
            }
        if (!visible) {
            ++out.objectsCulled;
        } else {
            ++out.objectsDrawn;
            const uint32_t shimmerMask = looks->shimmer ? 0x7fffffffu : 0xffffffffu;
            for (size_t b = 0; b < prep->boxCount; ++b) {
                const glm::vec4* br = &prep->rows[3 * b];
                BoxInstance inst;
                for (int i = 0; i < 3; ++i) {
                    glm::vec4 r4 = drawn[0][i] * br[0] + drawn[1][i] * br[1] + drawn[2][i] * br[2];
                    r4.w += drawn[3][i];
                    inst.rows[i] = r4;
                }
                inst.color = prep->colors[b] & shimmerMask;
                if (clear < 1.f) inst.color = hazed(inst.color, haze_, clear);
                out.boxes.push_back(inst);
            }
            if (looks->shadow.x > 0.f && looks->shadow.y > 0.f) {
                // Fainter the higher the object stands above the ground (a hop lifts it).
                float height = world[3].y - kGroundTop;
                float strength = std::clamp(1.f - height * 0.9f, 0.25f, 1.f);
                glm::vec3 ax = glm::vec3(world[0]) * looks->shadow.x;
                glm::vec3 az = glm::vec3(world[2]) * looks->shadow.y;
                out.shadows.push_back({world[3].x, world[3].z, ax.x, ax.z, az.x, az.z, strength, 0.f});
            }
        }
    }
    for (const platform::Object* child : o.children()) visit(*child, world, out);
}

void WorldFrameBuilder::prepare(const platform::Looks& looks, Prepared& prep) {
    prep.palette = palette_;
    prep.boxCount = looks.boxes.size();
    prep.rows.clear();
    prep.colors.clear();
    Vec3 lo(1e30f), hi(-1e30f);
    for (const auto& box : looks.boxes) {
        glm::mat4 m = glm::translate(glm::mat4(1.f), box.center) *
                      glm::mat4_cast(platform::quatFromEuler(box.rotation));
        m = glm::scale(m, box.size);
        for (int i = 0; i < 3; ++i) prep.rows.emplace_back(m[0][i], m[1][i], m[2][i], m[3][i]);
        std::optional<platform::Rgba8> color = palette_->find(box.color);
        if (!color) {
            if (reported_.insert(box.color).second)
                looks.scene().log("WorldRenderer: " + looks.object().path() + ": unknown colour '" +
                                  box.color + "' (not in the palette, nor #rrggbb); drawn in pink");
            color = kMissingColor;
        }
        prep.colors.push_back(*color);
        for (int corner = 0; corner < 8; ++corner) {
            Vec3 p((corner & 1) ? 0.5f : -0.5f, (corner & 2) ? 0.5f : -0.5f, (corner & 4) ? 0.5f : -0.5f);
            Vec3 w = Vec3(m * glm::vec4(p, 1.f));
            lo = glm::min(lo, w);
            hi = glm::max(hi, w);
        }
    }
    if (looks.boxes.empty()) lo = hi = Vec3(0.f);
    prep.sphereCenter = (lo + hi) * 0.5f;
    prep.sphereRadius = glm::length(hi - lo) * 0.5f;
}

}  // namespace gl
