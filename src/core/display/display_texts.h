#pragma once
// How prices, availability digits, statuses, dates and links of positions and catalogue items
// read on screen, in a cell hint, in a filter list and as text while a grid is exported or
// copied. Pure functions over the user's locale, shared by every grid, export and copy.

#include <QLocale>
#include <QString>

namespace vexlo {

// The status text of a position; for hidden lists (5 to 9) the hidden-list text, joined to
// the base text on a new line when `WordWrap`, else in brackets. Empty for 0, 1 and unknown
// codes. `specWording` gives the specification window's text for code 4.
QString GetStatusDescription(int Index, bool WordWrap, bool specWording = false);

// The availability digit of one city in a code (position 0 to 7).
int stockDigit(qint64 code, int position);

enum class StockText { Cell, Filter };
// "Склад Транзит", "Склад", "Транзит"; digit 4 is "-" in a filter list and empty in a cell.
QString stockDigitText(int digit, StockText use);
// The city whose availability digit stands at `position` (0 to 7) of a code: Москва,
// С.Петербург, Екатеринбург, Новосибирск, Самара, Ростов на Дону, Челябинск, Н.Новгород, the
// order of the record fields the update server publishes. One mapping for every grid, export
// and copy. Empty outside 0 to 7.
QString cityCaption(int position);
// The grids' city columns come in their stored order (Москва, С.Петербург, Екатеринбург,
// Новосибирск, Ростов на Дону, Самара, Челябинск, Н.Новгород): stored layouts name them, so
// the order stays. The code position that the grids' city column `column` (0 to 7) shows;
// -1 outside 0 to 7.
int cityColumnPosition(int column);
// The cell texts of the non-empty digits, in code order: "Москва: Склад, Самара: Транзит".
QString availabilityText(qint64 code);

// The hint of a city cell: "Склад " + the city's caption, ... ; empty for 0 and 4.
QString stockDigitHint(int digit, const QString &columnCaption);

// Thousands separators and two decimals (screen, filter lists).
QString formatPrice(double value, const QLocale &locale = QLocale());
// Two decimals without thousands separators (text mode: exports and copies).
QString formatPriceText(double value, const QLocale &locale = QLocale());
// " руб", " USD", " EUR" for list-price currencies 1, 2, 3; empty otherwise.
QString currencySuffix(int priceType);
QString formatListPrice(double value, int priceType, bool textMode,
                        const QLocale &locale = QLocale());
// "dd.mm.yyyy", or "dd.mm.yyyy hh:nn:ss" in the extended format.
QString formatFileDate(double dateValue, bool extended);

// A number with thousands separators and two decimals after rounding it to `digits`
// significant digits (the hint uses 8, price cells 18).
QString formatNumber(double value, int digits, const QLocale &locale = QLocale());
// A number as plain text in the locale: shortest form, no thousands separators.
QString formatPlainNumber(double value, const QLocale &locale = QLocale());

} // namespace vexlo
