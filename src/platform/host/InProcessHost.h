// A host that lives in this process: host classes are C++ classes derived from HostActivity and
// defined under their class path. The tests' hosts and the desktop host are such classes.
//
// As on a phone, the game reaches the host in two steps: it constructs an object of the class
// (a light object the game does nothing with) and asks the class's static getter for the running
// activity, on which every later call goes. Here the running object of a class is the one given to
// setRunning, or else the first object its constructor made. Only the running object is started,
// may send messages and is updated each frame.
#pragma once

#include "platform/host/HostBackend.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class InProcessHost;

// Base class of an in-process host class.
class HostActivity {
  public:
    virtual ~HostActivity() = default;

    // An instance method called by the game, by name, with its text arguments. Return false when
    // the class has no method of that name (the bridge logs it).
    virtual bool call(std::string_view method, const std::vector<std::string>& args) = 0;
    // Once, when this object has become the running activity of its class and can send messages.
    virtual void onStart() {}
    // Every frame while running, on the main thread, before the frame's messages are delivered.
    virtual void update(float /*dt*/) {}

    bool started() const { return sink_.load() != nullptr; }

  protected:
    // A named message with one text argument for the game's message receiver, delivered on the
    // main thread in the next frame's host-message stage, in the order sent. Callable from any
    // thread once started; before that, or once the backend has let go of its bridge, it is
    // logged and dropped. Threads that send must be stopped before the scene is destroyed.
    void sendMessage(std::string method, std::string arg);
    // The same, for the scene object named `target`.
    void sendMessageTo(std::string target, std::string method, std::string arg);

  private:
    friend class InProcessHost;
    std::atomic<HostMessageSink*> sink_{nullptr};
};

class InProcessHost final : public HostBackend {
  public:
    using Factory = std::function<std::shared_ptr<HostActivity>()>;

    InProcessHost() = default;
    ~InProcessHost() override;
    InProcessHost(const InProcessHost&) = delete;
    InProcessHost& operator=(const InProcessHost&) = delete;

    // Defines the class `classPath`: its constructor without arguments makes an object with
    // `factory`, and its static method `getter` returns the running object. Replaces an earlier
    // definition of the same path (and forgets its running object).
    void defineClass(std::string classPath, std::string getter, Factory factory);
    template <class T>
    void defineClass(std::string classPath, std::string getter) {
        defineClass(std::move(classPath), std::move(getter), [] { return std::make_shared<T>(); });
    }
    // Makes `object` the running activity of a defined class (a front end that launches its host
    // before the game asks for it). It is started once the backend is attached to a bridge.
    // Returns false, with a log line, for an undefined class.
    bool setRunning(std::string_view classPath, std::shared_ptr<HostActivity> object);
    // The running object of the class, or nullptr.
    std::shared_ptr<HostActivity> running(std::string_view classPath) const;
    // The running object as its own class, or nullptr.
    template <class T>
    std::shared_ptr<T> runningAs(std::string_view classPath) const {
        return std::dynamic_pointer_cast<T>(running(classPath));
    }

    void attach(HostMessageSink* sink) override;
    HostHandle construct(std::string_view classPath) override;
    HostHandle callStatic(std::string_view classPath, std::string_view method) override;
    bool call(const HostHandle& object, std::string_view method,
              const std::vector<std::string>& args) override;
    void update(float dt) override;

  private:
    struct ClassDef {
        std::string getter;
        Factory factory;
        std::shared_ptr<HostActivity> running;
    };
    void start(HostActivity& object);

    std::map<std::string, ClassDef, std::less<>> classes_;
    HostMessageSink* sink_ = nullptr;
    std::vector<std::shared_ptr<HostActivity>> updateList_;  // the objects update() is running
    bool updating_ = false;
};

}  // namespace platform
