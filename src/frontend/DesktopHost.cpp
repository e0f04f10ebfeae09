#include "frontend/DesktopHost.h"

#include "game/core/Parameters.h"
#include "platform/core/Scene.h"
#include "platform/host/HostBridge.h"
#include "platform/host/HostText.h"
#include "platform/log/Log.h"
#include "platform/settings/SettingsStore.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <iterator>

namespace frontend {

namespace {

// The refill moment is stored as whole seconds from this local time, kept to 32 bits: the count
// wraps around every 2^32 seconds (136 years; the signed value first wraps in 2088). That is
// enough to find the moment again: it is read as the moment with those 32 bits nearest to now,
// and a refill is never due more than one period from now anyway.
const platform::TimePoint kEpoch = platform::TimePoint::fromLocal({2020, 1, 1, 0, 0, 0, 0});
constexpr int64_t kWrap = int64_t{1} << 32;

int64_t secondsFromEpoch(platform::TimePoint t) {
    const int64_t ms = (t - kEpoch).totalMilliseconds();
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);  // rounded down
}

// Integers from the game are read like the game reads the host's: blanks and a sign allowed,
// anything else is 0.
int lenientInt(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    // from_chars accepts a minus sign but not a plus, so the plus has to go first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be consumed: "12a" stops at the a and gives 0, as do an empty text and a
    // number too large for int.
    if (ec != std::errc() || p != text.data() + text.size()) return 0;
    return v;
}

// A count from the game: a whole number from 0 up, blanks around it allowed.
bool parseCount(std::string_view text, int& out) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && p == text.data() + text.size() && !text.empty() && out >= 0;
}

// The best-of list's keys, made once: a run's end then saves without allocating.
const std::string& bestKey(const char* prefix, size_t i) {
    static const auto keys = [] {
        std::vector<std::string> k;
        for (const char* p : {DesktopHost::kBestRowsKey, DesktopHost::kBestCoinsKey})
            for (size_t n = 0; n < DesktopHost::kBestRuns; ++n) k.push_back(p + std::to_string(n));
        return k;
    }();
    return keys[(prefix == DesktopHost::kBestRowsKey ? 0 : DesktopHost::kBestRuns) + i];
}

}  // namespace

DesktopHost::DesktopHost(platform::Context& game) : DesktopHost(game, Config{}) {}
DesktopHost::DesktopHost(platform::Context& game, Config config) : game_(game), config_(std::move(config)) {}

std::shared_ptr<DesktopHost> DesktopHost::install(platform::HostBridge& bridge, Config config) {
    platform::Context& game = bridge.scene();
    auto host = std::make_shared<DesktopHost>(game, std::move(config));
    auto& backend = bridge.inProcess();
    backend.defineClass(game::Parameters::ACTIVITY_PATH, game::Parameters::FUNC_GET_ACTIVITY,
                        [&game] { return std::make_shared<DesktopHost>(game); });
    backend.setRunning(game::Parameters::ACTIVITY_PATH, host);
    return host;
}

// With an empty argument the first non-empty variable decides. "de_AT.UTF-8" has its underscore at
// 2 and its dot at 5, so two letters are taken: "AT". Japanese gives "JP" whatever the territory;
// a name without a territory, such as "C", gives "US".
std::string DesktopHost::countryFromLocale(std::string_view locale) {
    std::string name(locale);
    if (name.empty())
        for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
            if (const char* v = std::getenv(var); v && *v) {
                name = v;
                break;
            }
    // language[_TERRITORY][.codeset][@modifier]
    std::string language = name.substr(0, name.find_first_of("_.@"));
    if (language == "ja") return "JP";
    auto underscore = name.find('_');
    if (underscore == std::string::npos) return "US";
    std::string territory =
        name.substr(underscore + 1, name.find_first_of(".@", underscore) - underscore - 1);
    if (territory.empty()) return "US";
    for (char& c : territory) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return territory;
}

int32_t DesktopHost::storedRefillTime(platform::TimePoint at) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(secondsFromEpoch(at)) % kWrap));
}

platform::TimePoint DesktopHost::refillTimeFromStore(int32_t stored, platform::TimePoint now) {
    const int64_t reference = secondsFromEpoch(now);
    const auto bits = static_cast<int64_t>(static_cast<uint32_t>(stored));
    // The moment with those low 32 bits nearest to now: within 68 years either way.
    int64_t offset = ((bits - reference) % kWrap + kWrap) % kWrap;
    if (offset >= kWrap / 2) offset -= kWrap;
    return kEpoch + platform::Duration::fromMilliseconds((reference + offset) * 1000);
}

int DesktopHost::secondsToRefill() const {
    if (lives_ >= config_.maxLives || refillAt_ == platform::TimePoint::max()) return -1;
    double left = (refillAt_ - platform::clock(game_).now()).totalSeconds();
    return static_cast<int>(std::clamp(left, 0.0, static_cast<double>(std::max(0, config_.refillPeriod))));
}

void DesktopHost::load() {
    auto& s = platform::settings(game_);
    entries_ = std::max(0, s.getInt(kEntriesKey, 0));
    lives_ = std::clamp(s.getInt(kLivesKey, config_.maxLives), 0, config_.maxLives);
    refillAt_ = platform::TimePoint::max();
    best_.clear();
    best_.reserve(kBestRuns + 1);
    for (size_t i = 0; i < kBestRuns; ++i) {
        s.reserveKey(bestKey(kBestRowsKey, i));
        s.reserveKey(bestKey(kBestCoinsKey, i));
    }
    for (size_t i = 0; i < kBestRuns && s.hasKey(bestKey(kBestRowsKey, i)); ++i)
        best_.push_back({std::max(0, s.getInt(bestKey(kBestRowsKey, i))),
                         std::max(0, s.getInt(bestKey(kBestCoinsKey, i)))});
    if (lives_ < config_.maxLives) {
        if (s.hasKey(kRefillAtKey))
            refillAt_ = refillTimeFromStore(s.getInt(kRefillAtKey), platform::clock(game_).now());
        else
            refillAt_ = platform::clock(game_).now() + platform::Duration::fromSeconds(config_.refillPeriod);
    }
}

void DesktopHost::save() {
    auto& s = platform::settings(game_);
    for (size_t i = 0; i < best_.size(); ++i) {
        s.setInt(bestKey(kBestRowsKey, i), best_[i].rows);
        s.setInt(bestKey(kBestCoinsKey, i), best_[i].coins);
    }
    s.setInt(kEntriesKey, entries_);
    s.setInt(kLivesKey, lives_);
    if (refillAt_ == platform::TimePoint::max())
        s.deleteKey(kRefillAtKey);
    else
        s.setInt(kRefillAtKey, storedRefillTime(refillAt_));
    s.flush();
}

// Catches up with the wall clock: one life for every period that has passed, the clock stopping
// once the stock is full. Returns with the lives sent when any arrived. A clock moved back (by
// the player or a time-zone change) would leave the refill due years ahead: it is never due more
// than one period from now.
void DesktopHost::refill() {
    if (refillAt_ == platform::TimePoint::max()) return;
    auto now = platform::clock(game_).now();
    bool changed = false;
    const auto period = platform::Duration::fromSeconds(std::max(0, config_.refillPeriod));
    if (refillAt_ - now > period) {
        refillAt_ = now + period;
        changed = true;
    }
    while (lives_ < config_.maxLives && now >= refillAt_) {
        ++lives_;
        changed = true;
        refillAt_ = config_.refillPeriod > 0
                        ? refillAt_ + platform::Duration::fromSeconds(config_.refillPeriod)
                        : now;
    }
    if (lives_ >= config_.maxLives) refillAt_ = platform::TimePoint::max();
    if (changed) {
        save();
        if (started()) sendLives();
    }
}

void DesktopHost::sendLives() {
    sendMessage("hpNumSync", std::to_string(lives_));
    sendMessage("hpTimeSync", std::to_string(secondsToRefill()));
}

void DesktopHost::later(float seconds, std::string method, std::string arg) {
    pending_.push_back({seconds, std::move(method), std::move(arg)});
    dueNow_.reserve(pending_.capacity());  // all may fall due at once: room for them now
}

void DesktopHost::onStart() {
    load();
    refill();
    // Saved even when refill changed nothing: load may just have begun a period, which would
    // otherwise begin anew at the next start.
    save();
    sendMessage("setCountry", config_.country.empty() ? countryFromLocale() : config_.country);
    sendMessage("setMaxHp", std::to_string(config_.maxLives));
    sendMessage("setRefillPeriod", std::to_string(config_.refillPeriod));
    sendLives();
    sendMessage("setEntries", std::to_string(entries_));
    sendMessage("updateEntryUI", "");
    if (config_.rewardedVideo) sendMessage("setRewardedVideo", "");
    if (config_.doubleReward) startDoubleReward();
}

void DesktopHost::startDoubleReward() {
    doubleRewardLeft_ = config_.doubleRewardSeconds;
    sendMessage("setDoubleReward", "");
}

// Zeroing the time keeps update from sending the message again.
void DesktopHost::endDoubleReward() {
    doubleRewardLeft_ = 0.f;
    sendMessage("clearDoubleReward", "");
}

void DesktopHost::update(float dt) {
    refill();
    if (doubleRewardLeft_ > 0.f) {
        doubleRewardLeft_ -= dt;
        if (doubleRewardLeft_ <= 0.f) endDoubleReward();
    }
    if (pending_.empty()) return;
    for (auto& p : pending_) p.remaining -= dt;
    // Due answers go out in the order they fall due; equal delays keep the order of the requests.
    // A stable insertion sort: the list is short and nearly in order, and this needs no buffer.
    for (size_t i = 1; i < pending_.size(); ++i)
        for (size_t j = i; j > 0 && pending_[j].remaining < pending_[j - 1].remaining; --j)
            std::swap(pending_[j], pending_[j - 1]);
    // After the sort the due answers form the front of the list.
    size_t due = 0;
    while (due < pending_.size() && pending_[due].remaining <= 0.f) ++due;
    if (due == 0) return;
    // The answers leave the list before they go out; the buffer is kept for the next ones.
    std::vector<Pending> now;
    // Sending may lead back into call and later; those append to pending_, so this loop over a
    // local list is undisturbed.
    now.swap(dueNow_);
    std::move(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(due), std::back_inserter(now));
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(due));
    for (auto& p : now) {
        // Never sent under this name: the lives change only now, when the video's time is up.
        if (p.method == "refillLives") {  // the reward of a video
            lives_ = config_.maxLives;
            refillAt_ = platform::TimePoint::max();
            save();
            sendLives();
        } else {
            sendMessage(std::move(p.method), std::move(p.arg));
        }
    }
    // Emptied before it goes back, or the next update would append to these answers and send them
    // again.
    now.clear();
    dueNow_.swap(now);
}

bool DesktopHost::call(std::string_view method, const std::vector<std::string>& args) {
    const std::string arg = args.empty() ? std::string() : args.front();
    if (method == "spendHP") {
        refill();
        int n = std::max(0, lenientInt(arg));
        bool wasFull = lives_ >= config_.maxLives;
        lives_ = std::max(0, lives_ - n);
        if (wasFull && lives_ < config_.maxLives)
            refillAt_ = platform::clock(game_).now() + platform::Duration::fromSeconds(config_.refillPeriod);
        save();
        sendLives();
        return true;
    }
    if (method == "earnEntryFromReward") {
        // Negative awards are not credits; the total never goes below zero.
        int n = std::max(0, lenientInt(arg));
        entries_ = entries_ > INT32_MAX - n ? INT32_MAX : entries_ + n;
        save();
        later(kEntryDelay, "setEntries", std::to_string(entries_));
        return true;
    }
    if (method == "showInterstitialAd") {
        game_.log("desktop host: advert (stand-in)");
        later(kAdvertLength, "gameResume", "");
        return true;
    }
    if (method == "showRewardedVideo") {
        game_.log("desktop host: rewarded video (stand-in)");
        later(kVideoLength, "refillLives", "");
        return true;
    }
    if (method == "showRewardedVideoWithType") {
        int type = lenientInt(arg);
        game_.log("desktop host: rewarded video of type " + std::to_string(type) + " (stand-in)");
        if (type % 10 == 0) later(kVideoLength, "refillLives", "");
        later(kVideoLength, "onRewardedVideoCompleted", std::to_string(type));
        return true;
    }
    if (method == "runEnded") {
        runEnded(arg);
        return true;
    }
    if (method == "vibrate") return true;  // a desktop has nothing to buzz; the page's script does
    if (method == "earnHP") {
        int n = std::max(0, lenientInt(arg));
        lives_ = std::min(config_.maxLives, lives_ + n);
        if (lives_ >= config_.maxLives) refillAt_ = platform::TimePoint::max();
        save();
        sendLives();
        return true;
    }
    return false;
}

// "ROWS,COINS": the run joins the best-of list where it ranks (by rows, then coins). Anything
// else is said once in the log and kept out of the list.
void DesktopHost::runEnded(const std::string& arg) {
    const auto comma = arg.find(',');
    int rows = 0, coins = 0;
    if (comma == std::string::npos || !parseCount(arg.substr(0, comma), rows) ||
        !parseCount(arg.substr(comma + 1), coins)) {
        game_.log("desktop host: runEnded needs ROWS,COINS, not " + platform::hostdetail::shown(arg) +
                  "; not kept");
        return;
    }
    const Run run{rows, coins};
    auto at = std::find_if(best_.begin(), best_.end(), [&](const Run& r) {
        return run.rows > r.rows || (run.rows == r.rows && run.coins > r.coins);
    });
    if (static_cast<size_t>(at - best_.begin()) >= kBestRuns) return;
    best_.insert(at, run);
    if (best_.size() > kBestRuns) best_.pop_back();
    save();
}

}  // namespace frontend
