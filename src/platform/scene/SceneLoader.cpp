// Builds a scene file in two passes inside one Scene::Batch: first every object and component
// (expanding template uses from their JSON, so nested templates need no built copy), then every
// field value, when all paths can resolve. Errors are collected rather than stopping at the first,
// and when there is any the built objects are destroyed again before a creation step has run.
#include "platform/scene/SceneLoader.h"

#include "platform/core/Scene.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneFileCache.h"
#include "platform/scene/SceneJson.h"
#include "platform/scene/SceneLoaderImpl.h"

#include <optional>

namespace platform {

using nlohmann::json;

// Gives "file:pointer: problem". An empty pointer prints as "/", so a file that cannot be opened
// reads "a.json:/: cannot open the file".
std::string SceneLoadError::text() const {
    std::string out = file;
    out += ':';
    out += pointer.empty() ? "/" : pointer;
    out += ": ";
    out += problem;
    return out;
}

std::string SceneLoadResult::message() const {
    std::string out;
    for (const auto& e : errors) {
        // The newline goes before each entry but the first, so there is none at the end, and no
        // errors give an empty string.
        if (!out.empty()) out += '\n';
        out += e.text();
    }
    return out;
}

namespace scene_loader {

// Collects the document and its includes, builds templates and then objects, and sets field values
// last. Each stage fills a list the next one reads: templates_ and objects_, then pending_.
SceneLoadResult Loader::run(DocPtr doc, const std::string& fileName,
                            std::shared_ptr<SceneFileCache::Values> values) {
    Scene::Batch batch(scene_);
    collect(std::move(doc), fileName, std::move(values));
    // Nothing is built yet, so finish() has no objects to destroy here and just returns the
    // errors.
    if (errorCount_) return finish();
    for (auto& t : templates_) {
        // The chain starts with the template's own name, so a use of it inside its own description
        // counts as a cycle. Plain objects below start with an empty chain.
        std::vector<std::string_view> chain{t.name};
        Object* root = build(*t.source.desc, t.source.place(), nullptr, true, nullptr, chain);
        t.built = root;
        if (root) {
            created_.push_back(root);
            result_.templates.push_back(root);
        }
    }
    std::vector<std::string_view> chain;
    for (const Place& o : objects_) {
        Object* root = build(*o.node, o, nullptr, false, nullptr, chain);
        if (root) {
            created_.push_back(root);
            result_.roots.push_back(root);
        }
    }
    // Runs even when build() reported errors, so bad field values are reported in the same load.
    applyFields();
    return finish();
}

DocPtr Loader::parse(std::string_view text, const std::string& fileName) {
    try {
        return std::make_shared<const json>(parseSceneJson(text));
    } catch (const json::exception& e) {
        // Not only syntax: a number too large for a double is refused by the parser too.
        report(fileName, "", std::string("malformed JSON: ") + e.what());
    }
    return nullptr;
}

namespace {

// The file's stamp, or nullopt when it cannot be had (the read then fails or goes uncached).
std::optional<SceneFileCache::Stamp> stampOf(const AssetReader& assets, const std::string& path) {
    auto stamp = assets.stamp(path);
    if (!stamp) return std::nullopt;
    return SceneFileCache::Stamp{stamp->size, stamp->modified};
}

}  // namespace

const AssetReader& Loader::assets() const {
    return Resources::of(scene_).assets();
}

// Gives the parsed document from the cache or the file, or nullptr after reporting why. An include
// passes the key it already worked out as canonical, and its entry as place; the top file passes
// neither.
DocPtr Loader::readFile(const std::string& path, const std::string* canonical, const Place* place,
                        std::shared_ptr<SceneFileCache::Values>* values) {
    std::optional<SceneFileCache::Stamp> stamp;
    std::string key;
    if (cache_) {
        key = canonical ? *canonical : assets().key(path);
        // Taken before the read: if the file changes in between, the document is kept under the
        // old stamp, and the next find() misses and reads it again.
        stamp = stampOf(assets(), path);
        if (stamp)
            if (DocPtr doc = cache_->find(key, *stamp)) {
                if (values) *values = cache_->values(key);
                return doc;
            }
    }
    auto bytes = assets().read(path, nullptr);
    if (!bytes) {
        // A missing include is reported at the entry that names it, a missing top file against its
        // own path.
        if (place)
            report(*place, "cannot open included file '" + path + "'");
        else
            report(path, "", "cannot open the file");
        return nullptr;
    }
    DocPtr doc = parse(bytes->text(), path);
    if (doc && cache_ && stamp) {
        cache_->add(key, *stamp, doc);
        // Asked for only after add(), since the values belong to the entry just stored. Without a
        // cache or a stamp they stay null.
        if (values) *values = cache_->values(key);
    }
    return doc;
}

// For a load that stopped before run(): only the errors are handed on, as no object was made.
SceneLoadResult Loader::failedParse() {
    SceneLoadResult r;
    r.errors = std::move(result_.errors);
    return r;
}

SceneLoadResult Loader::finish() {
    if (errorCount_) {
        // Newest first, skipping any root that is already destroyed.
        for (auto it = created_.rbegin(); it != created_.rend(); ++it)
            if (!(*it)->destroyed()) scene_.destroy(**it);
        // These pointers name objects just destroyed, so the caller gets only the errors.
        result_.roots.clear();
        result_.templates.clear();
        return std::move(result_);
    }
    // Reached only without errors, so a failed load registers no template.
    registerTemplates();
    return std::move(result_);
}

}  // namespace scene_loader

namespace {

// The text itself is never cached; files serves only its includes. Relative includes resolve
// against fileName: from "scenes/main.json", "../templates/a.json" becomes "templates/a.json".
SceneLoadResult loadText(Scene& scene, std::string_view text, const std::string& fileName,
                         SceneFileCache* files, const TemplateDirectory& dir) {
    scene_loader::Loader loader(scene, dir, files);
    scene_loader::DocPtr doc = loader.parse(text, fileName);
    if (!doc) return loader.failedParse();
    return loader.run(std::move(doc), fileName);
}

SceneLoadResult loadFile(Scene& scene, const std::string& path, SceneFileCache* files,
                         const TemplateDirectory& dir) {
    scene_loader::Loader loader(scene, dir, files);
    std::shared_ptr<SceneFileCache::Values> values;
    scene_loader::DocPtr doc = loader.readFile(path, nullptr, nullptr, &values);
    if (!doc) return loader.failedParse();
    return loader.run(std::move(doc), path, std::move(values));
}

}  // namespace

SceneLoadResult loadSceneJson(Scene& scene, const json& doc, const std::string& fileName,
                              const TemplateDirectory& dir) {
    scene_loader::Loader loader(scene, dir, nullptr);
    // The document is copied because the loader keeps pointers into its nodes and shares ownership
    // of it.
    return loader.run(std::make_shared<const json>(doc), fileName);
}

SceneLoadResult loadSceneText(Scene& scene, std::string_view text, const std::string& fileName,
                              const TemplateDirectory& dir) {
    return loadText(scene, text, fileName, nullptr, dir);
}

SceneLoadResult loadSceneText(Scene& scene, std::string_view text, const std::string& fileName,
                              SceneFileCache& files, const TemplateDirectory& dir) {
    return loadText(scene, text, fileName, &files, dir);
}

SceneLoadResult loadSceneFile(Scene& scene, const std::string& path, const TemplateDirectory& dir) {
    return loadFile(scene, path, nullptr, dir);
}

SceneLoadResult loadSceneFile(Scene& scene, const std::string& path, SceneFileCache& files,
                              const TemplateDirectory& dir) {
    return loadFile(scene, path, &files, dir);
}

}  // namespace platform
