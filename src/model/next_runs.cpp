/*
 * Lists the coming runs of a calendar schedule and turns that list into French text. ListNextRuns
 * asks the schedule for one event after another, each search starting from the run just found.
 * When runs are found, it records whether the schedule ends within the list; when none are found,
 * it records why, and ReasonForNoRun tries checks on the settings alone before querying the
 * schedule again. NextRunsText then puts each run on its own line and adds the end notice, or
 * gives the reason's sentence instead.
 */
#include "model/next_runs.h"

#include <algorithm>

#include "services/datetime_pattern.h"
#include "services/qv_exception.h"

namespace qv::schedule {

namespace {

// Accepts the ordinals 1 to 4 and kIndexLast; any other value, such as 0 or 5, names a day that no
// month has.
bool IndexValueExists(std::int32_t value) {
    return (value >= 1 && value <= 4) || value == kIndexLast;
}

// Why a schedule without any run after the asked moment has none. The
// causes that need no engine query come first, in the order the header
// gives.
NoRunReason ReasonForNoRun(const CalendarSchedule& s) {
    switch (s.Recurring()) {
        case RecurringType::Weekly:
            if (s.WeeklyDays() == 0) return NoRunReason::NoWeekDay;
            break;
        case RecurringType::Monthly:
            if (s.MonthlyIndexKind() != IndexKind::DayNumber && !IndexValueExists(s.MonthlyIndexValue()))
                return NoRunReason::NoSuchDay;
            break;
        case RecurringType::Yearly:
            if (s.YearlyIndexKind() != IndexKind::DayNumber && !IndexValueExists(s.YearlyIndexValue()))
                return NoRunReason::NoSuchDay;
            break;
        case RecurringType::Daily:
        case RecurringType::Once:
            break;
    }
    // A limit of zero runs or zero days ends the schedule before its first run can happen.
    if ((s.End() == EndType::AfterRuns || s.End() == EndType::AfterDays) && s.EndCount() == 0)
        return NoRunReason::NoRunAllowed;
    if (s.End() == EndType::UntilDate && s.EndDate() < s.StartDate()) return NoRunReason::EndBeforeStart;

    // No event lies before the start date, so the first one after the moment
    // just before it is the schedule's first run.
    const LocalTime beforeStart = s.StartDate() - std::chrono::milliseconds{1};
    // This is called only when no run follows the asked moment, so any run from the start means
    // every run lies before that moment.
    if (s.NextEventFrom(beforeStart)) return NoRunReason::Over;
    // A copy without an end shows whether the end condition alone removes the first run; if even
    // the copy has no run, its first run falls beyond the calendar's last year.
    CalendarSchedule endless = s;
    endless.SetEnd(EndType::NoEnd);
    if (endless.NextEventFrom(beforeStart)) return NoRunReason::EndBeforeFirstRun;
    return NoRunReason::BeyondCalendar;
}

}  // namespace

NextRuns ListNextRuns(const CalendarSchedule& schedule, LocalTime from, std::size_t count) {
    NextRuns list;
    // The count is capped at kMaxListedRuns, and a count of zero returns an empty list without
    // looking for a reason.
    count = std::min(count, kMaxListedRuns);
    if (count == 0) return list;
    LocalTime after = from;
    while (list.runs.size() < count) {
        const auto next = schedule.NextEventFrom(after);
        if (!next) break;
        list.runs.push_back(*next);
        // Searching on from the run just found moves the list forward one run at a time.
        after = *next;
    }
    if (list.runs.empty()) {
        list.noRun = ReasonForNoRun(schedule);
    } else if (list.runs.size() < count || !schedule.NextEventFrom(after)) {
        list.endsAfterRun = list.runs.size();
    }
    return list;
}

std::string FormatRunMoment(LocalTime moment, const platform::LocaleFormats& locale) {
    return FormatDateTimePattern("dddddd' à 't", LocalToDateTime(moment), locale);
}

std::string DescribeNoRun(NoRunReason reason) {
    switch (reason) {
        case NoRunReason::None:
            return "";
        case NoRunReason::NoWeekDay:
            return "Aucun jour de la semaine n'est choisi : la sauvegarde ne sera jamais exécutée.";
        case NoRunReason::NoSuchDay:
            return "Le jour choisi n'existe dans aucun mois : la sauvegarde ne sera jamais exécutée.";
        case NoRunReason::NoRunAllowed:
            return "La planification prend fin après 0 exécution ou 0 jour : la sauvegarde ne sera jamais "
                   "exécutée.";
        case NoRunReason::EndBeforeStart:
            return "La date de fin de la planification précède sa date de début : la sauvegarde ne sera "
                   "jamais exécutée.";
        case NoRunReason::EndBeforeFirstRun:
            return "La planification prend fin avant sa première exécution : la sauvegarde ne sera jamais "
                   "exécutée.";
        case NoRunReason::Over:
            return "La planification est terminée : la sauvegarde ne sera plus exécutée.";
        case NoRunReason::BeyondCalendar:
            return "Aucune exécution ne tombe avant la fin de l'an 9999.";
    }
    return "";
}

std::string DescribeEndAfterRun(std::size_t runNumber) {
    // French ordinal suffix: 1 gives "1re", 3 gives "3e".
    const std::string ordinal = std::to_string(runNumber) + (runNumber == 1 ? "re" : "e");
    return Format("La planification prend fin après la %s exécution ci-dessus.", {ordinal});
}

std::string NextRunsText(const NextRuns& list, const platform::LocaleFormats& locale) {
    if (list.runs.empty()) return DescribeNoRun(list.noRun);
    std::string text;
    for (const LocalTime run : list.runs) {
        if (!text.empty()) text += '\n';
        text += FormatRunMoment(run, locale);
    }
    if (list.endsAfterRun) text += '\n' + DescribeEndAfterRun(*list.endsAfterRun);
    return text;
}

}  // namespace qv::schedule
