/*
 * Holds typed cell values in one list per column and converts between the type asked for and the
 * type stored. Getters test the null mark first and then switch on the column's storage; the
 * declared type matters only where Boolean differs from other integers. The setters for values go
 * through cell(), which raises the revision and clears the null mark before the value is written.
 * In each column the value list and the null list must stay as long as m_recordCount, so the
 * methods that add or remove records change both together. Cell access does not check its indexes:
 * callers must pass an existing record and column.
 */
#include "grid_data.h"

#include "text/lenient_number.h"

#include <QLocale>

#include <cmath>

using namespace Qt::StringLiterals;

namespace vexlo {

QString gridValueTypeName(GridValueType type) {
    switch (type) {
    case GridValueType::Integer:
        return u"Integer"_s;
    case GridValueType::Word:
        return u"Word"_s;
    case GridValueType::String:
        return u"String"_s;
    case GridValueType::Boolean:
        return u"Boolean"_s;
    case GridValueType::Float:
        return u"Float"_s;
    case GridValueType::DateTime:
        return u"DateTime"_s;
    case GridValueType::Other:
        break;
    }
    return QString();
}

GridValueType gridValueTypeFromName(QStringView name) {
    if (name == u"Word")
        return GridValueType::Word;
    if (name == u"String")
        return GridValueType::String;
    if (name == u"Boolean")
        return GridValueType::Boolean;
    if (name == u"Float")
        return GridValueType::Float;
    if (name == u"DateTime")
        return GridValueType::DateTime;
    // "Integer" itself has no test of its own and ends here with the unknown names.
    return GridValueType::Integer;
}

// Several types share a storage, so code that must know a Boolean from an Integer has to look at
// Column::type as well.
GridData::Storage GridData::storageOf(GridValueType type) {
    switch (type) {
    case GridValueType::Integer:
    case GridValueType::Word:
    case GridValueType::Boolean:
        return Storage::Integer;
    case GridValueType::Float:
    case GridValueType::DateTime:
        return Storage::Number;
    case GridValueType::String:
    case GridValueType::Other:
        break;
    }
    return Storage::Text;
}

void GridData::setColumnTypes(const std::vector<GridValueType> &types) {
    ++m_revision;
    m_columns.clear();
    // The new columns start with empty lists, so the count must go back to 0 with them;
    // setRecordCount() then makes the cells.
    m_recordCount = 0;
    for (GridValueType type : types) {
        Column column;
        column.type = type;
        column.storage = storageOf(type);
        m_columns.push_back(std::move(column));
    }
}

void GridData::setRecordCount(int count) {
    ++m_revision;
    count = std::max(count, 0);
    for (Column &column : m_columns) {
        switch (column.storage) {
        case Storage::Integer:
            column.integers.resize(qsizetype(count), 0);
            break;
        case Storage::Number:
            column.numbers.resize(qsizetype(count), 0.0);
            break;
        case Storage::Text:
            column.texts.resize(qsizetype(count));
            break;
        }
        // Growing marks just the added cells as null: from 3 records to 5, cells 3 and 4 become
        // null and 0 to 2 keep their marks. The comparison needs the old count, which is why
        // m_recordCount is set after the loop.
        if (count < m_recordCount)
            column.nulls.resize(qsizetype(count));
        else
            column.nulls.resize(qsizetype(count), true);
    }
    m_recordCount = count;
}

// Appends list to list, without converting, so both sides must agree in column count and types;
// the asserts check this in debug builds only. `other` ends up without columns or records and with
// revision 0.
void GridData::appendRecords(GridData &&other) {
    Q_ASSERT(other.columnCount() == columnCount());
    ++m_revision;
    for (size_t c = 0; c < m_columns.size(); ++c) {
        Column &to = m_columns[c];
        Column &from = other.m_columns[c];
        Q_ASSERT(to.type == from.type);
        switch (to.storage) {
        case Storage::Integer:
            to.integers.append(std::move(from.integers));
            break;
        case Storage::Number:
            to.numbers.append(std::move(from.numbers));
            break;
        case Storage::Text:
            to.texts.append(std::move(from.texts));
            break;
        }
        to.nulls.append(std::move(from.nulls));
    }
    m_recordCount += other.m_recordCount;
    other = GridData();
}

int GridData::appendRecord() {
    setRecordCount(m_recordCount + 1);
    return m_recordCount - 1;
}

// Records after the removed one move down by one index, so record indexes kept elsewhere no longer
// fit. An index out of range changes nothing, not even the revision.
void GridData::removeRecord(int record) {
    if (record < 0 || record >= m_recordCount)
        return;
    ++m_revision;
    for (Column &column : m_columns) {
        switch (column.storage) {
        case Storage::Integer:
            column.integers.erase(column.integers.begin() + record);
            break;
        case Storage::Number:
            column.numbers.erase(column.numbers.begin() + record);
            break;
        case Storage::Text:
            column.texts.erase(column.texts.begin() + record);
            break;
        }
        column.nulls.erase(column.nulls.begin() + record);
    }
    --m_recordCount;
}

bool GridData::isNull(int record, int column) const {
    return m_columns[size_t(column)].nulls[record];
}

qint64 GridData::integer(int record, int column) const {
    const Column &c = m_columns[size_t(column)];
    if (c.nulls[record])
        return 0;
    switch (c.storage) {
    case Storage::Integer:
        return c.integers[record];
    case Storage::Number:
        // Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
        return qint64(std::llround(c.numbers[record]));
    case Storage::Text:
        // The whole text must be an integer, otherwise the result is 0: "12.5" gives 0 here, while
        // number() passes texts to the lenient reader.
        return c.texts[record].toLongLong();
    }
    return 0;
}

double GridData::number(int record, int column) const {
    const Column &c = m_columns[size_t(column)];
    if (c.nulls[record])
        return 0;
    switch (c.storage) {
    case Storage::Integer:
        return double(c.integers[record]);
    case Storage::Number:
        return c.numbers[record];
    case Storage::Text:
        return StrToFloatEnh(c.texts[record]);
    }
    return 0;
}

QString GridData::text(int record, int column) const {
    const Column &c = m_columns[size_t(column)];
    if (c.storage == Storage::Text)
        return c.nulls[record] ? QString() : c.texts[record];
    return plainText(record, column);
}

bool GridData::boolean(int record, int column) const {
    return integer(record, column) != 0;
}

// The variant's type follows the column: bool for Boolean, qint64 for Integer and Word, double for
// Float and DateTime, QString for the rest. setValue() accepts all of these back.
QVariant GridData::value(int record, int column) const {
    const Column &c = m_columns[size_t(column)];
    if (c.nulls[record])
        return QVariant();
    switch (c.storage) {
    case Storage::Integer:
        if (c.type == GridValueType::Boolean)
            return QVariant(c.integers[record] != 0);
        return QVariant(c.integers[record]);
    case Storage::Number:
        return QVariant(c.numbers[record]);
    case Storage::Text:
        return QVariant(c.texts[record]);
    }
    return QVariant();
}

// Returns the whole column, not the cell; the caller writes the value into the list that matches
// its storage. Since the null mark is already cleared, a caller that wrote nothing would leave the
// old filler value showing as real.
GridData::Column &GridData::cell(int record, int column) {
    ++m_revision;
    Column &c = m_columns[size_t(column)];
    c.nulls[record] = false;
    return c;
}

void GridData::setInteger(int record, int column, qint64 value) {
    Column &c = cell(record, column);
    switch (c.storage) {
    case Storage::Integer:
        // Booleans are stored as 0 or 1 whatever number comes in: 5 is stored as 1, and
        // plainText() writes it as "-1".
        c.integers[record] = c.type == GridValueType::Boolean ? (value != 0) : value;
        break;
    case Storage::Number:
        c.numbers[record] = double(value);
        break;
    case Storage::Text:
        c.texts[record] = QString::number(value);
        break;
    }
}

void GridData::setNumber(int record, int column, double value) {
    Column &c = cell(record, column);
    switch (c.storage) {
    case Storage::Integer:
        c.integers[record] =
            c.type == GridValueType::Boolean ? (value != 0) : qint64(std::llround(value));
        break;
    case Storage::Number:
        c.numbers[record] = value;
        break;
    case Storage::Text:
        c.texts[record] = formatFloat(value);
        break;
    }
}

// The cell is no longer null afterwards, even for an empty text; use setNull() for that.
void GridData::setText(int record, int column, const QString &value) {
    Column &c = cell(record, column);
    switch (c.storage) {
    case Storage::Integer: {
        if (c.type == GridValueType::Boolean) {
            bool ok = false;
            // A Boolean takes whole numbers only: "-1" and " 2 " give true, "0" and any text that
            // is not a number give false.
            const qint64 v = value.trimmed().toLongLong(&ok);
            c.integers[record] = ok && v != 0;
        } else {
            c.integers[record] = qint64(std::llround(StrToFloatEnh(value)));
        }
        break;
    }
    case Storage::Number:
        c.numbers[record] = StrToFloatEnh(value);
        break;
    case Storage::Text:
        c.texts[record] = value;
        break;
    }
}

// In a text column this writes "1" or "0", not the "-1" that plainText() gives for a Boolean
// column.
void GridData::setBoolean(int record, int column, bool value) {
    setInteger(record, column, value ? 1 : 0);
}

void GridData::setValue(int record, int column, const QVariant &value) {
    if (!value.isValid() || value.isNull()) {
        setNull(record, column);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        setBoolean(record, column, value.toBool());
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        setInteger(record, column, value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        setNumber(record, column, value.toDouble());
        break;
    // Any other type goes through its text, which setText() then reads by the column's type.
    default:
        setText(record, column, value.toString());
        break;
    }
}

void GridData::setNull(int record, int column) {
    ++m_revision;
    Column &c = m_columns[size_t(column)];
    // The value behind the mark is reset too, to the same filler that setRecordCount() gives new
    // records, so a text does not stay in memory unseen.
    c.nulls[record] = true;
    switch (c.storage) {
    case Storage::Integer:
        c.integers[record] = 0;
        break;
    case Storage::Number:
        c.numbers[record] = 0;
        break;
    case Storage::Text:
        c.texts[record].clear();
        break;
    }
}

QString GridData::plainText(int record, int column) const {
    const Column &c = m_columns[size_t(column)];
    if (c.nulls[record])
        return QString();
    switch (c.storage) {
    case Storage::Integer:
        if (c.type == GridValueType::Boolean)
            return c.integers[record] ? u"-1"_s : u"0"_s;
        return QString::number(c.integers[record]);
    case Storage::Number: {
        // Uses the default locale, so 1234.5 gives "1234,5" where the decimal mark is a comma.
        QLocale locale;
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        return locale.toString(c.numbers[record], 'g', QLocale::FloatingPointShortest);
    }
    case Storage::Text:
        return c.texts[record];
    }
    return QString();
}

} // namespace vexlo
