// Builds a scene file in two passes inside one Scene::Batch: first every object and component
// (expanding template uses from their JSON, so nested templates need no built copy), then every
// field value, when all paths can resolve. Errors are collected rather than stopping at the first,
// and when there is any the built objects are destroyed again before a creation step has run.
#include "platform/scene/SceneLoader.h"

#include "platform/core/Component.h"
#include "platform/core/FieldTraits.h"
#include "platform/core/Registry.h"
#include "platform/core/Scene.h"
#include "platform/resources/Resources.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <unordered_map>

namespace platform {

using nlohmann::json;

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
        if (!out.empty()) out += '\n';
        out += e.text();
    }
    return out;
}

namespace {

using DocPtr = std::shared_ptr<const json>;

std::string escapeToken(std::string_view token) {
    std::string out;
    for (char c : token) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

std::string childPointer(const std::string& base, std::string_view token) {
    return base + "/" + escapeToken(token);
}

// Where a piece of JSON sits: its file and its JSON pointer there.
struct Place {
    std::string file;
    std::string pointer;
    Place at(std::string_view token) const { return {file, childPointer(pointer, token)}; }
    Place at(size_t index) const { return at(std::to_string(index)); }
};

// A template's definition as data: kept after loading so later files can build copies of it
// (inside their own templates too) without a built object to copy from.
struct TemplateSource {
    DocPtr doc;
    const json* desc = nullptr;
    Place place;
};

// Per game: a template one file defines is known to the later files loaded into the same game.
const PerGame<std::unordered_map<std::string, TemplateSource>> gameTemplateSources;

std::unordered_map<std::string, TemplateSource>& knownTemplateSources(Scene& scene) {
    return gameTemplateSources.in(scene);
}

const std::set<std::string>& objectKeys() {
    static const std::set<std::string> keys{"name",     "tag",   "layer",      "active",   "position",
                                            "rotation", "scale", "components", "children", "template"};
    return keys;
}

class Loader final : public LoadContext {
  public:
    Loader(Scene& scene, const TemplateDirectory& dir) : scene_(scene), dir_(dir) {}

    SceneLoadResult run(DocPtr doc, const std::string& fileName) {
        Scene::Batch batch(scene_);
        collect(std::move(doc), fileName);
        if (errorCount_) return finish();
        for (auto& t : templates_) {
            std::vector<std::string> chain{t.name};
            Object* root = build(*t.source.desc, t.source.place, nullptr, true, nullptr, chain);
            t.built = root;
            if (root) {
                created_.push_back(root);
                result_.templates.push_back(root);
            }
        }
        for (auto& o : objects_) {
            std::vector<std::string> chain;
            Object* root = build(*o.desc, o.place, nullptr, false, nullptr, chain);
            if (root) {
                created_.push_back(root);
                result_.roots.push_back(root);
            }
        }
        applyFields();
        return finish();
    }

    DocPtr parse(const std::string& text, const std::string& fileName) {
        try {
            return std::make_shared<const json>(json::parse(text));
        } catch (const json::exception& e) {
            // Not only syntax: a number too large for a double is refused by the parser too.
            report({fileName, ""}, std::string("malformed JSON: ") + e.what());
        }
        return nullptr;
    }

    SceneLoadResult failedParse() {
        SceneLoadResult r;
        r.errors = result_.errors;
        return r;
    }

    // --- LoadContext ---------------------------------------------------------------------
    Object* resolveObject(const json& j) override {
        if (j.is_null()) return nullptr;
        if (!j.is_string()) {
            error("expected an object path (a string), found " + jsonTypeName(j));
            return nullptr;
        }
        return resolvePath(j.get<std::string>());
    }

    Component* resolveComponent(const json& j, const KindInfo& kind) override {
        if (j.is_null()) return nullptr;
        const KindInfo* wanted = &kind;
        const json* path = &j;
        if (j.is_object()) {
            auto o = j.find("object");
            if (o == j.end()) {
                error("a component reference needs 'object' (a path)");
                return nullptr;
            }
            path = &*o;
            if (auto k = j.find("kind"); k != j.end()) {
                const KindInfo* named =
                    k->is_string() ? Registry::global().find(k->get<std::string>()) : nullptr;
                if (!named) {
                    push("kind");
                    error(k->is_string() ? "unknown component kind '" + k->get<std::string>() + "'"
                                         : "expected a kind name, found " + jsonTypeName(*k));
                    pop();
                    return nullptr;
                }
                if (!named->derivesFrom(kind)) {
                    push("kind");
                    error("component kind '" + named->name() + "' is not a '" + kind.name() + "'");
                    pop();
                    return nullptr;
                }
                wanted = named;
            }
        } else if (!j.is_string()) {
            error("expected an object path (a string), found " + jsonTypeName(j));
            return nullptr;
        }
        if (!path->is_string()) {
            push("object");
            error("expected an object path (a string), found " + jsonTypeName(*path));
            pop();
            return nullptr;
        }
        Object* target = resolvePath(path->get<std::string>());
        if (!target) return nullptr;
        Component* c = target->getComponent(*wanted);
        if (!c)
            error("object '" + path->get<std::string>() + "' has no component of kind '" + wanted->name() +
                  "'");
        return c;
    }

    void error(const std::string& problem) override {
        std::string pointer = current_.pointer;
        for (const auto& t : tokens_) pointer = childPointer(pointer, t);
        report({current_.file, pointer}, problem);
    }
    void push(const std::string& token) override { tokens_.push_back(token); }
    void pop() override {
        if (!tokens_.empty()) tokens_.pop_back();
    }

  private:
    struct LocalTemplate {
        std::string name;
        TemplateSource source;
        Object* built = nullptr;
    };
    struct RootSpec {
        const json* desc;
        Place place;
    };
    struct PendingFields {
        Component* component;
        Object* owner;
        Object* treeRoot;  // what "~" names for this component
        const json* fields;
        Place place;
    };

    void report(const Place& p, const std::string& problem) {
        for (const auto& e : result_.errors)
            if (e.file == p.file && e.pointer == p.pointer && e.problem == problem) return;
        if (result_.errors.size() < kMaxErrors) result_.errors.push_back({p.file, p.pointer, problem});
        ++errorCount_;
    }

    // --- documents and includes ----------------------------------------------------------
    static std::string normalise(const std::string& file) {
        std::error_code ec;
        auto p = std::filesystem::weakly_canonical(file, ec);
        return ec ? file : p.string();
    }

    void collect(DocPtr doc, const std::string& fileName) {
        docs_.push_back(doc);
        includeStack_.push_back(normalise(fileName));
        const json& d = *doc;
        Place top{fileName, ""};
        if (!d.is_object()) {
            report(top, "expected a scene document (an object), found " + jsonTypeName(d));
            includeStack_.pop_back();
            return;
        }
        for (auto it = d.begin(); it != d.end(); ++it)
            if (it.key() != "include" && it.key() != "templates" && it.key() != "objects")
                report(top.at(it.key()),
                       "unknown key '" + it.key() + "' (expected include, templates, objects)");
        if (auto inc = d.find("include"); inc != d.end()) {
            if (!inc->is_array())
                report(top.at("include"), "expected an array of file names, found " + jsonTypeName(*inc));
            else
                for (size_t i = 0; i < inc->size(); ++i)
                    include((*inc)[i], fileName, top.at("include").at(i));
        }
        if (auto ts = d.find("templates"); ts != d.end()) {
            if (!ts->is_array())
                report(top.at("templates"), "expected an array of objects, found " + jsonTypeName(*ts));
            else
                for (size_t i = 0; i < ts->size(); ++i) {
                    const json& t = (*ts)[i];
                    Place p = top.at("templates").at(i);
                    auto n = t.is_object() ? t.find("name") : t.end();
                    if (!t.is_object() || n == t.end() || !n->is_string() || n->get<std::string>().empty()) {
                        report(p, "a template needs a non-empty 'name'");
                        continue;
                    }
                    std::string name = n->get<std::string>();
                    bool dup = std::any_of(templates_.begin(), templates_.end(),
                                           [&](const LocalTemplate& l) { return l.name == name; });
                    if (dup) {
                        report(p.at("name"), "template '" + name + "' is defined twice");
                        continue;
                    }
                    templates_.push_back({name, TemplateSource{doc, &t, p}, nullptr});
                }
        }
        if (auto os = d.find("objects"); os != d.end()) {
            if (!os->is_array())
                report(top.at("objects"), "expected an array of objects, found " + jsonTypeName(*os));
            else
                for (size_t i = 0; i < os->size(); ++i)
                    objects_.push_back({&(*os)[i], top.at("objects").at(i)});
        }
        includeStack_.pop_back();
    }

    void include(const json& entry, const std::string& fromFile, const Place& place) {
        if (!entry.is_string()) {
            report(place, "expected a file name, found " + jsonTypeName(entry));
            return;
        }
        std::filesystem::path rel(entry.get<std::string>());
        std::string path =
            rel.is_absolute() ? rel.string() : (std::filesystem::path(fromFile).parent_path() / rel).string();
        std::string key = normalise(path);
        if (std::find(includeStack_.begin(), includeStack_.end(), key) != includeStack_.end()) {
            std::string chain;
            for (const auto& f : includeStack_)
                chain += std::filesystem::path(f).filename().string() + " -> ";
            report(place, "include cycle: " + chain + std::filesystem::path(key).filename().string());
            return;
        }
        if (!included_.insert(key).second) return;  // already part of this load
        // Only plain files: a device or a pipe named here would never end (or never start).
        std::error_code ec;
        if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec)) {
            report(place, "included '" + path + "' is not a file");
            return;
        }
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            report(place, "cannot open included file '" + path + "'");
            return;
        }
        std::stringstream text;
        text << in.rdbuf();
        DocPtr doc = parse(text.str(), path);
        if (doc) collect(doc, path);
    }

  private:
    // --- pass 1: objects and components --------------------------------------------------
    const TemplateSource* findSource(const std::string& name) const {
        for (const auto& t : templates_)
            if (t.name == name) return &t.source;
        auto& known = knownTemplateSources(scene_);
        auto it = known.find(name);
        return it == known.end() ? nullptr : &it->second;
    }

    Object* findTemplateObject(const std::string& name) const {
        for (const auto& t : templates_)
            if (t.name == name) return t.built;
        if (dir_.find) return dir_.find(name);
        return Resources::current().findTemplate(name);
    }

    // Builds one object from `desc` under `parent`. `treeRoot` is the root of the enclosing tree
    // (nullptr: this object is one); `chain` lists the templates being expanded, for cycles.
    Object* build(const json& desc, const Place& place, Object* parent, bool asTemplate, Object* treeRoot,
                  std::vector<std::string>& chain) {
        if (!desc.is_object()) {
            report(place, "expected an object description, found " + jsonTypeName(desc));
            return nullptr;
        }
        for (auto it = desc.begin(); it != desc.end(); ++it)
            if (!objectKeys().count(it.key())) report(place.at(it.key()), "unknown key '" + it.key() + "'");

        Object* obj = nullptr;
        std::vector<Component*> claimable;  // components an entry of the same kind adjusts instead of adding
        if (auto t = desc.find("template"); t != desc.end()) {
            if (!t->is_string()) {
                report(place.at("template"), "expected a template name, found " + jsonTypeName(*t));
                return nullptr;
            }
            std::string name = t->get<std::string>();
            if (std::find(chain.begin(), chain.end(), name) != chain.end()) {
                std::string text;
                for (const auto& c : chain) text += c + " -> ";
                report(place.at("template"), "template cycle: " + text + name);
                return nullptr;
            }
            if (const TemplateSource* src = findSource(name)) {
                chain.push_back(name);
                // The source lists stay as they are until the load finishes, so src stays valid.
                obj = build(*src->desc, src->place, parent, asTemplate, nullptr, chain);
                chain.pop_back();
            } else if (Object* built = asTemplate ? nullptr : findTemplateObject(name)) {
                obj = &scene_.instantiate(*built, parent);
            } else {
                report(place.at("template"),
                       findTemplateObject(name)
                           ? "template '" + name + "' has no scene data to copy inside a template"
                           : "unknown template '" + name + "'");
                return nullptr;
            }
            if (!obj) return nullptr;
            for (const auto& c : obj->components()) claimable.push_back(c.get());
        } else {
            std::string name = "Object";
            if (auto n = desc.find("name"); n != desc.end() && n->is_string()) name = n->get<std::string>();
            obj = asTemplate && !parent ? &scene_.createTemplate(name) : &scene_.createObject(name, parent);
        }
        if (!treeRoot) treeRoot = obj;
        applyProperties(*obj, desc, place);

        if (auto cs = desc.find("components"); cs != desc.end()) {
            if (!cs->is_array())
                report(place.at("components"), "expected an array of components, found " + jsonTypeName(*cs));
            else
                for (size_t i = 0; i < cs->size(); ++i)
                    addComponent(*obj, (*cs)[i], place.at("components").at(i), treeRoot, claimable);
        }
        if (auto ch = desc.find("children"); ch != desc.end()) {
            if (!ch->is_array())
                report(place.at("children"), "expected an array of objects, found " + jsonTypeName(*ch));
            else
                for (size_t i = 0; i < ch->size(); ++i)
                    build((*ch)[i], place.at("children").at(i), obj, asTemplate, treeRoot, chain);
        }
        return obj;
    }

    void applyProperties(Object& obj, const json& desc, const Place& place) {
        auto stringKey = [&](const char* key, auto set) {
            if (auto v = desc.find(key); v != desc.end()) {
                if (v->is_string())
                    set(v->template get<std::string>());
                else
                    report(place.at(key), "expected a string, found " + jsonTypeName(*v));
            }
        };
        stringKey("name", [&](std::string s) { obj.setName(std::move(s)); });
        stringKey("tag", [&](std::string s) { obj.setTag(std::move(s)); });
        if (auto v = desc.find("layer"); v != desc.end()) {
            if (v->is_number_integer())
                obj.setLayer(v->get<int>());
            else
                report(place.at("layer"), "expected an integer, found " + jsonTypeName(*v));
        }
        if (auto v = desc.find("active"); v != desc.end()) {
            if (v->is_boolean())
                obj.setActive(v->get<bool>());
            else
                report(place.at("active"), "expected a bool, found " + jsonTypeName(*v));
        }
        auto vecKey = [&](const char* key, auto set) {
            if (auto v = desc.find(key); v != desc.end()) {
                current_ = place.at(key);
                tokens_.clear();
                Vec3 out{0.f};
                if (FieldTraits<Vec3>::fromJson(out, *v, *this)) set(out);
            }
        };
        vecKey("position", [&](Vec3 p) { obj.transform().setLocalPosition(p); });
        vecKey("rotation", [&](Vec3 e) { obj.transform().setLocalEulerAngles(e); });
        vecKey("scale", [&](Vec3 s) { obj.transform().setLocalScale(s); });
    }

    void addComponent(Object& obj, const json& entry, const Place& place, Object* treeRoot,
                      std::vector<Component*>& claimable) {
        if (!entry.is_object()) {
            report(place,
                   "expected a component ({\"kind\": ..., \"fields\": {...}}), found " + jsonTypeName(entry));
            return;
        }
        for (auto it = entry.begin(); it != entry.end(); ++it)
            if (it.key() != "kind" && it.key() != "fields")
                report(place.at(it.key()), "unknown key '" + it.key() + "' (fields go under 'fields')");
        auto k = entry.find("kind");
        if (k == entry.end() || !k->is_string()) {
            report(place, "a component needs 'kind' (a kind name)");
            return;
        }
        const std::string kindName = k->get<std::string>();
        const KindInfo* kind = Registry::global().find(kindName);
        if (!kind) {
            report(place.at("kind"), "unknown component kind '" + kindName + "'");
            return;
        }
        if (kind->isAbstract()) {
            report(place.at("kind"), "component kind '" + kindName + "' cannot be added (it is abstract)");
            return;
        }
        Component* comp = nullptr;
        for (auto it = claimable.begin(); it != claimable.end(); ++it)
            if (&(*it)->kind() == kind) {
                comp = *it;
                claimable.erase(it);
                break;
            }
        if (!comp) {
            size_t before = obj.components().size();
            comp = &obj.addComponent(*kind);
            // Companions added along with it may be described by later entries.
            for (size_t i = before; i < obj.components().size(); ++i)
                if (obj.components()[i].get() != comp) claimable.push_back(obj.components()[i].get());
        }
        if (auto f = entry.find("fields"); f != entry.end()) {
            if (!f->is_object())
                report(place.at("fields"), "expected an object of field values, found " + jsonTypeName(*f));
            else
                pending_.push_back({comp, &obj, treeRoot, &*f, place.at("fields")});
        }
    }

    // --- pass 2: field values --------------------------------------------------------------
    void applyFields() {
        for (const PendingFields& p : pending_) {
            owner_ = p.owner;
            treeRoot_ = p.treeRoot;
            const KindInfo& kind = p.component->kind();
            for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
                current_ = p.place.at(it.key());
                tokens_.clear();
                const FieldInfo* field = kind.findField(it.key());
                if (!field) {
                    error("component kind '" + kind.name() + "' has no field '" + it.key() + "'");
                    continue;
                }
                // A field's reader that throws on an odd value (a library type error, say) fails
                // that value like any other bad value, instead of the whole program.
                try {
                    field->fromJson(*p.component, *it, *this);
                } catch (const std::exception& e) {
                    tokens_.clear();
                    error(std::string("bad value: ") + e.what());
                }
            }
        }
        owner_ = treeRoot_ = nullptr;
    }

    // Paths: "A/B" from a scene root; "@T" or "@T/B" a template (of this file or registered);
    // ".", "./B", "..", "../B" from the object being set; "~", "~/B" from the root of its tree.
    Object* resolvePath(const std::string& path) {
        if (path.empty()) {
            error("empty object path");
            return nullptr;
        }
        std::vector<std::string> parts;
        {
            size_t start = 0;
            while (true) {
                size_t slash = path.find('/', start);
                parts.push_back(path.substr(start, slash - start));
                if (slash == std::string::npos) break;
                start = slash + 1;
            }
        }
        Object* at = nullptr;
        size_t i = 0;
        const std::string& first = parts[0];
        if (first.size() > 1 && first[0] == '@') {
            at = findTemplateObject(first.substr(1));
            if (!at) {
                error("unknown template '" + first.substr(1) + "' in path '" + path + "'");
                return nullptr;
            }
            i = 1;
        } else if (first == "." || first == "..") {
            at = owner_;
        } else if (first == "~") {
            at = treeRoot_;
            i = 1;
        } else {
            if (owner_ && owner_->isTemplate()) {
                error("a template can refer only to objects in its own tree and to templates, not to '" +
                      path + "'");
                return nullptr;
            }
            for (Object* r : result_.roots)
                if (!r->destroyed() && r->name() == first) {
                    at = r;
                    break;
                }
            if (!at) at = scene_.find(first);
            if (!at) {
                error("no object '" + first + "' at the root of the scene (path '" + path + "')");
                return nullptr;
            }
            i = 1;
        }
        for (; i < parts.size(); ++i) {
            const std::string& part = parts[i];
            if (part == "." || (part.empty() && i + 1 == parts.size())) continue;
            if (part == "..") {
                if (!at->parent()) {
                    error("path '" + path + "' goes above the root of its tree");
                    return nullptr;
                }
                at = at->parent();
                continue;
            }
            Object* next = at->findChild(part);
            if (!next) {
                error("object '" + at->name() + "' has no child '" + part + "' (path '" + path + "')");
                return nullptr;
            }
            at = next;
        }
        return at;
    }

    SceneLoadResult finish() {
        if (errorCount_) {
            for (auto it = created_.rbegin(); it != created_.rend(); ++it)
                if (!(*it)->destroyed()) scene_.destroy(**it);
            result_.roots.clear();
            result_.templates.clear();
            return std::move(result_);
        }
        auto& known = knownTemplateSources(scene_);
        for (const auto& t : templates_) {
            if (!t.built) continue;
            known[t.name] = t.source;
            if (dir_.add)
                dir_.add(t.name, *t.built);
            else
                Resources::current().addTemplate(t.name, *t.built);
        }
        return std::move(result_);
    }

    static constexpr size_t kMaxErrors = 50;

    Scene& scene_;
    TemplateDirectory dir_;
    SceneLoadResult result_;
    size_t errorCount_ = 0;
    std::vector<DocPtr> docs_;
    std::vector<std::string> includeStack_;
    std::set<std::string> included_;
    std::vector<LocalTemplate> templates_;
    std::vector<RootSpec> objects_;
    std::vector<Object*> created_;
    std::vector<PendingFields> pending_;
    Place current_;
    std::vector<std::string> tokens_;
    Object* owner_ = nullptr;
    Object* treeRoot_ = nullptr;
};

}  // namespace

SceneLoadResult loadSceneJson(Scene& scene, const json& doc, const std::string& fileName,
                              const TemplateDirectory& dir) {
    Loader loader(scene, dir);
    return loader.run(std::make_shared<const json>(doc), fileName);
}

SceneLoadResult loadSceneText(Scene& scene, std::string_view text, const std::string& fileName,
                              const TemplateDirectory& dir) {
    Loader loader(scene, dir);
    DocPtr doc = loader.parse(std::string(text), fileName);
    if (!doc) return loader.failedParse();
    return loader.run(doc, fileName);
}

SceneLoadResult loadSceneFile(Scene& scene, const std::string& path, const TemplateDirectory& dir) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        SceneLoadResult r;
        r.errors.push_back({path, "", "cannot open the file"});
        return r;
    }
    std::stringstream text;
    text << in.rdbuf();
    return loadSceneText(scene, text.str(), path, dir);
}

}  // namespace platform
