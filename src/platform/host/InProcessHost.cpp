// The in-process host: class definitions by path, their running objects, and calls by name.
#include "platform/host/InProcessHost.h"

#include "platform/host/HostText.h"
#include "platform/log/Log.h"

#include <fmt/format.h>

namespace platform {
namespace {

using hostdetail::shown;

// What a handle of this backend points at.
struct InProcessRef final : HostObjectRef {
    explicit InProcessRef(std::shared_ptr<HostActivity> o, std::string path)
        : object(std::move(o)), classPath(std::move(path)) {}
    // Shared ownership: a handle the game still holds keeps the object alive after its class is
    // redefined or another object takes its place as the running one.
    std::shared_ptr<HostActivity> object;
    std::string classPath;
};

}  // namespace

void HostActivity::sendMessage(std::string method, std::string arg) {
    // Read once into a local, so that the test and the call use the same pointer even when a
    // detach on another thread clears sink_ in between.
    if (HostMessageSink* sink = sink_.load()) {
        // No receiver is chosen here: the bridge queues the message with an empty target and uses
        // the message target in force when it takes the batch.
        sink->postToReceiver(std::move(method), std::move(arg));
        return;
    }
    // Not running: no game to tell, and this may be any thread.
    platform::log(
        fmt::format("host: message {} sent by a host object that is not running; dropped", shown(method)));
}

void HostActivity::sendMessageTo(std::string target, std::string method, std::string arg) {
    if (HostMessageSink* sink = sink_.load()) {
        sink->post(std::move(target), std::move(method), std::move(arg));
        return;
    }
    // Not running: no game to tell, and this may be any thread.
    platform::log(
        fmt::format("host: message {} sent by a host object that is not running; dropped", shown(method)));
}

InProcessHost::~InProcessHost() {
    // Handles and callers may hold these objects longer than the host lives; with their sink
    // cleared, a later send is logged and dropped instead of reaching the bridge.
    attach(nullptr);
}

void InProcessHost::defineClass(std::string classPath, std::string getter, Factory factory) {
    auto it = classes_.find(classPath);
    // The old object is cut off before its definition is replaced. The new definition has no
    // running object until construct or setRunning supplies one.
    if (it != classes_.end() && it->second.running) it->second.running->sink_ = nullptr;
    classes_.insert_or_assign(std::move(classPath), ClassDef{std::move(getter), std::move(factory), nullptr});
}

bool InProcessHost::setRunning(std::string_view classPath, std::shared_ptr<HostActivity> object) {
    auto it = classes_.find(classPath);
    if (it == classes_.end()) {
        log(fmt::format("host: cannot launch {}: no such class", shown(classPath)));
        return false;
    }
    // Passing the current object again leaves its sink in place, so start returns early and
    // onStart does not run twice. A null object just clears the slot, and the call still returns
    // true.
    if (it->second.running && it->second.running != object) it->second.running->sink_ = nullptr;
    it->second.running = std::move(object);
    // Without a sink the object is only recorded; attach starts it later.
    if (it->second.running && sink_) start(*it->second.running);
    return true;
}

std::shared_ptr<HostActivity> InProcessHost::running(std::string_view classPath) const {
    auto it = classes_.find(classPath);
    return it == classes_.end() ? nullptr : it->second.running;
}

void InProcessHost::start(HostActivity& object) {
    if (object.sink_.load() == sink_) return;
    // Set before onStart, so that messages sent from inside it are queued. If onStart throws, the
    // sink stays set and the object remains the running one.
    object.sink_ = sink_;
    try {
        object.onStart();
    } catch (const std::exception& e) {
        log(fmt::format("host: starting the running host object failed: {}", shown(e.what())));
    }
}

void InProcessHost::attach(HostMessageSink* sink) {
    // Stored before the loop because start reads sink_. Detaching keeps the running objects in
    // their definitions, so attaching again runs onStart on each once more.
    sink_ = sink;
    for (auto& [path, def] : classes_) {
        if (!def.running) continue;
        if (sink)
            start(*def.running);
        else
            def.running->sink_ = nullptr;
    }
}

HostHandle InProcessHost::construct(std::string_view classPath) {
    auto it = classes_.find(classPath);
    if (it == classes_.end()) {
        log(fmt::format("host: cannot construct {}: no such class", shown(classPath)));
        return {};
    }
    std::shared_ptr<HostActivity> object;
    try {
        // A class defined with an empty factory ends up in the "made no object" branch below, like
        // a factory that returns null.
        object = it->second.factory ? it->second.factory() : nullptr;
    } catch (const std::exception& e) {
        log(fmt::format("host: constructing {} failed: {}", shown(classPath), shown(e.what())));
        return {};
    }
    if (!object) {
        log(fmt::format("host: constructing {} made no object", shown(classPath)));
        return {};
    }
    // Only the first object made becomes the running one. A second construct returns a handle to
    // an object that gets no sink and no updates, while callStatic keeps returning the first.
    if (!it->second.running) {
        it->second.running = object;
        if (sink_) start(*object);
    }
    return HostHandle(std::make_shared<InProcessRef>(std::move(object), it->first));
}

HostHandle InProcessHost::callStatic(std::string_view classPath, std::string_view method) {
    auto it = classes_.find(classPath);
    if (it == classes_.end()) {
        log(fmt::format("host: cannot call {}.{}: no such class", shown(classPath), shown(method)));
        return {};
    }
    // The getter is the one static method a class has here. It never creates an object, so
    // construct or setRunning must come first.
    if (method != it->second.getter) {
        log(fmt::format("host: cannot call {}.{}: no such static method", shown(classPath), shown(method)));
        return {};
    }
    if (!it->second.running) {
        log(fmt::format("host: {}.{} returned no object: the class has no running object", shown(classPath),
                        shown(method)));
        return {};
    }
    return HostHandle(std::make_shared<InProcessRef>(it->second.running, it->first));
}

bool InProcessHost::call(const HostHandle& object, std::string_view method,
                         const std::vector<std::string>& args) {
    if (!object) {
        log(fmt::format("host: cannot call {}: no host object was obtained", shown(method)));
        return false;
    }
    // A handle obtained from another kind of backend fails this cast and is refused.
    auto* ref = dynamic_cast<InProcessRef*>(object.target());
    if (ref == nullptr || !ref->object) {
        log(fmt::format("host: cannot call {}: the handle is not an object of this host", shown(method)));
        return false;
    }
    try {
        if (ref->object->call(method, args)) return true;
        log(fmt::format("host: cannot call {}.{}: no such method", ref->classPath, shown(method)));
    } catch (const std::exception& e) {
        log(fmt::format("host: {}.{} failed: {}", ref->classPath, shown(method), shown(e.what())));
    }
    return false;
}

// The bridge calls this before delivering messages, so what an object posts from its update can
// still go out in the same frame.
void InProcessHost::update(float dt) {
    // Copies, so that an update that redefines a class does not pull the object from under us.
    // The list is kept between frames (an update from inside an update gets its own).
    std::vector<std::shared_ptr<HostActivity>> nested;
    std::vector<std::shared_ptr<HostActivity>>& runningNow = updating_ ? nested : updateList_;
    for (auto& [path, def] : classes_)
        if (def.running && def.running->started()) runningNow.push_back(def.running);
    struct Finish {
        InProcessHost& host;
        std::vector<std::shared_ptr<HostActivity>>& list;
        bool outer;
        ~Finish() {
            list.clear();  // lets go of the objects now, as the copies did when they went
            if (outer) host.updating_ = false;
        }
    } finish{*this, runningNow, !updating_};
    updating_ = true;
    for (auto& object : runningNow) {
        // Caught per object, so that one failure does not cost the others their update this frame.
        try {
            object->update(dt);
        } catch (const std::exception& e) {
            log(fmt::format("host: updating the running host object failed: {}", shown(e.what())));
        }
    }
}

}  // namespace platform
