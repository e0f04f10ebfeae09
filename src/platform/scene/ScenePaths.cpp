// Places in scene data and the references in it: JSON pointers for error reports (the file, the
// pointer, the problem; each distinct error once, the first 50 kept), and object paths and
// component references resolved against the scene, the load's own objects and templates.
#include "platform/core/FieldTraits.h"
#include "platform/core/JsonPointer.h"
#include "platform/core/Scene.h"
#include "platform/scene/SceneLoaderImpl.h"

namespace platform::scene_loader {

namespace {

// The JSON pointer of `target` inside `root`, found by walking the document depth first with a
// stack of our own (a document may nest deeper than the call stack could follow). Errors are few,
// so the walk is paid only when one is reported.
std::string pointerTo(const json& root, const json* target) {
    if (target == &root || !root.is_structured()) return "";
    struct Frame {
        const json* node;
        json::const_iterator it;
        size_t index;
    };
    std::vector<Frame> stack{{&root, root.cbegin(), 0}};
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.it == f.node->cend()) {
            stack.pop_back();
            if (!stack.empty()) {
                ++stack.back().it;
                ++stack.back().index;
            }
            continue;
        }
        const json& child = *f.it;
        if (&child == target || (child.is_structured() && !child.empty())) {
            if (&child != target) {
                // Descend; the frame's iterator names the child while we are below it.
                stack.push_back({&child, child.cbegin(), 0});
                continue;
            }
            std::string out;
            for (const Frame& g : stack) {
                if (g.node->is_object())
                    appendPointerToken(out, g.it.key());
                else
                    appendPointerToken(out, std::to_string(g.index));
            }
            return out;
        }
        ++f.it;
        ++f.index;
    }
    return "";  // not in the document: cannot happen for a place made from it
}

}  // namespace

std::string Place::pointer() const {
    if (!node || !source || !source->doc) return "";
    return pointerTo(*source->doc, node);
}

const std::string& Loader::pointerOf(const Place& p) {
    auto [it, added] = pointers_.try_emplace(p.node);
    if (added) it->second = p.pointer();
    return it->second;
}

void Loader::report(const Place& p, const std::string& problem) {
    // Past the cap nothing more is kept and the load has failed already: no pointer to find.
    if (result_.errors.size() >= kMaxErrors) return;
    report(p.file(), pointerOf(p), problem);
}

void Loader::report(const std::string& file, std::string pointer, const std::string& problem) {
    for (const auto& e : result_.errors)
        if (e.problem == problem && e.pointer == pointer && e.file == file) return;
    if (result_.errors.size() < kMaxErrors) result_.errors.push_back({file, std::move(pointer), problem});
    ++errorCount_;
}

void Loader::error(const std::string& problem) {
    if (result_.errors.size() >= kMaxErrors) return;
    std::string pointer = pointerOf(current_);
    for (size_t i = 0; i < depth_; ++i) appendPointerToken(pointer, tokens_[i]);
    report(current_.file(), std::move(pointer), problem);
}
void Loader::push(const std::string& token) {
    if (depth_ == tokens_.size())
        tokens_.push_back(token);
    else
        tokens_[depth_] = token;
    ++depth_;
}
void Loader::pop() {
    if (depth_ > 0) --depth_;
}

// The values are kept with the document being read (a field reader reads only inside it).
std::shared_ptr<const void> Loader::recall(const json& j, const void* tag) {
    if (!current_.source || !current_.source->values) return nullptr;
    return current_.source->values->find(&j, tag);
}

void Loader::remember(const json& j, const void* tag, std::shared_ptr<const void> value) {
    if (current_.source && current_.source->values) current_.source->values->add(&j, tag, std::move(value));
}

Object* Loader::resolveObject(const json& j) {
    if (j.is_null()) return nullptr;
    if (!j.is_string()) {
        error("expected an object path (a string), found " + jsonTypeName(j));
        return nullptr;
    }
    return resolvePath(j.get_ref<const std::string&>());
}

Component* Loader::resolveComponent(const json& j, const KindInfo& kind) {
    if (j.is_null()) return nullptr;
    const KindInfo* wanted = &kind;
    const json* path = &j;
    if (j.is_object()) {
        const json* o = nullptr;
        const json* k = nullptr;
        if (auto it = j.find("object"); it != j.end()) o = &*it;
        if (auto it = j.find("kind"); it != j.end()) k = &*it;
        if (!o) {
            error("a component reference needs 'object' (a path)");
            return nullptr;
        }
        path = o;
        if (k) {
            const KindInfo* named =
                k->is_string() ? Registry::global().find(k->get_ref<const std::string&>()) : nullptr;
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
    const std::string& text = path->get_ref<const std::string&>();
    Object* target = resolvePath(text);
    if (!target) return nullptr;
    Component* c = target->getComponent(*wanted);
    if (!c) error("object '" + text + "' has no component of kind '" + wanted->name() + "'");
    return c;
}

// Paths: "A/B" from a scene root; "@T" or "@T/B" a template (of this file or registered);
// ".", "./B", "..", "../B" from the object being set; "~", "~/B" from the root of its tree.
// The parts are read in place (views into the path); strings are made only for errors.
Object* Loader::resolvePath(std::string_view path) {
    if (path.empty()) {
        error("empty object path");
        return nullptr;
    }
    auto quoted = [&] { return "(path '" + std::string(path) + "')"; };
    const size_t firstEnd = std::min(path.find('/'), path.size());
    const std::string_view first = path.substr(0, firstEnd);
    size_t next = firstEnd;  // where the parts after the first begin (at a '/', or the end)
    Object* at = nullptr;
    if (first.size() > 1 && first[0] == '@') {
        at = findTemplateObject(first.substr(1));
        if (!at) {
            error("unknown template '" + std::string(first.substr(1)) + "' in path '" + std::string(path) +
                  "'");
            return nullptr;
        }
    } else if (first == "." || first == "..") {
        at = owner_;
        next = 0;  // the first part is read again below, from the object being set
    } else if (first == "~") {
        at = treeRoot_;
    } else {
        if (owner_ && owner_->isTemplate()) {
            error("a template can refer only to objects in its own tree and to templates, not to '" +
                  std::string(path) + "'");
            return nullptr;
        }
        for (Object* r : result_.roots)
            if (!r->destroyed() && r->name() == first) {
                at = r;
                break;
            }
        if (!at) at = scene_.find(first);
        if (!at) {
            error("no object '" + std::string(first) + "' at the root of the scene " + quoted());
            return nullptr;
        }
    }
    // The remaining parts: each begins after a '/' (or at 0 when the first part is read again).
    size_t start = next == 0 ? 0 : next + 1;
    bool more = next == 0 || next < path.size();
    while (more) {
        const size_t slash = path.find('/', start);
        const bool last = slash == std::string_view::npos;
        const std::string_view part = path.substr(start, last ? std::string_view::npos : slash - start);
        more = !last;
        start = last ? path.size() : slash + 1;
        if (part == "." || (part.empty() && last)) continue;
        if (part == "..") {
            if (!at->parent()) {
                error("path '" + std::string(path) + "' goes above the root of its tree");
                return nullptr;
            }
            at = at->parent();
            continue;
        }
        Object* child = at->findChild(part);
        if (!child) {
            error("object '" + at->name() + "' has no child '" + std::string(part) + "' " + quoted());
            return nullptr;
        }
        at = child;
    }
    return at;
}

}  // namespace platform::scene_loader
