// The scene loader's cache of parsed files: a map from canonical path to the parsed document and
// the file's stamp when it was read.
#include "platform/scene/SceneFileCache.h"

namespace platform {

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
    entries_.insert_or_assign(canonicalPath, Entry{stamp, std::move(doc)});
}

}  // namespace platform
