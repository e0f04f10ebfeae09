// Scene files read and parsed once for many loads: the object a front end owns to start games
// again without reading their files again (see the class).
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace platform {

// Scene files read and parsed once, for the loads that are given it: a front end that starts
// many games in one process (fuzz targets, tests, benchmarks) owns one and passes it to each
// load, so the second game reads no file again. A file is known by its canonical path; what was
// parsed is never changed, and a file whose size or modification time has changed since is read
// again. Only files that parsed are kept: a file that fails is read again, and fails the same way.
// Beside each document it keeps the values that field readers worked out from parts of it alone
// (boxes of coloured looks, say), so that a later load copies them instead of reading them again.
// Not thread-safe: one thread uses it (games are single-threaded anyway).
class SceneFileCache {
  public:
    // The file's size and modification time, as the cache compares them.
    struct Stamp {
        uintmax_t size = 0;
        int64_t modified = 0;
        bool operator==(const Stamp&) const = default;
    };

    // Values read from parts of one document, by the part and the reader that made them. They go
    // with their document (a document read again starts with none).
    class Values {
      public:
        std::shared_ptr<const void> find(const nlohmann::json* part, const void* reader) const;
        void add(const nlohmann::json* part, const void* reader, std::shared_ptr<const void> value);
        size_t size() const { return values_.size(); }

      private:
        std::map<std::pair<const nlohmann::json*, const void*>, std::shared_ptr<const void>> values_;
    };

    // The parsed document kept for `canonicalPath` if its file still has `stamp`, else nullptr.
    std::shared_ptr<const nlohmann::json> find(const std::string& canonicalPath, const Stamp& stamp) const;
    void add(const std::string& canonicalPath, const Stamp& stamp, std::shared_ptr<const nlohmann::json> doc);
    // The values kept beside the document now kept for `canonicalPath` (nullptr: none kept).
    std::shared_ptr<Values> values(const std::string& canonicalPath) const;
    size_t size() const { return entries_.size(); }
    void clear() { entries_.clear(); }

    // Counts of find() calls that gave a document (hits) and that did not (misses).
    uint64_t hits() const { return hits_; }
    uint64_t misses() const { return misses_; }

  private:
    struct Entry {
        Stamp stamp;
        std::shared_ptr<const nlohmann::json> doc;
        std::shared_ptr<Values> values;
    };
    std::map<std::string, Entry, std::less<>> entries_;
    mutable uint64_t hits_ = 0, misses_ = 0;
};

}  // namespace platform
