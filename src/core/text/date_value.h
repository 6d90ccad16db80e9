#pragma once
// Date values: a double counting days since 30 December 1899, the fraction being the time of
// day. The same value is used in memory and in every table; a day number is its integer part.
// Before the base day the integer part counts back and the fraction still adds the time
// (-1.25 is 29 December 1899, 06:00).

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <optional>

namespace vexlo {

double toDateValue(QDate date, QTime time = QTime(0, 0));
double toDateValue(const QDateTime &dateTime); // takes the date and time as they read
// The calendar day of a value (its integer part).
QDate dateOfValue(double value);
// The time of day of a value, to the millisecond.
QTime timeOfValue(double value);
// Local date and time of a value.
QDateTime dateTimeOfValue(double value);
int dayNumber(double value);
int dayNumber(QDate date);

// Reads "YYYY-MM-DD HH:MM:SS" by position (year in characters 1-4, month 6-7, day 9-10,
// hour 12-13, minute 15-16, second 18-19); the separators are not checked. No value for a
// short text, a field that is not digits, or a date or time that does not exist.
std::optional<double> parseDateTimeByPosition(QStringView text);
// The value as "YYYY-MM-DD HH:MM:SS".
QString formatDateTimeIso(double value);

} // namespace vexlo
