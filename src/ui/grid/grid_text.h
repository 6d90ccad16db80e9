#pragma once
// The texts a grid's rows give outside the screen: a cell's display text (on screen or in
// text mode), the clipboard text of rows, the row text the find command searches, and the
// rows of a grid export. Pure functions over columns and data; no widget.

#include "grid_columns.h"
#include "grid_data.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace vexlo {

// The column's display callback, or the value's plain text when it has none: numbers in the
// locale without group separators, date-times as "dd.MM.yyyy" plus " hh:mm:ss" when they have
// a time of day. A null cell gives the empty text unless the callback says otherwise.
QString gridDisplayText(const GridColumns &columns, const GridData &data, int record, int column,
                        bool textMode);
// The column's hint callback; empty without one.
QString gridHintText(const GridColumns &columns, const GridData &data, int record, int column);
// The column's filter callback, else its screen display text.
QString gridFilterText(const GridColumns &columns, const GridData &data, int record, int column);

// Text-mode texts of the visible columns in position order, separated by tabs; records
// separated by CR LF, with no line break after the last.
QString gridCopyText(const GridColumns &columns, const GridData &data,
                     const std::vector<int> &records);

struct GridFindOptions {
    QString text;
    bool down = true;
    bool matchCase = false;
    bool wholeWord = false;
};

// The text the find command looks in: a space, then each visible column's screen text
// preceded by a space, and a closing space so that the last word is a whole word too.
QString gridFindRowText(const GridColumns &columns, const GridData &data, int record);
bool gridFindMatches(const QString &rowText, const GridFindOptions &options);

// Looks for a match among `rows` (records in display order) starting next to `from` (a
// display position, -1 for none) in the chosen direction, wrapping round once and ending with
// `from` itself. Returns the display position found, or -1.
int gridFindRow(const GridColumns &columns, const GridData &data, const std::vector<int> &rows,
                int from, const GridFindOptions &options);

// The rows of a grid export: the captions of the visible columns, then each record's text-mode
// texts in position order.
std::vector<QStringList> gridExportRows(const GridColumns &columns, const GridData &data,
                                        const std::vector<int> &records);

} // namespace vexlo
