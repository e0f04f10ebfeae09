// The names of the game's sounds: the catalogue maps each to a clip and the sound manager plays
// them by name. SoundManager::SoundEnum is this enumeration; it sits here so the catalogue and
// every folder that names a sound share it without reaching the sound manager.
#pragma once

#include <cstdint>
#include <string_view>

namespace game {

enum class SoundEnum : int32_t {
    playerMove = 0,
    HitByCar = 1,
    TreasureOpen = 2,
    CarHorn = 3,
    CarPass = 4,
    ToWater = 5,
    Coin = 6,
    Bgm = 7,
};
inline constexpr int32_t kSoundCount = 8;

// The name of a sound ("HitByCar"), or "" for a value outside the enumeration.
const char* soundName(SoundEnum sound);
// The sound of that name, when there is one.
bool soundFromName(std::string_view name, SoundEnum& out);

}  // namespace game
