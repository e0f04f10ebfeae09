// Building objects from their descriptions: the object's own properties, its components (an
// entry of a kind the object already has, from its template or as a companion, adjusts that
// component instead of adding one), its children; and, once every object exists, the
// components' field values, whose references may name any object of the load.
#include "platform/core/Component.h"
#include "platform/core/FieldTraits.h"
#include "platform/core/Scene.h"
#include "platform/scene/SceneLoaderImpl.h"

namespace platform::scene_loader {

namespace {

// The member of an object description that `key` names, or nullptr for an unknown key.
const json** slotOf(ObjectDesc& d, std::string_view key) {
    switch (key.size()) {
        case 3:
            if (key == "tag") return &d.tag;
            break;
        case 4:
            if (key == "name") return &d.name;
            break;
        case 5:
            if (key == "layer") return &d.layer;
            if (key == "scale") return &d.scale;
            break;
        case 6:
            if (key == "active") return &d.active;
            break;
        case 8:
            if (key == "position") return &d.position;
            if (key == "rotation") return &d.rotation;
            if (key == "children") return &d.children;
            if (key == "template") return &d.templateName;
            break;
        case 10:
            if (key == "components") return &d.components;
            break;
    }
    return nullptr;
}

}  // namespace

// Builds one object from `desc` under `parent`. `treeRoot` is the root of the enclosing tree
// (nullptr: this object is one); `chain` lists the templates being expanded, for cycles.
Object* Loader::build(const json& desc, const Place& place, Object* parent, bool asTemplate, Object* treeRoot,
                      std::vector<std::string_view>& chain) {
    if (!desc.is_object()) {
        report(place, "expected an object description, found " + jsonTypeName(desc));
        return nullptr;
    }
    ObjectDesc d;
    for (auto it = desc.begin(); it != desc.end(); ++it) {
        if (const json** slot = slotOf(d, it.key()))
            *slot = &*it;
        else
            report(place.at(*it), "unknown key '" + it.key() + "'");
    }

    Object* obj = nullptr;
    std::vector<Component*> claimable;  // components an entry of the same kind adjusts instead of adding
    if (d.templateName) {
        obj = useTemplate(*d.templateName, place, parent, asTemplate, chain);
        if (!obj) return nullptr;
        claimable.reserve(obj->components().size());
        for (const auto& c : obj->components()) claimable.push_back(c.get());
    } else {
        std::string name = d.name && d.name->is_string() ? d.name->get<std::string>() : std::string("Object");
        obj = asTemplate && !parent ? &scene_.createTemplate(std::move(name))
                                    : &scene_.createObject(std::move(name), parent);
    }
    if (!treeRoot) treeRoot = obj;
    applyProperties(*obj, d, place);

    if (const json* cs = d.components) {
        if (!cs->is_array())
            report(place.at(*cs), "expected an array of components, found " + jsonTypeName(*cs));
        else
            for (const json& c : *cs) addComponent(*obj, c, place.at(c), treeRoot, claimable);
    }
    if (const json* ch = d.children) {
        if (!ch->is_array())
            report(place.at(*ch), "expected an array of objects, found " + jsonTypeName(*ch));
        else
            for (const json& c : *ch) build(c, place.at(c), obj, asTemplate, treeRoot, chain);
    }
    return obj;
}

void Loader::applyProperties(Object& obj, const ObjectDesc& d, const Place& place) {
    // An object made here already has its name; one copied from a template takes the new one.
    if (d.name) {
        if (!d.name->is_string())
            report(place.at(*d.name), "expected a string, found " + jsonTypeName(*d.name));
        else if (const std::string& n = d.name->get_ref<const std::string&>(); obj.name() != n)
            obj.setName(n);
    }
    if (d.tag) {
        if (d.tag->is_string())
            obj.setTag(d.tag->get_ref<const std::string&>());
        else
            report(place.at(*d.tag), "expected a string, found " + jsonTypeName(*d.tag));
    }
    if (d.layer) {
        if (d.layer->is_number_integer())
            obj.setLayer(d.layer->get<int>());
        else
            report(place.at(*d.layer), "expected an integer, found " + jsonTypeName(*d.layer));
    }
    if (d.active) {
        if (d.active->is_boolean())
            obj.setActive(d.active->get<bool>());
        else
            report(place.at(*d.active), "expected a bool, found " + jsonTypeName(*d.active));
    }
    auto vec = [&](const json* v, auto set) {
        if (!v) return;
        current_ = place.at(*v);
        depth_ = 0;
        Vec3 out{0.f};
        if (FieldTraits<Vec3>::fromJson(out, *v, *this)) set(out);
    };
    vec(d.position, [&](Vec3 p) { obj.transform().setLocalPosition(p); });
    vec(d.rotation, [&](Vec3 e) { obj.transform().setLocalEulerAngles(e); });
    vec(d.scale, [&](Vec3 s) { obj.transform().setLocalScale(s); });
}

void Loader::addComponent(Object& obj, const json& entry, const Place& place, Object* treeRoot,
                          std::vector<Component*>& claimable) {
    if (!entry.is_object()) {
        report(place,
               "expected a component ({\"kind\": ..., \"fields\": {...}}), found " + jsonTypeName(entry));
        return;
    }
    const json* k = nullptr;
    const json* f = nullptr;
    for (auto it = entry.begin(); it != entry.end(); ++it) {
        const std::string& key = it.key();
        if (key == "kind")
            k = &*it;
        else if (key == "fields")
            f = &*it;
        else
            report(place.at(*it), "unknown key '" + key + "' (fields go under 'fields')");
    }
    if (!k || !k->is_string()) {
        report(place, "a component needs 'kind' (a kind name)");
        return;
    }
    const std::string& kindName = k->get_ref<const std::string&>();
    const KindInfo* kind = Registry::global().find(kindName);
    if (!kind) {
        report(place.at(*k), "unknown component kind '" + kindName + "'");
        return;
    }
    if (kind->isAbstract()) {
        report(place.at(*k), "component kind '" + kindName + "' cannot be added (it is abstract)");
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
    if (f) {
        if (!f->is_object())
            report(place.at(*f), "expected an object of field values, found " + jsonTypeName(*f));
        else
            pending_.push_back({comp, &obj, treeRoot, f, place.at(*f)});
    }
}

void Loader::applyFields() {
    for (const PendingFields& p : pending_) {
        owner_ = p.owner;
        treeRoot_ = p.treeRoot;
        const KindInfo& kind = p.component->kind();
        for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
            current_ = p.place.at(*it);
            depth_ = 0;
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
                depth_ = 0;
                error(std::string("bad value: ") + e.what());
            }
        }
    }
    owner_ = treeRoot_ = nullptr;
}

}  // namespace platform::scene_loader
