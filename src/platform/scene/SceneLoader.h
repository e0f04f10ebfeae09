// Scene data loader: builds objects and templates from JSON files (format in docs/scene-format.md).
// A file is checked and built as a whole: any unknown kind, field, operation or object, a value of
// the wrong type, or a template or include that refers to itself, rejects the file with errors
// naming the file, the JSON pointer and the problem, and nothing of it stays in the scene.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Object;
class Scene;
class SceneFileCache;  // SceneFileCache.h

struct SceneLoadError {
    std::string file;
    std::string pointer;  // JSON pointer into `file` ("" for the whole document)
    std::string problem;
    // "file:/pointer: problem"
    std::string text() const;
};

struct SceneLoadResult {
    std::vector<SceneLoadError> errors;
    std::vector<Object*> roots;      // root scene objects built, in file order
    std::vector<Object*> templates;  // template roots built and registered, in file order

    bool ok() const { return errors.empty(); }
    // Every error on its own line; empty when ok.
    std::string message() const;
};

// Where the loader finds templates that the file does not define itself, and where it registers
// the templates it builds. Empty functions mean the engine's resources.
struct TemplateDirectory {
    std::function<Object*(std::string_view name)> find;
    std::function<void(const std::string& name, Object& root)> add;
};

// Builds the file's templates and root objects into the scene. Creation steps of the new
// components run once the outermost Scene::Batch ends (at once when the caller has none).
SceneLoadResult loadSceneFile(Scene& scene, const std::string& path, const TemplateDirectory& dir = {});
// The same from text already read; `fileName` names it in errors and anchors relative includes.
SceneLoadResult loadSceneText(Scene& scene, std::string_view text, const std::string& fileName,
                              const TemplateDirectory& dir = {});
SceneLoadResult loadSceneJson(Scene& scene, const nlohmann::json& doc, const std::string& fileName,
                              const TemplateDirectory& dir = {});
// The same, reading files (the scene file and what it includes) through `files`.
SceneLoadResult loadSceneFile(Scene& scene, const std::string& path, SceneFileCache& files,
                              const TemplateDirectory& dir = {});
SceneLoadResult loadSceneText(Scene& scene, std::string_view text, const std::string& fileName,
                              SceneFileCache& files, const TemplateDirectory& dir = {});

}  // namespace platform
