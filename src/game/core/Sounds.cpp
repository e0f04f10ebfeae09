// The names of the game's sounds.
#include "game/core/Sounds.h"

#include <iterator>

namespace game {

namespace {
// Indexed by enumeration value, so the order must match SoundEnum; the size check below catches a
// missing name but not two swapped ones.
constexpr const char* kSoundNames[] = {"playerMove", "HitByCar", "TreasureOpen", "CarHorn",
                                       "CarPass",    "ToWater",  "Coin",         "Bgm"};
static_assert(std::size(kSoundNames) == kSoundCount);
}  // namespace

const char* soundName(SoundEnum sound) {
    // A negative value converts to a huge index, so the single upper-bound test rejects it too.
    auto k = static_cast<size_t>(sound);
    return k < std::size(kSoundNames) ? kSoundNames[k] : "";
}

bool soundFromName(std::string_view name, SoundEnum& out) {
    for (size_t k = 0; k < std::size(kSoundNames); ++k) {
        if (name == kSoundNames[k]) {
            out = static_cast<SoundEnum>(k);
            return true;
        }
    }
    return false;
}

}  // namespace game
