// The host bridge: calls out with observers, and the queue of host messages delivered through the
// registry in the host-message stage.
#include "platform/host/HostBridge.h"

#include "platform/core/Registry.h"
#include "platform/host/HostText.h"
#include "platform/log/Log.h"

#include <fmt/format.h>

namespace platform {

using hostdetail::shown;

namespace {
const std::vector<std::string> kNoArgs;
}

HostBridge::HostBridge(Scene& scene) : scene_(scene) {
    auto host = std::make_unique<InProcessHost>();
    inProcess_ = host.get();
    backend_ = std::move(host);
    backend_->attach(this);
}

HostBridge::~HostBridge() {
    backend_->attach(nullptr);
}

void HostBridge::setBackend(std::unique_ptr<HostBackend> backend) {
    if (!backend) return;
    backend_->attach(nullptr);
    inProcess_ = dynamic_cast<InProcessHost*>(backend.get());
    backend_ = std::move(backend);
    backend_->attach(this);
}

InProcessHost& HostBridge::inProcess() {
    if (!inProcess_) setBackend(std::make_unique<InProcessHost>());
    return *inProcess_;
}

void HostBridge::notifyCall(const HostCallRecord& record) {
    // A copy: an observer may add or remove observers.
    auto observers = callObservers_;
    for (auto& [id, fn] : observers) fn(record);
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
    std::lock_guard lock(mutex_);
    queue_.push_back({std::move(target), std::move(method), std::move(arg)});
}

void HostBridge::postToReceiver(std::string method, std::string arg) {
    post({}, std::move(method), std::move(arg));
}

size_t HostBridge::pendingMessages() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

bool HostBridge::deliver(std::string_view target, std::string_view method, std::string_view arg) {
    if (target.empty()) {
        log(fmt::format("host message {}: no receiver is named for host messages; dropped", shown(method)));
        return false;
    }
    Object* object = scene_.findByName(target);
    if (object == nullptr) {
        log(fmt::format("host message {} to {}: no such object; dropped", shown(method), shown(target)));
        return false;
    }
    // Collected first: an operation may add or destroy components of the object.
    std::vector<std::pair<Ref<Component>, const OperationInfo*>> takers;
    for (const auto& c : object->components()) {
        if (c->destroyed()) continue;
        const OperationInfo* op = c->kind().findOperation(method, ValueKind::String);
        if (!op) op = c->kind().findOperation(method, ValueKind::None);
        if (op) takers.emplace_back(Ref<Component>(c.get()), op);
    }
    if (takers.empty()) {
        log(fmt::format("host message {} to {}: no component there has that operation; dropped",
                        shown(method), shown(target)));
        return false;
    }
    reportDirectMessage(target, method, arg);
    for (auto& [component, op] : takers) {
        Component* c = component.get();
        if (!c) continue;
        const Value value = op->arg == ValueKind::String ? Value(std::string(arg)) : Value();
        scene_.guard(c, op->name.c_str(), [&] { op->invoke(*c, value); });
    }
    return true;
}

void HostBridge::deliverPending() {
    std::deque<Queued> batch;
    std::string target;
    {
        std::lock_guard lock(mutex_);
        batch.swap(queue_);
        target = messageTarget_;
    }
    for (const Queued& m : batch) deliver(m.target.empty() ? target : m.target, m.method, m.arg);
}

void HostBridge::reportDirectMessage(std::string_view target, std::string_view method, std::string_view arg) {
    auto observers = messageObservers_;
    for (auto& [id, fn] : observers) fn({target, method, arg});
}

uint64_t HostBridge::observeCalls(CallObserver fn) {
    callObservers_.emplace_back(++nextObserverId_, std::move(fn));
    return nextObserverId_;
}

uint64_t HostBridge::observeMessages(MessageObserver fn) {
    messageObservers_.emplace_back(++nextObserverId_, std::move(fn));
    return nextObserverId_;
}

void HostBridge::removeObserver(uint64_t id) {
    std::erase_if(callObservers_, [id](const auto& e) { return e.first == id; });
    std::erase_if(messageObservers_, [id](const auto& e) { return e.first == id; });
}

void HostBridge::runStage(FrameStage stage) {
    if (stage != FrameStage::HostMessages) return;
    backend_->update(scene_.deltaTime());
    deliverPending();
}

}  // namespace platform
