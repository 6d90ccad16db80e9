/*
 * Converts between day-counting doubles and Qt dates and times, and reads and writes them as text.
 * Reading a value goes through split, so that dateOfValue and timeOfValue agree on the day when
 * the time rounds up to midnight. Text parsing ends in toDateValue, and formatting starts from the
 * two halves that split gives.
 */
#include "date_value.h"

#include <cmath>

namespace vexlo {

namespace {

const QDate kBaseDate(1899, 12, 30);
constexpr qint64 kMsPerDay = 86'400'000;

// Splits a value into its day number and milliseconds into the day, carrying a time that
// rounds up to midnight into the next day.
std::pair<qint64, qint64> split(double value) {
    // modf cuts toward zero and gives both parts the sign of the value, hence the fabs below:
    // -1.25 yields day -1 and 21,600,000 ms, which is 06:00.
    double intPart = 0;
    const double frac = std::modf(value, &intPart);
    qint64 day = qint64(intPart);
    qint64 ms = std::llround(std::fabs(frac) * double(kMsPerDay));
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        day += value < 0 ? -1 : 1;
    }
    return {day, ms};
}

} // namespace

double toDateValue(QDate date, QTime time) {
    const double day = double(kBaseDate.daysTo(date));
    const double t = time.isValid() ? double(time.msecsSinceStartOfDay()) / double(kMsPerDay) : 0.0;
    // Before the base day the time is subtracted, so that the integer part stays the day: day -1
    // at 06:00 is -1.25, where adding would give -0.75 and lose the day.
    return day < 0 ? day - t : day + t;
}

double toDateValue(const QDateTime &dateTime) {
    return toDateValue(dateTime.date(), dateTime.time());
}

QDate dateOfValue(double value) {
    return kBaseDate.addDays(split(value).first);
}

QTime timeOfValue(double value) {
    return QTime::fromMSecsSinceStartOfDay(int(split(value).second));
}

QDateTime dateTimeOfValue(double value) {
    return QDateTime(dateOfValue(value), timeOfValue(value));
}

int dayNumber(double value) {
    return int(std::trunc(value));
}

int dayNumber(QDate date) {
    return int(kBaseDate.daysTo(date));
}

std::optional<double> parseDateTimeByPosition(QStringView text) {
    // Text beyond the 19th character is ignored. The check also keeps the fixed offsets below
    // within the text.
    if (text.size() < 19)
        return std::nullopt;
    auto field = [text](qsizetype from, qsizetype len) -> int {
        int v = 0;
        for (qsizetype i = from; i < from + len; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return -1;
            v = v * 10 + (c - u'0');
        }
        return v;
    };
    const int year = field(0, 4), month = field(5, 2), day = field(8, 2);
    const int hour = field(11, 2), minute = field(14, 2), second = field(17, 2);
    // A field with a non-digit came back as -1. Month or day 0 and dates such as 30 February pass
    // here and are caught by isValid.
    if (year < 1 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return toDateValue(date, time);
}

QString formatDateTimeIso(double value) {
    // Date and time apart: a local date-time could move across a daylight-saving gap.
    return dateOfValue(value).toString(QStringLiteral("yyyy-MM-dd")) + u' ' +
           timeOfValue(value).toString(QStringLiteral("HH:mm:ss"));
}

} // namespace vexlo
