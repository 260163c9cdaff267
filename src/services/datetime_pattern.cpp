/*
 * Renders a moment as text by following a date-time pattern one letter run at a time.
 * FormatDateTimePattern decodes the moment once into the parts held by a TPatternWriter, then
 * calls Append. Append copies quoted text as written and turns / and : into the locale's
 * separators. Each run of one letter picks a field. The locale formats named by c, ddddd, dddddd,
 * t and tt are rendered by nested Append calls one level deeper, into the same output. Whether an
 * hour uses the 12-hour clock depends on MarkerFollows looking ahead, or on a marker already met
 * earlier in the same Append call. The writer keeps the locale by reference, so the locale must
 * outlive it.
 */
#include "services/datetime_pattern.h"

#include <cstddef>
#include <vector>

#include "platform/time_locale.h"

namespace qv {

namespace {

// Folds only ASCII letters; every other byte, including UTF-8 bytes, is returned unchanged, so
// pattern letters match without regard to case only within ASCII.
char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

// Only the text is folded, so `word` must be written in upper case. The result is false when the
// text ends before the word does; for example, "am/p" at 0 against "AM/PM" fails.
bool StartsWithNoCase(const std::string& text, std::size_t at, const char* word) {
    for (std::size_t k = 0; word[k] != '\0'; ++k) {
        if (at + k >= text.size() || Upper(text[at + k]) != word[k]) return false;
    }
    return true;
}

// The morning/afternoon markers, longest first where one begins another.
std::size_t MarkerLength(const std::string& pattern, std::size_t at) {
    if (StartsWithNoCase(pattern, at, "AM/PM")) return 5;
    if (StartsWithNoCase(pattern, at, "A/P")) return 3;
    if (StartsWithNoCase(pattern, at, "AMPM")) return 4;
    // Zero means no marker starts here. Append's 'A' case then falls back to day names or a copied
    // letter.
    return 0;
}

// Pads the magnitude and puts the sign in front: Padded(-5, 2) gives "-05". A longer value is
// never cut: Padded(2015, 2) gives "2015".
std::string Padded(int value, std::size_t width) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

// An index outside the list gives an empty string, so a short or empty name list in the locale
// renders nothing instead of failing.
std::string Name(const std::vector<std::string>& names, int index) {
    return index >= 0 && index < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(index)]
                                                                : std::string();
}

// Whether the hour whose letters end at `from` is on the 12-hour clock: the
// first a outside quotes after it decides, unless another hour comes first.
bool MarkerFollows(const std::string& pattern, std::size_t from) {
    // Quoted text is skipped whole; an unclosed quote makes the rest literal and gives false. For
    // "h 'at' nn am/pm", scanning from after h skips 'at' and reaches "am/pm", so the result is
    // true. An a that does not begin a marker, as in "aaa", ends the search with false.
    for (std::size_t i = from; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (IsQuote(c)) {
            const std::size_t end = pattern.find(c, i + 1);
            if (end == std::string::npos) return false;
            i = end;
        } else if (c == 'a' || c == 'A') {
            return MarkerLength(pattern, i) > 0;
        } else if (c == 'h' || c == 'H') {
            return false;
        }
    }
    return false;
}

// All nested Append calls write into one FOut, so a locale format's text lands in place, in order,
// within the caller's output.
class TPatternWriter {
public:
    TPatternWriter(TDateTime moment, const platform::LocaleFormats& locale)
        : FParts(DecodeDateTime(moment)), FLocale(locale) {}

    // A pattern, and the locale formats it names, one level deep: a locale
    // format that names another adds nothing for it, so none can loop.
    void Append(const std::string& pattern, int level) {
        // Level 0 is the caller's pattern and level 1 a locale format. A c, t or dddddd inside a
        // locale format reaches level 2 and adds nothing.
        if (level >= 2) return;
        const DateTimeParts& p = FParts;
        // Set by a marker, and it stays set for every later hour in this call. A nested locale
        // format starts with its own flag cleared.
        bool twelveHour = false;
        // The last pattern letter met: m after h is the minutes. Quoted texts
        // and separators in between do not count.
        char lastToken = ' ';
        std::size_t i = 0;
        while (i < pattern.size()) {
            const char c = pattern[i];
            if (IsQuote(c)) {
                const std::size_t end = pattern.find(c, i + 1);
                if (end == std::string::npos) {
                    // An unclosed quote copies the rest of the pattern without its opening quote,
                    // and rendering stops.
                    FOut.append(pattern, i + 1, std::string::npos);
                    return;
                }
                // The quote characters themselves are dropped, so an empty pair "" adds nothing.
                FOut.append(pattern, i + 1, end - i - 1);
                i = end + 1;
                continue;
            }
            if (c == '/' || c == ':') {
                FOut += c == '/' ? FLocale.dateSeparator : FLocale.timeSeparator;
                ++i;
                continue;
            }
            if (!IsLetter(c)) {
                FOut += c;
                ++i;
                continue;
            }
            // A run counts the exact same character, case included, so "dD" is two runs of length
            // 1.
            std::size_t run = 1;
            while (i + run < pattern.size() && pattern[i + run] == c) ++run;
            char token = Upper(c);
            // Only letters update lastToken, so in "h:mm" the mm still follows H and becomes
            // minutes. After "hh:mm", lastToken is N, so a later m is the month again.
            if (token == 'M' && lastToken == 'H') token = 'N';
            lastToken = token;

            switch (token) {
                case 'A': {
                    const bool afternoon = p.hour >= 12;
                    // The run is recounted from the marker's length, not from repeated letters.
                    // For "aa", there is no marker and no day name, so the first a is copied with
                    // run 1, then the second one is handled on its own.
                    run = MarkerLength(pattern, i);
                    if (run == 5) {
                        // The marker keeps the letter case the pattern gives it.
                        FOut.append(pattern, i + (afternoon ? 3 : 0), 2);
                    } else if (run == 3) {
                        // For "a/p", offset 0 gives the a and offset 2 gives the p, each in the
                        // case written. At 13:00 the result is "p".
                        FOut += pattern[i + (afternoon ? 2 : 0)];
                    } else if (run == 4) {
                        FOut += afternoon ? FLocale.timePmString : FLocale.timeAmString;
                    }
                    if (run > 0) {
                        // Setting the flag here makes every hour after the marker, in this call,
                        // use the 12-hour clock.
                        twelveHour = true;
                    } else if (StartsWithNoCase(pattern, i, "AAAA")) {
                        FOut += Name(FLocale.longDayNames, p.dayOfWeek);
                        run = 4;
                    } else if (StartsWithNoCase(pattern, i, "AAA")) {
                        FOut += Name(FLocale.shortDayNames, p.dayOfWeek);
                        run = 3;
                    } else {
                        FOut += c;
                        run = 1;
                    }
                    break;
                }
                case 'C':
                    Append(FLocale.shortDateFormat, level + 1);
                    // The long time is left out only at midnight sharp, when every part from the
                    // hour to the millisecond is zero.
                    if (p.hour != 0 || p.minute != 0 || p.second != 0 || p.millisecond != 0) {
                        FOut += ' ';
                        Append(FLocale.longTimeFormat, level + 1);
                    }
                    break;
                case 'D':
                    if (run == 1)
                        FOut += std::to_string(p.day);
                    else if (run == 2)
                        FOut += Padded(p.day, 2);
                    else if (run == 3)
                        FOut += Name(FLocale.shortDayNames, p.dayOfWeek);
                    else if (run == 4)
                        FOut += Name(FLocale.longDayNames, p.dayOfWeek);
                    else if (run == 5)
                        Append(FLocale.shortDateFormat, level + 1);
                    else
                        Append(FLocale.longDateFormat, level + 1);
                    break;
                case 'E': {
                    // The Gregorian calendar's era starts with year 1.
                    std::string year = run <= 2 ? Padded(p.year % 100, 2) : Padded(p.year, 4);
                    // Only a single e drops the leading zero: year 2005 gives "05", then "5",
                    // while 2010 stays "10".
                    if (run == 1 && year.size() > 1 && year[0] == '0') year.erase(0, 1);
                    FOut += year;
                    break;
                }
                case 'G':
                    FOut += FLocale.eraName;
                    break;
                case 'H': {
                    // For 00:30 with "h:nn am/pm", the look-ahead finds the marker, and 0 % 12 = 0
                    // becomes 12.
                    twelveHour = twelveHour || MarkerFollows(pattern, i + run);
                    int hour = p.hour;
                    if (twelveHour) {
                        hour %= 12;
                        if (hour == 0) hour = 12;
                    }
                    // A single h is unpadded; hh or longer runs are padded to two digits.
                    FOut += run == 1 ? std::to_string(hour) : Padded(hour, 2);
                    break;
                }
                case 'M':
                    // Runs of four or more give the long name. Names are indexed from month - 1
                    // because the month is 1-based.
                    if (run == 1)
                        FOut += std::to_string(p.month);
                    else if (run == 2)
                        FOut += Padded(p.month, 2);
                    else if (run == 3)
                        FOut += Name(FLocale.shortMonthNames, p.month - 1);
                    else
                        FOut += Name(FLocale.longMonthNames, p.month - 1);
                    break;
                case 'N':
                    FOut += run == 1 ? std::to_string(p.minute) : Padded(p.minute, 2);
                    break;
                case 'S':
                    FOut += run == 1 ? std::to_string(p.second) : Padded(p.second, 2);
                    break;
                case 'T':
                    Append(run == 1 ? FLocale.shortTimeFormat : FLocale.longTimeFormat, level + 1);
                    break;
                case 'Y':
                    // y and yy both give two digits through % 100; yyy and longer runs give at
                    // least four, so 2015 becomes "15" or "2015".
                    FOut += run <= 2 ? Padded(p.year % 100, 2) : Padded(p.year, 4);
                    break;
                case 'Z':
                    // z and zz are unpadded; zzz and longer runs pad to three digits, so 5 ms
                    // becomes "005".
                    FOut += run < 3 ? std::to_string(p.millisecond) : Padded(p.millisecond, 3);
                    break;
                default:
                    // Not a pattern letter: copied as written.
                    FOut.append(pattern, i, run);
                    break;
            }
            // In the 'A' case the run was replaced by the length actually consumed, so this skips
            // exactly the marker or the day-name letters.
            i += run;
        }
    }

    const std::string& Text() const { return FOut; }

private:
    DateTimeParts FParts;
    const platform::LocaleFormats& FLocale;
    std::string FOut;
};

}  // namespace

// The text is copied out before the writer and its reference to the locale go away.
std::string FormatDateTimePattern(const std::string& pattern, TDateTime moment,
                                  const platform::LocaleFormats& locale) {
    TPatternWriter writer(moment, locale);
    writer.Append(pattern, 0);
    return writer.Text();
}

}  // namespace qv
