// The Java host for real: the game on a JniHost in a virtual machine made once for this process
// (with -Xcheck:jni, whose warnings are collected), talking to the Java reference host and to
// small hosts of the tests' own (java/farmhoptest).
#include "backends/jni/Jni.h"
#include "backends/jni/JniHost.h"
#include "backends/jni/Jvm.h"
#include "frontend/Simulator.h"
#include "game/core/SharedData.h"
#include "game/core/Signals.h"
#include "game/economy/GameSystemExample.h"
#include "game/economy/JavaActivity.h"
#include "game/economy/LifeManager.h"
#include "game/presentation/Localization.h"
#include "game/rewards/CoinManager.h"
#include "platform/host/HostBridge.h"
#include "platform/log/Log.h"
#include "platform/settings/SettingsStore.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <chrono>
#include <cstdarg>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::HostBridge;

// What the machine prints (its -Xcheck:jni warnings among it).
std::mutex jvmOutputMutex;
std::string jvmOutput;

jint JNICALL collectOutput(FILE*, const char* format, va_list args) {
    char buffer[2048];
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    std::lock_guard lock(jvmOutputMutex);
    jvmOutput.append(buffer, n < 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1));
    return n;
}

std::string takeJvmOutput() {
    std::lock_guard lock(jvmOutputMutex);
    return std::exchange(jvmOutput, {});
}

JavaVM* vm() {
    static JavaVM* made = [] {
        jni::JvmSettings settings;
        settings.classPath = {jni::referenceHostJar(), FARMHOP_TEST_JAR};
        settings.options = {"-Xcheck:jni", "-Xrs", "-XX:-UsePerfData"};
        settings.output = collectOutput;
        std::string error;
        JavaVM* v = jni::processJvm(settings, &error);
        if (!v) ADD_FAILURE() << error;
        return v;
    }();
    return made;
}

JNIEnv* env() {
    return jni::threadEnv(vm());
}

// Calls a static method of farmhoptest.TestHosts; a Java exception fails the test.
template <class... Args>
void hosts(const char* method, const char* signature, Args... args) {
    JNIEnv* e = env();
    jni::LocalFrame frame(e, 8);
    jclass cls = e->FindClass("farmhoptest/TestHosts");
    ASSERT_NE(cls, nullptr) << "farmhoptest.TestHosts is not on the class path";
    jmethodID id = e->GetStaticMethodID(cls, method, signature);
    ASSERT_NE(id, nullptr) << method;
    e->CallStaticVoidMethod(cls, id, args...);
    ASSERT_FALSE(jni::failed(e, method)) << method << " threw";
}

jint hostsInt(const char* method) {
    JNIEnv* e = env();
    jni::LocalFrame frame(e, 4);
    jclass cls = e->FindClass("farmhoptest/TestHosts");
    jint v = e->CallStaticIntMethod(cls, e->GetStaticMethodID(cls, method, "()I"));
    EXPECT_FALSE(jni::failed(e, method));
    return v;
}

std::string hostsString(const char* method) {
    JNIEnv* e = env();
    jni::LocalFrame frame(e, 4);
    jclass cls = e->FindClass("farmhoptest/TestHosts");
    auto s = static_cast<jstring>(
        e->CallStaticObjectMethod(cls, e->GetStaticMethodID(cls, method, "()Ljava/lang/String;")));
    EXPECT_FALSE(jni::failed(e, method));
    if (!s) return {};
    const char* chars = e->GetStringUTFChars(s, nullptr);
    std::string out = chars ? chars : "";
    if (chars) e->ReleaseStringUTFChars(s, chars);
    return out;
}

void startReference(const char* country, bool doubleReward, int maxLives, int refillSeconds) {
    JNIEnv* e = env();
    jni::LocalFrame frame(e, 2);
    hosts("startReference", "(Ljava/lang/String;ZII)V", e->NewStringUTF(country), jboolean(doubleReward),
          jint(maxLives), jint(refillSeconds));
}

struct Message {
    std::string method;
    std::string arg;
    std::thread::id thread;
};

// The shipped game on a JniHost, recording the host calls it makes and the messages it gets.
class JvmGame {
  public:
    explicit JvmGame(std::string settingsFile = {}) : sim_(options(std::move(settingsFile)), out_) {
        auto& bridge = sim_.scene().service<HostBridge>();
        bridge.setBackend(std::make_unique<jni::JniHost>(vm()));
        bridge.observeCalls([this](const platform::HostCallRecord& r) {
            if (r.kind == platform::HostCallRecord::Kind::Instance)
                calls.push_back({std::string(r.method), r.args.empty() ? "" : r.args.front(), {}});
        });
        bridge.observeMessages([this](const platform::HostMessageRecord& r) {
            messages.push_back({std::string(r.method), std::string(r.arg), std::this_thread::get_id()});
        });
        sim_.scene().setLogSink([this](std::string_view line) { log.emplace_back(line); });
    }

    bool logged(std::string_view text) const {
        for (const auto& line : log)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    bool start() { return sim_.start(); }
    frontend::Simulator& sim() { return sim_; }

    // Runs frames, a millisecond apart, until `done` holds (true) or five seconds have passed.
    bool until(const std::function<bool()>& done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            sim_.runFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void runFor(std::chrono::milliseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) {
            sim_.runFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    int count(const std::vector<Message>& list, std::string_view method) const {
        int n = 0;
        for (const auto& m : list) n += m.method == method;
        return n;
    }
    const Message* last(const std::vector<Message>& list, std::string_view method) const {
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (it->method == method) return &*it;
        return nullptr;
    }

    std::vector<Message> calls;
    std::vector<Message> messages;
    std::vector<std::string> log;  // the game's log lines

  private:
    static frontend::SimOptions options(std::string settingsFile) {
        frontend::SimOptions o;
        o.host = frontend::HostMode::Jvm;
        o.quiet = true;
        o.settingsPath = std::move(settingsFile);
        return o;
    }
    std::ostringstream out_;
    frontend::Simulator sim_;
};

struct JvmTest : ::testing::Test {
    void SetUp() override {
        ASSERT_NE(vm(), nullptr);
        takeJvmOutput();
    }
    void TearDown() override {
        // Whatever a test did, the machine had nothing to warn about.
        EXPECT_EQ(takeJvmOutput(), "");
    }
};

TEST_F(JvmTest, TheReferenceHostKeepsTheWholeContractWithTheGame) {
    startReference("JP", true, 5, 180);
    JvmGame game;
    ASSERT_TRUE(game.start());

    // At start: the country, the lives, the refill period, the entries and the double-reward
    // period, all from the host.
    ASSERT_TRUE(game.until([&] { return game.count(game.messages, "clearRewardedVideo") == 1; }));
    EXPECT_EQ(game::Localization::Instance(game.sim().scene())->language, 1);  // Japanese
    EXPECT_TRUE(game::Signals::Instance(game.sim().scene())->doubleReward);
    EXPECT_EQ(game::LifeManager::Instance(game.sim().scene())->maxHp, 5);
    EXPECT_EQ(game::LifeManager::Instance(game.sim().scene())->numHp, 5);
    ASSERT_NE(game.last(game.messages, "setRefillPeriod"), nullptr);
    EXPECT_EQ(game.last(game.messages, "setRefillPeriod")->arg, "180");
    EXPECT_EQ(game.last(game.messages, "hpTimeSync")->arg, "-1");

    // A run spends a life: spendHP "1", answered with the new count and the refill time.
    EXPECT_EQ(game.sim().press("CheckLifeButton"), "");
    ASSERT_EQ(game.count(game.calls, "spendHP"), 1);
    EXPECT_EQ(game.last(game.calls, "spendHP")->arg, "1");
    ASSERT_TRUE(game.until([&] { return game.count(game.messages, "hpNumSync") == 2; }));
    EXPECT_EQ(game.last(game.messages, "hpNumSync")->arg, "4");
    const int refillIn = std::stoi(game.last(game.messages, "hpTimeSync")->arg);
    EXPECT_GE(refillIn, 179);
    EXPECT_LE(refillIn, 180);
    EXPECT_EQ(game::LifeManager::Instance(game.sim().scene())->numHp, 4);
    EXPECT_EQ(hostsInt("runningLives"), 4);

    // Coins: each award is credited and the new total comes back.
    game::JavaActivity::Instance(game.sim().scene())->askForCoin(12);
    ASSERT_TRUE(game.until([&] { return game::CoinManager::Instance(game.sim().scene())->numCoin == 12; }));
    EXPECT_EQ(game.last(game.calls, "earnEntryFromReward")->arg, "12");

    // A big chest: the advert, then "gameResume", pays the reward shown on the cover, once.
    auto system = game::GameSystemExample::Instance(game.sim().scene());
    system->ShowRewardCover();
    const int reward = system->numCoinGet;
    EXPECT_EQ(reward % 2, 0);  // doubled in the double-reward period
    system->ShowAdsBeforeClaim();
    EXPECT_EQ(game.count(game.calls, "showInterstitialAd"), 1);
    EXPECT_TRUE(game::Signals::Instance(game.sim().scene())->pause);
    ASSERT_TRUE(game.until([&] { return game.count(game.messages, "gameResume") == 1; }));
    EXPECT_FALSE(game::Signals::Instance(game.sim().scene())->pause);
    ASSERT_TRUE(
        game.until([&] { return game::CoinManager::Instance(game.sim().scene())->numCoin == 12 + reward; }));
    game.runFor(std::chrono::milliseconds(200));
    EXPECT_EQ(game.count(game.calls, "earnEntryFromReward"), 2);
    EXPECT_EQ(game.last(game.calls, "earnEntryFromReward")->arg, std::to_string(reward));
    EXPECT_EQ(game.count(game.messages, "gameResume"), 1);
    EXPECT_EQ(hostsInt("runningEntries"), 12 + reward);

    // A rewarded video refills the lives.
    game::JavaActivity::Instance(game.sim().scene())->showRewardedVideoWithType(30);
    ASSERT_TRUE(game.until([&] { return game.count(game.messages, "onRewardedVideoCompleted") == 1; }));
    EXPECT_EQ(game.last(game.messages, "onRewardedVideoCompleted")->arg, "30");
    EXPECT_EQ(game::LifeManager::Instance(game.sim().scene())->numHp, 5);

    // The optional methods: the run's end joins the host's best-of list, a buzz is taken, and
    // neither is refused (no log line, so the game keeps asking).
    game::VarDataBase::instance(game.sim().scene())->HowFar = 9;
    game::JavaActivity::Instance(game.sim().scene())->ReportRunEnd();
    game::JavaActivity::Instance(game.sim().scene())->vibrate(40);
    game::VarDataBase::instance(game.sim().scene())->HowFar = 3;
    game::JavaActivity::Instance(game.sim().scene())->ReportRunEnd();
    EXPECT_EQ(hostsString("runningBest"), "9," + std::to_string(12 + reward) + ";3,0");
    EXPECT_EQ(game.count(game.calls, "runEnded"), 2);
    EXPECT_EQ(game.count(game.calls, "vibrate"), 1);
    EXPECT_FALSE(game.logged("no method"));
}

TEST_F(JvmTest, AClockMovedBackNeverLeavesARefillMoreThanOnePeriodAway) {
    constexpr jlong kStart = 1'769'860'800'000;  // 2026-01-31 12:00 UTC
    constexpr jlong kSevenYears = 7LL * 365 * 24 * 3600 * 1000;
    hosts("startClocked", "(IIJ)V", jint(5), jint(180), kStart);
    JvmGame game;
    ASSERT_TRUE(game.start());
    ASSERT_TRUE(game.until([&] { return game.count(game.messages, "hpTimeSync") == 1; }));
    EXPECT_EQ(game.sim().press("CheckLifeButton"), "");
    ASSERT_TRUE(game.until([&] { return game.count(game.messages, "hpTimeSync") == 2; }));
    EXPECT_EQ(game.last(game.messages, "hpTimeSync")->arg, "180");

    // The device's clock goes back seven years; the next spend answers with at most one period.
    hosts("setClock", "(J)V", kStart - kSevenYears);
    game::JavaActivity::Instance(game.sim().scene())->useOneHp();
    ASSERT_TRUE(game.until([&] { return game.count(game.messages, "hpTimeSync") == 3; }));
    EXPECT_EQ(game.last(game.messages, "hpNumSync")->arg, "3");
    EXPECT_EQ(game.last(game.messages, "hpTimeSync")->arg, "180");
    // And the life comes one period later on the clock as it now is.
    hosts("setClock", "(J)V", kStart - kSevenYears + 180'000);
    game::JavaActivity::Instance(game.sim().scene())->useOneHp();
    ASSERT_TRUE(game.until([&] { return game.count(game.messages, "hpTimeSync") == 4; }));
    EXPECT_EQ(game.last(game.messages, "hpNumSync")->arg, "3");  // one back, one spent
    EXPECT_EQ(game.last(game.messages, "hpTimeSync")->arg, "180");
}

TEST_F(JvmTest, TheCountryAndTheDoubleRewardPeriodComeFromTheHostAtStart) {
    startReference("US", false, 3, 60);
    JvmGame game;
    ASSERT_TRUE(game.start());
    ASSERT_TRUE(game.until([&] { return game.count(game.messages, "clearDoubleReward") == 1; }));
    EXPECT_EQ(game.last(game.messages, "setCountry")->arg, "US");
    EXPECT_EQ(game::Localization::Instance(game.sim().scene())->language, 0);
    EXPECT_FALSE(game::Signals::Instance(game.sim().scene())->doubleReward);
    EXPECT_EQ(game::LifeManager::Instance(game.sim().scene())->maxHp, 3);
}

TEST_F(JvmTest, AJavaExceptionInAHostMethodIsLoggedAndTheGameGoesOn) {
    hosts("startThrowing", "()V");
    JvmGame game;
    ASSERT_TRUE(game.start());
    ASSERT_TRUE(game.until([&] { return game.count(game.messages, "setMaxHp") == 1; }));
    EXPECT_EQ(game.sim().press("CheckLifeButton"), "");
    EXPECT_TRUE(
        game.logged("host: \"app.quenby.game.sdk.MainPageV4Activity.spendHP\" threw: "
                    "java.lang.IllegalStateException: the lives service is down"))
        << (game.log.empty() ? "" : game.log.back());
    // Nothing is left pending in the machine, and the host still answers the next request.
    EXPECT_FALSE(env()->ExceptionCheck());
    game::JavaActivity::Instance(game.sim().scene())->askForCoin(7);
    ASSERT_TRUE(game.until([&] { return game::CoinManager::Instance(game.sim().scene())->numCoin == 7; }));
}

TEST_F(JvmTest, MissingClassesAndMethodsAreLoggedOnceAndDoNothing) {
    jni::JniHost host(vm());
    platform::LogCapture log;
    EXPECT_FALSE(host.construct("farmhoptest.NoSuchHost"));
    EXPECT_FALSE(host.callStatic("farmhoptest.NoSuchHost", "getInstance"));
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("there is no class \"farmhoptest.NoSuchHost\""));

    log.clear();
    // Getters that are absent, return no object or return null give no handle.
    EXPECT_FALSE(host.callStatic("farmhoptest.CountingHost", "getOther"));
    EXPECT_FALSE(host.callStatic("farmhoptest.CountingHost", "getOther"));
    EXPECT_FALSE(host.callStatic("farmhoptest.CountingHost", "noObject"));
    EXPECT_FALSE(host.callStatic("farmhoptest.CountingHost", "nothing"));
    ASSERT_EQ(log.lines().size(), 3u);
    EXPECT_TRUE(log.contains("\"farmhoptest.CountingHost.noObject\": it does not return an object"));
    EXPECT_TRUE(log.contains("\"farmhoptest.CountingHost.nothing\" returned null"));

    log.clear();
    platform::HostHandle counting = host.callStatic("farmhoptest.CountingHost", "getInstance");
    ASSERT_TRUE(counting);
    EXPECT_FALSE(host.call(counting, "shout", {"x"}));
    EXPECT_FALSE(host.call(counting, "shout", {"y"}));
    EXPECT_FALSE(host.call(counting, "ping", {"a", "b"}));
    EXPECT_FALSE(host.call(counting, "fail", {}));
    EXPECT_FALSE(host.call(counting, "fail", {}));
    EXPECT_FALSE(host.call({}, "ping", {}));  // no handle: its failure was logged when it was asked for
    ASSERT_EQ(log.lines().size(), 4u);
    EXPECT_EQ(log.lines()[0],
              "host: there is no method \"farmhoptest.CountingHost.shout\"(String); requests that need it do "
              "nothing");
    EXPECT_EQ(
        log.lines()[2],
        "host: \"farmhoptest.CountingHost.fail\" threw: java.lang.UnsupportedOperationException: not today");
    EXPECT_FALSE(env()->ExceptionCheck());
}

TEST_F(JvmTest, TextCrossesBothWaysIntactAndBadTextArrivesReplaced) {
    JvmGame game;
    ASSERT_TRUE(game.start());
    jni::JniHost& host = dynamic_cast<jni::JniHost&>(game.sim().scene().service<HostBridge>().backend());
    platform::HostHandle counting = host.callStatic("farmhoptest.CountingHost", "getInstance");
    ASSERT_TRUE(counting);
    // CountingHost.echo sends its argument back as the argument of a message: text goes to Java
    // as UTF-16 and comes back as UTF-8; what is not UTF-8 arrives as U+FFFD.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "plain"},
        {"", ""},
        {"日本 \xF0\x9F\x90\x94 ünï", "日本 \xF0\x9F\x90\x94 ünï"},  // two- to four-byte forms
        {std::string("nul\0inside", 10), std::string("nul\0inside", 10)},
        {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},
        {"cut \xE6\x97", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& [sent, expected] : cases) {
        EXPECT_TRUE(host.call(counting, "echo", {sent}));
        game.sim().runFrames(1);
        const Message* echoed = game.last(game.messages, "lifeRecover");
        ASSERT_NE(echoed, nullptr);
        EXPECT_EQ(echoed->arg, expected) << sent;
        game.messages.clear();
    }
}

TEST_F(JvmTest, AHundredThousandMessagesFromFourJavaThreadsArriveInOrderOnTheGameThread) {
    startReference("US", false, 5, 180);
    JvmGame game;
    ASSERT_TRUE(game.start());
    constexpr int kThreads = 4;
    constexpr int kPerThread = 25000;
    JNIEnv* e = env();
    {
        jni::LocalFrame frame(e, 4);
        hosts("startFlood", "(IILjava/lang/String;Ljava/lang/String;)V", jint(kThreads), jint(kPerThread),
              e->NewStringUTF("GameSystem"), e->NewStringUTF("lifeRecover"));
    }
    // Frames run while the threads send: deliveries interleave with arrivals.
    std::vector<int> next(kThreads, 0);
    int arrived = 0;
    bool inOrder = true;
    bool onGameThread = true;
    size_t seen = 0;
    const auto gameThread = std::this_thread::get_id();
    ASSERT_TRUE(game.until([&] {
        for (; seen < game.messages.size(); ++seen) {
            const Message& m = game.messages[seen];
            if (m.method != "lifeRecover") continue;
            ++arrived;
            onGameThread = onGameThread && m.thread == gameThread;
            const auto colon = m.arg.find(':');
            const int t = std::stoi(m.arg.substr(0, colon));
            const int i = std::stoi(m.arg.substr(colon + 1));
            inOrder = inOrder && t >= 0 && t < kThreads && next[t] == i;
            if (t >= 0 && t < kThreads) next[t] = i + 1;
        }
        return arrived == kThreads * kPerThread;
    }));
    hosts("joinFlood", "()V");
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(onGameThread);
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kPerThread) << "thread " << t;
}

// The flood a busy host can send: 400,000 lives messages from four Java threads while frames run.
// Every frame delivers a bounded share and the rest waits in order; the queue stays bounded (the
// senders are held while it is full); the settings file is written as the game runs and holds
// the last count once the flood is over.
TEST_F(JvmTest, FourHundredThousandLivesMessagesAreDeliveredInBoundedFramesAndSavedAsTheGameRuns) {
    startReference("US", false, 5, 180);
    char folder[] = "/tmp/farmhop-jni-flood-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/settings.json";
    JvmGame game(file);
    ASSERT_TRUE(game.start());
    {
        // As the phone's game writes its settings: on a thread of its own.
        platform::settings(game.sim().scene()).setBackgroundWrites(true);
    }
    ASSERT_TRUE(game.until([&] { return game.count(game.messages, "clearDoubleReward") == 1; }));
    game.messages.clear();
    auto& bridge = game.sim().scene().service<HostBridge>();
    constexpr int kThreads = 4;
    constexpr int kPerThread = 100000;
    JNIEnv* e = env();
    {
        jni::LocalFrame frame(e, 4);
        hosts("startNumberFlood", "(IILjava/lang/String;Ljava/lang/String;)V", jint(kThreads),
              jint(kPerThread), e->NewStringUTF("GameSystem"), e->NewStringUTF("hpNumSync"));
    }
    const auto inode = [&] {
        struct stat info {};
        return ::stat(file.c_str(), &info) == 0 ? info.st_ino : ino_t{0};
    };
    std::vector<int> next(kThreads, 0);
    size_t seen = 0;
    bool inOrder = true;
    int writes = 0;
    size_t mostPerFrame = 0, mostWaiting = 0;
    ino_t lastInode = inode();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (seen < size_t{kThreads} * kPerThread && std::chrono::steady_clock::now() < limit) {
        const size_t before = game.messages.size();
        game.sim().runFrames(1);
        mostPerFrame = std::max(mostPerFrame, game.messages.size() - before);
        mostWaiting = std::max(mostWaiting, bridge.pendingMessages());
        if (const ino_t now = inode(); now != lastInode) {
            lastInode = now;
            ++writes;
        }
        for (; seen < game.messages.size(); ++seen) {
            const int v = std::stoi(game.messages[seen].arg);
            const int t = v / kPerThread;
            inOrder = inOrder && t >= 0 && t < kThreads && next[t] == v % kPerThread;
            if (t >= 0 && t < kThreads) next[t] = v % kPerThread + 1;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    hosts("joinFlood", "()V");
    ASSERT_EQ(seen, size_t{kThreads} * kPerThread);
    EXPECT_TRUE(inOrder);
    EXPECT_LE(mostPerFrame, HostBridge::kMessagesPerFrame);
    EXPECT_LE(mostWaiting, 2 * HostBridge::kMaxQueued);
    EXPECT_GT(writes, 0);  // written while the game ran, not only as it ended
    const int last = std::stoi(game.messages.back().arg);
    EXPECT_EQ(game::LifeManager::Instance(game.sim().scene())->numHp, last);
    {
        EXPECT_TRUE(
            platform::settings(game.sim().scene()).waitForWrites());  // what the game does as it pauses
    }
    std::ifstream in(file);
    const auto saved = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(saved.is_object());
    EXPECT_EQ(saved["values"]["NUMLIFE"], last);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

int countingField(const char* name) {
    JNIEnv* e = env();
    jni::LocalFrame frame(e, 2);
    jclass cls = e->FindClass("farmhoptest/CountingHost");
    return e->GetStaticIntField(cls, e->GetStaticFieldID(cls, name, "I"));
}

TEST_F(JvmTest, AHundredThousandHostCallsLeaveNoLocalReferenceAndNoWarning) {
    jni::JniHost host(vm());
    platform::HostHandle counting = host.callStatic("farmhoptest.CountingHost", "getInstance");
    ASSERT_TRUE(counting);
    const int plainBefore = countingField("plain");
    const int argBefore = countingField("withArg");
    const std::vector<std::string> none;
    const std::vector<std::string> one = {"x"};
    // Called from a thread of this process's own: the machine did not make it, so the host
    // attaches it once and it is detached when it ends.
    std::thread caller([&] {
        for (int i = 0; i < 50000; ++i) {
            host.call(counting, "ping", none);
            host.call(counting, "ping", one);
        }
    });
    caller.join();
    EXPECT_EQ(countingField("plain") - plainBefore, 50000);
    EXPECT_EQ(countingField("withArg") - argBefore, 50000);
    EXPECT_EQ(hostsInt("threadsNamedFarmhop"), 0);
    // -Xcheck:jni warns when a thread's local references outgrow their capacity, and about any
    // exception not checked for: TearDown finds no warning.
}

TEST_F(JvmTest, TheLeakCheckWouldSeeLeakedLocalReferences) {
    // The check the test above relies on: local references left behind make -Xcheck:jni warn.
    JNIEnv* e = env();
    {
        jni::LocalFrame frame(e, 16);
        for (int i = 0; i < 64; ++i) e->NewStringUTF("leak");
    }
    EXPECT_NE(takeJvmOutput().find("JNI local refs"), std::string::npos);
}

}  // namespace
