// The clock: time-span components, calendar arithmetic across month and year ends, ISO text,
// and the manual and system clocks behind platform::clock(game).
#include "platform/clock/Clock.h"

#include "platform/core/Context.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace platform {
namespace {

// Turns an ISO literal into a date for the tests. A literal that doesn't parse records a failure
// that names the text, then yields a default date instead of throwing, so the rest of the test
// still runs.
LocalDateTime at(std::string_view iso) {
    const std::optional<LocalDateTime> t = LocalDateTime::parseIso(iso);
    EXPECT_TRUE(t.has_value()) << iso;
    return t.value_or(LocalDateTime{});
}

TEST(Clock, DurationComponentsAreTheClockFaceOfTheSpan) {
    struct Case {
        double seconds;
        int64_t days;
        int hours, minutes, secs, millis;
    };
    // Each component is what remains after the larger units are taken out, cut toward zero, and
    // carries the sign of the span. So -89.7 s is -1 minute, -29 seconds and -700 milliseconds,
    // not -2 minutes plus a positive rest.
    const Case cases[] = {
        {3661, 0, 1, 1, 1, 0},
        {89.7, 0, 0, 1, 29, 700},
        {0, 0, 0, 0, 0, 0},
        {59.9999, 0, 0, 1, 0, 0},  // rounds to the millisecond first: 60.000 s
        {86400 + 3600 + 61, 1, 1, 1, 1, 0},
        {-89.7, 0, 0, -1, -29, -700},
        {-3661, 0, -1, -1, -1, 0},
        {-0.4, 0, 0, 0, 0, -400},
    };
    for (const Case& c : cases) {
        const Duration d = Duration::fromSeconds(c.seconds);
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(d.days(), c.days);
        EXPECT_EQ(d.hours(), c.hours);
        EXPECT_EQ(d.minutes(), c.minutes);
        EXPECT_EQ(d.seconds(), c.secs);
        EXPECT_EQ(d.milliseconds(), c.millis);
    }
    // The totals cover the whole span, unlike milliseconds(), which gives just the last 700 of
    // these 89,700.
    EXPECT_EQ(Duration::fromSeconds(89.7).totalMilliseconds(), 89'700);
    EXPECT_DOUBLE_EQ(Duration::fromSeconds(-89.7).totalSeconds(), -89.7);
}

// Results beyond the range stick at the nearest end, so an extreme span keeps its sign and still
// compares correctly.
TEST(Clock, DurationArithmeticSaturatesInsteadOfWrapping) {
    EXPECT_EQ(Duration::max() + Duration::fromSeconds(1), Duration::max());
    EXPECT_EQ(Duration::min() - Duration::fromSeconds(1), Duration::min());
    EXPECT_EQ(-Duration::min(), Duration::max());
    // The day count itself fits in 64 bits; it is the multiplication into smaller units that would
    // overflow.
    EXPECT_EQ(Duration::fromDays(INT64_MAX / 2), Duration::max());
    EXPECT_EQ(Duration::fromSeconds(1e300), Duration::max());
    EXPECT_EQ(Duration::fromSeconds(-1e300), Duration::min());
    // NaN has no nearest end to stick to, so it becomes the zero span. Converting it straight to
    // an integer would be undefined in C++.
    EXPECT_EQ(Duration::fromSeconds(std::nan("")), Duration{});
}

TEST(Clock, AddingAndSubtractingCrossesMonthAndYearEnds) {
    struct Case {
        const char* from;
        double seconds;
        const char* to;
    };
    const Case cases[] = {
        {"2026-01-31T23:59:30", 45, "2026-02-01T00:00:15"},
        {"2025-12-31T23:59:59", 1, "2026-01-01T00:00:00"},
        {"2026-03-01T00:00:00", -1, "2026-02-28T23:59:59"},
        {"2024-02-28T23:00:00", 3600, "2024-02-29T00:00:00"},     // leap year
        {"2100-02-28T12:00:00", 86400, "2100-03-01T12:00:00"},    // century, not leap
        {"2000-02-28T12:00:00", 86400, "2000-02-29T12:00:00"},    // 400th year, leap
        {"1969-12-31T23:59:59", 1.5, "1970-01-01T00:00:00.500"},  // before the epoch
        {"2026-01-01T00:00:00", -366 * 86400.0, "2024-12-31T00:00:00"},
        {"2026-06-15T08:30:00", 0, "2026-06-15T08:30:00"},
    };
    // Each row is checked three ways: the sum gives the expected date, the difference gives back
    // the span, and subtracting the span returns to the start. The -366 day row passes through all
    // 365 days of 2025 and one more, landing on 2024-12-31.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        const TimePoint from = TimePoint::fromLocal(at(c.from));
        const TimePoint to = from + Duration::fromSeconds(c.seconds);
        EXPECT_EQ(to.toLocal(), at(c.to));
        EXPECT_EQ(to - from, Duration::fromSeconds(c.seconds));
        EXPECT_EQ(to - Duration::fromSeconds(c.seconds), from);
    }
}

// Fields are carried rather than refused, unlike in parseIso: month 13 is January of the next
// year, month 0 is December of the one before, and second 75 is 15 seconds into the next minute.
TEST(Clock, FromLocalCarriesOutOfRangeFieldsOver) {
    EXPECT_EQ(TimePoint::fromLocal({2026, 13, 1, 0, 0, 0}).toLocal(), at("2027-01-01T00:00:00"));
    EXPECT_EQ(TimePoint::fromLocal({2026, 0, 1, 0, 0, 0}).toLocal(), at("2025-12-01T00:00:00"));
    EXPECT_EQ(TimePoint::fromLocal({2026, 2, 29, 0, 0, 0}).toLocal(), at("2026-03-01T00:00:00"));
    EXPECT_EQ(TimePoint::fromLocal({2026, 1, 31, 23, 59, 75}).toLocal(), at("2026-02-01T00:00:15"));
}

TEST(Clock, DatesFarOutsideTheStandardCalendarsYearsStayExact) {
    // Every 400 years are 146,097 days, and leap days fall by the same rule, for years the
    // standard library's calendar cannot name.
    struct Case {
        LocalDateTime date;
    };
    for (const Case& c : {Case{{40000, 2, 29, 12, 0, 0}}, Case{{-40000, 2, 29, 0, 0, 0}},
                          Case{{-1, 12, 31, 23, 59, 59}}, Case{{123456789, 3, 1, 6, 30, 0}}}) {
        EXPECT_EQ(TimePoint::fromLocal(c.date).toLocal(), c.date) << c.date;
        LocalDateTime earlier = c.date;
        // A shift of 400 years keeps the leap rule's result, so February 29 still exists in the
        // earlier year. The span is 400 × 365 + 97 leap days = 146,097 days.
        earlier.year -= 400;
        EXPECT_EQ(TimePoint::fromLocal(c.date) - TimePoint::fromLocal(earlier), Duration::fromDays(146097))
            << c.date;
    }
    // -39900 divides by 100 but not by 400, so the century rule must also hold for negative years.
    EXPECT_FALSE(isLeapYear(-39900));
    EXPECT_EQ(daysInMonth(-39900, 2), 28);
    EXPECT_EQ(TimePoint::fromLocal({-39900, 2, 29, 0, 0, 0}).toLocal(), (LocalDateTime{-39900, 3, 1}));
}

TEST(Clock, MinIsFarInThePastWithoutOverflow) {
    const TimePoint now = TimePoint::fromLocal(at("2026-01-31T23:59:30"));
    EXPECT_LT(TimePoint::min(), TimePoint::fromLocal({-100000, 1, 1, 0, 0, 0}));
    EXPECT_GT(now - TimePoint::min(), Duration::fromDays(365LL * 1'000'000));
    EXPECT_EQ(TimePoint::min() - now, Duration::min());
    EXPECT_EQ(TimePoint::min() - Duration::fromSeconds(1), TimePoint::min());
    EXPECT_LT(TimePoint::min().toLocal().year, -100'000'000);
    EXPECT_GT(TimePoint::max().toLocal().year, 100'000'000);
    // The round trip through calendar fields must be exact even at both ends of the range, where a
    // rounding or an overflow in a partial sum would show.
    EXPECT_EQ(TimePoint::fromLocal(TimePoint::min().toLocal()), TimePoint::min());
    EXPECT_EQ(TimePoint::fromLocal(TimePoint::max().toLocal()), TimePoint::max());
    // With all seven fields at their limit, the carrying itself has to saturate, not just the
    // final sum.
    EXPECT_EQ(TimePoint::fromLocal({INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX}),
              TimePoint::max());
    EXPECT_EQ(TimePoint::fromLocal({INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN}),
              TimePoint::min());
}

TEST(Clock, ParsesIsoLocalTimeAndRejectsAnythingElse) {
    const auto good = LocalDateTime::parseIso("2026-01-31T23:59:30");
    ASSERT_TRUE(good.has_value());
    EXPECT_EQ(*good, (LocalDateTime{2026, 1, 31, 23, 59, 30}));
    EXPECT_EQ(LocalDateTime::parseIso("2024-02-29T00:00:00.250"), (LocalDateTime{2024, 2, 29, 0, 0, 0, 250}));
    EXPECT_EQ(LocalDateTime::parseIso("0000-01-01T00:00:00"), (LocalDateTime{0, 1, 1, 0, 0, 0}));
    // toIso writes the fraction only when there is one: the first text comes back without ".000".
    for (const char* text : {"2026-01-31T23:59:30", "2024-02-29T00:00:00.250", "9999-12-31T23:59:59.999"})
        EXPECT_EQ(LocalDateTime::parseIso(text)->toIso(), text);

    // The form is strict: fixed digit counts, a fraction of exactly three digits after a point, no
    // sign, zone or trailing space. Second 60 is refused too, so leap seconds can't be written.
    const char* bad[] = {
        "",
        "2026-01-31",
        "2026-02-29T00:00:00",  // not a leap year
        "1900-02-29T00:00:00",  // century, not leap
        "2026-13-01T00:00:00",
        "2026-00-10T00:00:00",
        "2026-04-31T00:00:00",
        "2026-01-00T00:00:00",
        "2026-01-31T24:00:00",
        "2026-01-31T23:60:00",
        "2026-01-31T23:59:60",
        "2026-01-31 23:59:30",
        "2026-1-31T23:59:30",
        "2026-01-31T23:59:3a",
        "+026-01-31T23:59:30",
        "2026-01-31T23:59:30Z",
        "2026-01-31T23:59:30.5",
        "2026-01-31T23:59:30,500",
        "2026-01-31T23:59:30 ",
    };
    for (const char* text : bad)
        EXPECT_FALSE(LocalDateTime::parseIso(text).has_value()) << '"' << text << '"';
}

TEST(Clock, ManualClockStandsStillUntilMovedAndCanBeInstalled) {
    Context game;  // a clock is installed for one game
    ManualClock manual(at("2026-01-31T23:59:30"));
    EXPECT_EQ(manual.now(), manual.now());
    manual.advance(Duration::fromSeconds(45));
    EXPECT_EQ(manual.now().toLocal(), at("2026-02-01T00:00:15"));
    manual.advance(Duration::fromSeconds(-15.5));
    EXPECT_EQ(manual.now().toLocal(), at("2026-01-31T23:59:59.500"));
    manual.set(at("2030-07-01T12:00:00"));
    EXPECT_EQ(manual.now().toLocal(), at("2030-07-01T12:00:00"));

    // The game uses this very object, not a copy, so a later advance() shows through
    // platform::clock(game).
    setClock(game, &manual);
    EXPECT_EQ(&platform::clock(game), &manual);
    manual.advance(Duration::fromMinutes(1));
    EXPECT_EQ(platform::clock(game).now().toLocal(), at("2030-07-01T12:01:00"));
    // Passing null uninstalls the manual clock. It is a local declared after the game and is
    // destroyed first, so it shouldn't stay installed.
    setClock(game, nullptr);
    EXPECT_NE(&platform::clock(game), &manual);
}

// The system clock must show local time, not UTC: under a fixed nine-hour zone (a POSIX TZ rule,
// so no zone database is needed) it reads nine hours ahead of UTC.
TEST(Clock, SystemClockReadsLocalTime) {
    const char* previous = std::getenv("TZ");
    // The text is copied because setenv may invalidate the pointer getenv returned. An empty
    // optional means TZ was unset, which differs from set but empty.
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    // POSIX zone offsets count westward, so "-9" means nine hours ahead of UTC.
    setenv("TZ", "LOC-9", 1);
    tzset();

    const std::time_t utcSeconds = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&utcSeconds, &utc);
    // The UTC fields are passed as if they were local time, so subtracting them from the clock's
    // reading leaves just the zone's offset. tm counts years from 1900 and months from 0.
    const TimePoint utcNow = TimePoint::fromLocal(
        {utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec});
    const Duration ahead = SystemClock().now() - utcNow;

    // TZ belongs to the whole process, so it is put back before the checks, and tzset makes the C
    // library read it again.
    if (saved)
        setenv("TZ", saved->c_str(), 1);
    else
        unsetenv("TZ");
    tzset();

    // The UTC reading is cut to whole seconds and taken slightly earlier, so the difference can
    // exceed nine hours by a second or so.
    EXPECT_GE(ahead, Duration::fromHours(9) - Duration::fromSeconds(2));
    EXPECT_LE(ahead, Duration::fromHours(9) + Duration::fromSeconds(2));
}

}  // namespace
}  // namespace platform
