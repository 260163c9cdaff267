#include "services/datetime_pattern.h"

#include <cstddef>
#include <vector>

namespace qv {

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool StartsWithNoCase(const std::string& text, std::size_t at, const char* word) {
    for (std::size_t k = 0; word[k] != '\0'; ++k) {
        if (at + k >= text.size() || Lower(text[at + k]) != word[k]) return false;
    }
    return true;
}

std::string Padded(int value, std::size_t width) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

std::string Name(const std::vector<std::string>& names, int index) {
    return index >= 0 && index < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(index)]
                                                                : std::string();
}

// Where the quoted text opened at `open` ends; raises when it never does.
std::size_t ClosingQuote(const std::string& pattern, std::size_t open) {
    const std::size_t end = pattern.find(pattern[open], open + 1);
    if (end == std::string::npos) throw DateTimePatternError("un texte entre guillemets n'est pas refermé");
    return end;
}

// Any marker anywhere outside quotes puts every hour of the pattern on the
// 12-hour clock, so that "h:nn am/pm" and "am/pm h:nn" agree.
bool UsesTwelveHourClock(const std::string& pattern) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '"' || c == '\'') {
            i = ClosingQuote(pattern, i);
            continue;
        }
        if (StartsWithNoCase(pattern, i, "am/pm") || StartsWithNoCase(pattern, i, "a/p") ||
            StartsWithNoCase(pattern, i, "ampm"))
            return true;
    }
    return false;
}

}  // namespace

std::string FormatDateTimePattern(const std::string& pattern, TDateTime moment,
                                  const platform::LocaleFormats& locale) {
    const DateTimeParts p = DecodeDateTime(moment);
    const bool twelveHour = UsesTwelveHourClock(pattern);
    const bool afternoon = p.hour >= 12;
    std::string out;
    // The last pattern letter met: m after h is the minutes. Quoted texts and
    // separators in between do not count.
    char previous = '\0';
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c == '"' || c == '\'') {
            const std::size_t end = ClosingQuote(pattern, i);
            out.append(pattern, i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (!IsLetter(c)) {
            out += c;
            ++i;
            continue;
        }
        const char letter = Lower(c);
        std::size_t run = 1;
        while (i + run < pattern.size() && Lower(pattern[i + run]) == letter) ++run;

        switch (letter) {
            case 'a':
                run = 1;
                if (StartsWithNoCase(pattern, i, "am/pm")) {
                    // The marker keeps the letter case the pattern gives it.
                    out.append(pattern, i + (afternoon ? 3 : 0), 2);
                    run = 5;
                } else if (StartsWithNoCase(pattern, i, "a/p")) {
                    out += pattern[i + (afternoon ? 2 : 0)];
                    run = 3;
                } else if (StartsWithNoCase(pattern, i, "ampm")) {
                    out += afternoon ? locale.timePmString : locale.timeAmString;
                    run = 4;
                } else {
                    out += c;
                }
                break;
            case 'd':
                if (run == 1) out += std::to_string(p.day);
                else if (run == 2) out += Padded(p.day, 2);
                else if (run == 3) out += Name(locale.shortDayNames, p.dayOfWeek);
                else out += Name(locale.longDayNames, p.dayOfWeek);
                break;
            case 'm':
                if (previous == 'h' && run <= 2) {
                    out += run == 1 ? std::to_string(p.minute) : Padded(p.minute, 2);
                } else if (run == 1) {
                    out += std::to_string(p.month);
                } else if (run == 2) {
                    out += Padded(p.month, 2);
                } else if (run == 3) {
                    out += Name(locale.shortMonthNames, p.month - 1);
                } else {
                    out += Name(locale.longMonthNames, p.month - 1);
                }
                break;
            case 'y':
                out += run <= 2 ? Padded(p.year % 100, 2) : Padded(p.year, 4);
                break;
            case 'h': {
                int hour = p.hour;
                if (twelveHour) {
                    hour %= 12;
                    if (hour == 0) hour = 12;
                }
                out += run == 1 ? std::to_string(hour) : Padded(hour, 2);
                break;
            }
            case 'n':
                out += run == 1 ? std::to_string(p.minute) : Padded(p.minute, 2);
                break;
            case 's':
                out += run == 1 ? std::to_string(p.second) : Padded(p.second, 2);
                break;
            case 'z':
                out += run == 1 ? std::to_string(p.millisecond) : Padded(p.millisecond, 3);
                break;
            default:
                // Not a pattern letter: copied one by one, as written.
                out.append(pattern, i, run);
                break;
        }
        previous = letter;
        i += run;
    }
    return out;
}

}  // namespace qv
