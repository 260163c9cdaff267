#include "services/datetime_pattern.h"

#include <gtest/gtest.h>

#include "model/qv_backup.h"

namespace qv {
namespace {

platform::LocaleFormats French() {
    platform::LocaleFormats fr;
    fr.shortMonthNames = {"janv.", "févr.", "mars", "avr.", "mai", "juin", "juil.", "août", "sept.", "oct.", "nov.", "déc."};
    fr.longMonthNames = {"janvier", "février", "mars", "avril", "mai", "juin", "juillet", "août", "septembre", "octobre", "novembre", "décembre"};
    fr.shortDayNames = {"dim.", "lun.", "mar.", "mer.", "jeu.", "ven.", "sam."};
    fr.longDayNames = {"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"};
    fr.timeAmString = "matin";
    fr.timePmString = "soir";
    return fr;
}

TEST(DateTimePattern, RendersEveryPatternLetter) {
    const TDateTime sat = EncodeDateTime(2015, 1, 3, 9, 5, 7, 42);
    const TDateTime newYearsEve = EncodeDateTime(2015, 12, 31, 23, 59, 0, 7);
    const TDateTime feb = EncodeDateTime(2024, 2, 29, 0, 30);
    const TDateTime afternoon = EncodeDateTime(2024, 2, 29, 13, 0);
    struct Case { TDateTime moment; const char* pattern; const char* text; };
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
        {sat, "h hh n nn s ss z zzz", "9 09 5 05 7 07 42 042"},
        {newYearsEve, "zzz", "007"},
        // m right after h is the minutes, even across quotes and separators.
        {sat, "hh:mm:ss", "09:05:07"},
        {sat, "h:m", "9:5"},
        {sat, "h'x'm", "9x5"},
        {sat, "hmm", "905"},
        {sat, "h mmm", "9 janv."},
        {sat, "h d m", "9 3 1"},
        {sat, "mm hh", "01 09"},
        // Letters are pattern letters in either case.
        {sat, "YYYY-MM-DD HH\"h\"NN", "2015-01-03 09h05"},
        {sat, "DdD", "sam."},
        // Morning and afternoon markers put the hours on the 12-hour clock.
        {afternoon, "h am/pm", "1 pm"},
        {feb, "hh:nn AM/PM", "12:30 AM"},
        {afternoon, "A/P h", "P 1"},
        {feb, "h a/p", "12 a"},
        {afternoon, "h ampm", "1 soir"},
        {feb, "h AMPM", "12 matin"},
        {afternoon, "h", "13"},
        // Everything else is copied.
        {sat, "'yyyy' \"mmm\" yyyy", "yyyy mmm 2015"},
        {sat, "x q é !", "x q é !"},
        {sat, "a", "a"},
        {sat, "", ""},
    };
    const platform::LocaleFormats fr = French();
    for (const auto& c : cases) EXPECT_EQ(FormatDateTimePattern(c.pattern, c.moment, fr), c.text) << c.pattern;
}

TEST(DateTimePattern, AnOpenQuoteIsRefusedWithAFrenchRemark) {
    const platform::LocaleFormats fr = French();
    for (const char* pattern : {"(\"au d mmm", "d 'mmm", "\"", "'\"'\""}) {
        try {
            FormatDateTimePattern(pattern, EncodeDateTime(2015, 1, 3), fr);
            ADD_FAILURE() << pattern;
        } catch (const DateTimePatternError& e) {
            EXPECT_STREQ(e.what(), "un texte entre guillemets n'est pas refermé") << pattern;
        }
    }
}

TEST(DateTimePattern, MissingLocaleNamesGiveEmptyTexts) {
    const platform::LocaleFormats bare;
    EXPECT_EQ(FormatDateTimePattern("[mmm][dddd]d", EncodeDateTime(2015, 1, 3), bare), "[][]3");
}

}  // namespace
}  // namespace qv
