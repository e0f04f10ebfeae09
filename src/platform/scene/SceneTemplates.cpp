// Templates in scene data: the ones a file defines (names checked, each once), the ones earlier
// loads into the same game defined (kept as their JSON, so a use inside a template builds from
// data), the registered template objects, and a use of a template by an object description
// ("template": NAME), with cycles refused.
#include "platform/core/Context.h"
#include "platform/core/FieldTraits.h"
#include "platform/core/Scene.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneLoaderImpl.h"

#include <algorithm>
#include <map>

namespace platform::scene_loader {

namespace {

using KnownSources = std::map<std::string, TemplateSource, std::less<>>;

// Per game: a template one file defines is known to the later files loaded into the same game.
const PerGame<KnownSources> gameTemplateSources;

KnownSources& knownTemplateSources(Scene& scene) {
    return gameTemplateSources.in(scene);
}

}  // namespace

void Loader::collectTemplates(const json& ts, const SourcePtr& source, const Place& place) {
    if (!ts.is_array()) {
        report(place, "expected an array of objects, found " + jsonTypeName(ts));
        return;
    }
    templates_.reserve(templates_.size() + ts.size());
    for (const json& t : ts) {
        const Place p = place.at(t);
        const json* name = nullptr;
        if (t.is_object())
            if (auto n = t.find("name"); n != t.end()) name = &*n;
        if (!name || !name->is_string() || name->get_ref<const std::string&>().empty()) {
            report(p, "a template needs a non-empty 'name'");
            continue;
        }
        const std::string& n = name->get_ref<const std::string&>();
        bool dup = std::any_of(templates_.begin(), templates_.end(),
                               [&](const LocalTemplate& l) { return l.name == n; });
        if (dup) {
            report(p.at(*name), "template '" + n + "' is defined twice");
            continue;
        }
        templates_.push_back({n, TemplateSource{source, &t}, nullptr});
    }
}

const TemplateSource* Loader::findSource(std::string_view name) const {
    for (const auto& t : templates_)
        if (t.name == name) return &t.source;
    auto& known = knownTemplateSources(scene_);
    auto it = known.find(name);
    return it == known.end() ? nullptr : &it->second;
}

Object* Loader::findTemplateObject(std::string_view name) const {
    for (const auto& t : templates_)
        if (t.name == name) return t.built;
    if (dir_.find) return dir_.find(name);
    return Resources::of(scene_).findTemplate(name);
}

Object* Loader::useTemplate(const json& t, const Place& place, Object* parent, bool asTemplate,
                            std::vector<std::string_view>& chain) {
    if (!t.is_string()) {
        report(place.at(t), "expected a template name, found " + jsonTypeName(t));
        return nullptr;
    }
    const std::string& name = t.get_ref<const std::string&>();
    if (std::find(chain.begin(), chain.end(), name) != chain.end()) {
        std::string text;
        for (const auto& c : chain) {
            text += c;
            text += " -> ";
        }
        report(place.at(t), "template cycle: " + text + name);
        return nullptr;
    }
    if (const TemplateSource* src = findSource(name)) {
        chain.push_back(name);
        // The source lists stay as they are until the load finishes, so src stays valid.
        Object* obj = build(*src->desc, src->place(), parent, asTemplate, nullptr, chain);
        chain.pop_back();
        return obj;
    }
    if (Object* built = asTemplate ? nullptr : findTemplateObject(name))
        return &scene_.instantiate(*built, parent);
    report(place.at(t), findTemplateObject(name)
                            ? "template '" + name + "' has no scene data to copy inside a template"
                            : "unknown template '" + name + "'");
    return nullptr;
}

void Loader::registerTemplates() {
    auto& known = knownTemplateSources(scene_);
    for (const auto& t : templates_) {
        if (!t.built) continue;
        known.insert_or_assign(t.name, t.source);
        if (dir_.add)
            dir_.add(t.name, *t.built);
        else
            Resources::of(scene_).addTemplate(t.name, *t.built);
    }
}

}  // namespace platform::scene_loader
