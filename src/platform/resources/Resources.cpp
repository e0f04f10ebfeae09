// Data assets, templates and clips by name.
#include "platform/resources/Resources.h"

#include "platform/core/Context.h"
#include "platform/core/Object.h"
#include "platform/log/Log.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>

namespace platform {

namespace {

// Without ".json", which loadData appends.
constexpr std::string_view kClipList = "audio/clips";

std::filesystem::path defaultAssetDir() {
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("FARMHOP_ASSETS"); env && *env) return env;
    return builtInAssetDir();
}

// A plain relative name: segments of [A-Za-z0-9_.-] separated by '/', none empty, "." or "..".
bool allowedName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.back() == '/') return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view seg = name.substr(start, end - start);
        if (seg.empty() || seg == "." || seg == "..") return false;
        // Ranges written out give the same answer in every locale, which isalnum would not.
        for (char c : seg) {
            bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '-' || c == '.';
            if (!ok) return false;
        }
        start = end + 1;
    }
    return true;
}

// nlohmann's messages start with "[json.exception.KIND.N] "; the rest names the place.
std::string withoutExceptionTag(const char* what) {
    std::string_view s(what);
    if (!s.empty() && s.front() == '[') {
        if (auto close = s.find("] "); close != std::string_view::npos) s.remove_prefix(close + 2);
    }
    return std::string(s);
}

}  // namespace

namespace {
// The Resources keeps the game's address and logs through it in report, so it must not be used
// after its game is gone.
const PerGame<Resources> gameResources([](const Context& game) { return Resources(&game); });
}  // namespace

Resources& Resources::of(Context& game) {
    return gameResources.in(game);
}

Resources::Resources(const Context* game) : game_(game) {
    setAssetDir(defaultAssetDir());
}

void Resources::report(std::string message, std::string* error) const {
    if (error)
        *error = std::move(message);
    else if (game_)
        game_->log(message);
    else
        log(message);
}

std::shared_ptr<const AssetReader> Resources::defaultAssets() {
    return std::make_shared<FolderAssets>(defaultAssetDir());
}

void Resources::setAssetDir(std::filesystem::path dir) {
    // The reader takes its copy of dir before the next line moves dir away; the other order would
    // give it an emptied path.
    assets_ = std::make_shared<FolderAssets>(dir);
    assetDir_ = std::move(dir);
    clipListRead_ = false;
}

void Resources::setAssets(std::shared_ptr<const AssetReader> reader) {
    // A null reader is ignored and the current one stays, because the other methods use assets_
    // without checking it.
    if (!reader) return;
    // Asked before the move, which leaves reader null.
    assetDir_ = reader->folder();
    assets_ = std::move(reader);
    clipListRead_ = false;
}

// Only builds the name; whether the file exists is not checked.
std::filesystem::path Resources::dataPath(std::string_view name) const {
    if (!allowedName(name)) return {};
    return assets_->where(std::string(name) + ".json");
}

std::optional<nlohmann::json> Resources::loadData(std::string_view name, std::string* error) {
    // Cleared first, so that after nullopt an empty *error means the file is missing. loadClips
    // relies on this to tell a missing list from a broken one.
    if (error) error->clear();
    if (!allowedName(name)) {
        report(fmt::format("data asset name \"{}\": not a plain relative asset name", name), error);
        return std::nullopt;
    }
    const std::string file = std::string(name) + ".json";
    switch (assets_->kind(file)) {
        case AssetReader::Kind::missing:
            return std::nullopt;
        case AssetReader::Kind::other:
            report(fmt::format("{}: not a regular file", assets_->where(file)), error);
            return std::nullopt;
        case AssetReader::Kind::file:
            break;
    }
    // A string of its own, so that the reason still reaches the log through report when the caller
    // passed no error.
    std::string readError;
    auto bytes = assets_->read(file, &readError);
    if (!bytes) {
        report(readError, error);
        return std::nullopt;
    }
    try {
        // text() is a view into bytes, which has to live until parse returns. Parse errors are
        // caught below and don't reach the caller.
        return nlohmann::json::parse(bytes->text());
    } catch (const nlohmann::json::exception& e) {
        report(fmt::format("{}: {}", assets_->where(file), withoutExceptionTag(e.what())), error);
        return std::nullopt;
    }
}

void Resources::addTemplate(std::string name, Object& tmpl) {
    templates_[std::move(name)] = Ref<Object>(&tmpl);
}

Object* Resources::findTemplate(std::string_view name) const {
    auto it = templates_.find(name);
    return it == templates_.end() ? nullptr : it->second.get();
}

void Resources::addClip(AudioClip clip) {
    std::string key = clip.name;
    clips_[std::move(key)] = std::move(clip);
}

// The pointer is into the map, whose nodes stay put on insertion, so a later list read doesn't
// disturb pointers already handed out.
const AudioClip* Resources::findClip(std::string_view name) const {
    ensureClipList();
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : &it->second;
}

std::vector<AudioClip> Resources::clips() const {
    ensureClipList();
    std::vector<AudioClip> out;
    out.reserve(clips_.size());
    for (const auto& [name, clip] : clips_) out.push_back(clip);
    return out;
}

void Resources::ensureClipList() const {
    if (clipListRead_) return;
    // Set before loading, so a missing or broken list is tried once, not at every lookup.
    // setAssetDir, setAssets and clear allow another try.
    clipListRead_ = true;
    // A missing list is fine (tests and tools add their clips themselves); a broken one is logged.
    const_cast<Resources*>(this)->loadClips(kClipList);
}

bool Resources::loadClips(std::string_view dataName, std::string* error) {
    // Separates the two cases of no data: empty means the list doesn't exist, which counts as
    // success and adds nothing; otherwise the reason is reported and the result is false.
    std::string loadError;
    auto data = loadData(dataName, &loadError);
    if (!data) {
        if (!loadError.empty()) report(loadError, error);
        return loadError.empty();
    }
    const std::string file = dataPath(dataName).string();
    if (!data->is_array()) {
        report(fmt::format("{}: expected an array of clips, found {}", file, data->type_name()), error);
        return false;
    }
    // Clips are gathered here and enter clips_ only after the whole list has passed, so a bad
    // third entry also keeps the first two out.
    std::vector<AudioClip> found;
    for (size_t i = 0; i < data->size(); ++i) {
        const auto& e = (*data)[i];
        // find is for objects; any other entry gets end() and is turned away by the next check.
        // The order of that check matters, as get<std::string> throws on a value that isn't a
        // string. The index in messages counts from 0, so "/2/name" is the third entry.
        auto name = e.is_object() ? e.find("name") : e.end();
        auto length = e.is_object() ? e.find("length") : e.end();
        if (!e.is_object() || name == e.end() || !name->is_string() || name->get<std::string>().empty()) {
            report(fmt::format("{}: /{}/name: expected a clip name (a non-empty string)", file, i), error);
            return false;
        }
        // A length of 0 passes; a missing, non-numeric or negative one refuses the whole list.
        if (length == e.end() || !length->is_number() || !std::isfinite(length->get<double>()) ||
            length->get<double>() < 0) {
            report(fmt::format("{}: /{}/length: expected a length in seconds (a number, 0 or more)", file, i),
                   error);
            return false;
        }
        found.push_back({name->get<std::string>(), length->get<float>()});
    }
    for (auto& clip : found) {
        std::string key = clip.name;
        // try_emplace leaves an existing name alone: a clip already known keeps its length, even
        // one from an earlier asset folder, and of two entries with one name in the list the first
        // wins. The key is a copy because the stored clip needs its name as well.
        clips_.try_emplace(std::move(key), std::move(clip));
    }
    return true;
}

// The asset reader stays, so the next clip lookup reads the list again from the same place.
// Pointers from findClip are invalid after this.
void Resources::clear() {
    templates_.clear();
    clips_.clear();
    clipListRead_ = false;
}

}  // namespace platform
