// DesktopHost: the host application for play off the phone, an in-process host class under the
// activity's class path. It keeps the player's entries and lives in keys of its own in the
// settings store (apart from the game's), runs its own refill clock on the local wall clock,
// stands in for adverts and rewarded videos with short pauses, and answers every request with the
// messages a phone host would send.
#pragma once

#include "platform/clock/Clock.h"
#include "platform/host/InProcessHost.h"

#include <string>
#include <vector>

namespace platform {
class HostBridge;
}

namespace frontend {

class DesktopHost final : public platform::HostActivity {
  public:
    // Keys of the settings store that belong to this host.
    static constexpr const char* kEntriesKey = "HOST_ENTRIES";
    static constexpr const char* kLivesKey = "HOST_LIVES";
    // Seconds since 2020-01-01 00:00 (local time) of the next refill, kept to 32 bits (see
    // storedRefillTime); absent while the lives are full.
    static constexpr const char* kRefillAtKey = "HOST_REFILL_AT";
    // The best runs so far, best first: "HOST_BEST_ROWS0".."4" and "HOST_BEST_COINS0".."4".
    static constexpr const char* kBestRowsKey = "HOST_BEST_ROWS";
    static constexpr const char* kBestCoinsKey = "HOST_BEST_COINS";
    static constexpr size_t kBestRuns = 5;

    // Delays of the answers, in seconds of game time.
    static constexpr float kEntryDelay = 0.5f;  // the contract allows up to about 1.3 s
    static constexpr float kAdvertLength = 1.0f;
    static constexpr float kVideoLength = 1.0f;

    struct Config {
        int maxLives = 5;
        int refillPeriod = 180;  // seconds
        std::string country;     // empty: from the locale
        bool doubleReward = false;
        float doubleRewardSeconds = 0.f;  // 0: the period does not end by itself
        bool rewardedVideo = false;       // announce at start that a (stand-in) video is ready
    };

    // `game` is the game it serves: its clock and its settings store.
    explicit DesktopHost(platform::Context& game);
    DesktopHost(platform::Context& game, Config config);

    // Installs a DesktopHost as the running activity of the host class on the bridge's
    // in-process backend; returns it.
    static std::shared_ptr<DesktopHost> install(platform::HostBridge& bridge, Config config);

    // The country of a locale name such as "ja_JP.UTF-8" ("JP" for any Japanese locale), or of
    // the environment's locale (LC_ALL, LC_MESSAGES, LANG) when `locale` is empty; "US" when
    // the locale names no country.
    static std::string countryFromLocale(std::string_view locale = {});

    bool call(std::string_view method, const std::vector<std::string>& args) override;
    void onStart() override;
    void update(float dt) override;

    // A double-reward period starts or ends now.
    void startDoubleReward();
    void endDoubleReward();

    int lives() const { return lives_; }
    struct Run {
        int rows = 0;
        int coins = 0;
        friend bool operator==(const Run&, const Run&) = default;
    };
    // The best runs the game reported ("runEnded"), by rows and then coins, best first.
    const std::vector<Run>& bestRuns() const { return best_; }
    int entries() const { return entries_; }
    // Seconds to the next refill, or -1 when the lives are full.
    int secondsToRefill() const;

    // The refill moment as stored under kRefillAtKey: whole seconds since 2020-01-01 00:00 local
    // time, wrapped to 32 bits, and read back as the moment with those bits nearest to now (68
    // years either way), so that it holds past 2088.
    static int32_t storedRefillTime(platform::TimePoint at);
    static platform::TimePoint refillTimeFromStore(int32_t stored, platform::TimePoint now);

  private:
    platform::Context& game_;
    struct Pending {
        float remaining;
        std::string method;
        std::string arg;
    };

    void load();
    void save();
    void refill();
    void sendLives();
    void later(float seconds, std::string method, std::string arg);
    void runEnded(const std::string& arg);

    Config config_;
    int entries_ = 0;
    int lives_ = 0;
    platform::TimePoint refillAt_ = platform::TimePoint::max();  // max(): none due
    std::vector<Pending> pending_;
    std::vector<Pending> dueNow_;  // answers going out in this update (a kept buffer)
    float doubleRewardLeft_ = 0.f;
    std::vector<Run> best_;
};

}  // namespace frontend
