// Local wall-clock date and time, and spans of time between them. Everything that asks "what time
// is it" goes through clock(), so tests and the simulator can set it and move it with a ManualClock
// while players get the real local time from SystemClock.
#pragma once

#include <compare>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

namespace clockdetail {
inline constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
inline constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

constexpr int64_t saturatingAdd(int64_t a, int64_t b) {
    int64_t r = 0;
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? kMax : kMin;
    return r;
}
constexpr int64_t saturatingSub(int64_t a, int64_t b) {
    int64_t r = 0;
    if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? kMax : kMin;
    return r;
}
constexpr int64_t saturatingMul(int64_t a, int64_t b) {
    int64_t r = 0;
    if (__builtin_mul_overflow(a, b, &r)) return (a < 0) != (b < 0) ? kMin : kMax;
    return r;
}
}  // namespace clockdetail

// A signed span of time in whole milliseconds. Arithmetic saturates at min()/max() instead of
// wrapping, so "now - TimePoint::min()" is simply a very long time.
class Duration {
  public:
    constexpr Duration() = default;

    static constexpr Duration fromMilliseconds(int64_t ms) { return Duration(ms); }
    // Rounded to the nearest millisecond; NaN gives zero, values beyond the range saturate.
    static Duration fromSeconds(double seconds);
    static constexpr Duration fromMinutes(int64_t m) {
        return Duration(clockdetail::saturatingMul(m, kMsPerMinute));
    }
    static constexpr Duration fromHours(int64_t h) {
        return Duration(clockdetail::saturatingMul(h, kMsPerHour));
    }
    static constexpr Duration fromDays(int64_t d) {
        return Duration(clockdetail::saturatingMul(d, kMsPerDay));
    }
    static constexpr Duration min() { return Duration(std::numeric_limits<int64_t>::min()); }
    static constexpr Duration max() { return Duration(std::numeric_limits<int64_t>::max()); }

    constexpr int64_t totalMilliseconds() const { return ms_; }
    constexpr double totalSeconds() const { return static_cast<double>(ms_) / 1000.0; }
    constexpr double totalMinutes() const { return static_cast<double>(ms_) / kMsPerMinute; }
    constexpr double totalHours() const { return static_cast<double>(ms_) / kMsPerHour; }

    // The components of the span as a clock shows them: 3,661 s is 0 days, 1 hour, 1 minute and
    // 1 second; 89.7 s is 1 minute, 29 seconds and 700 milliseconds. Each component truncates
    // toward zero and carries the sign of the whole span (-89.7 s is -1 minute, -29 seconds).
    constexpr int64_t days() const { return ms_ / kMsPerDay; }
    constexpr int hours() const { return static_cast<int>(ms_ / kMsPerHour % 24); }
    constexpr int minutes() const { return static_cast<int>(ms_ / kMsPerMinute % 60); }
    constexpr int seconds() const { return static_cast<int>(ms_ / kMsPerSecond % 60); }
    constexpr int milliseconds() const { return static_cast<int>(ms_ % kMsPerSecond); }

    constexpr Duration operator-() const {
        return ms_ == std::numeric_limits<int64_t>::min() ? max() : Duration(-ms_);
    }
    friend constexpr Duration operator+(Duration a, Duration b) {
        return Duration(clockdetail::saturatingAdd(a.ms_, b.ms_));
    }
    friend constexpr Duration operator-(Duration a, Duration b) {
        return Duration(clockdetail::saturatingSub(a.ms_, b.ms_));
    }
    constexpr Duration& operator+=(Duration d) { return *this = *this + d; }
    constexpr Duration& operator-=(Duration d) { return *this = *this - d; }
    friend constexpr auto operator<=>(Duration, Duration) = default;

    static constexpr int64_t kMsPerSecond = 1000;
    static constexpr int64_t kMsPerMinute = 60 * kMsPerSecond;
    static constexpr int64_t kMsPerHour = 60 * kMsPerMinute;
    static constexpr int64_t kMsPerDay = 24 * kMsPerHour;

  private:
    constexpr explicit Duration(int64_t ms) : ms_(ms) {}
    int64_t ms_ = 0;
};

// A local date and time as a wall clock shows it: proleptic Gregorian calendar, month 1-12,
// day 1-31, hour 0-23, no time zone and no daylight-saving shift.
struct LocalDateTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;

    // True when every field is in its range (the day for that month and year).
    bool isValid() const;

    // "2026-01-31T23:59:30", with ".250" appended when there are milliseconds.
    std::string toIso() const;

    // Reads "YYYY-MM-DDTHH:MM:SS" with an optional ".mmm"; anything else, including a date that
    // does not exist such as 2026-02-29, gives nullopt.
    static std::optional<LocalDateTime> parseIso(std::string_view text);

    friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

// For logs and test failures: "89.700s", "2026-01-31T23:59:30".
std::ostream& operator<<(std::ostream& out, Duration d);
std::ostream& operator<<(std::ostream& out, const LocalDateTime& t);

bool isLeapYear(int64_t year);
int daysInMonth(int64_t year, int month);  // month 1-12

// A moment on the local wall clock: milliseconds since 1970-01-01T00:00:00 local time. Because it
// counts wall-clock time, adding a day always lands on the same time of day, across
// daylight-saving changes too.
class TimePoint {
  public:
    constexpr TimePoint() = default;

    static constexpr TimePoint fromMilliseconds(int64_t msSinceEpoch) { return TimePoint(msSinceEpoch); }
    // Out-of-range fields carry over as on a calendar: month 13 is January of the next year,
    // second 75 is 15 seconds into the next minute.
    static TimePoint fromLocal(const LocalDateTime& t);
    // The earliest and latest representable moments; min() is the usual "long ago".
    static constexpr TimePoint min() { return TimePoint(std::numeric_limits<int64_t>::min()); }
    static constexpr TimePoint max() { return TimePoint(std::numeric_limits<int64_t>::max()); }

    constexpr int64_t millisecondsSinceEpoch() const { return ms_; }
    LocalDateTime toLocal() const;

    friend constexpr TimePoint operator+(TimePoint t, Duration d) {
        return TimePoint(clockdetail::saturatingAdd(t.ms_, d.totalMilliseconds()));
    }
    friend constexpr TimePoint operator-(TimePoint t, Duration d) {
        return TimePoint(clockdetail::saturatingSub(t.ms_, d.totalMilliseconds()));
    }
    friend constexpr Duration operator-(TimePoint a, TimePoint b) {
        return Duration::fromMilliseconds(clockdetail::saturatingSub(a.ms_, b.ms_));
    }
    constexpr TimePoint& operator+=(Duration d) { return *this = *this + d; }
    constexpr TimePoint& operator-=(Duration d) { return *this = *this - d; }
    friend constexpr auto operator<=>(TimePoint, TimePoint) = default;

  private:
    constexpr explicit TimePoint(int64_t ms) : ms_(ms) {}
    int64_t ms_ = 0;
};

std::ostream& operator<<(std::ostream& out, TimePoint t);

class Clock {
  public:
    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
};

// The real local time of this machine, in its configured time zone.
class SystemClock final : public Clock {
  public:
    TimePoint now() const override;
};

// A clock that stands still until told otherwise, for tests and the simulator.
class ManualClock final : public Clock {
  public:
    explicit ManualClock(TimePoint start = {}) : now_(start) {}
    explicit ManualClock(const LocalDateTime& start) : now_(TimePoint::fromLocal(start)) {}

    TimePoint now() const override { return now_; }
    void set(TimePoint t) { now_ = t; }
    void set(const LocalDateTime& t) { now_ = TimePoint::fromLocal(t); }
    void advance(Duration d) { now_ += d; }

  private:
    TimePoint now_;
};

class Context;

// A game's clock: the system clock unless setClock() installed another for that game. The caller
// keeps the installed clock alive until it is replaced or the game is gone; setClock(game,
// nullptr) restores the system clock.
// Call it qualified (platform::clock(game)), as the C library has a ::clock() of its own.
Clock& clock(const Context& game);
void setClock(const Context& game, Clock* c);
// The real clock, for what runs outside any game.
Clock& systemClock();

}  // namespace platform
