/*
 * Turns an object tree into a flat list of coloured boxes and paints that list by ray casting into
 * RGBA pixels. The first step walks the scene and multiplies the transforms down to each box; the
 * second needs nothing but the resulting model. Painting measures the boxes in the view plane to
 * choose a scale, sums colour and hit count for each pixel, then makes a second pass over the
 * finished counts to lay the outline under the object. That second pass looks at neighbouring
 * pixels, so it cannot be merged into the first.
 */
#include "backends/gl/LooksIcon.h"

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/render/Looks.h"
#include "platform/render/Palette.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace gl {

namespace {

// Scale acts first, then rotation, then translation, since the rightmost factor meets the point
// first.
glm::mat4 localMatrix(const platform::Transform& t) {
    glm::mat4 m = glm::translate(glm::mat4(1.f), t.localPosition()) * glm::mat4_cast(t.localRotation());
    return glm::scale(m, t.localScale());
}

// Walks the tree depth first. An inactive or destroyed object ends the walk there, so its children
// are left out with it. `toRoot` leads from the space of `o` to the root's.
void gather(const platform::Object& o, const glm::mat4& toRoot, const platform::Palette& palette,
            IconModel& out) {
    if (o.destroyed() || !o.activeSelf()) return;
    for (const auto& c : o.components()) {
        // The kinds are compared by address, an exact match, which is what allows the static_cast
        // below.
        if (&c->kind() != &platform::kindOf<platform::Looks>() || c->destroyed()) continue;
        for (const platform::LookBox& box : static_cast<const platform::Looks&>(*c).boxes) {
            const std::optional<platform::Rgba8> color = palette.find(box.color);
            if (!color) continue;
            glm::mat4 m = toRoot * glm::translate(glm::mat4(1.f), box.center) *
                          glm::mat4_cast(platform::quatFromEuler(box.rotation));
            // The size is multiplied in last and so acts first, on the unit cube: a size of 2 puts
            // the faces 1 from the box's center before it is turned and moved.
            out.boxes.push_back({glm::scale(m, box.size), *color});
        }
    }
    for (const platform::Object* child : o.children())
        gather(*child, toRoot * localMatrix(child->transform()), palette, out);
}

// The view: from in front of the object (its +x) and to one side, a little above.
const glm::vec3 kTowardEye = glm::normalize(glm::vec3(1.f, 0.62f, 0.6f));
// Points from the surface towards the light, so a positive dot product with a normal means a lit
// face.
const glm::vec3 kLight = glm::normalize(glm::vec3(0.45f, 0.85f, 0.25f));
// Red is in the lowest byte, as in the model's colours: red 0x1f, green 0x1b, blue 0x24.
constexpr uint32_t kOutline = 0x241b1fu;  // a near-black, blue-red

struct Prepared {
    glm::mat4 fromRoot;  // root space to the unit cube
    glm::mat3 normalToRoot;
    glm::vec3 color;
};

}  // namespace

// Starts from the identity and not from the root's own transform, so the picture is the same
// wherever the object stands and however it is turned or scaled.
IconModel iconModel(const platform::Object& root, const platform::Palette& palette) {
    IconModel out;
    gather(root, glm::mat4(1.f), palette, out);
    return out;
}

std::vector<uint8_t> paintIcon(const IconModel& model, int size) {
    size = std::max(size, 1);
    std::vector<uint8_t> rgba(static_cast<size_t>(size) * static_cast<size_t>(size) * 4, 0);
    if (model.boxes.empty()) return rgba;

    const glm::vec3 forward = -kTowardEye;
    // The view plane's axes. Both are of unit length and square to the ray, so dot products with
    // them measure true distances in the picture.
    const glm::vec3 right = glm::normalize(glm::cross(forward, glm::vec3(0.f, 1.f, 0.f)));
    const glm::vec3 up = glm::cross(right, forward);

    std::vector<Prepared> boxes;
    // The bounds start inside out, so the first corner sets both ends.
    float lo[2] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    float hi[2] = {-lo[0], -lo[1]};
    float depth = 0.f;
    for (const IconModel::Box& b : model.boxes) {
        auto channel = [&](int shift) { return static_cast<float>((b.color >> shift) & 0xffu) / 255.f; };
        // Normals go through the inverse transpose, which keeps them square to their faces when a
        // box is scaled unevenly.
        boxes.push_back({glm::inverse(b.toRoot), glm::transpose(glm::inverse(glm::mat3(b.toRoot))),
                         glm::vec3(channel(0), channel(8), channel(16))});
        // The three bits of `corner` pick the signs: 5 is binary 101, giving (0.5, -0.5, 0.5).
        for (int corner = 0; corner < 8; ++corner) {
            glm::vec3 p((corner & 1) ? 0.5f : -0.5f, (corner & 2) ? 0.5f : -0.5f,
                        (corner & 4) ? 0.5f : -0.5f);
            glm::vec3 w = glm::vec3(b.toRoot * glm::vec4(p, 1.f));
            const float u = glm::dot(w, right), v = glm::dot(w, up);
            lo[0] = std::min(lo[0], u), hi[0] = std::max(hi[0], u);
            lo[1] = std::min(lo[1], v), hi[1] = std::max(hi[1], v);
            // The farthest corner's distance from the root's origin. Rays start one unit beyond it
            // towards the eye, in front of all the boxes.
            depth = std::max(depth, glm::length(w));
        }
    }

    // Room for the outline and a little air around it.
    const float outline = std::max(1.f, static_cast<float>(size) / 40.f);
    // At 64 pixels the outline is 1.6 and the margin 1.6 + 1 + 2.56 = 5.16, which leaves 53.68
    // pixels for the object.
    const float margin = outline + 1.f + static_cast<float>(size) * 0.04f;
    // One scale for both directions, taken from the larger, keeps the proportions. The small floor
    // keeps a flat or tiny model from giving a scale of zero.
    const float extent = std::max({hi[0] - lo[0], hi[1] - lo[1], 1e-4f});
    const float unitsPerPixel = extent / (static_cast<float>(size) - 2.f * margin);
    const float midU = (lo[0] + hi[0]) * 0.5f, midV = (lo[1] + hi[1]) * 0.5f;
    const glm::vec3 rayStart = kTowardEye * (depth + 1.f);

    // Four by four rays a pixel: edges come out smooth even at 16 pixels.
    constexpr int kSamples = 4;
    std::vector<float> color(static_cast<size_t>(size) * static_cast<size_t>(size) * 3, 0.f);
    std::vector<float> cover(static_cast<size_t>(size) * static_cast<size_t>(size), 0.f);
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            const size_t at = static_cast<size_t>(py) * static_cast<size_t>(size) + static_cast<size_t>(px);
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    const float fx = static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / kSamples;
                    const float fy = static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / kSamples;
                    const float u = midU + (fx - static_cast<float>(size) * 0.5f) * unitsPerPixel;
                    // Rows count downwards while `v` grows upwards, hence the minus.
                    const float v = midV - (fy - static_cast<float>(size) * 0.5f) * unitsPerPixel;
                    const glm::vec3 origin = rayStart + right * u + up * v;
                    float nearest = std::numeric_limits<float>::max();
                    const Prepared* hit = nullptr;
                    glm::vec3 hitNormal(0.f);
                    for (const Prepared& b : boxes) {
                        const glm::vec3 o = glm::vec3(b.fromRoot * glm::vec4(origin, 1.f));
                        // The zero drops the translation, as this is a direction. It is not
                        // normalized afterwards, so `enter` stays a distance in root space and can
                        // be compared between boxes of different sizes.
                        const glm::vec3 d = glm::vec3(b.fromRoot * glm::vec4(forward, 0.f));
                        // The ray is inside the cube from the latest entry to the earliest exit
                        // over the three pairs of faces; once the entry lies past the exit it has
                        // missed.
                        float enter = -std::numeric_limits<float>::max(), leave = -enter;
                        int axis = -1;
                        bool miss = false;
                        for (int i = 0; i < 3 && !miss; ++i) {
                            // A ray parallel to a pair of faces never crosses them: it either runs
                            // between them or misses. Dividing by such a small number is avoided.
                            if (std::abs(d[i]) < 1e-8f) {
                                miss = o[i] < -0.5f || o[i] > 0.5f;
                                continue;
                            }
                            float t0 = (-0.5f - o[i]) / d[i], t1 = (0.5f - o[i]) / d[i];
                            if (t0 > t1) std::swap(t0, t1);
                            if (t0 > enter) enter = t0, axis = i;
                            leave = std::min(leave, t1);
                            miss = enter > leave;
                        }
                        // An entry behind the start does not count, and at equal distance the
                        // earlier box in the list stays.
                        if (miss || axis < 0 || enter < 0.f || enter >= nearest) continue;
                        nearest = enter;
                        hit = &b;
                        glm::vec3 n(0.f);
                        // The face entered looks against the ray: moving towards +x, it comes in
                        // through the -x face.
                        n[axis] = d[axis] > 0.f ? -1.f : 1.f;
                        hitNormal = n;
                    }
                    if (!hit) continue;
                    const glm::vec3 n = glm::normalize(hit->normalToRoot * hitNormal);
                    // Faces turned away from the light keep 0.7 of their colour; one facing it
                    // squarely gets all of it.
                    const float light = 0.7f + 0.3f * std::max(0.f, glm::dot(n, kLight));
                    for (int c = 0; c < 3; ++c)
                        color[at * 3 + static_cast<size_t>(c)] += hit->color[c] * light;
                    cover[at] += 1.f;
                }
        }

    // The outline: where a pixel near by is covered more than this one, the dark colour shows.
    const int reach = static_cast<int>(std::ceil(outline));
    const float samples = static_cast<float>(kSamples * kSamples);
    auto coverAt = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= size || y >= size) return 0.f;
        return cover[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)] / samples;
    };
    const glm::vec3 dark(static_cast<float>(kOutline & 0xffu) / 255.f,
                         static_cast<float>((kOutline >> 8) & 0xffu) / 255.f,
                         static_cast<float>((kOutline >> 16) & 0xffu) / 255.f);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const size_t at = static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x);
            float around = 0.f;
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx) {
                    const float dist = std::sqrt(static_cast<float>(dx * dx + dy * dy));
                    // Full weight up to half a pixel inside the outline's width, then a fade over
                    // one pixel. With a width of 1.6, a neighbour at distance 1 counts fully and
                    // one at 2 counts 0.1.
                    const float weight = std::clamp(outline + 0.5f - dist, 0.f, 1.f);
                    around = std::max(around, coverAt(x + dx, y + dy) * weight);
                }
            const float a = cover[at] / samples;
            // Divided by the hits and not by all 16 samples, so edge pixels keep the full colour
            // and alpha alone carries the coverage.
            const glm::vec3 own =
                cover[at] > 0.f ? glm::vec3(color[at * 3], color[at * 3 + 1], color[at * 3 + 2]) / cover[at]
                                : dark;
            // The object over its outline.
            const float under = std::max(around, a) * 0.9f;
            // A half covered pixel beside a full one has `under` 0.9, so alpha is 0.5 + 0.9 * 0.5
            // = 0.95.
            const float alpha = a + under * (1.f - a);
            // Dividing by alpha turns the weighted sum back into straight colour; at zero alpha
            // there is nothing to divide by.
            const glm::vec3 mixed = alpha > 0.f ? (own * a + dark * under * (1.f - a)) / alpha : dark;
            uint8_t* p = &rgba[at * 4];
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<uint8_t>(std::lround(std::clamp(mixed[c], 0.f, 1.f) * 255.f));
            p[3] = static_cast<uint8_t>(std::lround(std::clamp(alpha, 0.f, 1.f) * 255.f));
        }
    return rgba;
}

}  // namespace gl
