// The host bridge of one scene (a scene service: scene.service<HostBridge>()).
//
// Calls: the game constructs host objects, calls static methods and instance methods through the
// bridge, which tells its call observers and passes each call to the installed backend.
//
// Messages: the host posts named messages with one text argument for a named scene object, from
// any thread, into a mutex-guarded queue. In the frame's host-message stage the bridge first
// updates the backend, then delivers what was queued, in arrival order, on the main thread: each
// message becomes a call of the host-message operation of that name (bound with `message`, see
// Registry.h), through the registry, of the components of the first live object with the target
// name — with the text as its argument when the operation takes a string, or without one when it
// takes none (the text is then discarded). Ordinary operations of those components are never
// reached by a message. The text is handed over as it is: it is never evaluated, parsed or used
// to build a path here. A message for an unknown object, or one that no host-message operation
// there takes, is logged and dropped and changes nothing else.
//
// Observers see every call the game makes on the host and every message delivered to a
// component (the simulator prints both).
#pragma once

#include "platform/core/Scene.h"
#include "platform/host/HostBackend.h"
#include "platform/host/InProcessHost.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct HostCallRecord {
    enum class Kind { Construct, Static, Instance };
    Kind kind;
    std::string_view classPath;  // empty for instance calls
    std::string_view method;     // empty for Construct
    const std::vector<std::string>& args;
};

struct HostMessageRecord {
    std::string_view target;
    std::string_view method;
    std::string_view arg;
};

class HostBridge final : public SceneService, private HostMessageSink {
  public:
    explicit HostBridge(Scene& scene);
    ~HostBridge() override;
    HostBridge(const HostBridge&) = delete;
    HostBridge& operator=(const HostBridge&) = delete;

    // --- backend ---------------------------------------------------------------------------
    // Until another is installed the bridge has an in-process host with no classes.
    void setBackend(std::unique_ptr<HostBackend> backend);
    HostBackend& backend() { return *backend_; }
    // The in-process backend; installs a fresh one first when another kind is installed.
    InProcessHost& inProcess();

    // --- calls into the host (main thread) ------------------------------------------------
    HostHandle construct(std::string_view classPath);
    HostHandle callStatic(std::string_view classPath, std::string_view method);
    bool call(const HostHandle& object, std::string_view method, const std::vector<std::string>& args);

    // --- messages from the host -----------------------------------------------------------
    // The name of the scene object that receives host messages posted without a target.
    void setMessageTarget(std::string name);
    std::string messageTarget() const;

    // Any thread. Delivered in the next host-message stage.
    void post(std::string target, std::string method, std::string arg) override;
    void postToReceiver(std::string method, std::string arg) override;
    size_t pendingMessages() const;

    // Main thread. Delivers one message now; false (with a log line) when no component took it.
    bool deliver(std::string_view target, std::string_view method, std::string_view arg);
    // Delivers everything queued so far, in order. Messages posted meanwhile wait for the next time.
    void deliverPending();

    // For code that calls the receiver's operations directly instead of through a message (the
    // stand-alone emulator): tells the message observers, as a delivery would.
    void reportDirectMessage(std::string_view target, std::string_view method, std::string_view arg);

    // --- observers --------------------------------------------------------------------------
    using CallObserver = std::function<void(const HostCallRecord&)>;
    using MessageObserver = std::function<void(const HostMessageRecord&)>;
    uint64_t observeCalls(CallObserver fn);
    uint64_t observeMessages(MessageObserver fn);
    void removeObserver(uint64_t id);

    void runStage(FrameStage stage) override;
    unsigned stages() const override { return stageBit(FrameStage::HostMessages); }

  private:
    struct Queued {
        std::string target;  // empty: the message target at delivery
        std::string method;
        std::string arg;
    };
    void notifyCall(const HostCallRecord& record);

    Scene& scene_;
    std::unique_ptr<HostBackend> backend_;
    InProcessHost* inProcess_ = nullptr;  // backend_ when it is in-process

    mutable std::mutex mutex_;  // guards queue_ and messageTarget_
    std::vector<Queued> queue_;
    std::atomic<bool> queued_{false};  // queue_ may hold messages (set under the lock)
    std::string messageTarget_;
    // The batch being delivered and its default target, main thread only. Kept between frames
    // and swapped with queue_, so that a frame with few or no messages allocates nothing.
    std::vector<Queued> delivering_;
    std::string deliveringTarget_;
    bool inDelivery_ = false;  // a delivered operation called deliverPending again

    // Observers are shared so that a call or delivery can keep the list it started with (an
    // observer may add or remove observers) in a kept buffer, without copying the functions.
    std::vector<std::pair<uint64_t, std::shared_ptr<const CallObserver>>> callObservers_;
    std::vector<std::pair<uint64_t, std::shared_ptr<const MessageObserver>>> messageObservers_;
    std::vector<std::shared_ptr<const CallObserver>> notifyingCalls_;
    std::vector<std::shared_ptr<const MessageObserver>> notifyingMessages_;
    uint64_t nextObserverId_ = 0;
};

}  // namespace platform
