// GameAssets: the catalogue that gameplay looks things up in by kind: the runner core template,
// the chest templates, the six animal kinds with their lane speed and respawn time, the sound
// clips by SoundEnum, effect templates and the ambient bird clips. It is the data asset
// "GameAssets" (assets/GameAssets.json), read through the game's platform::Resources on the first
// call of i(game) and kept for that game. Templates and clips are named there by their names in Resources:
//
//   { "CarCore": "CarCore", "TreasureViewArray": ["TreasureSmall", "TreasureBig"],
//     "characterArray": [{"Enum": "Cow", "character": "CowModel", "Speed": 2.5, "RespawnTime": 4}],
//     "soundAudioClipArray": [{"Enum": "HitByCar", "audioClip": "hit"}],
//     "particleArray": [{"Enum": "Treasure", "particle": "Sparkle"}], "BirdAudioArray": ["bird_a"] }
//
// Kinds are written by name or by number. A file that does not fit this shape loads no catalogue
// (the error names the file and the field); a template or clip name that Resources does not know
// is logged and leaves that reference empty. The lookup maps are built from the lists on their
// first use and never rebuilt: a second record of one kind in a list logs an error and ends the
// build there, so the map keeps only the records before it.
#pragma once

#include "game/core/Sounds.h"
#include "platform/core/Context.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/resources/AudioClip.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace game {

class GameAssets {
    // The loaded catalogue, cached on the first access of i(); each game has its own.
    static inline platform::PerGame<std::unique_ptr<GameAssets>> _i;
    const platform::Context* game_ = nullptr;  // the game whose log hears of a doubled record

  public:
    enum class CharacterEnum : int32_t { Cow = 0, Pig = 1, Sheep = 2, Horse = 3, Goat = 4, Alpaca = 5 };
    enum class ParticleEnum : int32_t {
        playerMove = 0,
        PlayerAttack = 1,
        EnemyHit = 2,
        EnemyDie = 3,
        Treasure = 4
    };
    enum class MapEnum : int32_t { Model1 = 0, Model2 = 1 };

    struct soundAudioClip {
        SoundEnum Enum{};
        platform::AudioClip audioClip;
    };
    struct Particle {
        ParticleEnum Enum{};
        platform::Ref<platform::Object> particle;
    };
    struct Character {
        CharacterEnum Enum{};
        platform::Ref<platform::Object> character;  // template of the animal model
        float Speed = 0.f;                          // units per second along a lane
        float RespawnTime = 0.f;                    // seconds between runners
    };
    struct CarData {
        CarData(platform::Ref<platform::Object> Char, float sp, float CD)
            : character(std::move(Char)), Speed(sp), RespawnTime(CD) {}
        platform::Ref<platform::Object> character;
        float Speed;
        float RespawnTime;
    };
    // Declared for completeness of the catalogue's records; no list holds it.
    struct Map {
        MapEnum Enum{};
        platform::Ref<platform::Object> map;
    };

    // The loaded catalogue, or nullptr after logging that it cannot be found (the next call
    // tries again).
    static GameAssets* i(platform::Context& game);
    // The cached catalogue if one is loaded; never loads (observers such as the simulator).
    static GameAssets* loaded(const platform::Context& game) { return _i.in(game).get(); }
    // Forgets the cached catalogue (tests, tools that switch asset folders).
    static void reset(const platform::Context& game);
    // Installs a catalogue as the cached one (tests, tools).
    static GameAssets* adopt(const platform::Context& game, std::unique_ptr<GameAssets> assets);
    // Reads a catalogue from data, naming templates and clips by the game's resources; nullptr
    // after writing what was wrong (file and field) to *error.
    static std::unique_ptr<GameAssets> fromJson(platform::Context& game, const nlohmann::json& data,
                                                const std::string& file, std::string* error);

    std::vector<soundAudioClip> soundAudioClipArray;
    std::vector<Particle> particleArray;
    std::vector<Character> characterArray;
    platform::Ref<platform::Object> CarCore;
    std::vector<platform::Ref<platform::Object>> TreasureViewArray;
    std::vector<platform::AudioClip> BirdAudioArray;

    const std::map<CharacterEnum, CarData>& CarDictionary();
    const std::map<SoundEnum, platform::AudioClip>& soundAudioClipDictionary();
    const std::map<ParticleEnum, platform::Ref<platform::Object>>& particleDictionary();
    const std::map<CharacterEnum, platform::Ref<platform::Object>>& characterDictionary();

    static const char* characterName(CharacterEnum kind);
    static const char* particleName(ParticleEnum kind);

  private:
    std::unique_ptr<std::map<SoundEnum, platform::AudioClip>> _soundAudioClipDictionary;
    std::unique_ptr<std::map<ParticleEnum, platform::Ref<platform::Object>>> _particleDictionary;
    std::unique_ptr<std::map<CharacterEnum, platform::Ref<platform::Object>>> _characterDictionary;
    std::unique_ptr<std::map<CharacterEnum, CarData>> _CarDictionary;
};

}  // namespace game
