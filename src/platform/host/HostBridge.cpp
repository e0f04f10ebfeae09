// The host bridge: calls out with observers, and the queue of host messages delivered through the
// registry in the host-message stage.
#include "platform/host/HostBridge.h"

#include "platform/core/Registry.h"
#include "platform/host/HostText.h"
#include "platform/log/Log.h"

#include <fmt/format.h>

#include <array>

namespace platform {

using hostdetail::shown;

namespace {
const std::vector<std::string> kNoArgs;
}

HostBridge::HostBridge(Scene& scene) : scene_(scene), gameThread_(std::this_thread::get_id()) {
    auto host = std::make_unique<InProcessHost>();
    inProcess_ = host.get();
    backend_ = std::move(host);
    backend_->setGame(&scene_);
    backend_->attach(this);
}

HostBridge::~HostBridge() {
    releasePosters();
    backend_->attach(nullptr);
}

// A thread held in post() may hold the backend's own lock (the one that letting the backend go
// takes): it is let through before the backend is let go.
void HostBridge::releasePosters() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    room_.notify_all();
}

void HostBridge::setBackend(std::unique_ptr<HostBackend> backend) {
    if (!backend) return;
    releasePosters();
    backend_->attach(nullptr);
    {
        std::lock_guard lock(mutex_);
        closing_ = false;
    }
    inProcess_ = dynamic_cast<InProcessHost*>(backend.get());
    backend_ = std::move(backend);
    backend_->setGame(&scene_);
    backend_->attach(this);
}

void HostBackend::log(std::string_view line) const {
    if (game_)
        game_->log(line);
    else
        platform::log(line);
}

InProcessHost& HostBridge::inProcess() {
    if (!inProcess_) setBackend(std::make_unique<InProcessHost>());
    return *inProcess_;
}

namespace {
// Runs every observer of `list` as it is now: an observer may add or remove observers. The
// snapshot goes into `kept`, a buffer kept between calls; a call from inside an observer finds it
// taken and makes its own.
template <class Fn, class Record>
void notifyAll(const std::vector<std::pair<uint64_t, std::shared_ptr<const Fn>>>& list,
               std::vector<std::shared_ptr<const Fn>>& kept, const Record& record) {
    if (list.empty()) return;
    std::vector<std::shared_ptr<const Fn>> now;
    now.swap(kept);
    for (const auto& entry : list) now.push_back(entry.second);
    struct Give {
        std::vector<std::shared_ptr<const Fn>>& now;
        std::vector<std::shared_ptr<const Fn>>& kept;
        ~Give() {
            now.clear();
            if (now.capacity() > kept.capacity()) kept.swap(now);
        }
    } give{now, kept};
    for (const auto& fn : now) (*fn)(record);
}
}  // namespace

void HostBridge::notifyCall(const HostCallRecord& record) {
    notifyAll(callObservers_, notifyingCalls_, record);
}

HostHandle HostBridge::construct(std::string_view classPath) {
    notifyCall({HostCallRecord::Kind::Construct, classPath, {}, kNoArgs});
    return backend_->construct(classPath);
}

HostHandle HostBridge::callStatic(std::string_view classPath, std::string_view method) {
    notifyCall({HostCallRecord::Kind::Static, classPath, method, kNoArgs});
    return backend_->callStatic(classPath, method);
}

bool HostBridge::call(const HostHandle& object, std::string_view method,
                      const std::vector<std::string>& args) {
    notifyCall({HostCallRecord::Kind::Instance, {}, method, args});
    return backend_->call(object, method, args);
}

void HostBridge::setMessageTarget(std::string name) {
    std::lock_guard lock(mutex_);
    messageTarget_ = std::move(name);
}

std::string HostBridge::messageTarget() const {
    std::lock_guard lock(mutex_);
    return messageTarget_;
}

void HostBridge::post(std::string target, std::string method, std::string arg) {
    std::unique_lock lock(mutex_);
    if (queue_.size() >= kMaxQueued && !closing_ && std::this_thread::get_id() != gameThread_) {
        ++held_;
        room_.wait(lock, [this] { return queue_.size() < kMaxQueued || closing_; });
    }
    queue_.push_back({std::move(target), std::move(method), std::move(arg)});
    queued_.store(true, std::memory_order_release);
}

uint64_t HostBridge::postsHeld() const {
    std::lock_guard lock(mutex_);
    return held_;
}

void HostBridge::postToReceiver(std::string method, std::string arg) {
    post({}, std::move(method), std::move(arg));
}

size_t HostBridge::pendingMessages() const {
    std::lock_guard lock(mutex_);
    return queue_.size() + (delivering_.size() - deliverNext_);
}

// The first live object of that name. Messages nearly always go to one receiver: the one found
// last stands while it lives, keeps its name, and no object was made or removed meanwhile (a
// flood of messages then costs no search of the scene each).
Object* HostBridge::findTarget(std::string_view name) {
    Object* last = lastTarget_.get();
    if (last && !last->destroyed() && last->name() == name && scene_.objectCount() == lastTargetObjects_)
        return last;
    Object* found = scene_.findByName(name);
    lastTarget_ = found;
    lastTargetObjects_ = scene_.objectCount();
    return found;
}

bool HostBridge::deliver(std::string_view target, std::string_view method, std::string_view arg) {
    if (target.empty()) {
        scene_.log(
            fmt::format("host message {}: no receiver is named for host messages; dropped", shown(method)));
        return false;
    }
    Object* object = findTarget(target);
    if (object == nullptr) {
        scene_.log(
            fmt::format("host message {} to {}: no such object; dropped", shown(method), shown(target)));
        return false;
    }
    // Collected first: an operation may add or destroy components of the object. An object
    // rarely has more than a handful of components: those fit in a buffer on the stack.
    using Taker = std::pair<Ref<Component>, const OperationInfo*>;
    constexpr size_t kInline = 16;
    std::array<Taker, kInline> inlineTakers;
    std::vector<Taker> moreTakers;
    const auto& components = object->components();
    if (components.size() > kInline) moreTakers.resize(components.size());
    Taker* takers = components.size() > kInline ? moreTakers.data() : inlineTakers.data();
    size_t takerCount = 0;
    for (const auto& c : components) {
        if (c->destroyed()) continue;
        // Only operations bound as host messages: the host reaches those and nothing else of
        // the object, however it names what it sends.
        const OperationInfo* op = c->kind().findOperation(method, ValueKind::String);
        if (!op || !op->hostMessage) op = c->kind().findOperation(method, ValueKind::None);
        if (op && op->hostMessage) takers[takerCount++] = Taker(Ref<Component>(c.get()), op);
    }
    if (takerCount == 0) {
        scene_.log(fmt::format("host message {} to {}: no component there has that operation; dropped",
                               shown(method), shown(target)));
        return false;
    }
    reportDirectMessage(target, method, arg);
    for (size_t i = 0; i < takerCount; ++i) {
        Component* c = takers[i].first.get();
        const OperationInfo* op = takers[i].second;
        if (!c) continue;
        const Value value = op->arg == ValueKind::String ? Value(std::string(arg)) : Value();
        scene_.guard(c, op->name.c_str(), [&] { op->invoke(*c, value); });
    }
    return true;
}

void HostBridge::deliverPending() {
    // Called from an operation of a message being delivered, the outer batch's buffers are in
    // use, so that call gets its own and delivers all of what is queued.
    if (inDelivery_) {
        if (!queued_.load(std::memory_order_acquire)) return;
        std::vector<Queued> batch;
        std::string target;
        {
            std::lock_guard lock(mutex_);
            queued_.store(false, std::memory_order_relaxed);
            batch.swap(queue_);
            target = messageTarget_;
        }
        room_.notify_all();
        for (const Queued& m : batch) deliver(m.target.empty() ? target : m.target, m.method, m.arg);
        return;
    }
    // Most frames bring no message: they need not take the lock to learn it. A message posted
    // after this look waits for the next frame, as one posted after the lock would.
    if (deliverNext_ >= delivering_.size() && !queued_.load(std::memory_order_acquire)) return;
    inDelivery_ = true;
    struct Done {
        bool& inDelivery;
        ~Done() { inDelivery = false; }
    } done{inDelivery_};
    for (size_t budget = kMessagesPerFrame; budget > 0; --budget) {
        if (deliverNext_ >= delivering_.size()) {
            // The batch is done: take the next one. queue_ takes the emptied buffer of the last
            // one, so that a frame with few or no messages allocates nothing.
            delivering_.clear();
            deliverNext_ = 0;
            {
                std::lock_guard lock(mutex_);
                queued_.store(false, std::memory_order_relaxed);
                if (queue_.empty()) break;
                delivering_.swap(queue_);
                deliveringTarget_ = messageTarget_;
            }
            room_.notify_all();
        }
        // A nested call works on batches of its own: this one stays as it is meanwhile.
        const Queued& m = delivering_[deliverNext_++];
        deliver(m.target.empty() ? deliveringTarget_ : m.target, m.method, m.arg);
    }
}

void HostBridge::reportDirectMessage(std::string_view target, std::string_view method, std::string_view arg) {
    notifyAll(messageObservers_, notifyingMessages_, HostMessageRecord{target, method, arg});
}

uint64_t HostBridge::observeCalls(CallObserver fn) {
    callObservers_.emplace_back(++nextObserverId_, std::make_shared<const CallObserver>(std::move(fn)));
    return nextObserverId_;
}

uint64_t HostBridge::observeMessages(MessageObserver fn) {
    messageObservers_.emplace_back(++nextObserverId_, std::make_shared<const MessageObserver>(std::move(fn)));
    return nextObserverId_;
}

void HostBridge::removeObserver(uint64_t id) {
    std::erase_if(callObservers_, [id](const auto& e) { return e.first == id; });
    std::erase_if(messageObservers_, [id](const auto& e) { return e.first == id; });
}

void HostBridge::runStage(FrameStage stage) {
    if (stage != FrameStage::HostMessages) return;
    gameThread_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    backend_->update(scene_.deltaTime());
    deliverPending();
}

}  // namespace platform
