#include "frontend/DesktopHost.h"

#include "game/core/Parameters.h"
#include "platform/clock/Clock.h"
#include "platform/host/HostBridge.h"
#include "platform/settings/SettingsStore.h"
#include "support/TestScene.h"

#include <gtest/gtest.h>
#include <cmath>

#include <filesystem>

using namespace platform;
using frontend::DesktopHost;
using testing_support::runFor;
using testing_support::runFrames;

namespace {

struct Received {
    std::string method;
    std::string arg;
    double t;
    // The time is left out of the comparison, so an expected list can write 0 for it and still
    // match messages that came at different moments.
    bool operator==(const Received& o) const { return method == o.method && arg == o.arg; }
};

// The list lives outside the scene because the receiver dies with it, while messages must stay
// readable across a restart. It is shared by the tests of the process, hence the clearing in
// SetUp.
std::vector<Received>& inbox() {
    static std::vector<Received> r;
    return r;
}

// Stands in for the game's message receiver: records every message of the host contract.
class HostInbox : public Component {
  public:
    template <int I>
    void take(std::string s) {
        inbox().push_back({kNames[I], std::move(s), scene().time()});
    }
    static constexpr const char* kNames[] = {"setEntries",         "updateEntryUI",
                                             "setCountry",         "setDoubleReward",
                                             "clearDoubleReward",  "setRewardedVideo",
                                             "clearRewardedVideo", "setMaxHp",
                                             "setRefillPeriod",    "hpNumSync",
                                             "hpTimeSync",         "gamePause",
                                             "gameResume",         "onRewardedVideoCompleted"};
    static void bind(KindBuilder<HostInbox>& k) {
        k.name("DesktopHostTestInbox");
        // The length must equal the number of entries in kNames. A smaller one would leave the
        // last messages unbound and unrecorded; a larger one would read past the array.
        bindAll(k, std::make_integer_sequence<int, 14>());
    }
    template <int... I>
    static void bindAll(KindBuilder<HostInbox>& k, std::integer_sequence<int, I...>) {
        (k.template message<&HostInbox::take<I>>(kNames[I]), ...);
    }
};

// Returns copies in order of arrival, which stay valid when the inbox is cleared or grows. The
// result may be empty, so back() on it needs a message known to have come.
std::vector<Received> named(const std::string& method) {
    std::vector<Received> out;
    for (const auto& r : inbox())
        if (r.method == method) out.push_back(r);
    return out;
}

struct DesktopHostTest : ::testing::Test {
    void SetUp() override { inbox().clear(); }
    // A fresh game with the receiver, the fixture's clock and the given settings store, and the
    // host launched on its bridge.
    void launch(DesktopHost::Config config = {}, SettingsStore store = {}) {
        scene = std::make_unique<Scene>();
        // Clock and settings are in place before the host is installed, so that it starts from the
        // test's time and from whatever an earlier launch stored.
        setClock(*scene, &clock);
        settings(*scene) = std::move(store);
        scene->createObject("Receiver").addComponent<HostInbox>();
        auto& bridge = scene->service<HostBridge>();
        bridge.setMessageTarget("Receiver");
        if (config.country.empty()) config.country = "US";
        host = DesktopHost::install(bridge, config);
        // The handle belongs to this launch's bridge and is fetched again each time; call() passes
        // it on with every method.
        activity = bridge.callStatic(game::Parameters::ACTIVITY_PATH, game::Parameters::FUNC_GET_ACTIVITY);
        ASSERT_TRUE(activity);
    }
    bool call(const std::string& method, std::vector<std::string> args = {}) {
        return scene->service<HostBridge>().call(activity, method, args);
    }
    // Frames that also move the wall clock, as the simulator does.
    void play(double seconds) {
        // The small subtraction keeps a product that lands a hair above a whole number from adding
        // a frame: 10.3 s is 618 frames, not 619.
        int n = static_cast<int>(std::ceil(seconds * 60 - 1e-6));
        for (int i = 0; i < n; ++i) {
            wall += 1.0 / 60;
            // The clock is set before the frame, so that frame already sees the new time. It is
            // computed from start, so a test can jump by changing wall alone.
            clock.set(start + Duration::fromSeconds(wall));
            scene->frame(1.f / 60);
        }
    }

    // The order of these members matters. The clock is initialised from start, and since
    // destruction runs in reverse, the host goes before the scene and the scene before the clock
    // it points to.
    TimePoint start = TimePoint::fromLocal(LocalDateTime{2026, 1, 31, 12, 0, 0, 0});
    ManualClock clock{start};
    double wall = 0;  // seconds of wall clock since start
    std::unique_ptr<Scene> scene;
    std::shared_ptr<DesktopHost> host;
    HostHandle activity;
};

TEST_F(DesktopHostTest, AnnouncesEverythingAtStartInOrder) {
    DesktopHost::Config c;
    c.country = "JP";
    launch(c);
    runFrames(*scene, 1);
    // With all five lives there is nothing to wait for, which hpTimeSync reports as -1.
    std::vector<Received> expected = {
        {"setCountry", "JP", 0}, {"setMaxHp", "5", 0},   {"setRefillPeriod", "180", 0}, {"hpNumSync", "5", 0},
        {"hpTimeSync", "-1", 0}, {"setEntries", "0", 0}, {"updateEntryUI", "", 0}};
    EXPECT_EQ(inbox(), expected);
}

TEST_F(DesktopHostTest, CountryComesFromTheLocale) {
    struct Case {
        const char* locale;
        const char* country;
    };
    // The codeset after the dot and the modifier after the at sign are dropped, a lower-case
    // region is raised, and a bare language still yields a country. Locales that name no place
    // fall back to US.
    for (auto c : std::vector<Case>{{"ja_JP.UTF-8", "JP"},
                                    {"ja", "JP"},
                                    {"en_GB.UTF-8", "GB"},
                                    {"de_DE@euro", "DE"},
                                    {"fr_ca", "CA"},
                                    {"C", "US"},
                                    {"POSIX", "US"},
                                    {"C.UTF-8", "US"}})
        EXPECT_EQ(DesktopHost::countryFromLocale(c.locale), c.country) << c.locale;
}

TEST_F(DesktopHostTest, SpendingALifeStartsTheRefillClockOnce) {
    launch();
    runFrames(*scene, 1);
    inbox().clear();
    ASSERT_TRUE(call("spendHP", {"1"}));
    runFrames(*scene, 1);
    EXPECT_EQ(named("hpNumSync").back().arg, "4");
    EXPECT_EQ(named("hpTimeSync").back().arg, "180");

    // 180 - 10.3 leaves 169.7 s, reported as 169. Had the second spend restarted the period, it
    // would read 180 again.
    play(10.3);
    ASSERT_TRUE(call("spendHP", {"1"}));
    runFrames(*scene, 1);
    EXPECT_EQ(named("hpNumSync").back().arg, "3");
    EXPECT_EQ(named("hpTimeSync").back().arg, "169");  // the clock was not restarted

    // One life back when the period is over, and the count and time are sent.
    inbox().clear();
    // This makes 180.3 s since the first spend, just past the due time. One life is still missing
    // afterwards, so a new full period begins.
    play(170.0);
    ASSERT_FALSE(named("hpNumSync").empty());
    EXPECT_EQ(named("hpNumSync").back().arg, "4");
    EXPECT_EQ(host->lives(), 4);
    EXPECT_EQ(named("hpTimeSync").back().arg, "180");
}

TEST_F(DesktopHostTest, LivesNeverGoBelowZeroAndBadCountsSpendNothing) {
    launch();
    for (int i = 0; i < 7; ++i) call("spendHP", {"1"});
    EXPECT_EQ(host->lives(), 0);
    call("spendHP", {"x"});
    // Taken as a plain subtraction, -3 would raise the count from 0 to 3.
    call("spendHP", {"-3"});
    EXPECT_EQ(host->lives(), 0);
}

TEST_F(DesktopHostTest, CreditsEntriesWithinTheContractDelay) {
    launch();
    runFrames(*scene, 1);
    inbox().clear();
    double asked = scene->time();
    call("earnEntryFromReward", {"12"});
    call("earnEntryFromReward", {"40"});
    play(1.3);
    auto entries = named("setEntries");
    // Each credit gets its own message carrying the running total, 12 and then 12 + 40, not the
    // amount added.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].arg, "12");
    EXPECT_EQ(entries[1].arg, "52");
    EXPECT_LE(entries[1].t - asked, 1.3);
    EXPECT_EQ(settings(*scene).getInt(DesktopHost::kEntriesKey), 52);
}

TEST_F(DesktopHostTest, AdvertsAndVideosAnswerAsTheContractSays) {
    launch();
    runFrames(*scene, 1);
    // Leaves three lives, so that a video that refills them can be told from one that does not.
    // The whole test plays 6 s, too short for the refill clock to give one back.
    call("spendHP", {"2"});
    inbox().clear();

    call("showInterstitialAd");
    play(0.5);
    EXPECT_TRUE(named("gameResume").empty());  // the stand-in advert is still showing
    play(1.0);
    EXPECT_EQ(named("gameResume").size(), 1u);

    inbox().clear();
    call("showRewardedVideoWithType", {"25"});
    play(1.5);
    EXPECT_TRUE(named("hpNumSync").empty());
    ASSERT_EQ(named("onRewardedVideoCompleted").size(), 1u);
    EXPECT_EQ(named("onRewardedVideoCompleted")[0].arg, "25");

    inbox().clear();
    call("showRewardedVideoWithType", {"30"});
    play(1.5);
    std::vector<std::string> order;
    for (auto& r : inbox()) order.push_back(r.method + " " + r.arg);
    // The lives must be full before the completion is announced, so the exact order is compared.
    EXPECT_EQ(order,
              (std::vector<std::string>{"hpNumSync 5", "hpTimeSync -1", "onRewardedVideoCompleted 30"}));

    call("spendHP", {"1"});
    inbox().clear();
    call("showRewardedVideo");
    play(1.5);
    EXPECT_EQ(named("hpNumSync").back().arg, "5");
    EXPECT_EQ(named("hpTimeSync").back().arg, "-1");
    EXPECT_FALSE(call("noSuchMethod"));
}

TEST_F(DesktopHostTest, KeepsItsStateInItsOwnKeysAndCatchesUpAfterARestart) {
    launch();
    call("spendHP", {"1"});
    call("spendHP", {"1"});
    call("earnEntryFromReward", {"7"});
    // No frame has run since the calls, so the host must have stored its state during the calls
    // themselves.
    EXPECT_EQ(settings(*scene).getInt(DesktopHost::kLivesKey), 3);
    EXPECT_TRUE(settings(*scene).hasKey(DesktopHost::kRefillAtKey));
    // A search from the end limited to position 0 tests for a prefix. The prefix keeps the host's
    // keys apart from others in the same store.
    for (const auto& [key, value] : settings(*scene).entries()) EXPECT_EQ(key.rfind("HOST_", 0), 0u) << key;

    // Closed for six and a half minutes: two periods have passed. The store outlives the game, as
    // a settings file does.
    SettingsStore kept = std::move(settings(*scene));
    host.reset();
    scene.reset();
    wall += 390;
    clock.set(start + Duration::fromSeconds(wall));
    inbox().clear();
    launch({}, std::move(kept));
    runFrames(*scene, 1);
    // 390 s hold two periods of 180, and 3 + 2 is the full five, so the refill time is dropped and
    // its key removed.
    EXPECT_EQ(named("hpNumSync").back().arg, "5");
    EXPECT_EQ(named("hpTimeSync").back().arg, "-1");
    EXPECT_EQ(named("setEntries").back().arg, "7");
    EXPECT_FALSE(settings(*scene).hasKey(DesktopHost::kRefillAtKey));
}

TEST_F(DesktopHostTest, AClockMovedBackWhilePlayingLeavesTheRefillOnePeriodAway) {
    launch();
    ASSERT_TRUE(call("spendHP", {"1"}));
    play(30);
    inbox().clear();
    // The stored due time now lies about seven years ahead. Unless the host brings it back to one
    // period from the new now, the life would not return for years.
    wall -= 7 * 365 * 24 * 3600.0;
    play(1.0 / 60);
    ASSERT_FALSE(named("hpTimeSync").empty());
    EXPECT_EQ(named("hpTimeSync").back().arg, "180");
    EXPECT_EQ(host->secondsToRefill(), 180);
    play(180);
    EXPECT_EQ(host->lives(), 5);
}

TEST(DesktopHostStore, TheRefillTimeKeepsToThirtyTwoBitsAcrossTheTurnOf2088) {
    const TimePoint epoch = TimePoint::fromLocal({2020, 1, 1, 0, 0, 0, 0});
    const Duration tenYears = Duration::fromDays(3653);
    // The values sit around the limits of 32 bits counted from 2020: 2^31 seconds are reached at
    // 03:14:08 on 19 January 2088, and 2^32 at 06:28:16 on 7 February 2156.
    for (const LocalDateTime& at :
         {LocalDateTime{2019, 12, 31, 23, 59, 59, 0}, LocalDateTime{2026, 1, 31, 12, 0, 0, 0},
          LocalDateTime{2088, 1, 19, 3, 14, 7, 0}, LocalDateTime{2088, 1, 19, 3, 14, 8, 0},
          LocalDateTime{2088, 1, 19, 3, 14, 9, 0}, LocalDateTime{2100, 6, 1, 8, 0, 0, 0},
          LocalDateTime{2156, 2, 7, 6, 28, 15, 0}, LocalDateTime{2156, 2, 7, 6, 28, 16, 0},
          LocalDateTime{2300, 1, 1, 0, 0, 0, 0}}) {
        const TimePoint t = TimePoint::fromLocal(at);
        SCOPED_TRACE(testing::PrintToString(t));
        // A 32-bit count repeats every 2^32 seconds, about 136 years, so reading it back needs the
        // current time to tell which turn is meant.
        const int32_t stored = DesktopHost::storedRefillTime(t);
        // Read back a period before it is due, when it is due, and long after.
        for (const TimePoint now : {t - Duration::fromSeconds(180), t, t + tenYears})
            EXPECT_EQ(DesktopHost::refillTimeFromStore(stored, now), t);
        // Files written before the turn keep their meaning: plain seconds since 2020.
        if (t >= epoch && at.year < 2088) {
            // For noon on 31 January 2026 this is 2222.5 days, or 192024000 seconds.
            EXPECT_EQ(stored, (t - epoch).totalMilliseconds() / 1000);
        }
    }
}

TEST_F(DesktopHostTest, ADoubleRewardPeriodStartsAndEnds) {
    DesktopHost::Config c;
    c.doubleReward = true;
    c.doubleRewardSeconds = 2.f;
    launch(c);
    // One second falls inside the two-second period, and 2.5 s in all falls past its end.
    play(1.0);
    EXPECT_EQ(named("setDoubleReward").size(), 1u);
    EXPECT_TRUE(named("clearDoubleReward").empty());
    play(1.5);
    EXPECT_EQ(named("clearDoubleReward").size(), 1u);
}

}  // namespace

namespace {

TEST_F(DesktopHostTest, KeepsTheFiveBestRunsItHearsOfAcrossARestartAndNeverWhatItCannotRead) {
    launch();
    using Run = DesktopHost::Run;
    // Runs rank by the first number, then by the second, both descending: 3,99 falls below 12,30.
    // Equal runs each keep a place, and spaces around the numbers are accepted.
    for (const char* r : {"12,30", "40,0", "12,31", "3,99", "7,7", "12,31", "1,1", " 25 , 4 "})
        EXPECT_TRUE(call("runEnded", {r})) << r;
    // The call still returns true because the method exists; the unreadable argument just adds no
    // run.
    for (const char* bad : {"", "12", "12,", "-1,5", "4,x", "1,2,3"})
        EXPECT_TRUE(call("runEnded", {bad})) << bad;
    const std::vector<Run> best = {{40, 0}, {25, 4}, {12, 31}, {12, 31}, {12, 30}};
    EXPECT_EQ(host->bestRuns(), best);
    EXPECT_TRUE(call("vibrate", {"40"}));  // a desktop has nothing to buzz, but takes the call

    SettingsStore kept = std::move(settings(*scene));
    host.reset();
    scene.reset();
    launch({}, std::move(kept));
    // Read before any frame has run, so the list must come from the store alone.
    EXPECT_EQ(host->bestRuns(), best);
}

}  // namespace
