// Resources: a game's home of what content refers to by name (one per game: Resources::of).
//   - the game's asset reader (Assets.h): every file the game reads comes through it;
//   - data assets: JSON files among the assets, loaded by name ("GameAssets" is the file
//     GameAssets.json; "audio/clips" is audio/clips.json);
//   - templates: scene data registers each template object under its name (addTemplate), and
//     catalogues and spawners look them up by that name (findTemplate);
//   - audio clips: name and length; the list <assetDir>/audio/clips.json is read on the first
//     clip lookup, and addClip adds or replaces clips at any time.
// Names of data assets are relative paths of letters, digits, '_', '-', '.' and '/', without
// ".." parts: a name never reaches outside the asset folder.
#pragma once

#include "platform/core/Ref.h"
#include "platform/resources/Assets.h"
#include "platform/resources/AudioClip.h"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Context;
class Object;

class Resources {
  public:
    // The given game's.
    static Resources& of(Context& game);

    // A game's resources write what goes wrong to that game's log; without one, to the process's.
    explicit Resources(const Context* game = nullptr);

    // Reads the assets from a folder: at first the environment variable FARMHOP_ASSETS when set,
    // else the build's asset folder (builtInAssetDir). The clip list of the new assets is read on
    // the next clip lookup (clips already known are kept).
    void setAssetDir(std::filesystem::path dir);
    // Reads the assets through `reader` (an archive, the phone's package); the same otherwise.
    void setAssets(std::shared_ptr<const AssetReader> reader);
    // The folder the assets are read from; empty when the reader is not a folder.
    const std::filesystem::path& assetDir() const { return assetDir_; }
    const AssetReader& assets() const { return *assets_; }
    const std::shared_ptr<const AssetReader>& sharedAssets() const { return assets_; }

    // The data asset <name>.json. nullopt when the file does not exist (nothing is
    // logged: callers write their own line, and *error stays empty). A file that cannot be read or
    // parsed, or a name that is not a plain relative asset name, also gives nullopt with an error
    // naming the file and the place (line and column); it is written to *error when given, else
    // to the log.
    std::optional<nlohmann::json> loadData(std::string_view name, std::string* error = nullptr);
    // How messages name the file a data asset name stands for (empty for a name that is not
    // allowed).
    std::filesystem::path dataPath(std::string_view name) const;

    // Templates by name. A later add under the same name replaces the earlier one. A template
    // that has been destroyed reads as unknown.
    void addTemplate(std::string name, Object& tmpl);
    Object* findTemplate(std::string_view name) const;

    // Clips by name; nullptr when unknown. The pointer stays valid until the clip is replaced
    // or clear() runs: keep a copy (AudioClip is a small value) rather than the pointer.
    void addClip(AudioClip clip);
    const AudioClip* findClip(std::string_view name) const;
    // Every clip known (the clip list read first), by name: what a sound backend has to make.
    std::vector<AudioClip> clips() const;
    // Reads a clip list (a data asset holding [{"name": ..., "length": seconds}, ...]) into the
    // clips; clips added with addClip are kept. Returns false after logging (or writing to *error)
    // what was wrong and where; on failure no clip of the list is added.
    bool loadClips(std::string_view dataName, std::string* error = nullptr);

    // The default folder's assets (what a new game reads), for what runs outside any game.
    static std::shared_ptr<const AssetReader> defaultAssets();

    // Forgets templates and clips (tests; a front end starting over).
    void clear();

  private:
    void ensureClipList() const;
    void report(std::string message, std::string* error) const;

    const Context* game_ = nullptr;

    std::filesystem::path assetDir_;
    std::shared_ptr<const AssetReader> assets_;
    std::map<std::string, Ref<Object>, std::less<>> templates_;
    mutable std::map<std::string, AudioClip, std::less<>> clips_;
    mutable bool clipListRead_ = false;
};

}  // namespace platform
