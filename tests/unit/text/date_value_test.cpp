/*
 * Checks dates kept as a double: whole days counted from 30 December 1899, with the time of day as
 * the fraction. The tests convert dates to values and back, look at rounding near midnight, and
 * parse and format the ISO text form.
 */
#include "test_support.h"
#include "text/date_value.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vexlo;

// Noon adds 0.5 and 06:00 adds 0.25. For a negative value the fraction is read without its sign:
// -1.25 is day -1, 29 December 1899, at 06:00.
TEST(DateValue, DaysSinceTheBaseDayWithTimeAsFraction) {
    const struct {
        QDate date;
        QTime time;
        double value;
    } cases[] = {
        {QDate(1899, 12, 30), QTime(0, 0), 0.0},     {QDate(1900, 1, 1), QTime(0, 0), 2.0},
        {QDate(2000, 2, 29), QTime(12, 0), 36585.5}, {QDate(2026, 12, 14), QTime(6, 0), 46370.25},
        {QDate(1899, 12, 29), QTime(6, 0), -1.25}, // before the base day the time still adds
    };
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(toDateValue(c.date, c.time), c.value) << c.date.toString().toStdString();
        EXPECT_EQ(dateOfValue(c.value), c.date);
        EXPECT_EQ(timeOfValue(c.value), c.time);
    }
    EXPECT_EQ(dayNumber(46370.99), 46370);
    EXPECT_EQ(dayNumber(QDate(2026, 12, 14)), 46370);
}

TEST(DateValue, TimeRoundsToTheMillisecondAndCarriesIntoTheNextDay) {
    // This is 0.3 ms before midnight, which rounds to 24:00. Date and time have to carry together,
    // otherwise the value would read as midnight of the day just ending.
    const double almostMidnight = 46370.0 + (86'400'000.0 - 0.3) / 86'400'000.0;
    EXPECT_EQ(dateOfValue(almostMidnight), QDate(2026, 12, 15));
    EXPECT_EQ(timeOfValue(almostMidnight), QTime(0, 0));
    const double t = toDateValue(QDate(2026, 12, 14), QTime(13, 45, 30, 123));
    EXPECT_EQ(timeOfValue(t), QTime(13, 45, 30, 123));
}

TEST(DateValue, ReadsTheIsoFormByPosition) {
    const auto v = parseDateTimeByPosition(u"2026-12-14 13:45:30"_s);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(dateOfValue(*v), QDate(2026, 12, 14));
    EXPECT_EQ(timeOfValue(*v), QTime(13, 45, 30));
    EXPECT_EQ(formatDateTimeIso(*v), u"2026-12-14 13:45:30"_s);

    // Separators are not read; characters beyond the 19th are ignored.
    EXPECT_TRUE(parseDateTimeByPosition(u"2026/12/14T13.45.30"_s).has_value());
    EXPECT_TRUE(parseDateTimeByPosition(u"2026-12-14 13:45:30.999 extra"_s).has_value());

    // The last text has the full 19 characters, but its one-digit month shifts the fields off
    // their positions. Year 0000 fails because QDate has no year 0.
    for (const QString &bad :
         {u""_s, u"2026-12-14"_s, u"2026-02-30 00:00:00"_s, u"2026-13-01 00:00:00"_s,
          u"2026-12-14 24:00:00"_s, u"2026-12-14 10:60:00"_s, u"20x6-12-14 10:00:00"_s,
          u"0000-01-01 00:00:00"_s, u"2026-1-14  10:00:00"_s})
        EXPECT_FALSE(parseDateTimeByPosition(bad).has_value()) << bad.toStdString();
}
