// The calls the game makes into its host application, behind one interface: construct an object
// of a named host class, call a static method of the class that returns an object, and call an
// instance method by name with text arguments. The in-process host (InProcessHost.h) implements
// it for tests and the desktop; a backend that reaches a Java virtual machine implements the
// same interface, so the bridge and the game never know which one they talk to.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What a host object handle points at; each backend derives its own (an object in this process,
// a global reference into a virtual machine).
class Context;

class HostObjectRef {
  public:
    virtual ~HostObjectRef() = default;
};

// A handle to an object of the host; empty when nothing was obtained. Copies share the object.
class HostHandle {
  public:
    HostHandle() = default;
    explicit HostHandle(std::shared_ptr<HostObjectRef> target) : target_(std::move(target)) {}

    explicit operator bool() const { return target_ != nullptr; }
    HostObjectRef* target() const { return target_.get(); }
    friend bool operator==(const HostHandle& a, const HostHandle& b) { return a.target_ == b.target_; }

  private:
    std::shared_ptr<HostObjectRef> target_;
};

// Where a host's messages go: the queue of one scene's bridge. post may be called from any thread.
class HostMessageSink {
  public:
    virtual ~HostMessageSink() = default;
    // A named message with one text argument for the scene object named `target`.
    virtual void post(std::string target, std::string method, std::string arg) = 0;
    // The same, for the object the bridge was told receives host messages (HostBridge::setMessageTarget).
    virtual void postToReceiver(std::string method, std::string arg) = 0;
};

// Every operation reports its own failure to the log, naming the class, the method and the
// problem, and returns an empty handle or false; none throws.
class HostBackend {
  public:
    virtual ~HostBackend() = default;

    // Called by the bridge that installs the backend (with its queue) and, with nullptr, when it
    // lets go of it. Messages from the host go to the attached sink.
    virtual void attach(HostMessageSink* sink) = 0;

    // An object of `classPath` made by its constructor without arguments.
    virtual HostHandle construct(std::string_view classPath) = 0;
    // The object returned by the static method `method` of `classPath`, called without arguments.
    virtual HostHandle callStatic(std::string_view classPath, std::string_view method) = 0;
    // The instance method `method` of `object`, called with `args` (each a string argument).
    virtual bool call(const HostHandle& object, std::string_view method,
                      const std::vector<std::string>& args) = 0;

    // Once per frame on the main thread, before the frame's messages are delivered; dt in seconds.
    // An in-process host runs its clocks here.
    virtual void update(float /*dt*/) {}

    // The game whose log takes this backend's lines: the bridge names it when it installs the
    // backend. Without one, lines go to the process's log.
    void setGame(const Context* game) { game_ = game; }

  protected:
    // Writes one line to the game's log (see setGame).
    void log(std::string_view line) const;

  private:
    const Context* game_ = nullptr;
};

}  // namespace platform
