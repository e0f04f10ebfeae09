/*
 * Turns palette JSON and "#rrggbb" codes into packed colours. Both load overloads end in parse,
 * which fills a local map and replaces the member only once every entry has passed, so find sees
 * the old palette or a complete new one. Codes in the file and codes given to find go through the
 * same parser.
 */
#include "platform/render/Palette.h"

#include "platform/resources/Assets.h"

#include <nlohmann/json.hpp>

namespace platform {

std::optional<Rgba8> parseColorCode(std::string_view code) {
    // The exact length lets the loop below index characters 1 to 6 unchecked.
    if (code.size() != 7 || code[0] != '#') return std::nullopt;
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // Alpha starts at 255; red, green and blue are then set from the lowest byte up, so "#78c850"
    // gives 0xff50c878.
    Rgba8 out = 0xff000000u;
    for (int i = 0; i < 3; ++i) {
        int hi = hex(code[1 + 2 * i]), lo = hex(code[2 + 2 * i]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out |= static_cast<Rgba8>(hi * 16 + lo) << (8 * i);
    }
    return out;
}

bool Palette::load(const std::string& path, std::string* error) {
    return load(FolderAssets({}), path, error);
}

bool Palette::load(const AssetReader& assets, std::string_view name, std::string* error) {
    auto bytes = assets.read(name, nullptr);
    if (!bytes) {
        if (error) *error = assets.where(name) + ": cannot open the palette file";
        return false;
    }
    return parse(bytes->text(), assets.where(name), error);
}

bool Palette::parse(std::string_view text, const std::string& origin, std::string* error) {
    auto fail = [&](const std::string& where, const std::string& what) {
        if (error) *error = origin + (where.empty() ? "" : ":" + where) + ": " + what;
        return false;
    };
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        return fail("", "not valid JSON (at byte " + std::to_string(e.byte) + ")");
    }
    // The order matters: operator[] with a key throws on a non-object and would insert a null for
    // a missing one.
    if (!doc.is_object() || !doc.contains("colors") || !doc["colors"].is_object())
        return fail("", "expected {\"colors\": {NAME: \"#rrggbb\", ...}}");
    std::unordered_map<std::string, Rgba8> colors;
    for (auto it = doc["colors"].begin(); it != doc["colors"].end(); ++it) {
        std::optional<Rgba8> c;
        // A non-string value leaves c empty and so fails like a malformed code.
        if (it->is_string()) c = parseColorCode(it->get<std::string>());
        if (!c) return fail("/colors/" + it.key(), "expected a colour \"#rrggbb\", found " + it->dump());
        colors[it.key()] = *c;
    }
    colors_ = std::move(colors);
    return true;
}

std::optional<Rgba8> Palette::find(std::string_view nameOrCode) const {
    // A leading '#' settles it: a malformed code yields nothing, without a lookup by name.
    if (!nameOrCode.empty() && nameOrCode[0] == '#') return parseColorCode(nameOrCode);
    auto it = colors_.find(std::string(nameOrCode));
    if (it == colors_.end()) return std::nullopt;
    return it->second;
}

}  // namespace platform
