/*
 * Runs FormatDateTimePattern over tables of patterns and checks the exact text produced. French()
 * fills only month and day names and the AM and PM strings, so the separators and locale formats
 * used by c, t and ddddd keep their LocaleFormats defaults unless a test sets them. Later tests
 * swap in other separators and formats, formats that name each other, and a locale with no names
 * at all.
 */
#include "services/datetime_pattern.h"

#include <gtest/gtest.h>

#include "model/qv_backup.h"
#include "platform/time_locale.h"

namespace qv {
namespace {

// Month lists start at January and day lists at Sunday, which is why the Saturday moment below
// renders as the seventh day name.
platform::LocaleFormats French() {
    platform::LocaleFormats fr;
    fr.shortMonthNames = {"janv.", "févr.", "mars",  "avr.", "mai",  "juin",
                          "juil.", "août",  "sept.", "oct.", "nov.", "déc."};
    fr.longMonthNames = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                         "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
    fr.shortDayNames = {"dim.", "lun.", "mar.", "mer.", "jeu.", "ven.", "sam."};
    fr.longDayNames = {"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"};
    fr.timeAmString = "matin";
    fr.timePmString = "soir";
    return fr;
}

TEST(DateTimePattern, RendersEveryPatternLetter) {
    // Single-digit day, month, hour, minute and second and 42 milliseconds show padding; the
    // leap-day moments fall on a Thursday, one just after midnight and one at 13:00.
    const TDateTime sat = EncodeDateTime(2015, 1, 3, 9, 5, 7, 42);
    const TDateTime newYearsEve = EncodeDateTime(2015, 12, 31, 23, 59, 0, 7);
    const TDateTime feb = EncodeDateTime(2024, 2, 29, 0, 30);
    const TDateTime afternoon = EncodeDateTime(2024, 2, 29, 13, 0);
    struct Case {
        TDateTime moment;
        const char* pattern;
        const char* text;
    };
    // hhh, nnn and sss render like the two-letter forms and zzz and zzzz as three-digit
    // milliseconds, so 7 becomes 007; e and ee give the year within the century without and with
    // padding, so 2005 gives 5 and 05.
    const Case cases[] = {
        // The default pattern has a space between "h" and nn, copied as is.
        {sat, kDefaultTimeStampingSuffix, "(au 3 janv. 2015 à 9h 05)"},
        {newYearsEve, kDefaultTimeStampingSuffix, "(au 31 déc. 2015 à 23h 59)"},
        {feb, kDefaultTimeStampingSuffix, "(au 29 févr. 2024 à 0h 30)"},
        {sat, "(\"au\" d mmm yyyy \"à\" h\"h\"nn)", "(au 3 janv. 2015 à 9h05)"},
        {sat, "d dd ddd dddd", "3 03 sam. samedi"},
        {feb, "ddd dddd", "jeu. jeudi"},
        {sat, "m mm mmm mmmm", "1 01 janv. janvier"},
        {feb, "mmmm", "février"},
        {sat, "y yy yyy yyyy", "15 15 2015 2015"},
        {sat, "h hh hhh n nn nnn s ss sss z zz zzz zzzz", "9 09 09 5 05 05 7 07 07 42 42 042 042"},
        {newYearsEve, "zzz", "007"},
        // m right after h is the minutes, even across quotes and separators.
        {sat, "hh:mm:ss", "09:05:07"},
        {sat, "h:m", "9:5"},
        {sat, "h'x'm", "9x5"},
        {sat, "hmm", "905"},
        {sat, "h mmm", "9 05"},
        {sat, "h x mmm", "9 x janv."},
        {sat, "h d m", "9 3 1"},
        {sat, "mm hh", "01 09"},
        // Letters are pattern letters in either case; a run is one letter
        // written one way.
        {sat, "YYYY-MM-DD HH\"h\"NN", "2015-01-03 09h05"},
        {sat, "DdD", "333"},
        {sat, "MMmm", "0101"},
        // A marker puts on the 12-hour clock the hour it follows, unless
        // another hour or another a comes between, and every hour after it.
        {afternoon, "h am/pm", "1 pm"},
        {feb, "hh:nn AM/PM", "12:30 AM"},
        {afternoon, "A/P h", "P 1"},
        {feb, "h a/p", "12 a"},
        {afternoon, "h ampm", "1 soir"},
        {feb, "h AMPM", "12 matin"},
        {afternoon, "h", "13"},
        {afternoon, "h h am/pm", "13 1 pm"},
        {afternoon, "h am/pm h", "1 pm 1"},
        {afternoon, "h 'am/pm'", "13 am/pm"},
        {afternoon, "h a am/pm", "13 a pm"},
        {afternoon, "h aaaa am/pm", "13 jeudi pm"},
        {afternoon, "h 'a' am/pm", "1 a pm"},
        // The locale's formats, in the same language.
        {sat, "c", "03/01/2015 09:05:07"},
        {EncodeDateTime(2015, 1, 3), "c", "03/01/2015"},
        {EncodeDateTime(2015, 1, 3, 0, 0, 0, 1), "cc", "03/01/2015 00:00:00"},
        {sat, "t|tt|ttt", "09:05|09:05:07|09:05:07"},
        {sat, "ddddd|dddddd|ddddddd", "03/01/2015|samedi 3 janvier 2015|samedi 3 janvier 2015"},
        {sat, "aaa aaaa AaAa aa", "sam. samedi samedi aa"},
        {sat, "e ee eee eeee g gg", "15 15 2015 2015 ap. J.-C. ap. J.-C."},
        {EncodeDateTime(2005, 6, 1), "e|ee", "5|05"},
        {EncodeDateTime(2000, 6, 1), "e|ee", "0|00"},
        // A quote left open copies the rest.
        {sat, "(\"au d mmm", "(au d mmm"},
        {sat, "d 'mmm", "3 mmm"},
        {sat, "\"", ""},
        {sat, "'\"'\"h", "\"h"},
        // Everything else is copied.
        {sat, "'yyyy' \"mmm\" yyyy", "yyyy mmm 2015"},
        {sat, "x q é !", "x q é !"},
        {sat, "a", "a"},
        {sat, "", ""},
    };
    // An am/pm, a/p or ampm marker turns the preceding hour to 12-hour form, so 13:00 gives 1 and
    // 00:30 gives 12; ampm prints the locale's own strings, while a quoted marker or a lone a is
    // copied as text.
    const platform::LocaleFormats fr = French();
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTimePattern(c.pattern, c.moment, fr), c.text) << c.pattern;
}

TEST(DateTimePattern, SeparatorsAndTimeFormatsComeFromTheLocale) {
    // Here / becomes dateSeparator and : becomes timeSeparator unless quoted, and c, t, tt, ddddd
    // and dddddd expand the locale's own formats; t, for one, renders shortTimeFormat as 1.04 PM.
    platform::LocaleFormats other = French();
    other.dateSeparator = "-";
    other.timeSeparator = ".";
    other.shortDateFormat = "yyyy/MM/dd";
    other.longDateFormat = "dddd, MMMM d, yyyy";
    other.shortTimeFormat = "h:nn ampm";
    other.longTimeFormat = "ampm h:nn:ss";
    other.timeAmString = "AM";
    other.timePmString = "PM";
    other.eraName = "A.D.";
    const TDateTime afternoon = EncodeDateTime(2024, 2, 29, 13, 4, 5);
    struct Case {
        const char* pattern;
        const char* text;
    };
    // In hh t the 24-hour hh stays 13, because the ampm inside shortTimeFormat only affects the
    // hour written in that format.
    const Case cases[] = {
        {"dd/mm/yyyy hh:nn", "29-02-2024 13.04"},
        {"'/:' \"/:\"", "/: /:"},
        {"ddddd|dddddd", "2024-02-29|jeudi, février 29, 2024"},
        {"t|tt", "1.04 PM|PM 1.04.05"},
        {"c", "2024-02-29 PM 1.04.05"},
        // The locale's marker stays inside its own format.
        {"hh t", "13 1.04 PM"},
        {"g", "A.D."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTimePattern(c.pattern, afternoon, other), c.text) << c.pattern;
}

TEST(DateTimePattern, ALocaleFormatThatNamesAnotherAddsNothingForIt) {
    // Each locale format names another, and a name met inside a locale format expands to nothing.
    // Traced: c is shortDateFormat (dd, then an empty ddddd, giving "03 ") plus a space plus
    // longTimeFormat (hh, then an empty tt, giving "09 "), which makes "03  09 "; dddddd is a c
    // inside a format, so only its space is left.
    platform::LocaleFormats looping = French();
    looping.shortDateFormat = "dd ddddd";
    looping.longDateFormat = "c";
    looping.shortTimeFormat = "t";
    looping.longTimeFormat = "hh tt";
    const TDateTime sat = EncodeDateTime(2015, 1, 3, 9, 5);
    struct Case {
        const char* pattern;
        const char* text;
    };
    const Case cases[] = {
        {"ddddd", "03 "}, {"dddddd", " "}, {"t", ""}, {"tt", "09 "}, {"c", "03  09 "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTimePattern(c.pattern, sat, looping), c.text) << c.pattern;
}

TEST(DateTimePattern, MissingLocaleNamesGiveEmptyTexts) {
    // A default LocaleFormats holds no names, so mmm and dddd render empty while the numeric d
    // still gives 3.
    const platform::LocaleFormats bare;
    EXPECT_EQ(FormatDateTimePattern("[mmm][dddd]d", EncodeDateTime(2015, 1, 3), bare), "[][]3");
}

}  // namespace
}  // namespace qv
