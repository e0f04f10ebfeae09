// The scene loader's cache of parsed files: a map from canonical path to the parsed document and
// the file's stamp when it was read.
#include "platform/scene/SceneFileCache.h"

namespace platform {

// An entry with a different stamp counts as a miss but stays in the map until add() replaces it
// under the same path.
std::shared_ptr<const nlohmann::json> SceneFileCache::find(const std::string& canonicalPath,
                                                           const Stamp& stamp) const {
    auto it = entries_.find(canonicalPath);
    if (it == entries_.end() || !(it->second.stamp == stamp)) {
        ++misses_;
        return nullptr;
    }
    ++hits_;
    return it->second.doc;
}

void SceneFileCache::add(const std::string& canonicalPath, const Stamp& stamp,
                         std::shared_ptr<const nlohmann::json> doc) {
    // Document and values are replaced together: the values are keyed by node addresses, and a
    // node of the new document could land on a freed address and match an old value.
    entries_.insert_or_assign(canonicalPath, Entry{stamp, std::move(doc), std::make_shared<Values>()});
}

// No stamp is checked here, so the answer fits the caller's document only right after find() or
// add() for that path.
std::shared_ptr<SceneFileCache::Values> SceneFileCache::values(const std::string& canonicalPath) const {
    auto it = entries_.find(canonicalPath);
    return it == entries_.end() ? nullptr : it->second.values;
}

std::shared_ptr<const void> SceneFileCache::Values::find(const nlohmann::json* part,
                                                         const void* reader) const {
    // Parts match by address, not content: two equal arrays in one document have separate entries.
    auto it = values_.find({part, reader});
    return it == values_.end() ? nullptr : it->second;
}

void SceneFileCache::Values::add(const nlohmann::json* part, const void* reader,
                                 std::shared_ptr<const void> value) {
    values_.insert_or_assign({part, reader}, std::move(value));
}

}  // namespace platform
