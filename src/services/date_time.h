// Moments as the program holds them: a date-time double counting days since
// 1899-12-30, the fraction being the time of day. Documents count whole
// seconds since 1970-01-01 00:00:00 (25569 days later).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace qv {

using TDateTime = double;

inline constexpr TDateTime kUnixEpochDateTime = 25569.0;  // 1970-01-01 00:00:00
inline constexpr std::int64_t kMsPerDay = 86'400'000;

struct DateTimeParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    int dayOfWeek = 0;  // 0 Sunday ... 6 Saturday
};

// The moment in whole milliseconds since 1899-12-30 00:00 (rounded to the
// nearest millisecond, which absorbs the double's representation error).
std::int64_t DateTimeToMs(TDateTime value);
TDateTime MsToDateTime(std::int64_t ms);

TDateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                         int millisecond = 0);
DateTimeParts DecodeDateTime(TDateTime value);
// Time of day (fraction) and date (whole days).
TDateTime TimeOf(TDateTime value);
TDateTime DateOf(TDateTime value);

// Document moments: 1970-01-01 advanced by the seconds (negative before).
TDateTime UnixSecondsToDateTime(std::int64_t seconds);
// The whole seconds between 1970-01-01 and the moment: the absolute
// difference in milliseconds divided by 1000, remainder dropped, negated
// before 1970.
std::int64_t DateTimeToUnixSeconds(TDateTime value);

// Local wall-clock moments of the schedule model.
using LocalMs = std::chrono::local_time<std::chrono::milliseconds>;
LocalMs DateTimeToLocal(TDateTime value);
TDateTime LocalToDateTime(LocalMs value);

// "YYYY-MM-DD HH:MM:SS" (seconds optional on reading); false when malformed.
bool ParseIsoDateTime(const std::string& text, TDateTime& value);
std::string FormatIsoDateTime(TDateTime value);

// The program's clock. Nothing reads the real present moment except the
// system clock behind this interface; tests install a clock of their own.
class Clock {
public:
    virtual ~Clock() = default;
    virtual TDateTime NowUtc() = 0;
    virtual TDateTime NowLocal() = 0;

    static Clock& Get();
    // Installs another clock (tests, or qvdef asked "as of" a moment);
    // nullptr restores the system clock.
    static void Set(std::shared_ptr<Clock> clock);
};

// A clock that stays at the moments it is given.
class FixedClock : public Clock {
public:
    FixedClock(TDateTime utc, TDateTime local) : utc_(utc), local_(local) {}
    TDateTime NowUtc() override { return utc_; }
    TDateTime NowLocal() override { return local_; }

private:
    TDateTime utc_;
    TDateTime local_;
};

}  // namespace qv
