/*
 * Converts between TDateTime, a double counting days from 1899-12-30 with the time of day as its
 * fraction, and calendar parts, Unix seconds, local time points and "YYYY-MM-DD hh:mm[:ss]" text.
 * Each conversion first rounds the value to whole milliseconds, so date and time are split with
 * integer arithmetic. The current time comes from a replaceable Clock held behind a mutex.
 */
#include "services/date_time.h"

#include <cmath>
#include <cstdio>
#include <mutex>

#include "platform/time_locale.h"

namespace qv {

namespace {
constexpr std::chrono::sys_days kDateTimeEpoch =
    std::chrono::sys_days{std::chrono::year{1899} / std::chrono::December / 30};
}

std::int64_t DateTimeToMs(TDateTime value) {
    // Rounds to the nearest millisecond, so a value a fraction of a millisecond off still decodes
    // to the intended second.
    return static_cast<std::int64_t>(std::llround(value * static_cast<double>(kMsPerDay)));
}

TDateTime MsToDateTime(std::int64_t ms) {
    return static_cast<double>(ms) / static_cast<double>(kMsPerDay);
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    using namespace std::chrono;
    // The fields are not checked here: a day past the month's end counts on into the next month,
    // so day 30 of February lands in March; ParseIsoDateTime validates before it calls this.
    const sys_days d = sys_days{std::chrono::year{year} / month / day};
    const std::int64_t days = (d - kDateTimeEpoch).count();
    const std::int64_t ms =
        days * kMsPerDay + ((hour * 60LL + minute) * 60LL + second) * 1000LL + millisecond;
    return MsToDateTime(ms);
}

DateTimeParts DecodeDateTime(TDateTime value) {
    using namespace std::chrono;
    const std::int64_t ms = DateTimeToMs(value);
    std::int64_t days = ms / kMsPerDay;
    std::int64_t rest = ms % kMsPerDay;
    // Floors toward the earlier day. -0.25 gives days 0 and a rest of minus six hours, which is
    // corrected to day -1 at 18:00, that is, 1899-12-29 18:00.
    if (rest < 0) {
        rest += kMsPerDay;
        --days;
    }
    const sys_days d = kDateTimeEpoch + std::chrono::days{days};
    const year_month_day ymd{d};
    DateTimeParts p;
    p.year = static_cast<int>(ymd.year());
    p.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    p.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    p.hour = static_cast<int>(rest / 3'600'000);
    p.minute = static_cast<int>(rest / 60'000 % 60);
    p.second = static_cast<int>(rest / 1000 % 60);
    p.millisecond = static_cast<int>(rest % 1000);
    // c_encoding counts from 0 for Sunday up to 6 for Saturday.
    p.dayOfWeek = static_cast<int>(weekday{d}.c_encoding());
    return p;
}

TDateTime TimeOf(TDateTime value) {
    const std::int64_t ms = DateTimeToMs(value);
    std::int64_t rest = ms % kMsPerDay;
    if (rest < 0) rest += kMsPerDay;
    return MsToDateTime(rest);
}

TDateTime DateOf(TDateTime value) {
    const std::int64_t ms = DateTimeToMs(value);
    std::int64_t days = ms / kMsPerDay;
    // The same floor as in DecodeDateTime, so a negative value's date is the earlier day.
    if (ms % kMsPerDay < 0) --days;
    return static_cast<double>(days);
}

TDateTime UnixSecondsToDateTime(std::int64_t seconds) {
    // A document may hold any 64-bit number: moments outside the years 1 to
    // 9999 read as the nearest end of that range instead of overflowing.
    constexpr std::int64_t kFirst = -62135596800;  // 0001-01-01 00:00:00
    constexpr std::int64_t kLast = 253402300799;   // 9999-12-31 23:59:59
    seconds = seconds < kFirst ? kFirst : (seconds > kLast ? kLast : seconds);
    // After the clamp, the product stays far inside the 64-bit range.
    return MsToDateTime(DateTimeToMs(kUnixEpochDateTime) + seconds * 1000);
}

std::int64_t DateTimeToUnixSeconds(TDateTime value) {
    const std::int64_t diffMs = DateTimeToMs(value) - DateTimeToMs(kUnixEpochDateTime);
    // Truncates toward zero for both signs: -1500 ms gives -1 second, not -2.
    const std::int64_t seconds = (diffMs < 0 ? -diffMs : diffMs) / 1000;
    return diffMs < 0 ? -seconds : seconds;
}

LocalMs DateTimeToLocal(TDateTime value) {
    using namespace std::chrono;
    // The same epoch as a local_days value, so no time-zone offset is applied; the value is taken
    // as wall-clock time.
    const local_days epoch{year{1899} / December / 30};
    return LocalMs{epoch.time_since_epoch() + milliseconds{DateTimeToMs(value)}};
}

TDateTime LocalToDateTime(LocalMs value) {
    using namespace std::chrono;
    const local_days epoch{year{1899} / December / 30};
    return MsToDateTime((value - epoch).count());
}

bool ParseIsoDateTime(const std::string& text, TDateTime& value) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char tail = 0;
    const int n = std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail);
    // Five fields mean the seconds were left out; any character after the seconds is read as a
    // seventh field, and a count of 7 rejects the text.
    if (n != 5 && n != 6) return false;
    if (n == 5) s = 0;
    const std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month(static_cast<unsigned>(mo)),
                                          std::chrono::day(static_cast<unsigned>(d))};
    if (!ymd.ok() || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) return false;
    value = EncodeDateTime(y, mo, d, h, mi, s);
    return true;
}

std::string FormatIsoDateTime(TDateTime value) {
    const DateTimeParts p = DecodeDateTime(value);
    char buffer[40];
    // Milliseconds are dropped, so formatting and then parsing loses them.
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour,
                  p.minute, p.second);
    return buffer;
}

namespace {

class SystemClock final : public Clock {
public:
    TDateTime NowUtc() override { return FromTimePoint(platform::Now(), false); }
    TDateTime NowLocal() override { return FromTimePoint(platform::Now(), true); }

private:
    static TDateTime FromTimePoint(std::chrono::system_clock::time_point tp, bool local) {
        using namespace std::chrono;
        std::int64_t ms = duration_cast<milliseconds>(tp.time_since_epoch()).count();
        // Local time is UTC plus the platform's offset for that instant, applied in whole seconds.
        if (local) ms += platform::LocalOffsetSeconds(tp) * 1000;
        return MsToDateTime(DateTimeToMs(kUnixEpochDateTime) + ms);
    }
};

std::mutex& ClockMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<Clock>& ClockSlot() {
    // Created on first use, so the system clock is in place before any Set.
    static std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

}  // namespace

Clock& Clock::Get() {
    std::lock_guard lock(ClockMutex());
    return *ClockSlot();
}

void Clock::Set(std::shared_ptr<Clock> clock) {
    std::lock_guard lock(ClockMutex());
    // A null clock restores the system clock, so Get always has a clock to return.
    ClockSlot() = clock ? std::move(clock) : std::make_shared<SystemClock>();
}

}  // namespace qv
