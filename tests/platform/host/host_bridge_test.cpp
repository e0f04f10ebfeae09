#include "platform/host/HostBridge.h"

#include "support/TestScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace {

using platform::HostBridge;
using platform::HostCallRecord;
using platform::LogCapture;

// A receiver with one message that takes the text and one that takes nothing, and ordinary
// operations that no message may reach: one of another name, one that shares a message's name.
class Inbox : public platform::Component {
  public:
    static void bind(platform::KindBuilder<Inbox>& k) {
        k.name("HostTestInbox");
        k.message<&Inbox::note>("note");
        k.message<&Inbox::ping>("ping");
        k.op<&Inbox::payOut>("payOut");
        k.op<&Inbox::pingWith>("ping");
    }
    void note(std::string s) { got.push_back("note:" + s); }
    void ping() { got.push_back("ping"); }
    void payOut() { got.push_back("paid"); }
    void pingWith(std::string s) { got.push_back("ping:" + s); }
    std::vector<std::string> got;
};

// A host class that records its calls, answers "ask" with a message, and counts its frames.
class EchoHost : public platform::HostActivity {
  public:
    // Records the call before judging it, so a refused one is kept too. The result tells the
    // bridge whether the method exists: "ask" and "quiet" give true, "fly" gives false and is
    // reported as no such method. Just the first argument is recorded, as in "ask(12)".
    bool call(std::string_view method, const std::vector<std::string>& args) override {
        calls.push_back(std::string(method) + "(" + (args.empty() ? "" : args[0]) + ")");
        // No target is named, so the answer goes to the one set with setMessageTarget. at(0)
        // throws when "ask" comes without an argument.
        if (method == "ask") sendMessage("note", "answer " + args.at(0));
        return method == "ask" || method == "quiet";
    }
    void onStart() override { ++starts; }
    void update(float dt) override { seconds += dt; }
    std::vector<std::string> calls;
    int starts = 0;
    float seconds = 0;
};

constexpr const char* kPath = "org.example.TestActivity";

// The members are set up in the order written: scene must stay first, because the two references
// are taken from it.
struct Bridged {
    platform::Scene scene;
    HostBridge& bridge = scene.service<HostBridge>();
    Inbox& inbox = scene.createObject("Receiver").addComponent<Inbox>();
    Bridged() {
        // This registers the class and the name of its static getter but starts nothing; the
        // getter returns an empty handle until construct has run.
        bridge.inProcess().defineClass<EchoHost>(kPath, "getActivity");
        bridge.setMessageTarget("Receiver");
    }
};

TEST(HostBridge, GameObtainsTheRunningObjectAndCallsItByNameWithObserversSeeingEveryCall) {
    Bridged t;
    std::vector<std::string> seen;
    t.bridge.observeCalls([&](const HostCallRecord& r) {
        // Indexed by the numeric value of r.kind, so the order here has to match the enum's.
        const char* kinds[] = {"new", "static", "call"};
        seen.push_back(std::string(kinds[static_cast<int>(r.kind)]) + " " + std::string(r.classPath) + " " +
                       std::string(r.method) + " " + std::to_string(r.args.size()));
    });
    ASSERT_TRUE(t.bridge.construct(kPath));
    const platform::HostHandle activity = t.bridge.callStatic(kPath, "getActivity");
    ASSERT_TRUE(activity);
    EXPECT_TRUE(t.bridge.call(activity, "quiet", {}));
    EXPECT_TRUE(t.bridge.call(activity, "ask", {"12"}));

    auto host = t.bridge.inProcess().runningAs<EchoHost>(kPath);
    ASSERT_TRUE(host);
    EXPECT_EQ(host->starts, 1);
    EXPECT_EQ(host->calls, (std::vector<std::string>{"quiet()", "ask(12)"}));
    // A construct record has no method and a record of an instance call has no class path, which
    // leaves two spaces in a row.
    EXPECT_EQ(seen, (std::vector<std::string>{"new " + std::string(kPath) + "  0",
                                              "static " + std::string(kPath) + " getActivity 0",
                                              "call  quiet 0", "call  ask 1"}));
    // A second construct makes a light object; the running one stays.
    t.bridge.construct(kPath);
    EXPECT_EQ(t.bridge.inProcess().running(kPath), host);

    // The answer arrives in the next frame's host-message stage, not during the call.
    EXPECT_TRUE(t.inbox.got.empty());
    t.scene.frame(0.25f);
    EXPECT_EQ(t.inbox.got, (std::vector<std::string>{"note:answer 12"}));
    EXPECT_FLOAT_EQ(host->seconds, 0.25f);
}

TEST(HostBridge, FailedCallsAreReportedWithTheClassAndMethod) {
    Bridged t;
    LogCapture logs;
    EXPECT_FALSE(t.bridge.construct("org.example.Missing"));
    EXPECT_FALSE(t.bridge.callStatic(kPath, "getOther"));
    // No object constructed yet: the class has no running object to return.
    EXPECT_FALSE(t.bridge.callStatic(kPath, "getActivity"));
    EXPECT_FALSE(t.bridge.call({}, "ask", {"1"}));
    t.bridge.construct(kPath);
    EXPECT_FALSE(t.bridge.call(t.bridge.callStatic(kPath, "getActivity"), "fly", {}));
    EXPECT_EQ(logs.lines(),
              (std::vector<std::string>{
                  "host: cannot construct \"org.example.Missing\": no such class",
                  "host: cannot call \"org.example.TestActivity\".\"getOther\": no such static method",
                  "host: \"org.example.TestActivity\".\"getActivity\" returned no object: the class has no "
                  "running object",
                  "host: cannot call \"ask\": no host object was obtained",
                  "host: cannot call org.example.TestActivity.\"fly\": no such method"}));
}

TEST(HostBridge, MessagesFromAnotherThreadArriveInOrderOnTheMainThread) {
    Bridged t;
    std::vector<std::thread::id> threads;
    // threads is filled without a lock: observers run during delivery, on the thread that runs the
    // frame, not on the one that posts.
    t.bridge.observeMessages(
        [&](const platform::HostMessageRecord&) { threads.push_back(std::this_thread::get_id()); });
    std::thread sender([&] {
        for (int i = 0; i < 200; ++i) t.bridge.postToReceiver("note", std::to_string(i));
    });
    // Joined first, so all 200 messages are queued before anything is counted and the test has one
    // thread again.
    sender.join();
    EXPECT_EQ(t.bridge.pendingMessages(), 200u);
    EXPECT_TRUE(t.inbox.got.empty());
    t.scene.frame(1.f / 60.f);
    ASSERT_EQ(t.inbox.got.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(t.inbox.got[i], "note:" + std::to_string(i));
    for (auto id : threads) EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_EQ(t.bridge.pendingMessages(), 0u);
}

// A flood from another thread while frames run: each frame delivers a bounded share, the queue
// stays bounded (the sender is held while it is full), and every message arrives in order.
TEST(HostBridge, AFloodIsDeliveredInBoundedFramesFromABoundedQueueLosingNothing) {
    Bridged t;
    constexpr int kMessages = 3 * static_cast<int>(HostBridge::kMaxQueued) + 7;
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        for (int i = 0; i < kMessages; ++i) t.bridge.postToReceiver("note", std::to_string(i));
        sent = true;
    });
    // The sender fills the queue before the first frame and is held.
    while (t.bridge.postsHeld() == 0) std::this_thread::yield();
    EXPECT_EQ(t.bridge.pendingMessages(), HostBridge::kMaxQueued);
    size_t most = 0;
    size_t mostWaiting = 0;
    int frames = 0;
    while (!sent || t.bridge.pendingMessages() > 0) {
        const size_t before = t.inbox.got.size();
        t.scene.frame(1.f / 60.f);
        ++frames;
        most = std::max(most, t.inbox.got.size() - before);
        mostWaiting = std::max(mostWaiting, t.bridge.pendingMessages());
        if (frames % 4 == 0) std::this_thread::yield();
    }
    sender.join();
    ASSERT_EQ(t.inbox.got.size(), static_cast<size_t>(kMessages));
    for (int i = 0; i < kMessages; ++i) ASSERT_EQ(t.inbox.got[i], "note:" + std::to_string(i));
    EXPECT_LE(most, HostBridge::kMessagesPerFrame);
    EXPECT_LE(mostWaiting, 2 * HostBridge::kMaxQueued);
    EXPECT_GE(frames, kMessages / static_cast<int>(HostBridge::kMessagesPerFrame));

    // The game's own thread is never held: it may queue past the bound.
    for (size_t i = 0; i < HostBridge::kMaxQueued + 10; ++i) t.bridge.postToReceiver("ping", "");
    EXPECT_EQ(t.bridge.pendingMessages(), HostBridge::kMaxQueued + 10);
}

// A backend whose message path holds a lock of its own while it posts, as the Java one does,
// and takes that lock when it is let go.
class LockingBackend final : public platform::HostBackend {
  public:
    std::mutex& slot;
    platform::HostMessageSink* sink = nullptr;
    explicit LockingBackend(std::mutex& s) : slot(s) {}
    void attach(platform::HostMessageSink* to) override {
        std::lock_guard lock(slot);
        sink = to;
    }
    platform::HostHandle construct(std::string_view) override { return {}; }
    platform::HostHandle callStatic(std::string_view, std::string_view) override { return {}; }
    bool call(const platform::HostHandle&, std::string_view, const std::vector<std::string>&) override {
        return false;
    }
};

TEST(HostBridge, ASenderHeldByAFullQueueDoesNotKeepTheGameFromLettingItsBackendGo) {
    Bridged t;
    std::mutex slot;
    auto owned = std::make_unique<LockingBackend>(slot);
    LockingBackend* backend = owned.get();
    t.bridge.setBackend(std::move(owned));
    for (size_t i = 0; i < HostBridge::kMaxQueued; ++i) t.bridge.postToReceiver("ping", "");
    std::thread sender([&] {
        std::lock_guard lock(slot);
        if (backend->sink) backend->sink->postToReceiver("note", "late");
    });
    while (t.bridge.postsHeld() == 0) std::this_thread::yield();
    t.bridge.setBackend(std::make_unique<platform::InProcessHost>());  // takes the slot's lock
    sender.join();
    EXPECT_EQ(t.bridge.pendingMessages(), HostBridge::kMaxQueued + 1);
}

// Answers "forward" with a "note" message; for "now" it also delivers what is queued at once.
class Forwarder : public platform::Component {
  public:
    static void bind(platform::KindBuilder<Forwarder>& k) {
        k.name("HostTestForwarder");
        k.message<&Forwarder::forward>("forward");
    }
    void forward(std::string s) {
        auto& bridge = scene().service<HostBridge>();
        bridge.postToReceiver("note", s + "!");
        if (s == "now") bridge.deliverPending();
    }
};

TEST(HostBridge, MessagesSentWhileDeliveringKeepTheirOrderFrameAfterFrame) {
    Bridged t;
    t.scene.findByName("Receiver")->addComponent<Forwarder>();
    // An observer that replaces itself: the new one sees only later deliveries.
    std::vector<std::string> seen;
    // Captured by reference, because the id is known only once observeMessages returns; it is set
    // before the first message is delivered.
    uint64_t first = 0;
    first = t.bridge.observeMessages([&](const platform::HostMessageRecord& m) {
        seen.push_back("first " + std::string(m.arg));
        // The callback goes on using its captures after this, so the bridge has to keep a removed
        // observer alive until it returns.
        t.bridge.removeObserver(first);
        t.bridge.observeMessages([&](const platform::HostMessageRecord& later) {
            seen.push_back("second " + std::string(later.arg));
        });
    });
    for (int round = 0; round < 3; ++round) {
        const std::string r = std::to_string(round);
        t.inbox.got.clear();
        t.bridge.postToReceiver("forward", "a" + r);
        t.bridge.postToReceiver("forward", "now");
        t.bridge.postToReceiver("note", "z" + r);
        t.scene.frame(1.f / 60.f);
        // Posted during the frame's delivery: delivered by the nested call, in posting order,
        // before the rest of the frame's batch.
        EXPECT_EQ(t.inbox.got, (std::vector<std::string>{"note:a" + r + "!", "note:now!", "note:z" + r}))
            << "round " << round;
        EXPECT_EQ(t.bridge.pendingMessages(), 0u);
    }
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], "first a0");
    // The next message delivered is the second forward of the batch; the reply "a0!" is waiting in
    // the queue for the nested delivery.
    EXPECT_EQ(seen[1], "second now");
    // The five are two forwards, their two replies and the note. Of 3 * 5 = 15, the first observer
    // sees one and its replacement 14.
    EXPECT_EQ(seen.size(), 15u);  // five deliveries a round, each seen once
}

TEST(HostBridge, MessagesNobodyTakesAreLoggedAndDroppedAndTextIsPassedAsItIs) {
    Bridged t;
    std::vector<std::string> delivered;
    t.bridge.observeMessages([&](const platform::HostMessageRecord& m) {
        delivered.push_back(std::string(m.target) + "." + std::string(m.method) + "=" + std::string(m.arg));
    });
    LogCapture logs;
    t.bridge.post("Nobody", "note", "x");
    t.bridge.postToReceiver("unknownOp", "y");
    t.bridge.postToReceiver("ping", "discarded");
    t.bridge.postToReceiver("payOut", "");
    t.bridge.post("Receiver", "payOut", "");
    t.bridge.postToReceiver("note", "../../etc/passwd; $(rm -rf /)\n%s");
    t.scene.frame(1.f / 60.f);
    EXPECT_EQ(t.inbox.got, (std::vector<std::string>{"ping", "note:../../etc/passwd; $(rm -rf /)\n%s"}));
    EXPECT_EQ(delivered, (std::vector<std::string>{"Receiver.ping=discarded",
                                                   "Receiver.note=../../etc/passwd; $(rm -rf /)\n%s"}));
    EXPECT_EQ(
        logs.lines(),
        (std::vector<std::string>{
            "host message \"note\" to \"Nobody\": no such object; dropped",
            "host message \"unknownOp\" to \"Receiver\": no component there has that operation; dropped",
            "host message \"payOut\" to \"Receiver\": no component there has that operation; dropped",
            "host message \"payOut\" to \"Receiver\": no component there has that operation; dropped"}));
}

TEST(HostBridge, HostObjectLaunchedByTheFrontEndIsStartedOnceAndReturnedByTheGetter) {
    platform::Scene scene;
    auto launched = std::make_shared<EchoHost>();
    {
        auto host = std::make_unique<platform::InProcessHost>();
        host->defineClass<EchoHost>(kPath, "getActivity");
        ASSERT_TRUE(host->setRunning(kPath, launched));
        EXPECT_FALSE(launched->started());  // no bridge yet: it cannot send
        // Installing the backend attaches it to the bridge, and that is when the object set as
        // running is started.
        scene.service<HostBridge>().setBackend(std::move(host));
    }
    auto& bridge = scene.service<HostBridge>();
    EXPECT_TRUE(launched->started());
    EXPECT_EQ(launched->starts, 1);
    bridge.construct(kPath);
    EXPECT_TRUE(bridge.call(bridge.callStatic(kPath, "getActivity"), "quiet", {}));
    EXPECT_EQ(launched->calls, std::vector<std::string>{"quiet()"});
    EXPECT_EQ(launched->starts, 1);
}

// Another kind of backend (as one reaching a virtual machine would be) slots in behind the same
// bridge: calls reach it, and what it posts from its own thread is delivered like any message.
class ForeignBackend : public platform::HostBackend {
  public:
    struct Ref : platform::HostObjectRef {};
    // The flag belongs to the test, so it can be read after the backend is destroyed; it has to
    // outlive the backend.
    explicit ForeignBackend(bool& attached) : attached_(attached) {}
    // A null sink means the backend is being detached.
    void attach(platform::HostMessageSink* s) override {
        sink = s;
        attached_ = s != nullptr;
    }
    platform::HostHandle construct(std::string_view) override { return {}; }
    platform::HostHandle callStatic(std::string_view, std::string_view) override {
        return platform::HostHandle(std::make_shared<Ref>());
    }
    bool call(const platform::HostHandle& object, std::string_view method,
              const std::vector<std::string>& args) override {
        if (!dynamic_cast<Ref*>(object.target())) return false;
        // The name and arguments are copied into the thread. Joining it means the message is
        // queued by the time call returns, which lets the test run a single frame.
        std::thread([this, m = std::string(method), a = args] {
            sink->postToReceiver("note", m + a.at(0));
        }).join();
        return true;
    }
    platform::HostMessageSink* sink = nullptr;

  private:
    bool& attached_;
};

TEST(HostBridge, AnotherBackendSlotsInBehindTheSameInterface) {
    Bridged t;
    bool attached = false;
    t.bridge.setBackend(std::make_unique<ForeignBackend>(attached));
    EXPECT_TRUE(attached);
    EXPECT_TRUE(t.bridge.call(t.bridge.callStatic("any.Class", "get"), "spend", {"1"}));
    t.scene.frame(1.f / 60.f);
    EXPECT_EQ(t.inbox.got, std::vector<std::string>{"note:spend1"});
    // Asking for the in-process host again puts a fresh one in its place; the other is let go.
    platform::InProcessHost& fresh = t.bridge.inProcess();
    EXPECT_FALSE(attached);
    EXPECT_EQ(&t.bridge.backend(), &fresh);
}

}  // namespace
