// The scene loader's insides, private to the scene folder: one Loader per load, its methods
// spread over files by concern — SceneIncludes.cpp (reading and merging included files),
// SceneTemplates.cpp (known templates and their use), ScenePaths.cpp (object paths, JSON
// pointers and error reports) and SceneBuild.cpp (objects, components and field values).
#pragma once

#include "platform/core/Registry.h"
#include "platform/core/Scene.h"
#include "platform/resources/Assets.h"
#include "platform/scene/SceneFileCache.h"
#include "platform/scene/SceneLoader.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

class Component;
class Object;
class Scene;

namespace scene_loader {

using nlohmann::json;
using DocPtr = std::shared_ptr<const json>;

// A document of a load: the name it goes by in errors and its parsed data (which a file cache
// may share with other loads; the name is this load's own).
struct Source {
    std::string file;
    DocPtr doc;
    // What readers worked out from parts of the document, when a file cache keeps it.
    std::shared_ptr<SceneFileCache::Values> values;
};
using SourcePtr = std::shared_ptr<const Source>;

// Where a piece of JSON sits: its document and the value itself. The JSON pointer is worked
// out only for an error report, by finding the value in its document, so building a well-formed
// scene spends nothing on pointers.
struct Place {
    const Source* source = nullptr;
    const json* node = nullptr;  // nullptr: the whole document

    Place at(const json& child) const { return {source, &child}; }
    const std::string& file() const { return source->file; }
    // "" for the document itself, else "/key/3/..." (keys escaped as JSON pointers escape them).
    std::string pointer() const;
};

// A template's definition as data: kept after loading so later files can build copies of it
// (inside their own templates too) without a built object to copy from.
struct TemplateSource {
    SourcePtr source;
    const json* desc = nullptr;
    Place place() const { return {source.get(), desc}; }
};

// The members of an object description, found in one pass over it.
struct ObjectDesc {
    const json* name = nullptr;
    const json* tag = nullptr;
    const json* layer = nullptr;
    const json* active = nullptr;
    const json* position = nullptr;
    const json* rotation = nullptr;
    const json* scale = nullptr;
    const json* components = nullptr;
    const json* children = nullptr;
    const json* templateName = nullptr;
};

class Loader final : public LoadContext {
  public:
    Loader(Scene& scene, const TemplateDirectory& dir, SceneFileCache* cache)
        : scene_(scene), dir_(dir), cache_(cache) {}

    // Both passes over a parsed document, inside one Scene::Batch.
    SceneLoadResult run(DocPtr doc, const std::string& fileName,
                        std::shared_ptr<SceneFileCache::Values> values = nullptr);
    // The parsed text, or nullptr after reporting it as malformed.
    DocPtr parse(std::string_view text, const std::string& fileName);
    // The file read and parsed (or the cache's copy), or nullptr after reporting why not, at
    // `place` when given (an include), else for the whole file. `canonical`: the path's
    // canonical form when the caller has it.
    // The game's assets, which every file of the load is read through.
    const AssetReader& assets() const;
    DocPtr readFile(const std::string& path, const std::string* canonical, const Place* place,
                    std::shared_ptr<SceneFileCache::Values>* values = nullptr);
    // The errors of a text that did not parse.
    SceneLoadResult failedParse();

    // --- LoadContext (ScenePaths.cpp) ------------------------------------------------------
    Object* resolveObject(const json& j) override;
    Component* resolveComponent(const json& j, const KindInfo& kind) override;
    void error(const std::string& problem) override;
    void push(const std::string& token) override;
    void pop() override;
    Context* game() override { return &scene_; }
    std::shared_ptr<const void> recall(const json& j, const void* tag) override;
    void remember(const json& j, const void* tag, std::shared_ptr<const void> value) override;

  private:
    struct LocalTemplate {
        std::string name;
        TemplateSource source;
        Object* built = nullptr;
    };
    struct PendingFields {
        Component* component;
        Object* owner;
        Object* treeRoot;  // what "~" names for this component
        const json* fields;
        Place place;
    };

    // --- errors (ScenePaths.cpp) -------------------------------------------------------------
    void report(const Place& p, const std::string& problem);
    void report(const std::string& file, std::string pointer, const std::string& problem);
    // The place's JSON pointer, found once per value: a value built many times (a template's
    // part, used by many objects) may be reported many times.
    const std::string& pointerOf(const Place& p);

    // --- documents and includes (SceneIncludes.cpp) ----------------------------------------
    void collect(DocPtr doc, const std::string& fileName, std::shared_ptr<SceneFileCache::Values> values);
    void include(const json& entry, const std::string& fromFile, const Place& place);

    // --- templates (SceneTemplates.cpp) --------------------------------------------------------
    // The templates the document lists, after checking their names.
    void collectTemplates(const json& list, const SourcePtr& source, const Place& place);
    const TemplateSource* findSource(std::string_view name) const;
    Object* findTemplateObject(std::string_view name) const;
    // Builds the object a "template" entry names under `parent`, or nullptr after an error.
    Object* useTemplate(const json& nameEntry, const Place& place, Object* parent, bool asTemplate,
                        std::vector<std::string_view>& chain);
    // After a load without errors: later loads into this game know the file's templates.
    void registerTemplates();

    // --- pass 1: objects and components (SceneBuild.cpp) -------------------------------------
    Object* build(const json& desc, const Place& place, Object* parent, bool asTemplate, Object* treeRoot,
                  std::vector<std::string_view>& chain);
    void applyProperties(Object& obj, const ObjectDesc& d, const Place& place);
    void addComponent(Object& obj, const json& entry, const Place& place, Object* treeRoot,
                      std::vector<Component*>& claimable);

    // --- pass 2: field values (SceneBuild.cpp) -------------------------------------------------
    void applyFields();

    // --- paths (ScenePaths.cpp) ------------------------------------------------------------------
    Object* resolvePath(std::string_view path);

    SceneLoadResult finish();

    static constexpr size_t kMaxErrors = 50;

    Scene& scene_;
    TemplateDirectory dir_;
    SceneFileCache* cache_ = nullptr;
    SceneLoadResult result_;
    size_t errorCount_ = 0;
    std::vector<SourcePtr> sources_;
    std::vector<std::string> includeStack_;
    std::set<std::string> included_;
    std::vector<LocalTemplate> templates_;
    std::vector<Place> objects_;
    std::vector<Object*> created_;
    std::vector<PendingFields> pending_;
    // The value being read by a field reader, and the members and elements it has descended
    // into (tokens_[0, depth_); the strings are kept for their capacity).
    Place current_;
    std::vector<std::string> tokens_;
    size_t depth_ = 0;
    Object* owner_ = nullptr;
    Object* treeRoot_ = nullptr;
    std::unordered_map<const json*, std::string> pointers_;
};

}  // namespace scene_loader
}  // namespace platform
