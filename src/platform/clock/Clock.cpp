// Calendar arithmetic for the local wall clock, the system clock behind it, and the running game's
// clock accessor. Dates convert to day counts through std::chrono's calendar, in 400-year cycles so
// that every year an int can hold converts exactly (chrono's own years stop at +-32,767).
#include "platform/clock/Clock.h"

#include "platform/core/Context.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <ostream>

#include <fmt/format.h>

namespace platform {
namespace {

__extension__ using Int128 = __int128;  // GCC and Clang both have it; -Wpedantic needs the marker

constexpr int64_t floorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
// Computed from the remainder, not from floorDiv(a, b) * b, which overflows near the int64 ends.
constexpr int64_t floorMod(int64_t a, int64_t b) {
    const int64_t r = a % b;
    return r != 0 && (r < 0) != (b < 0) ? r + b : r;
}

namespace chr = std::chrono;

// The Gregorian calendar repeats day for day every 400 years (146,097 days). Years are brought
// into chrono's calendar range (its years stop at +-32,767) as a year of the cycle 0-399 and a
// count of whole cycles, which are added back: exact for every year an int64 day count can hold.
constexpr int64_t kDaysPerCycle = 146097;
constexpr int64_t kYearsPerCycle = 400;

constexpr chr::year yearOfCycle(int64_t year) {
    return chr::year{static_cast<int>(floorMod(year, kYearsPerCycle))};
}

// Days from 1970-01-01 to the given date; month 1-12, day may run past the month's end.
constexpr int64_t daysFromCivil(int64_t year, int month, int64_t day) {
    const chr::year_month_day first{yearOfCycle(year), chr::month{static_cast<unsigned>(month)}, chr::day{1}};
    const int64_t cycles = floorDiv(year, kYearsPerCycle);
    return cycles * kDaysPerCycle + chr::sys_days{first}.time_since_epoch().count() + (day - 1);
}

struct CivilDate {
    int64_t year;
    int month;
    int day;
};

constexpr CivilDate civilFromDays(int64_t days) {
    // Cycle 0 starts at 0000-01-01, 719,528 days before 1970-01-01.
    constexpr int64_t kCycleStart = -719528;
    const int64_t cycles = floorDiv(days - kCycleStart, kDaysPerCycle);
    const int64_t dayOfCycle = floorMod(days - kCycleStart, kDaysPerCycle);
    const chr::year_month_day date{chr::sys_days{chr::days{kCycleStart + dayOfCycle}}};
    return {static_cast<int>(date.year()) + cycles * kYearsPerCycle, static_cast<int>(unsigned{date.month()}),
            static_cast<int>(unsigned{date.day()})};
}

static_assert(daysFromCivil(1970, 1, 1) == 0);
static_assert(daysFromCivil(2000, 3, 1) == 11017);
static_assert(daysFromCivil(0, 1, 1) == -719528);
static_assert(daysFromCivil(-1, 12, 31) == -719529);
static_assert(civilFromDays(11017).year == 2000 && civilFromDays(11017).month == 3);
static_assert(civilFromDays(-719529).year == -1 && civilFromDays(-719529).day == 31);

// Reads exactly `count` decimal digits at `pos`; false if any is not a digit.
bool readDigits(std::string_view text, size_t pos, size_t count, int& out) {
    if (pos + count > text.size()) return false;
    int value = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    out = value;
    return true;
}

const PerGame<Clock*> gameClock;

}  // namespace

Duration Duration::fromSeconds(double seconds) {
    if (std::isnan(seconds)) return {};
    const double ms = std::round(seconds * 1000.0);
    // -2^63 converts exactly; 2^63 and above does not fit.
    if (ms >= 0x1p63) return max();
    if (ms < -0x1p63) return min();
    return Duration(static_cast<int64_t>(ms));
}

bool isLeapYear(int64_t year) {
    return yearOfCycle(year).is_leap();
}

int daysInMonth(int64_t year, int month) {
    if (month < 1 || month > 12) return 0;
    const chr::year_month_day_last last{yearOfCycle(year),
                                        chr::month_day_last{chr::month{static_cast<unsigned>(month)}}};
    return static_cast<int>(unsigned{last.day()});
}

bool LocalDateTime::isValid() const {
    return month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month) && hour >= 0 &&
           hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59 && millisecond >= 0 &&
           millisecond <= 999;
}

std::string LocalDateTime::toIso() const {
    std::string text =
        fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", year, month, day, hour, minute, second);
    if (millisecond != 0) text += fmt::format(".{:03}", millisecond);
    return text;
}

std::optional<LocalDateTime> LocalDateTime::parseIso(std::string_view text) {
    // Fixed layout: 0123-56-89T12:45:78, then ".mmm" or nothing.
    if (text.size() != 19 && text.size() != 23) return std::nullopt;
    if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    LocalDateTime t;
    if (!readDigits(text, 0, 4, t.year) || !readDigits(text, 5, 2, t.month) ||
        !readDigits(text, 8, 2, t.day) || !readDigits(text, 11, 2, t.hour) ||
        !readDigits(text, 14, 2, t.minute) || !readDigits(text, 17, 2, t.second))
        return std::nullopt;
    if (text.size() == 23 && (text[19] != '.' || !readDigits(text, 20, 3, t.millisecond)))
        return std::nullopt;
    if (!t.isValid()) return std::nullopt;
    return t;
}

std::ostream& operator<<(std::ostream& out, Duration d) {
    const int64_t ms = d.totalMilliseconds();
    // Printed from the integer parts, so large spans lose no digits to a double.
    return out << fmt::format("{}{}.{:03}s", ms < 0 ? "-" : "", ms / 1000 < 0 ? -(ms / 1000) : ms / 1000,
                              ms % 1000 < 0 ? -(ms % 1000) : ms % 1000);
}

std::ostream& operator<<(std::ostream& out, const LocalDateTime& t) {
    return out << t.toIso();
}

std::ostream& operator<<(std::ostream& out, TimePoint t) {
    return out << t.toLocal();
}

TimePoint TimePoint::fromLocal(const LocalDateTime& t) {
    const int64_t monthIndex = int64_t{t.month} - 1;
    const int64_t year = t.year + floorDiv(monthIndex, 12);
    const int month = static_cast<int>(floorMod(monthIndex, 12)) + 1;
    const int64_t days = daysFromCivil(year, month, t.day);
    // Summed in 128 bits and clamped once: near the ends of the range a partial sum may overflow
    // while the whole still fits (TimePoint::min() itself has a positive millisecond part).
    const Int128 ms = (((Int128{days} * 24 + t.hour) * 60 + t.minute) * 60 + t.second) * 1000 + t.millisecond;
    if (ms > std::numeric_limits<int64_t>::max()) return max();
    if (ms < std::numeric_limits<int64_t>::min()) return min();
    return TimePoint(static_cast<int64_t>(ms));
}

LocalDateTime TimePoint::toLocal() const {
    const int64_t days = floorDiv(ms_, Duration::kMsPerDay);
    const int64_t msOfDay = floorMod(ms_, Duration::kMsPerDay);
    const CivilDate date = civilFromDays(days);
    LocalDateTime t;
    // |year| stays below 3e8 even at min() and max(), so it fits an int.
    t.year = static_cast<int>(date.year);
    t.month = date.month;
    t.day = date.day;
    t.hour = static_cast<int>(msOfDay / Duration::kMsPerHour);
    t.minute = static_cast<int>(msOfDay / Duration::kMsPerMinute % 60);
    t.second = static_cast<int>(msOfDay / Duration::kMsPerSecond % 60);
    t.millisecond = static_cast<int>(msOfDay % Duration::kMsPerSecond);
    return t;
}

TimePoint SystemClock::now() const {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    // localtime_r only fails for times beyond its year range; UTC is the best remaining answer.
    if (localtime_r(&ts.tv_sec, &tm) == nullptr) gmtime_r(&ts.tv_sec, &tm);
    // A leap second (tm_sec 60) carries into the next minute.
    return TimePoint::fromLocal({tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                                 tm.tm_sec, static_cast<int>(ts.tv_nsec / 1'000'000)});
}

Clock& clock(const Context& game) {
    Clock* c = gameClock.in(game);
    return c != nullptr ? *c : systemClock();
}

void setClock(const Context& game, Clock* c) {
    gameClock.in(game) = c;
}

Clock& systemClock() {
    static SystemClock c;
    return c;
}

}  // namespace platform
