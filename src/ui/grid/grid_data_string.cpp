/*
 * Writes a grid's records as one string and reads them back. The string is a comma list of comma
 * lists: the record count, the type names, then one item per record, with cells in display order
 * rather than creation order. Loading pairs cells with columns by position, so the columns must
 * stand in the order they had when saved. It reads cells by the type names in the string, and the
 * GridData setters then convert to the column's own type.
 */
#include "grid_data_string.h"

#include "text/comma_list.h"

#include <QLocale>

#include <cmath>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

// Shared by both directions so that numbers are read with the decimal mark they were written with.
// Rejecting group separators makes a number that contains them fail to parse, and it loads as 0.
QLocale plainLocale() {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

// A null cell becomes an empty cell, the same as an empty text, so the string does not tell them
// apart.
QString cellText(const GridData &data, int record, int column, GridValueType type,
                 const QLocale &locale) {
    if (data.isNull(record, column))
        return QString();
    switch (type) {
    case GridValueType::Integer:
    case GridValueType::Word:
        return QString::number(data.integer(record, column));
    case GridValueType::String:
        return data.text(record, column);
    case GridValueType::Boolean:
        return data.boolean(record, column) ? u"-1"_s : u"0"_s;
    case GridValueType::Float:
    case GridValueType::DateTime:
        return locale.toString(data.number(record, column), 'g', QLocale::FloatingPointShortest);
    case GridValueType::Other:
        break;
    }
    return QString();
}

enum class Kind { Integer, Text, Boolean, Number };

// Names that are not listed, "Word" and the names of Other columns among them, are read as
// integers.
Kind kindOfName(QStringView name) {
    if (name == u"String")
        return Kind::Text;
    if (name == u"Boolean")
        return Kind::Boolean;
    if (name == u"Float" || name == u"DateTime")
        return Kind::Number;
    return Kind::Integer;
}

} // namespace

QString saveGridData(const GridColumns &columns, const GridData &data,
                     const std::function<void(const QString &)> &unknownType) {
    const QLocale locale = plainLocale();
    const std::vector<int> &order = columns.order();
    QStringList items;
    // One item for the count, one for the types: 3 records make 5 items.
    items.reserve(data.recordCount() + 2);
    items << u"RECCOUNT:"_s + QString::number(data.recordCount());

    QStringList typeNames;
    for (int c : order) {
        const GridColumn &column = columns[c];
        typeNames << (column.type == GridValueType::Other ? column.otherTypeName
                                                          : gridValueTypeName(column.type));
    }
    items << writeCommaList(typeNames);

    QStringList cells;
    for (int record = 0; record < data.recordCount(); ++record) {
        cells.clear();
        for (int c : order) {
            const GridColumn &column = columns[c];
            // Reported once per record and Other column, so 2 such columns in 10 records make 20
            // calls and an empty grid makes none.
            if (column.type == GridValueType::Other && unknownType)
                unknownType(u"Неизвестный тип "_s + column.otherTypeName);
            cells << cellText(data, record, c, column.type, locale);
        }
        items << writeCommaList(cells);
    }
    return writeCommaList(items);
}

// `data` must already have its column types set, with a column for each index in `columns`; only
// its records are replaced.
void loadGridData(const GridColumns &columns, GridData &data, const QString &text) {
    const QLocale locale = plainLocale();
    const QStringList items = parseCommaList(text);
    data.setRecordCount(0);
    int count = 0;
    if (!items.isEmpty()) {
        bool ok = false;
        // Skips the nine characters of "RECCOUNT:", so "RECCOUNT:12" gives 12. The prefix itself
        // is not compared.
        count = QStringView(items.at(0)).mid(9).trimmed().toInt(&ok);
        if (!ok || count < 0)
            count = 0;
    }
    // Items that are not there leave the records null; a huge count is bounded by what the
    // text can hold, so a damaged string cannot ask for memory it never fills.
    count = int(std::min<qsizetype>(count, std::max<qsizetype>(items.size() - 2, 0)));
    // With "RECCOUNT:500" and 12 items in all, 10 records are made. This bound also keeps
    // items.at(record + 2) below within the list.
    data.setRecordCount(count);

    std::vector<Kind> kinds;
    if (items.size() > 1) {
        for (const QString &name : parseCommaList(items.at(1)))
            kinds.push_back(kindOfName(name));
    }
    const std::vector<int> &order = columns.order();
    for (int record = 0; record < count; ++record) {
        const QStringList cells = parseCommaList(items.at(record + 2));
        for (size_t position = 0; position < order.size(); ++position) {
            const int column = order[position];
            const Kind kind = position < kinds.size() ? kinds[position] : Kind::Integer;
            // value() gives an empty text when the record has too few cells, where at() would
            // fail. Such a cell is then stored as 0, false or an empty text, not as null.
            const QString cell = cells.value(qsizetype(position));
            switch (kind) {
            case Kind::Integer: {
                bool ok = false;
                const qint64 value = cell.trimmed().toLongLong(&ok);
                data.setInteger(record, column, ok ? value : 0);
                break;
            }
            case Kind::Text:
                data.setText(record, column, cell);
                break;
            case Kind::Boolean: {
                bool ok = false;
                const qint64 value = cell.trimmed().toLongLong(&ok);
                data.setBoolean(record, column, ok && value != 0);
                break;
            }
            case Kind::Number: {
                bool ok = false;
                const double value = locale.toDouble(cell.trimmed(), &ok);
                // QLocale also parses "inf" and "nan"; they are turned into 0, as rounding them
                // for an integer column has no defined result.
                data.setNumber(record, column, ok && std::isfinite(value) ? value : 0);
                break;
            }
            }
        }
    }
}

} // namespace vexlo
