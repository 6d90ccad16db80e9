/*
 * Reads a price file's facts and its format record from the database, builds the viewer's columns
 * from them and stores changed widths. Header captions, widths and columns are matched by index
 * alone, so the lists must keep their order and their gaps. The column list of a saved viewer is
 * written and read back by a matching pair of functions.
 */
#include "price_format.h"

#include "db/sqlite_connection.h"
#include "text/comma_list.h"
#include "text/date_value.h"

using namespace Qt::StringLiterals;

namespace vexlo {

std::optional<PriceFileFacts> priceFileFacts(SqliteConnection &db, qint64 fileId) {
    Statement st = db.prepare(u"select PVID, PRICEDTE, DESCR from zx_list where ID = ?");
    st.bind(1, fileId);
    if (!st.step())
        return std::nullopt;
    PriceFileFacts facts{st.columnInt64(0), std::nullopt, st.columnText(2)};
    // NULL stays apart from 0, which is itself a date value.
    if (!st.isNull(1))
        facts.PriceDate = st.columnDouble(1);
    return facts;
}

std::optional<PriceFormat> priceFormat(SqliteConnection &db, qint64 formatId) {
    Statement st =
        db.prepare(u"select HEADER, COLCOUNT, NME, FIELDWIDTH, ID from zx_pv where ID = ?");
    st.bind(1, formatId);
    if (!st.step())
        return std::nullopt;
    PriceFormat format;
    format.Header = parseCommaList(st.columnText(0));
    format.ColCount = qMax(0, st.columnInt(1));
    format.Name = st.columnText(2);
    for (const QString &entry : parseCommaList(st.columnText(3))) {
        bool ok = false;
        const int width = entry.toInt(&ok);
        // An unusable entry still takes its place, so later widths stay with their columns: the
        // entries 120, x and 80 give 120, none and 80.
        format.FieldWidth.append(ok && width > 0 ? std::optional<int>(width) : std::nullopt);
    }
    format.ID = st.columnInt64(4);
    return format;
}

void storeFieldWidths(SqliteConnection &db, qint64 formatId, const QList<int> &widths) {
    QStringList items;
    for (int w : widths)
        items.append(QString::number(w));
    // Replaces the whole stored list; an ID that is not in the table changes nothing.
    Statement st = db.prepare(u"update zx_pv set FIELDWIDTH = ? where ID = ?");
    st.bind(1, writeCommaList(items)).bind(2, formatId);
    st.run();
}

std::vector<PriceColumn> priceColumns(const PriceFormat &format, const QList<int> *widths) {
    std::vector<PriceColumn> columns;
    for (int i = 0; i < format.ColCount; ++i) {
        PriceColumn c;
        c.name = u"f"_s + QString::number(i);
        // A column past the header's end keeps an empty caption, unlike one whose header entry is
        // empty.
        if (i < format.Header.size())
            c.caption = format.Header[i].isEmpty() ? u" "_s : format.Header[i];
        // Given widths replace the record's entirely: a column beyond their end gets no width and
        // does not fall back to FieldWidth.
        if (widths) {
            if (i < widths->size())
                c.width = widths->at(i);
        } else if (i < format.FieldWidth.size()) {
            c.width = format.FieldWidth[i];
        }
        columns.push_back(std::move(c));
    }
    return columns;
}

QString writeColumnsList(const std::vector<PriceColumn> &columns) {
    QStringList items;
    for (const PriceColumn &c : columns)
        items << c.caption << c.name;
    return writeCommaList(items);
}

std::vector<PriceColumn> parseColumnsList(QStringView text) {
    const QStringList items = parseCommaList(text);
    std::vector<PriceColumn> columns;
    // Takes complete pairs only: five items give two columns. The caption comes first in the text
    // but second in PriceColumn, hence the swapped indexes.
    for (qsizetype i = 0; i + 1 < items.size(); i += 2)
        columns.push_back({items[i + 1], items[i], std::nullopt});
    return columns;
}

QString priceFileDateText(double dateValue, const QLocale &locale) {
    const QString date = locale.toString(dateOfValue(dateValue), QLocale::ShortFormat);
    const QTime time = timeOfValue(dateValue);
    if (time == QTime(0, 0))
        return date;
    // The time keeps a fixed 24-hour form, while the date follows the locale.
    return date + u' ' + time.toString(u"hh:mm:ss"_s);
}

} // namespace vexlo
