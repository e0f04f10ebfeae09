// The host bridge of one scene (a scene service: scene.service<HostBridge>()).
//
// Calls: the game constructs host objects, calls static methods and instance methods through the
// bridge, which tells its call observers and passes each call to the installed backend.
//
// Messages: the host posts named messages with one text argument for a named scene object, from
// any thread, into a mutex-guarded queue. In the frame's host-message stage the bridge first
// updates the backend, then delivers what was queued, in arrival order, on the main thread, at
// most kMessagesPerFrame of them: the rest wait, in order, for the next frames, so that a flood
// from the host cannot stall a frame. The queue is bounded: a thread other than the game's that
// posts while kMaxQueued messages wait is held until the game has taken a batch (back-pressure;
// nothing is dropped), so memory stays bounded however fast the host sends. Each message
// becomes a call of the host-message operation of that name (bound with `message`, see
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
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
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
    Scene& scene() const { return scene_; }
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

    // The most messages one host-message stage delivers, and the most that wait in the queue
    // before a posting thread is held.
    static constexpr size_t kMessagesPerFrame = 4096;
    static constexpr size_t kMaxQueued = 16384;

    // Any thread. Delivered in a coming host-message stage. From a thread other than the game's,
    // waits while the queue is full (until the game takes a batch, or the bridge lets its backend
    // go); the game's own thread never waits.
    void post(std::string target, std::string method, std::string arg) override;
    void postToReceiver(std::string method, std::string arg) override;
    // Messages posted and not yet delivered (main thread).
    size_t pendingMessages() const;
    // How many times a posting thread was held because the queue was full.
    uint64_t postsHeld() const;

    // Main thread. Delivers one message now; false (with a log line) when no component took it.
    bool deliver(std::string_view target, std::string_view method, std::string_view arg);
    // Delivers what is queued, in order, up to kMessagesPerFrame messages; the rest stay queued
    // for the next call. Messages posted meanwhile wait for the next time. Called from a
    // delivered operation, it delivers everything queued at that moment itself.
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

    void releasePosters();
    Object* findTarget(std::string_view name);

    mutable std::mutex mutex_;      // guards queue_, messageTarget_, closing_, held_
    std::condition_variable room_;  // the queue has room again, or the bridge lets go
    std::vector<Queued> queue_;
    std::atomic<bool> queued_{false};  // queue_ may hold messages (set under the lock)
    std::string messageTarget_;
    // The thread that runs the frames (never held by a full queue): the one that made the
    // bridge until a frame runs, then the frames' own (a phone's game is made on one thread and
    // runs on another).
    std::atomic<std::thread::id> gameThread_;
    bool closing_ = false;  // the backend is being let go: posters are not held
    uint64_t held_ = 0;
    // The batch being delivered and its default target, main thread only. Kept between frames
    // and swapped with queue_, so that a frame with few or no messages allocates nothing.
    std::vector<Queued> delivering_;
    size_t deliverNext_ = 0;  // delivering_[deliverNext_...] are still to be delivered
    std::string deliveringTarget_;
    bool inDelivery_ = false;  // a delivered operation called deliverPending again
    // The object the last message went to, and the scene's object count then (findTarget).
    Ref<Object> lastTarget_;
    size_t lastTargetObjects_ = 0;

    // Observers are shared so that a call or delivery can keep the list it started with (an
    // observer may add or remove observers) in a kept buffer, without copying the functions.
    std::vector<std::pair<uint64_t, std::shared_ptr<const CallObserver>>> callObservers_;
    std::vector<std::pair<uint64_t, std::shared_ptr<const MessageObserver>>> messageObservers_;
    std::vector<std::shared_ptr<const CallObserver>> notifyingCalls_;
    std::vector<std::shared_ptr<const MessageObserver>> notifyingMessages_;
    uint64_t nextObserverId_ = 0;
};

}  // namespace platform
