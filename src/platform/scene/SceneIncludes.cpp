// Reading a scene document and the files it includes: each file is read once per load and
// merged into the load (its templates and objects join the including file's), an include that
// names a file already being read is a cycle, and only plain files are read.
#include "platform/core/FieldTraits.h"
#include "platform/scene/SceneLoaderImpl.h"

#include <algorithm>
#include <filesystem>

namespace platform::scene_loader {

void Loader::collect(DocPtr doc, const std::string& fileName,
                     std::shared_ptr<SceneFileCache::Values> values) {
    sources_.push_back(std::make_shared<const Source>(Source{fileName, std::move(doc), std::move(values)}));
    const SourcePtr source = sources_.back();  // a copy: includes read below add to sources_
    includeStack_.push_back(assets().key(fileName));
    const json& d = *source->doc;
    const Place top{source.get(), nullptr};
    if (!d.is_object()) {
        report(top, "expected a scene document (an object), found " + jsonTypeName(d));
        includeStack_.pop_back();
        return;
    }
    const json* inc = nullptr;
    const json* ts = nullptr;
    const json* os = nullptr;
    for (auto it = d.begin(); it != d.end(); ++it) {
        const std::string& key = it.key();
        if (key == "include")
            inc = &*it;
        else if (key == "templates")
            ts = &*it;
        else if (key == "objects")
            os = &*it;
        else
            report(top.at(*it), "unknown key '" + key + "' (expected include, templates, objects)");
    }
    if (inc) {
        if (!inc->is_array())
            report(top.at(*inc), "expected an array of file names, found " + jsonTypeName(*inc));
        else
            for (const json& entry : *inc) include(entry, fileName, top.at(entry));
    }
    if (ts) collectTemplates(*ts, source, top.at(*ts));
    if (os) {
        if (!os->is_array()) {
            report(top.at(*os), "expected an array of objects, found " + jsonTypeName(*os));
        } else {
            objects_.reserve(objects_.size() + os->size());
            for (const json& o : *os) objects_.push_back(top.at(o));
        }
    }
    includeStack_.pop_back();
}

void Loader::include(const json& entry, const std::string& fromFile, const Place& place) {
    if (!entry.is_string()) {
        report(place, "expected a file name, found " + jsonTypeName(entry));
        return;
    }
    std::filesystem::path rel(entry.get_ref<const std::string&>());
    const std::filesystem::path from(fromFile);
    // An asset name stays a plain name ("scenes/../templates/a.json" is "templates/a.json").
    std::string path = rel.is_absolute()    ? rel.string()
                       : from.is_absolute() ? (from.parent_path() / rel).string()
                                            : (from.parent_path() / rel).lexically_normal().string();
    std::string key = assets().key(path);
    if (std::find(includeStack_.begin(), includeStack_.end(), key) != includeStack_.end()) {
        std::string chain;
        for (const auto& f : includeStack_) chain += std::filesystem::path(f).filename().string() + " -> ";
        report(place, "include cycle: " + chain + std::filesystem::path(key).filename().string());
        return;
    }
    if (!included_.insert(key).second) return;  // already part of this load
    // Only plain files: a device or a pipe named here would never end (or never start).
    if (assets().kind(path) == AssetReader::Kind::other) {
        report(place, "included '" + path + "' is not a file");
        return;
    }
    std::shared_ptr<SceneFileCache::Values> values;
    if (DocPtr doc = readFile(path, &key, &place, &values)) collect(std::move(doc), path, std::move(values));
}

}  // namespace platform::scene_loader
