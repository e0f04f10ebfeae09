// Loading the catalogue from its data asset, and its lazily built lookup maps.
#include "game/core/GameAssets.h"

#include "platform/core/Scene.h"
#include "platform/log/Log.h"
#include "platform/resources/Resources.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <optional>

namespace game {

namespace {

using nlohmann::json;
using platform::AudioClip;
using platform::Object;
using platform::Ref;
using platform::Resources;

constexpr const char* kMissingLine = "Can't find GameAssets in Resources, Please check Resources folder";

// Position is the kind's numeric value: Reader::kind casts the index to the enum and characterName
// indexes by it, so the order must follow CharacterEnum. "Sheep" and 2 name the same kind.
constexpr const char* kCharacterNames[] = {"Cow", "Pig", "Sheep", "Horse", "Goat", "Alpaca"};
// Ordered by ParticleEnum value in the same way; the array's length also sets the highest number
// accepted in the data.
constexpr const char* kParticleNames[] = {"playerMove", "PlayerAttack", "EnemyHit", "EnemyDie", "Treasure"};

// Reads the catalogue's JSON, remembering the first problem with its place. Names of templates
// and clips that Resources does not know are not problems of the file's shape: they are logged
// after a successful read and leave the reference empty.
class Reader {
  public:
    // Keeps a reference to the game, so a Reader must not outlive it; the file name is copied and
    // used only in messages.
    Reader(platform::Context& game, const std::string& file) : game_(game), file_(file) {}

    bool failed() const { return error_.has_value(); }
    // Call only when failed() is true: it dereferences the optional, which is empty until a
    // problem is recorded.
    const std::string& error() const { return *error_; }

    // Later problems are dropped, so reading can carry on after a failure and the report still
    // names the earliest one, which is often the cause of the rest.
    void fail(const std::string& where, const std::string& problem) {
        if (!error_) error_ = fmt::format("{}: {}: {}", file_, where, problem);
    }
    // Collected and not logged at once, because fromJson prints these notes only for a catalogue
    // that it accepts.
    void unresolved(const std::string& where, const std::string& what, const std::string& name) {
        notes_.push_back(fmt::format("{}: {}: unknown {} \"{}\"; left empty", file_, where, what, name));
    }
    void logNotes() const {
        for (const auto& n : notes_) game_.log(n);
    }

    // A kind by name (from `names`) or by number.
    template <class E, size_t N>
    std::optional<E> kind(const json& j, const char* const (&names)[N], const std::string& where) {
        // Names are compared exactly, including case. For the six characters "Pig" gives 1, "pig"
        // is an unknown kind, and the number 6 fails as out of range 0..5.
        if (j.is_string()) {
            for (size_t k = 0; k < N; ++k)
                if (j.get<std::string>() == names[k]) return static_cast<E>(k);
            fail(where, fmt::format("unknown kind \"{}\"", j.get<std::string>()));
            return std::nullopt;
        }
        // True only for JSON integers, so 1.0 is refused by the type error below instead of being
        // rounded.
        if (j.is_number_integer()) {
            auto v = j.get<int64_t>();
            if (v >= 0 && v < static_cast<int64_t>(N)) return static_cast<E>(v);
            fail(where, fmt::format("kind {} is out of range 0..{}", v, N - 1));
            return std::nullopt;
        }
        fail(where, fmt::format("expected a kind name or number, found {}", j.type_name()));
        return std::nullopt;
    }

    // Follows the same rules as kind, but leaves the name lookup to soundFromName so that the list
    // of sounds is kept in one place.
    std::optional<SoundEnum> sound(const json& j, const std::string& where) {
        if (j.is_string()) {
            SoundEnum s{};
            if (soundFromName(j.get<std::string>(), s)) return s;
            fail(where, fmt::format("unknown sound \"{}\"", j.get<std::string>()));
            return std::nullopt;
        }
        if (j.is_number_integer()) {
            auto v = j.get<int64_t>();
            if (v >= 0 && v < kSoundCount) return static_cast<SoundEnum>(v);
            fail(where, fmt::format("sound {} is out of range 0..{}", v, kSoundCount - 1));
            return std::nullopt;
        }
        fail(where, fmt::format("expected a sound name or number, found {}", j.type_name()));
        return std::nullopt;
    }

    // A template by name; null for none.
    Ref<Object> templ(const json& j, const std::string& where) {
        if (j.is_null()) return {};
        if (!j.is_string()) {
            fail(where, fmt::format("expected a template name, found {}", j.type_name()));
            return {};
        }
        // An unknown name is only noted and yields an empty reference, the same result as null; a
        // value of the wrong type fails the whole read.
        Object* t = Resources::of(game_).findTemplate(j.get<std::string>());
        if (!t) unresolved(where, "template", j.get<std::string>());
        return Ref<Object>(t);
    }

    AudioClip clip(const json& j, const std::string& where) {
        if (j.is_null()) return {};
        if (!j.is_string()) {
            fail(where, fmt::format("expected a clip name, found {}", j.type_name()));
            return {};
        }
        const AudioClip* c = Resources::of(game_).findClip(j.get<std::string>());
        if (!c) {
            unresolved(where, "audio clip", j.get<std::string>());
            return {};
        }
        return *c;
    }

    // The 0 returned on failure is a filler that never reaches the game, since a failed read
    // discards the catalogue.
    float number(const json& j, const std::string& where) {
        if (!j.is_number() || !std::isfinite(j.get<double>())) {
            fail(where, fmt::format("expected a number, found {}", j.type_name()));
            return 0.f;
        }
        return j.get<float>();
    }

    // The member of a record; fails when it is required and missing.
    const json* member(const json& record, const char* key, const std::string& where, bool required = true) {
        auto it = record.find(key);
        if (it != record.end()) return &*it;
        if (required) fail(where, fmt::format("missing \"{}\"", key));
        return nullptr;
    }

    const json* array(const json& root, const char* key) {
        auto it = root.find(key);
        // A missing or null list counts as empty and is no error; any other type that is not an
        // array fails.
        if (it == root.end() || it->is_null()) return nullptr;
        if (!it->is_array()) {
            fail(std::string("/") + key, fmt::format("expected an array, found {}", it->type_name()));
            return nullptr;
        }
        return &*it;
    }

    // Reads each entry of the array `key` with `read(record, where)` after checking that it is a
    // record holding only `keys`; stops at the first entry that is not a record.
    template <class ReadRecord>
    void records(const json& root, const char* key, std::initializer_list<const char*> keys,
                 ReadRecord&& read) {
        const json* list = array(root, key);
        if (!list) return;
        for (size_t k = 0; k < list->size(); ++k) {
            const json& rec = (*list)[k];
            // The path given to every message about this entry: the third entry of particleArray
            // is "/particleArray/2", and its fields add their key to that.
            std::string where = fmt::format("/{}/{}", key, k);
            if (!rec.is_object()) {
                fail(where, fmt::format("expected a record, found {}", rec.type_name()));
                break;
            }
            onlyKeys(rec, keys, where);
            // Runs even if onlyKeys has just failed; the entry may be added to the catalogue, but
            // the catalogue is thrown away at the end.
            read(rec, where);
        }
    }

    // Every member of a record must be one of `keys`: a misspelt key would otherwise be dropped.
    void onlyKeys(const json& record, std::initializer_list<const char*> keys, const std::string& where) {
        // An added "Sped" in the first character is reported as "/characterArray/0/Sped". A new
        // field therefore has to be added to the key list passed in as well as to the code that
        // reads it.
        for (auto it = record.begin(); it != record.end(); ++it) {
            bool known = false;
            for (const char* k : keys) known = known || it.key() == k;
            if (!known) fail(where + "/" + it.key(), "unknown field");
        }
    }

  private:
    platform::Context& game_;
    std::string file_;
    std::optional<std::string> error_;
    std::vector<std::string> notes_;
};

// Adds one record to a map being built; on a second record of a kind it logs and says stop.
template <class Map, class Key, class Value>
bool addOnce(const platform::Context* game, Map& map, Key key, Value&& value, const char* list,
             const char* kindName) {
    // try_emplace leaves an existing entry untouched, so the first record of a kind wins. False
    // tells the caller to stop its loop.
    if (map.try_emplace(key, std::forward<Value>(value)).second) return true;
    const std::string line = fmt::format(
        "error: GameAssets.{}: a second record of {}; the records after it are not added", list, kindName);
    // A catalogue built by hand and not yet adopted may have no game to log through, so the line
    // goes to the platform's general log.
    if (game)
        game->log(line);
    else
        platform::log(line);
    return false;
}

}  // namespace

const char* GameAssets::characterName(CharacterEnum kind) {
    auto k = static_cast<size_t>(kind);
    // The conversion to size_t turns a negative value into a very large one, so this single test
    // covers both ends of the range.
    return k < std::size(kCharacterNames) ? kCharacterNames[k] : "";
}

const char* GameAssets::particleName(ParticleEnum kind) {
    auto k = static_cast<size_t>(kind);
    return k < std::size(kParticleNames) ? kParticleNames[k] : "";
}

// Loads on first use and keeps the result for this game only. A failure is not remembered: the
// next call tries to load again and logs the problem again. The pointer belongs to the cache and
// is valid until reset or adopt replaces it.
GameAssets* GameAssets::i(platform::Context& game) {
    auto& cached = _i.in(game);
    if (!cached) {
        std::string error;
        Resources& resources = Resources::of(game);
        // Either step can fill error: loadData when the data cannot be loaded, fromJson when its
        // content is wrong. In both cases cached stays empty and kMissingLine follows the specific
        // message.
        if (auto data = resources.loadData("GameAssets", &error)) {
            cached = fromJson(game, *data, resources.dataPath("GameAssets").string(), &error);
        }
        if (!error.empty()) game.log("error: " + error);
        if (!cached) game.log(kMissingLine);
    }
    return cached.get();
}

void GameAssets::reset(const platform::Context& game) {
    _i.in(game).reset();
}

// Takes ownership and destroys the catalogue held before, so earlier pointers from i() become
// invalid. Adopting null empties the cache, and the next i() loads from the data asset. A game
// already set on the catalogue is kept.
GameAssets* GameAssets::adopt(const platform::Context& game, std::unique_ptr<GameAssets> assets) {
    auto& cached = _i.in(game);
    cached = std::move(assets);
    if (cached && !cached->game_) cached->game_ = &game;
    return cached.get();
}

// All or nothing: returns a complete catalogue, or null with the first problem written to error if
// the caller gave one. Only names that Resources does not know are tolerated.
std::unique_ptr<GameAssets> GameAssets::fromJson(platform::Context& game, const nlohmann::json& data,
                                                 const std::string& file, std::string* error) {
    Reader r(game, file);
    auto out = std::make_unique<GameAssets>();
    out->game_ = &game;
    if (!data.is_object()) {
        r.fail("/", fmt::format("expected an object, found {}", data.type_name()));
    } else {
        // The empty path makes a stray key at the top level read as "/name" in the message.
        r.onlyKeys(data,
                   {"soundAudioClipArray", "particleArray", "characterArray", "CarCore", "TreasureViewArray",
                    "BirdAudioArray"},
                   "");
    }
    // Stops before any list is read, because the lookups by key below need an object at the root.
    if (r.failed()) {
        if (error) *error = r.error();
        return nullptr;
    }

    r.records(data, "soundAudioClipArray", {"Enum", "audioClip"},
              [&](const json& rec, const std::string& where) {
                  soundAudioClip s;
                  if (const json* e = r.member(rec, "Enum", where)) {
                      if (auto v = r.sound(*e, where + "/Enum")) s.Enum = *v;
                  }
                  if (const json* c = r.member(rec, "audioClip", where))
                      s.audioClip = r.clip(*c, where + "/audioClip");
                  out->soundAudioClipArray.push_back(std::move(s));
              });
    r.records(data, "particleArray", {"Enum", "particle"}, [&](const json& rec, const std::string& where) {
        Particle p;
        if (const json* e = r.member(rec, "Enum", where)) {
            if (auto v = r.kind<ParticleEnum>(*e, kParticleNames, where + "/Enum")) p.Enum = *v;
        }
        if (const json* t = r.member(rec, "particle", where)) p.particle = r.templ(*t, where + "/particle");
        out->particleArray.push_back(std::move(p));
    });
    r.records(data, "characterArray", {"Enum", "character", "Speed", "RespawnTime"},
              [&](const json& rec, const std::string& where) {
                  Character c;
                  if (const json* e = r.member(rec, "Enum", where)) {
                      if (auto v = r.kind<CharacterEnum>(*e, kCharacterNames, where + "/Enum")) c.Enum = *v;
                  }
                  // The only optional field of the record: when absent, the character reference
                  // stays empty, just as it does for null.
                  if (const json* t = r.member(rec, "character", where, false))
                      c.character = r.templ(*t, where + "/character");
                  if (const json* s = r.member(rec, "Speed", where)) c.Speed = r.number(*s, where + "/Speed");
                  if (const json* t = r.member(rec, "RespawnTime", where)) {
                      c.RespawnTime = r.number(*t, where + "/RespawnTime");
                      // Checked only while nothing has failed, so the filler 0 from number() is
                      // not judged as a respawn time. Exactly 0 is refused too.
                      if (!r.failed() && c.RespawnTime <= 0.f)
                          r.fail(where + "/RespawnTime", "expected a time above 0 seconds");
                  }
                  out->characterArray.push_back(std::move(c));
              });
    if (auto it = data.find("CarCore"); it != data.end()) out->CarCore = r.templ(*it, "/CarCore");
    if (const json* list = r.array(data, "TreasureViewArray")) {
        // Empty references are kept, so each position in the list matches its position in the
        // file.
        for (size_t k = 0; k < list->size(); ++k)
            out->TreasureViewArray.push_back(r.templ((*list)[k], fmt::format("/TreasureViewArray/{}", k)));
    }
    if (const json* list = r.array(data, "BirdAudioArray")) {
        for (size_t k = 0; k < list->size(); ++k) {
            AudioClip c = r.clip((*list)[k], fmt::format("/BirdAudioArray/{}", k));
            // Empty clips are left out, unlike the treasure views, so a random index in
            // PlayBirdSound always lands on a real clip. Messages still use the position in the
            // file.
            if (c) out->BirdAudioArray.push_back(std::move(c));
        }
    }

    if (r.failed()) {
        if (error) *error = r.error();
        return nullptr;
    }
    r.logNotes();
    return out;
}

// Built from characterArray on the first call and then kept, so later changes to the array do not
// show in the map. With records Cow, Pig, Cow, Goat the map holds Cow and Pig: the second Cow is
// logged and ends the loop before Goat.
const std::map<GameAssets::CharacterEnum, GameAssets::CarData>& GameAssets::CarDictionary() {
    if (!_CarDictionary) {
        _CarDictionary = std::make_unique<std::map<CharacterEnum, CarData>>();
        for (const auto& c : characterArray)
            if (!addOnce(game_, *_CarDictionary, c.Enum, CarData(c.character, c.Speed, c.RespawnTime),
                         "characterArray", characterName(c.Enum)))
                break;
    }
    return *_CarDictionary;
}

// Built once like CarDictionary. Records with an empty clip are stored too, which is why
// GetAudioClip tests the clip as well as the key.
const std::map<SoundEnum, platform::AudioClip>& GameAssets::soundAudioClipDictionary() {
    if (!_soundAudioClipDictionary) {
        _soundAudioClipDictionary = std::make_unique<std::map<SoundEnum, AudioClip>>();
        for (const auto& s : soundAudioClipArray)
            if (!addOnce(game_, *_soundAudioClipDictionary, s.Enum, s.audioClip, "soundAudioClipArray",
                         soundName(s.Enum)))
                break;
    }
    return *_soundAudioClipDictionary;
}

// Built once, with the first record of a kind winning. An entry can hold an empty reference if its
// template was null or unknown, so finding the key does not prove that there is a template.
const std::map<GameAssets::ParticleEnum, platform::Ref<platform::Object>>& GameAssets::particleDictionary() {
    if (!_particleDictionary) {
        _particleDictionary = std::make_unique<std::map<ParticleEnum, Ref<Object>>>();
        for (const auto& p : particleArray)
            if (!addOnce(game_, *_particleDictionary, p.Enum, p.particle, "particleArray",
                         particleName(p.Enum)))
                break;
    }
    return *_particleDictionary;
}

const std::map<GameAssets::CharacterEnum, platform::Ref<platform::Object>>&
GameAssets::characterDictionary() {
    // Reads the same array as CarDictionary but has its own cache, so a repeated character is
    // logged once by each map that gets built.
    if (!_characterDictionary) {
        _characterDictionary = std::make_unique<std::map<CharacterEnum, Ref<Object>>>();
        for (const auto& c : characterArray)
            if (!addOnce(game_, *_characterDictionary, c.Enum, c.character, "characterArray",
                         characterName(c.Enum)))
                break;
    }
    return *_characterDictionary;
}

}  // namespace game
