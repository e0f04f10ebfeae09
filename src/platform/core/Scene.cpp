#include "platform/core/Scene.h"

#include "platform/log/Log.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>

namespace platform {
namespace {
// Due times compare with a small tolerance so that a delay of 0.1 s at 1/60 s frames is due on the
// sixth frame despite float frame times summing to a hair under 0.1.
constexpr double kDueTolerance = 1e-5;

bool dueLess(const auto& a, const auto& b) {  // heap order: earliest due first, then scheduling order
    if (a.due != b.due) return a.due > b.due;
    return a.seq > b.seq;
}

// The due calls form a four-ary heap: half as deep as a binary one, so taking the earliest call out
// of a heap of thousands (one repeating call per runner) follows half as many dependent loads, and
// the four children of a node lie side by side. The order is total (no two calls share a sequence
// number), so calls come out in the same order as from any other heap.
constexpr size_t kArity = 4;

template <class E>
void heapPush(std::vector<E>& heap, const E& e) {
    size_t i = heap.size();
    heap.push_back(e);
    while (i > 0) {
        const size_t parent = (i - 1) / kArity;
        if (!dueLess(heap[parent], e)) break;
        heap[i] = heap[parent];
        i = parent;
    }
    heap[i] = e;
}

// Takes out and returns the earliest entry; the heap must not be empty.
template <class E>
E heapPop(std::vector<E>& heap) {
    const E top = heap.front();
    const E last = heap.back();
    heap.pop_back();
    const size_t n = heap.size();
    if (n == 0) return top;
    size_t i = 0;
    for (;;) {
        const size_t first = i * kArity + 1;
        if (first >= n) break;
        const size_t end = std::min(first + kArity, n);
        size_t next = first;
        for (size_t c = first + 1; c < end; ++c)
            if (dueLess(heap[next], heap[c])) next = c;
        if (!dueLess(last, heap[next])) break;
        heap[i] = heap[next];
        i = next;
    }
    heap[i] = last;
    return top;
}

// Entries in due order are a heap as they stand.
template <class E>
void heapMake(std::vector<E>& heap) {
    std::sort(heap.begin(), heap.end(), [](const E& a, const E& b) { return dueLess(b, a); });
}
}  // namespace

namespace {
uint64_t nextSceneSerial() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

Scene::Scene() : serial_(nextSceneSerial()) {
    tagId("Untagged");
}

Scene::~Scene() {
    tearingDown_ = true;
    std::vector<Object*> roots = roots_;
    for (Object* r : roots)
        if (!r->destroyed_) destroy(*r);
    heap_.clear();
    calls_.clear();
    collectDestroyed();
    // Templates are not roots of the live world; release them last.
    objects_.clear();
    for (auto& list : stageServices_) list.clear();
    // In creation order; a service that looks up one already gone finds none.
    for (ServiceEntry& e : services_) {
        e.service.reset();
        serviceSlots_[e.index] = nullptr;
    }
    services_.clear();
    serviceSlots_.clear();
}

size_t Scene::nextServiceIndex() {
    // Like the per-game variables' indices: drawn once per service type, shared by every game.
    static std::atomic<size_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}

void Scene::reportFailure(const Component* component, const char* what, const char* problem) noexcept {
    try {
        if (component)
            log(fmt::format("error: {} (in {}.{} on '{}')", problem, component->kind().name(), what,
                            component->object().path()));
        else
            log(fmt::format("error: {} (in {})", problem, what));
    } catch (...) {
    }
}

// --- objects ---------------------------------------------------------------------------------

TagId Scene::tagId(std::string_view name) {
    TagId id = findTag(name);
    if (id != kNoTag) return id;
    // Tags are a handful of names; more than fit the number type is a broken caller.
    if (tagNames_.size() >= kNoTag) throw std::length_error("too many tag names");
    id = static_cast<TagId>(tagNames_.size());
    tagNames_.push_back(std::make_unique<std::string>(name));
    tagged_.emplace_back();
    return id;
}

TagId Scene::findTag(std::string_view name) const {
    for (size_t i = 0; i < tagNames_.size(); ++i)
        if (*tagNames_[i] == name) return static_cast<TagId>(i);
    return kNoTag;
}

const std::vector<Object*>& Scene::tagged(TagId id) const {
    static const std::vector<Object*> kNone;
    return id < tagged_.size() ? tagged_[id] : kNone;
}

void Scene::listTag(Object& o) {
    auto& list = tagged_[o.tag_];
    o.tagSlot_ = static_cast<uint32_t>(list.size());
    list.push_back(&o);
}

void Scene::unlistTag(Object& o) {
    auto& list = tagged_[o.tag_];
    const uint32_t slot = o.tagSlot_;
    if (slot >= list.size() || list[slot] != &o) return;
    list[slot] = list.back();
    list[slot]->tagSlot_ = slot;
    list.pop_back();
}

Object& Scene::adopt(std::unique_ptr<Object> o, Object* parent) {
    Object& ref = *o;
    ref.sceneIndex_ = objects_.size();
    if (!ref.isTemplate_) listTag(ref);
    objects_.push_back(std::move(o));
    attach(ref, parent);
    return ref;
}

void Scene::attach(Object& o, Object* parent) {
    o.parent_ = parent;
    if (parent)
        parent->children_.push_back(&o);
    else if (!o.isTemplate_)
        roots_.push_back(&o);
    if (o.activeSelf_) startDirty_ = true;
}

void Scene::detach(Object& o) {
    auto& list = o.parent_ ? o.parent_->children_ : roots_;
    auto it = std::find(list.begin(), list.end(), &o);
    if (it != list.end()) list.erase(it);
    o.parent_ = nullptr;
}

Object& Scene::createObject(std::string name, Object* parent) {
    auto o = std::make_unique<Object>(*this, std::move(name));
    if (parent && parent->isTemplate_) o->isTemplate_ = true;
    return adopt(std::move(o), parent);
}

Object& Scene::createTemplate(std::string name, Object* parent) {
    auto o = std::make_unique<Object>(*this, std::move(name));
    o->isTemplate_ = true;
    return adopt(std::move(o), parent);
}

void Scene::componentAdded(Component& c) {
    if (c.owner_->isTemplate_) return;  // template components never run
    if (batchDepth_ > 0) {
        pendingCreate_.push_back(&c);
        return;
    }
    runCreation(c);
}

void Scene::runCreation(Component& c) {
    if (c.destroyed_ || c.created_) return;
    c.created_ = true;
    pendingStart_.push_back(Ref<Component>(&c));
    // Room in the frame-step list for every component waiting to start, made while components are
    // made: starting one in a later frame then allocates nothing.
    if (c.frameStep_ && frameList_.capacity() < frameList_.size() + pendingStart_.size())
        frameList_.reserve(2 * (frameList_.size() + pendingStart_.size()));
    startDirty_ = true;
    guard(&c, "onCreate", [&] { c.onCreate(); });
}

Scene::Batch::Batch(Scene& s) : scene_(s) {
    ++scene_.batchDepth_;
}
Scene::Batch::~Batch() {
    if (--scene_.batchDepth_ == 0) scene_.endBatch();
}

void Scene::endBatch() {
    // Creation steps may create more components; those join the end of the list.
    for (size_t i = 0; i < pendingCreate_.size(); ++i) {
        Component* c = pendingCreate_[i];
        if (!c->destroyed_) runCreation(*c);
    }
    pendingCreate_.clear();
}

Object& Scene::cloneTree(const Object& src, Object* parent, Remap& remap,
                         std::vector<std::pair<const Component*, Component*>>& pairs) {
    auto o = std::make_unique<Object>(*this, src.name_);
    o->tag_ = src.tag_;
    o->tagName_ = src.tagName_;
    o->layer_ = src.layer_;
    o->activeSelf_ = src.activeSelf_;
    o->transform_.localPosition_ = src.transform_.localPosition_;
    o->transform_.localEuler_ = src.transform_.localEuler_;
    o->transform_.localRotation_ = src.transform_.localRotation_;
    o->transform_.localScale_ = src.transform_.localScale_;
    Object& copy = adopt(std::move(o), parent);
    remap.add(&src, &copy);
    for (const auto& c : src.components_) {
        auto nc = c->kind().create();
        if (!nc) continue;
        nc->owner_ = &copy;
        nc->track(liveTable());
        Component& ref = *nc;
        copy.components_.push_back(std::move(nc));
        remap.add(c.get(), &ref);
        pairs.emplace_back(c.get(), &ref);
    }
    for (const Object* child : src.children_)
        if (!child->destroyed_) cloneTree(*child, &copy, remap, pairs);
    return copy;
}

// The copied components take their fields (references into the copied tree remapped), then
// their creation steps, once the whole tree is there.
void Scene::finishCopy(const std::vector<std::pair<const Component*, Component*>>& pairs,
                       const Remap& remap) {
    for (const auto& pair : pairs)  // not a structured binding: lambdas may not capture one (clang)
        pair.first->kind().forEachField(
            [&](const FieldInfo& f) { f.copy(*pair.first, *pair.second, remap); });
    for (const auto& pair : pairs) componentAdded(*pair.second);
}

Object& Scene::instantiate(const Object& original, Object* parent) {
    Batch batch(*this);
    Remap remap;
    std::vector<std::pair<const Component*, Component*>> pairs;
    Object& root = cloneTree(original, parent, remap, pairs);
    finishCopy(pairs, remap);
    return root;
}

Object& Scene::instantiate(const Object& original, Vec3 position, const Quat& rotation) {
    Batch batch(*this);
    Remap remap;
    std::vector<std::pair<const Component*, Component*>> pairs;
    Object& root = cloneTree(original, nullptr, remap, pairs);
    root.transform_.localPosition_ = position;
    ++root.transform_.localVersion_;
    root.transform_.setLocalRotation(rotation);
    finishCopy(pairs, remap);
    return root;
}

void Scene::markDestroyed(Object& o, std::vector<Object*>& out) {
    o.destroyed_ = true;
    o.markDead();
    out.push_back(&o);
    for (auto& c : o.components_) {
        c->destroyed_ = true;
        c->markDead();
    }
    for (Object* child : o.children_) markDestroyed(*child, out);
}

void Scene::destroy(Object& object) {
    if (object.destroyed_) return;
    std::vector<Object*> tree;
    markDestroyed(object, tree);
    detach(object);
    // Destruction steps, deepest objects first, components in order.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        for (auto& c : (*it)->components_) {
            Component& comp = *c;
            if (comp.calls_.size()) {
                for (uint32_t r : comp.calls_)
                    if (r < calls_.size() && calls_[r].active && calls_[r].owner == &comp) freeCall(r);
                comp.calls_.clear();
            }
            if (comp.created_) guard(&comp, "onDestroy", [&] { comp.onDestroy(); });
        }
    }
    for (Object* o : tree) {
        if (!o->isTemplate_) unlistTag(*o);
        size_t i = o->sceneIndex_;
        if (i < objects_.size() && objects_[i].get() == o) {
            std::unique_ptr<Object> owned = std::move(objects_[i]);
            if (i + 1 != objects_.size()) {
                objects_[i] = std::move(objects_.back());
                objects_[i]->sceneIndex_ = i;
            }
            objects_.pop_back();
            deadObjects_.push_back(std::move(owned));
        }
    }
}

void Scene::destroy(Object& object, float delaySeconds) {
    if (delaySeconds <= 0.f) {
        destroy(object);
        return;
    }
    Ref<Object> target(&object);
    schedule(
        nullptr, nullptr,
        [this, target] {
            if (Object* o = target.get()) destroy(*o);
        },
        delaySeconds, 0.f);
}

void Scene::destroy(Component& c) {
    if (c.destroyed_) return;
    c.destroyed_ = true;
    c.markDead();
    destroyComponentNow(c);
}

void Scene::destroyComponentNow(Component& c) {
    for (uint32_t r : c.calls_)
        if (r < calls_.size() && calls_[r].active && calls_[r].owner == &c) freeCall(r);
    c.calls_.clear();
    if (c.created_) guard(&c, "onDestroy", [&] { c.onDestroy(); });
    auto& list = c.owner_->components_;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == &c) {
            deadComponents_.push_back(std::move(*it));
            list.erase(it);
            break;
        }
}

void Scene::keepAcrossLoads(Object& object) {
    Object* root = &object;
    while (root->parent_) root = root->parent_;
    root->keepAcrossLoads_ = true;
}

void Scene::forEachObject(const std::function<void(Object&)>& fn) const {
    std::vector<Object*> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        if (o->destroyed_) continue;
        fn(*o);
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
    }
}

namespace {
void collectTagged(const std::vector<Object*>& level, TagId tag, std::vector<Object*>& out) {
    for (Object* o : level) {
        if (o->destroyed()) continue;
        if (o->compareTag(tag)) out.push_back(o);
        collectTagged(o->children(), tag, out);
    }
}
}  // namespace

std::vector<Object*> Scene::findWithTag(std::string_view tag) const {
    const TagId id = findTag(tag);
    if (id == kNoTag) return {};
    const auto& list = tagged(id);
    // The index knows how many there are; only several need the walk that puts them in order.
    if (list.size() <= 1) return list;
    std::vector<Object*> out;
    out.reserve(list.size());
    collectTagged(roots_, id, out);
    return out;
}

size_t Scene::countWithTag(std::string_view tag) const {
    const TagId id = findTag(tag);
    return id == kNoTag ? 0 : tagged(id).size();
}

Object* Scene::find(std::string_view path) const {
    const std::vector<Object*>* level = &roots_;
    Object* found = nullptr;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        found = nullptr;
        for (Object* o : *level)
            if (!o->destroyed_ && o->name_ == part) {
                found = o;
                break;
            }
        if (!found) return nullptr;
        level = &found->children_;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return found;
}

namespace {
// Depth-first in child order, as forEachObject visits; recursive, so that a search (every host
// message makes one) allocates nothing.
Object* firstNamed(const std::vector<Object*>& level, std::string_view name) {
    for (Object* o : level) {
        if (o->destroyed()) continue;
        if (o->name() == name) return o;
        if (Object* found = firstNamed(o->children(), name)) return found;
    }
    return nullptr;
}
}  // namespace

Object* Scene::findByName(std::string_view name) const {
    return firstNamed(roots_, name);
}

Object* Scene::mainCamera() const {
    // From the tag index: a game has one active camera, which needs no walk to find; only when
    // several are active does scene order decide, by the walk.
    const TagId id = findTag("MainCamera");
    if (id == kNoTag) return nullptr;
    Object* only = nullptr;
    for (Object* o : tagged(id)) {
        if (!o->activeInHierarchy()) continue;
        if (only) {
            Object* found = nullptr;
            forEachObject([&](Object& x) {
                if (!found && x.compareTag(id) && x.activeInHierarchy()) found = &x;
            });
            return found;
        }
        only = o;
    }
    return only;
}

void Scene::loadScene(const std::function<void(Scene&)>& build) {
    std::vector<Object*> roots = roots_;
    for (Object* r : roots)
        if (!r->keepAcrossLoads_ && !r->destroyed_) destroy(*r);
    collectDestroyed();
    Batch batch(*this);
    build(*this);
}

void Scene::collectDestroyed() {
    // Freeing may run destructors that destroy nothing further; swap first so the lists stay valid.
    while (!deadObjects_.empty() || !deadComponents_.empty()) {
        forgetDestroyedMoves();
        auto objects = std::move(deadObjects_);
        auto comps = std::move(deadComponents_);
        deadObjects_.clear();
        deadComponents_.clear();
        comps.clear();
        objects.clear();
    }
}

void Scene::clearMoved() {
    moved_.clear();
}

void Scene::forgetDestroyedMoves() {
    auto gone = [](const Moved& m) { return m.object->destroyed_; };
    auto first = std::find_if(moved_.begin(), moved_.end(), gone);
    if (first == moved_.end()) return;
    const auto from = static_cast<size_t>(first - moved_.begin());
    moved_.erase(std::remove_if(first, moved_.end(), gone), moved_.end());
    // The entries after the first one removed moved up.
    for (size_t i = from; i < moved_.size(); ++i) moved_[i].object->journalSlot_ = static_cast<uint32_t>(i);
}

// --- frame -------------------------------------------------------------------------------------

void Scene::frame(float dt) {
    deltaTime_ = dt;
    time_ += static_cast<double>(dt);
    if (!worldPaused_) worldTime_ += static_cast<double>(dt);
    ++frameCount_;
    for (size_t st = 0; st < kFrameStageCount; ++st) {
        const auto stage = static_cast<FrameStage>(st);
        // By index: a stage may make a service, which then takes part at once.
        for (size_t i = 0; i < stageServices_[st].size(); ++i) {
            SceneService* s = stageServices_[st][i];
            try {
                s->runStage(stage);
            } catch (const std::exception& e) {
                reportFailure(nullptr, "frame stage", e.what());
            }
        }
    }
    runFirstActiveSteps();
    runFrameSteps();
    runDueCalls();
    collectDestroyed();
}

void Scene::runFirstActiveSteps() {
    for (int round = 0; round < 64 && startDirty_; ++round) {
        startDirty_ = false;
        std::vector<Ref<Component>> pending;
        pending.swap(pendingStart_);
        pendingStart_.swap(spareStart_);  // an emptied buffer of an earlier round: no allocation
        bool startedAny = false;
        for (auto& ref : pending) {
            Component* c = ref.get();
            if (!c || c->started_) continue;
            if (!c->owner_->activeInHierarchy()) {
                pendingStart_.push_back(ref);
                continue;
            }
            c->started_ = true;
            startedAny = true;
            guard(c, "onFirstActive", [&] { c->onFirstActive(); });
            if (c->frameStep_ && !c->destroyed_) frameList_.push_back(ref);
        }
        pending.clear();
        if (pending.capacity() > spareStart_.capacity()) spareStart_.swap(pending);
        if (!startedAny) break;
    }
}

void Scene::runFrameSteps() {
    // Components that start during this loop join the end of the list and run from next frame.
    // Entries found dead are dropped as the loop passes them, keeping the order of the others;
    // those that die during the loop are dropped next frame.
    const size_t n = frameList_.size();
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
        Component* c = frameList_[i].get();
        if (!c) continue;
        if (kept != i) frameList_[kept] = frameList_[i];
        ++kept;
        if (!c->owner_->activeInHierarchy() || (worldPaused_ && !c->pausedStep_)) continue;
        auto step = [c] { c->onFrame(); };
        guarded(c, "onFrame", step);
    }
    if (kept != n)
        frameList_.erase(frameList_.begin() + static_cast<std::ptrdiff_t>(kept),
                         frameList_.begin() + static_cast<std::ptrdiff_t>(n));
}

void Scene::schedule(Component* owner, const OperationInfo* op, std::function<void()> fn, float delay,
                     float period) {
    uint32_t index;
    if (!freeCalls_.empty()) {
        index = freeCalls_.back();
        freeCalls_.pop_back();
    } else {
        index = static_cast<uint32_t>(calls_.size());
        calls_.emplace_back();
        // Every record may come free at once: freeing then never allocates (in a frame that
        // may make nothing).
        freeCalls_.reserve(calls_.capacity());
    }
    CallRecord& r = calls_[index];
    r.owner = owner;
    r.ownerHandle = owner ? owner->liveHandle() : LiveHandle{};
    r.op = op;
    r.fn = std::move(fn);
    r.period = period;
    r.generation += 1;
    r.active = true;
    ++activeCalls_;
    if (owner) {
        // The owner's list keeps entries of calls that have since run; drop those before the
        // list would grow, so a component that reschedules itself forever keeps a small list.
        // Records are reused, so the same index may stand in the list already.
        auto& list = owner->calls_;
        if (list.size() == list.capacity()) {
            size_t keep = 0;
            for (uint32_t idx : list) {
                bool live = idx < calls_.size() && calls_[idx].active && calls_[idx].owner == owner;
                if (live && std::find(list.begin(), list.begin() + keep, idx) == list.begin() + keep)
                    list[keep++] = idx;
            }
            list.resize(keep);
        }
        if (std::find(list.begin(), list.end(), index) == list.end()) list.push_back(index);
    }
    heapPush(heap_, DueEntry{worldTime_ + static_cast<double>(delay), ++seq_, index, r.generation});
    // The due phase puts repeating calls aside, at most the whole heap: room for them now.
    if (deferred_.capacity() < heap_.capacity()) deferred_.reserve(heap_.capacity());
}

void Scene::freeCall(uint32_t index) {
    CallRecord& r = calls_[index];
    if (!r.active) return;
    r.active = false;
    r.fn = nullptr;
    r.owner = nullptr;
    --activeCalls_;
    freeCalls_.push_back(index);
}

void Scene::cancelCalls(Component& owner, std::string_view operation) {
    auto& list = owner.calls_;
    size_t keep = 0;
    for (uint32_t idx : list) {
        if (idx >= calls_.size()) continue;
        CallRecord& r = calls_[idx];
        if (!r.active || r.owner != &owner) continue;  // stale entry
        // Routines are not named calls: only the component's end stops them.
        bool match = r.op && (operation.empty() || r.op->name == operation);
        if (match)
            freeCall(idx);
        else
            list[keep++] = idx;
    }
    list.resize(keep);
}

bool Scene::hasCalls(const Component& owner, std::string_view operation) const {
    for (uint32_t idx : owner.calls_) {
        if (idx >= calls_.size()) continue;
        const CallRecord& r = calls_[idx];
        if (r.active && r.owner == &owner && r.op && (operation.empty() || r.op->name == operation))
            return true;
    }
    return false;
}

size_t Scene::pendingCallCount() const {
    return activeCalls_;
}

void Scene::runDueCalls() {
    const uint64_t limit = seq_;
    const double now = worldTime_ + kDueTolerance;
    deferred_.clear();
    while (!heap_.empty() && heap_.front().due <= now) {
        DueEntry e = heapPop(heap_);
        // The next due call's record, fetched while this one runs: records lie apart in memory.
        if (!heap_.empty()) __builtin_prefetch(&calls_[heap_.front().record]);
        CallRecord* r = &calls_[e.record];
        if (!r->active || r->generation != e.generation) continue;
        if (e.seq > limit) {  // scheduled during this phase: from the next frame on
            deferred_.push_back(e);
            continue;
        }
        Component* owner = r->owner;
        if (owner && !LiveTable::alive(r->ownerHandle)) {
            freeCall(e.record);
            continue;
        }
        const OperationInfo* op = r->op;
        std::function<void()> fn;
        if (r->period > 0.0) {
            e.due += r->period;
            e.seq = ++seq_;
            deferred_.push_back(e);
            if (!op) fn = r->fn;
        } else {
            if (!op) fn = std::move(r->fn);
            freeCall(e.record);
        }
        if (op)
            guard(owner, op->name.c_str(), [&] { op->invoke(*owner, Value()); });
        else if (fn)
            guard(owner, "routine", [&] { fn(); });
    }
    for (const auto& e : deferred_) heapPush(heap_, e);
    deferred_.clear();
    // Drop stale entries once they dominate the heap.
    if (heap_.size() > 64 && heap_.size() > 4 * activeCalls_) {
        std::erase_if(heap_, [&](const DueEntry& e) {
            return !calls_[e.record].active || calls_[e.record].generation != e.generation;
        });
        heapMake(heap_);
    }
}

}  // namespace platform
