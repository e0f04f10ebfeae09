// Value types of the user-interface layer that scene data can set: a colour, a picture named by
// its sprite, and the nine-way text alignment. Their scene-data forms are given beside each one.
#pragma once

#include "platform/core/FieldTraits.h"
#include "platform/core/Object.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Linear colour with straight alpha, each channel in [0, 1].
struct Color {
    float r = 1.f;
    float g = 1.f;
    float b = 1.f;
    float a = 1.f;
    bool operator==(const Color&) const = default;

    static constexpr Color white() { return {1.f, 1.f, 1.f, 1.f}; }
    static constexpr Color black() { return {0.f, 0.f, 0.f, 1.f}; }
};

// A picture, known by the name of its sprite; the renderer resolves the name to pixels. An empty
// name shows nothing.
struct Sprite {
    std::string name;
    bool operator==(const Sprite&) const = default;
    bool empty() const { return name.empty(); }
};

// Where text sits in its rectangle.
enum class TextAnchor : int32_t {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

// "UpperLeft" ... "LowerRight"; empty for a value out of range.
std::string_view textAnchorName(TextAnchor a);
bool textAnchorFromName(std::string_view name, TextAnchor& out);

// [r, g, b], [r, g, b, a] or {"r", "g", "b", "a"?}; channels are numbers in [0, 1].
template <>
struct FieldTraits<Color> : FieldTraitsBase<Color> {
    static constexpr const char* name = "color";
    static bool fromJson(Color& dst, const nlohmann::json& j, LoadContext& ctx);
};

// The sprite's name as a string, or null for none.
template <>
struct FieldTraits<Sprite> : FieldTraitsBase<Sprite> {
    static constexpr const char* name = "sprite";
    static bool fromJson(Sprite& dst, const nlohmann::json& j, LoadContext& ctx);
};

// The anchor's name ("MiddleCenter").
template <>
struct FieldTraits<TextAnchor> : FieldTraitsBase<TextAnchor> {
    static constexpr const char* name = "textAnchor";
    static bool fromJson(TextAnchor& dst, const nlohmann::json& j, LoadContext& ctx);
};

}  // namespace platform
