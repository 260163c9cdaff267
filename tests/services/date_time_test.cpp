/*
 * Checks conversions between Unix seconds and TDateTime, a day count in which day 25569 is the
 * Unix epoch and the time of day is the fraction. It also covers encoding and decoding calendar
 * fields, ISO text, and a Clock that tests can set for a scope.
 */
#include "services/date_time.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace qv {
namespace {

TEST(DateTimeTest, DocumentSecondsConvertBothWays) {
    struct Case {
        std::int64_t seconds;
        TDateTime value;
    };
    // A day is 86400 seconds, so 1418000000 s adds 1418000000 / 86400, about 16412.04 days, to
    // 25569.
    for (const auto& c : {Case{0, 25569.0}, Case{86400, 25570.0}, Case{-86400, 25568.0},
                          Case{1418000000, 25569.0 + 1418000000 / 86400.0}}) {
        EXPECT_DOUBLE_EQ(UnixSecondsToDateTime(c.seconds), c.value) << c.seconds;
        EXPECT_EQ(DateTimeToUnixSeconds(c.value), c.seconds) << c.seconds;
    }
    // Fractions of a second are dropped toward 1970 on both sides.
    EXPECT_EQ(DateTimeToUnixSeconds(UnixSecondsToDateTime(10) + 0.9 / 86400), 10);
    EXPECT_EQ(DateTimeToUnixSeconds(UnixSecondsToDateTime(-10) - 0.9 / 86400), -10);
    const TDateTime before1970 = EncodeDateTime(1965, 3, 14, 15, 9, 26);
    EXPECT_LT(DateTimeToUnixSeconds(before1970), 0);
    EXPECT_EQ(FormatIsoDateTime(UnixSecondsToDateTime(DateTimeToUnixSeconds(before1970))),
              "1965-03-14 15:09:26");
}

TEST(DateTimeTest, HostileSecondsStayWithinTheCalendar) {
    // Second counts far outside the calendar are held to its last and first representable second
    // instead of overflowing.
    EXPECT_EQ(FormatIsoDateTime(UnixSecondsToDateTime(INT64_MAX)), "9999-12-31 23:59:59");
    EXPECT_EQ(FormatIsoDateTime(UnixSecondsToDateTime(INT64_MIN)), "0001-01-01 00:00:00");
}

TEST(DateTimeTest, EncodeAndDecodeAgree) {
    const TDateTime v = EncodeDateTime(2024, 2, 29, 23, 59, 58, 999);
    const DateTimeParts p = DecodeDateTime(v);
    EXPECT_EQ(p.year, 2024);
    EXPECT_EQ(p.month, 2);
    EXPECT_EQ(p.day, 29);
    EXPECT_EQ(p.hour, 23);
    EXPECT_EQ(p.minute, 59);
    EXPECT_EQ(p.second, 58);
    EXPECT_EQ(p.millisecond, 999);
    EXPECT_EQ(p.dayOfWeek, 4);  // Thursday
    // This encoded day is day zero of the count, so the value is exactly 0.0.
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 30), 0.0);
    EXPECT_DOUBLE_EQ(DateOf(v), EncodeDateTime(2024, 2, 29));
    // TimeOf is the day fraction: 23 h 59 min 58.999 s is 86398.999 s out of 86400.
    EXPECT_NEAR(TimeOf(v), 86398.999 / 86400.0, 1e-9);
    // Converting to local time and back must give back exactly the same value.
    EXPECT_EQ(LocalToDateTime(DateTimeToLocal(v)), v);
}

TEST(DateTimeTest, ParsesAndFormatsIsoText) {
    TDateTime v = 0;
    ASSERT_TRUE(ParseIsoDateTime("2026-12-12 20:00:05", v));
    EXPECT_EQ(FormatIsoDateTime(v), "2026-12-12 20:00:05");
    // Seconds may be left out and then count as zero.
    ASSERT_TRUE(ParseIsoDateTime("2026-12-12 20:00", v));
    EXPECT_EQ(FormatIsoDateTime(v), "2026-12-12 20:00:00");
    // Refused: a day the month lacks, a date without a time, hour 25, text that is no date at all,
    // and trailing characters.
    for (const char* bad :
         {"2026-02-30 10:00:00", "2026-12-12", "2026-12-12 25:00:00", "x", "2026-12-12 10:00:00z"}) {
        EXPECT_FALSE(ParseIsoDateTime(bad, v)) << bad;
    }
}

TEST(ClockTest, TestsSetThePresentMoment) {
    {
        // The 60 is the local offset in minutes, since local time comes out one hour ahead of UTC.
        test::ScopedClock clock(EncodeDateTime(2026, 12, 12, 10, 0), 60);
        EXPECT_EQ(FormatIsoDateTime(Clock::Get().NowUtc()), "2026-12-12 10:00:00");
        EXPECT_EQ(FormatIsoDateTime(Clock::Get().NowLocal()), "2026-12-12 11:00:00");
    }
    // Back on the system clock: a moment after this code was written.
    EXPECT_GT(Clock::Get().NowUtc(), EncodeDateTime(2026, 1, 1));
}

}  // namespace
}  // namespace qv
