#pragma once
// The records of a data grid, stored column by column: one typed list per column and a null
// mark per cell, so a million rows cost a few lists rather than a QVariant per cell. Copies
// share the lists until one of them changes.
// Records are addressed by their index in data order; sorting and filtering never move them.

#include "grid_column.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <vector>

namespace vexlo {

class GridData {
public:
    GridData() = default;

    // Replaces the columns (and drops every record).
    void setColumnTypes(const std::vector<GridValueType> &types);
    int columnCount() const { return int(m_columns.size()); }
    GridValueType columnType(int column) const { return m_columns[size_t(column)].type; }

    int recordCount() const { return m_recordCount; }
    // New records hold null cells; shrinking drops the records at the end.
    void setRecordCount(int count);
    // Appends one null record and returns its index.
    int appendRecord();
    // Moves the records of `other`, whose column types must be these, after the last record
    // (records made in parts on several threads become one set).
    void appendRecords(GridData &&other);
    void removeRecord(int record);
    void clear() { setRecordCount(0); }

    bool isNull(int record, int column) const;
    // Null cells read as 0, 0.0, the empty text and false.
    qint64 integer(int record, int column) const;
    double number(int record, int column) const;
    QString text(int record, int column) const;
    bool boolean(int record, int column) const;
    QVariant value(int record, int column) const; // invalid for a null cell

    // Each setter converts to the column's type: a text set into a number column is read
    // leniently, a number set into a text column is written in plain form.
    void setInteger(int record, int column, qint64 value);
    void setNumber(int record, int column, double value);
    void setText(int record, int column, const QString &value);
    void setBoolean(int record, int column, bool value);
    void setValue(int record, int column, const QVariant &value); // invalid sets null
    void setNull(int record, int column);

    // Counts every change of columns, records or cells: what was worked out from the data
    // (sort keys, filter lists) holds while the revision stays.
    quint64 revision() const { return m_revision; }
    // Moves the revision past `previous`: data made elsewhere that replaces other data never
    // shares a revision with what was worked out from the data it replaces.
    void continueRevisionAfter(quint64 previous) {
        m_revision = std::max(m_revision, previous) + 1;
    }

    // The typed value's plain text: integers in decimal, numbers in the shortest form with
    // the locale's decimal mark and no group separators, booleans "-1"/"0", dates as their
    // day value; empty for a null cell.
    QString plainText(int record, int column) const;

    // How a column of the type keeps its cells.
    enum class Storage { Integer, Number, Text };
    static Storage storageOf(GridValueType type);

private:
    struct Column {
        GridValueType type = GridValueType::String;
        Storage storage = Storage::Text;
        // Implicitly shared: a copy of the data for another thread costs nothing until one
        // side writes.
        QList<qint64> integers;
        QList<double> numbers;
        QList<QString> texts;
        QList<bool> nulls;
    };
    Column &cell(int record, int column);

    std::vector<Column> m_columns;
    int m_recordCount = 0;
    quint64 m_revision = 0;
};

} // namespace vexlo
