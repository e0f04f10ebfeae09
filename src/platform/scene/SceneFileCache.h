// Scene files read and parsed once for many loads: the object a front end owns to start games
// again without reading their files again (see the class).
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace platform {

// Scene files read and parsed once, for the loads that are given it: a front end that starts
// many games in one process (fuzz targets, tests, benchmarks) owns one and passes it to each
// load, so the second game reads no file again. A file is known by its canonical path; what was
// parsed is never changed, and a file whose size or modification time has changed since is read
// again. Only files that parsed are kept: a file that fails is read again, and fails the same way.
// Not thread-safe: one thread uses it (games are single-threaded anyway).
class SceneFileCache {
  public:
    // The file's size and modification time, as the cache compares them.
    struct Stamp {
        uintmax_t size = 0;
        int64_t modified = 0;
        bool operator==(const Stamp&) const = default;
    };

    // The parsed document kept for `canonicalPath` if its file still has `stamp`, else nullptr.
    std::shared_ptr<const nlohmann::json> find(const std::string& canonicalPath, const Stamp& stamp) const;
    void add(const std::string& canonicalPath, const Stamp& stamp, std::shared_ptr<const nlohmann::json> doc);
    size_t size() const { return entries_.size(); }
    void clear() { entries_.clear(); }

    // Counts of find() calls that gave a document (hits) and that did not (misses).
    uint64_t hits() const { return hits_; }
    uint64_t misses() const { return misses_; }

  private:
    struct Entry {
        Stamp stamp;
        std::shared_ptr<const nlohmann::json> doc;
    };
    std::map<std::string, Entry, std::less<>> entries_;
    mutable uint64_t hits_ = 0, misses_ = 0;
};

}  // namespace platform
