#pragma once
// The comma list: the one text form of a list of strings used by package headers and rows,
// worker results, stored layouts, export profiles and window state.

#include <QString>
#include <QStringList>

namespace vexlo {

// Joins items with ","; an item holding a double quote, a comma or a character with a code
// from 1 to 32 is written quoted with inner quotes doubled. One empty item is written as two
// double quotes, an empty list as the empty text.
QString writeCommaList(const QStringList &items);

// Reads a comma list back. Blanks (codes 1 to 32) before and after an item are skipped, an
// unquoted blank ends an item, a doubled quote inside quotes yields one quote, an unterminated
// quoted item runs to the end, and a comma that is the very last character adds one empty
// item. A NUL character ends the text.
QStringList parseCommaList(QStringView text);

} // namespace vexlo
