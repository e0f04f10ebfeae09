#include "platform/core/Registry.h"

#include "platform/core/Component.h"
#include "platform/log/Log.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <iterator>

namespace platform {

bool KindInfo::derivesFrom(const KindInfo& other) const {
    for (const KindInfo* k = this; k; k = k->base_)
        if (k == &other) return true;
    return false;
}

Tracked* Remap::find(const Tracked* from) const {
    if (!sorted_) {
        // Of two pairs for one original the later sorts last, and the look-up takes the last.
        std::sort(pairs_.begin(), pairs_.end(), [](const Pair& a, const Pair& b) {
            if (a.from != b.from) return std::less<const Tracked*>()(a.from, b.from);
            return a.order < b.order;
        });
        sorted_ = true;
    }
    auto it = std::upper_bound(pairs_.begin(), pairs_.end(), from, [](const Tracked* key, const Pair& p) {
        return std::less<const Tracked*>()(key, p.from);
    });
    if (it == pairs_.begin() || std::prev(it)->from != from) return nullptr;
    return std::prev(it)->to;
}

std::vector<const FieldInfo*> KindInfo::allFields() const {
    std::vector<const FieldInfo*> out;
    if (base_) out = base_->allFields();
    for (const auto& f : fields_) out.push_back(&f);
    return out;
}

const FieldInfo* KindInfo::findField(std::string_view n) const {
    for (const KindInfo* k = this; k; k = k->base_)
        for (const auto& f : k->fields_)
            if (f.name == n) return &f;
    return nullptr;
}

std::vector<const OperationInfo*> KindInfo::operations(std::string_view n) const {
    std::vector<const OperationInfo*> out;
    for (const KindInfo* k = this; k; k = k->base_)
        for (const auto& o : k->ops_)
            if (o.name == n) {
                bool shadowed = false;  // a derived kind's operation of the same argument kind wins
                for (auto* seen : out) shadowed |= seen->arg == o.arg;
                if (!shadowed) out.push_back(&o);
            }
    return out;
}

std::vector<const OperationInfo*> KindInfo::allOperations() const {
    std::vector<const OperationInfo*> out =
        base_ ? base_->allOperations() : std::vector<const OperationInfo*>{};
    for (const auto& o : ops_) out.push_back(&o);
    return out;
}

// Both lookups walk the kinds from this one to its bases without building the operations list:
// they run at every named call and message. The first match of an argument kind is the derived
// kind's, which shadows the bases' of the same argument kind, as in operations().
const OperationInfo* KindInfo::findOperation(std::string_view n) const {
    const OperationInfo* first = nullptr;
    for (const KindInfo* k = this; k; k = k->base_)
        for (const auto& o : k->ops_)
            if (o.name == n) {
                if (o.arg == ValueKind::None) return &o;
                if (!first) first = &o;
            }
    return first;
}

const OperationInfo* KindInfo::findOperation(std::string_view n, ValueKind arg) const {
    for (const KindInfo* k = this; k; k = k->base_)
        for (const auto& o : k->ops_)
            if (o.name == n && o.arg == arg) return &o;
    return nullptr;
}

std::unique_ptr<Component> KindInfo::create() const {
    if (!create_) return nullptr;
    auto c = create_();
    c->kind_ = this;
    return c;
}

Registry& Registry::global() {
    static Registry r;
    return r;
}

void Registry::add(const KindInfo& kind) {
    auto [it, inserted] = byName_.emplace(kind.name(), &kind);
    if (!inserted) {
        if (it->second != &kind)
            log(fmt::format("registry: two component kinds are named '{}'; the first one is kept",
                            kind.name()));
        return;
    }
    order_.push_back(&kind);
}

const KindInfo* Registry::find(std::string_view n) const {
    auto it = byName_.find(n);
    return it == byName_.end() ? nullptr : it->second;
}

std::vector<const KindInfo*> Registry::all() const {
    return order_;
}

}  // namespace platform
