// Palette: the named colours that looks refer to, read from one file (assets/palette.json):
//   {"colors": {"grass": "#78c850", "water": "#3fa9e0", ...}}
// A colour elsewhere may also be written "#rrggbb" directly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform {

class AssetReader;

// RGBA, 8 bits a channel, red in the lowest byte (the byte order GL reads as GL_UNSIGNED_BYTE).
using Rgba8 = uint32_t;

class Palette {
  public:
    // Reads a palette file. On failure returns false and says what was wrong and where in *error
    // (file and JSON pointer); the palette is left as it was.
    bool load(const std::string& path, std::string* error);
    // The same, the file `name` of a game's assets.
    bool load(const AssetReader& assets, std::string_view name, std::string* error);
    // The same from text already read; `origin` names it in errors.
    bool parse(std::string_view text, const std::string& origin, std::string* error);

    // A palette name or "#rrggbb"; nothing for an unknown name or a malformed code.
    std::optional<Rgba8> find(std::string_view nameOrCode) const;
    size_t size() const { return colors_.size(); }

  private:
    std::unordered_map<std::string, Rgba8> colors_;
};

// "#rrggbb" (either case) to a colour; nothing when the text is not exactly that.
std::optional<Rgba8> parseColorCode(std::string_view code);

}  // namespace platform
