/*
 * Turns JSON scene data into colours, sprites and text anchors, and maps anchors to names and
 * back. Each fromJson checks the JSON's type first, reports a bad value through ctx.error and
 * returns false; dst is written only once the whole value has passed, so a failure leaves it as it
 * was.
 */
#include "platform/ui/UiTypes.h"

#include <array>
#include <nlohmann/json.hpp>

namespace platform {

namespace {
// Indexed by the enum's value, so the order must match TextAnchor: MiddleCenter is 4 in both.
constexpr std::array<std::string_view, 9> kAnchorNames = {
    "UpperLeft",   "UpperCenter", "UpperRight",  "MiddleLeft", "MiddleCenter",
    "MiddleRight", "LowerLeft",   "LowerCenter", "LowerRight",
};

bool channel(const nlohmann::json& j, const char* what, float& out, LoadContext& ctx) {
    if (!j.is_number())
        return ctx.error(std::string("colour channel '") + what + "' must be a number, found " +
                         jsonTypeName(j)),
               false;
    float v = j.get<float>();
    // NaN fails both comparisons, so the negated form rejects it; testing v < 0 || v > 1 would let
    // it through.
    if (!(v >= 0.f && v <= 1.f))
        return ctx.error(std::string("colour channel '") + what + "' must lie in [0, 1], found " + j.dump()),
               false;
    out = v;
    return true;
}
}  // namespace

std::string_view textAnchorName(TextAnchor a) {
    // A negative value turns into a huge size_t, so the single upper bound covers both ends.
    auto i = static_cast<size_t>(a);
    return i < kAnchorNames.size() ? kAnchorNames[i] : std::string_view{};
}

bool textAnchorFromName(std::string_view name, TextAnchor& out) {
    for (size_t i = 0; i < kAnchorNames.size(); ++i)
        if (kAnchorNames[i] == name) {
            out = static_cast<TextAnchor>(i);
            return true;
        }
    return false;
}

bool FieldTraits<Color>::fromJson(Color& dst, const nlohmann::json& j, LoadContext& ctx) {
    static const char* keys[] = {"r", "g", "b", "a"};
    // Starts as opaque white, so a colour without alpha keeps a = 1: [1, 0, 0] becomes (1, 0, 0,
    // 1). Filling this local first keeps a bad third channel from leaving dst half changed.
    Color c;
    float* out[] = {&c.r, &c.g, &c.b, &c.a};
    if (j.is_array()) {
        if (j.size() != 3 && j.size() != 4)
            return ctx.error("a colour needs 3 or 4 channels, found " + std::to_string(j.size())), false;
        for (size_t i = 0; i < j.size(); ++i)
            if (!channel(j[i], keys[i], *out[i], ctx)) return false;
    } else if (j.is_object()) {
        for (size_t i = 0; i < 4; ++i) {
            auto it = j.find(keys[i]);
            if (it == j.end()) {
                if (i == 3) break;  // alpha may be left out
                return ctx.error(std::string("a colour needs the channel '") + keys[i] + "'"), false;
            }
            if (!channel(*it, keys[i], *out[i], ctx)) return false;
        }
    } else {
        return ctx.error("expected a colour ([r, g, b, a] or {\"r\", \"g\", \"b\", \"a\"}), found " +
                         jsonTypeName(j)),
               false;
    }
    dst = c;
    return true;
}

bool FieldTraits<Sprite>::fromJson(Sprite& dst, const nlohmann::json& j, LoadContext& ctx) {
    if (j.is_null()) {
        dst = Sprite{};
        return true;
    }
    if (!j.is_string())
        return ctx.error("expected a sprite name (string or null), found " + jsonTypeName(j)), false;
    dst = Sprite{j.get<std::string>()};
    return true;
}

bool FieldTraits<TextAnchor>::fromJson(TextAnchor& dst, const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_string()) return ctx.error("expected a text anchor name, found " + jsonTypeName(j)), false;
    if (!textAnchorFromName(j.get<std::string>(), dst))
        return ctx.error("unknown text anchor '" + j.get<std::string>() + "' (UpperLeft ... LowerRight)"),
               false;
    return true;
}

}  // namespace platform
