#include "grid_model.h"

#include "grid_text.h"

#include <QCollator>

#include <algorithm>
#include <limits>

namespace vexlo {

GridModel::GridModel(QObject *parent) : QAbstractTableModel(parent) {}

void GridModel::resetDataColumns() {
    beginResetModel();
    m_data.setColumnTypes(m_columns.types());
    m_filters.assign(size_t(m_columns.count()), std::nullopt);
    m_expanded.clear();
    m_shown.clear();
    m_rows.clear();
    m_rowOfRecord.clear();
    endResetModel();
}

void GridModel::removeRecord(int record) {
    if (record < 0 || record >= m_data.recordCount())
        return;
    if (m_expanded.size() == size_t(m_data.recordCount()))
        m_expanded.erase(m_expanded.begin() + record);
    m_data.removeRecord(record);
}

std::vector<int> GridModel::sortedAndFiltered() const {
    const int count = m_data.recordCount();
    std::vector<int> records;
    records.reserve(size_t(count));

    std::vector<int> filtered;
    for (int c = 0; c < int(m_filters.size()); ++c) {
        if (m_filters[size_t(c)])
            filtered.push_back(c);
    }
    for (int r = 0; r < count; ++r) {
        bool pass = true;
        for (int c : filtered) {
            if (gridFilterText(m_columns, m_data, r, c) != *m_filters[size_t(c)]) {
                pass = false;
                break;
            }
        }
        if (pass)
            records.push_back(r);
    }

    const std::vector<int> sortColumns = m_columns.sortColumns();
    if (sortColumns.empty())
        return records;

    // Each sort column's keys are made once per record: numbers as doubles (a null cell before
    // every number), texts as collation keys, so a comparison reads two vectors rather than
    // collating two strings.
    struct SortKeys {
        bool descending = false;
        std::vector<double> numbers;
        std::vector<QCollatorSortKey> texts;
    };
    QCollator collator;
    std::vector<SortKeys> keys(sortColumns.size());
    for (size_t i = 0; i < sortColumns.size(); ++i) {
        const int c = sortColumns[i];
        const GridColumn &column = m_columns[c];
        keys[i].descending = column.sortOrder == GridSortOrder::Descending;
        const bool textColumn =
            column.type == GridValueType::String || column.type == GridValueType::Other;
        if (column.sortByDisplayText || textColumn) {
            keys[i].texts.reserve(size_t(count));
            for (int r = 0; r < count; ++r) {
                const QString text = column.sortByDisplayText
                                         ? gridDisplayText(m_columns, m_data, r, c, false)
                                         : m_data.text(r, c);
                keys[i].texts.push_back(collator.sortKey(text));
            }
        } else {
            keys[i].numbers.resize(size_t(count));
            for (int r = 0; r < count; ++r) {
                keys[i].numbers[size_t(r)] = m_data.isNull(r, c)
                                                 ? -std::numeric_limits<double>::infinity()
                                                 : m_data.number(r, c);
            }
        }
    }
    std::stable_sort(records.begin(), records.end(), [&keys](int a, int b) {
        for (const SortKeys &key : keys) {
            int order = 0;
            if (key.texts.empty()) {
                const double x = key.numbers[size_t(a)];
                const double y = key.numbers[size_t(b)];
                order = x < y ? -1 : (y < x ? 1 : 0);
            } else {
                order = key.texts[size_t(a)].compare(key.texts[size_t(b)]);
            }
            if (order != 0)
                return key.descending ? order > 0 : order < 0;
        }
        return false;
    });
    return records;
}

void GridModel::rebuild() {
    beginResetModel();
    if (m_expanded.size() != size_t(m_data.recordCount()))
        m_expanded.resize(size_t(m_data.recordCount()), 0);
    m_shown = sortedAndFiltered();
    m_rows.clear();
    m_rows.reserve(m_shown.size());
    m_rowOfRecord.assign(size_t(m_data.recordCount()), -1);
    for (int record : m_shown) {
        m_rowOfRecord[size_t(record)] = int(m_rows.size());
        m_rows.push_back(record);
        if (m_hasDetailLevel && m_expanded[size_t(record)])
            m_rows.push_back(-(record + 1));
    }
    endResetModel();
}

int GridModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int GridModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : m_columns.count();
}

int GridModel::recordOfRow(int row) const {
    if (row < 0 || row >= int(m_rows.size()))
        return -1;
    const int value = m_rows[size_t(row)];
    return value >= 0 ? value : -1;
}

int GridModel::detailRecordOfRow(int row) const {
    if (row < 0 || row >= int(m_rows.size()))
        return -1;
    const int value = m_rows[size_t(row)];
    return value < 0 ? -value - 1 : -1;
}

int GridModel::rowOfRecord(int record) const {
    if (record < 0 || record >= int(m_rowOfRecord.size()))
        return -1;
    return m_rowOfRecord[size_t(record)];
}

int GridModel::detailRowOfRecord(int record) const {
    const int row = rowOfRecord(record);
    if (row < 0 || row + 1 >= int(m_rows.size()))
        return -1;
    return m_rows[size_t(row + 1)] == -(record + 1) ? row + 1 : -1;
}

QVariant GridModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid())
        return QVariant();
    const int row = index.row();
    const int column = index.column();
    const int record = recordOfRow(row);
    if (role == DetailRecordRole)
        return detailRecordOfRow(row);
    if (role == RecordRole)
        return record;
    if (record < 0 || column >= m_columns.count())
        return QVariant();
    const GridColumn &col = m_columns[column];
    switch (role) {
    case Qt::DisplayRole:
        return gridDisplayText(m_columns, m_data, record, column, m_textMode);
    case Qt::ToolTipRole: {
        if (col.hint) {
            const QString hint = gridHintText(m_columns, m_data, record, column);
            return hint.isEmpty() ? QVariant() : QVariant(hint);
        }
        if (!m_fullTextHints)
            return QVariant();
        const QString text = gridDisplayText(m_columns, m_data, record, column, false);
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(col.alignment);
    case GlyphRole:
        if (!col.glyph || m_textMode)
            return -1;
        return col.glyph(GridCell{m_data, record, column, false});
    case LinkRole:
        return col.link ? col.link(GridCell{m_data, record, column, false}) : QString();
    default:
        return QVariant();
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.count())
        return QVariant();
    if (role == Qt::DisplayRole)
        return m_columns[section].caption;
    if (role == Qt::ToolTipRole)
        return m_columns[section].caption;
    return QVariant();
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (recordOfRow(index.row()) < 0)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void GridModel::setTextMode(bool on) {
    if (m_textMode == on)
        return;
    m_textMode = on;
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

bool GridModel::isExpanded(int record) const {
    return record >= 0 && record < int(m_expanded.size()) && m_expanded[size_t(record)];
}

void GridModel::setExpandedFlag(int record, bool expanded) {
    if (record < 0 || record >= m_data.recordCount())
        return;
    if (m_expanded.size() != size_t(m_data.recordCount()))
        m_expanded.resize(size_t(m_data.recordCount()), 0);
    if (bool(m_expanded[size_t(record)]) == expanded)
        return;
    m_expanded[size_t(record)] = expanded ? 1 : 0;
    const int row = rowOfRecord(record);
    if (!m_hasDetailLevel || row < 0)
        return;
    const int detailRow = row + 1;
    if (expanded) {
        beginInsertRows(QModelIndex(), detailRow, detailRow);
        m_rows.insert(m_rows.begin() + detailRow, -(record + 1));
    } else {
        if (detailRowOfRecord(record) != detailRow)
            return;
        beginRemoveRows(QModelIndex(), detailRow, detailRow);
        m_rows.erase(m_rows.begin() + detailRow);
    }
    // Every record shown below moves by one row.
    const int shift = expanded ? 1 : -1;
    for (size_t r = size_t(detailRow); r < m_rows.size(); ++r) {
        if (m_rows[r] >= 0)
            m_rowOfRecord[size_t(m_rows[r])] += shift;
    }
    if (expanded)
        endInsertRows();
    else
        endRemoveRows();
}

std::vector<int> GridModel::expandedRecords() const {
    std::vector<int> result;
    for (size_t r = 0; r < m_expanded.size(); ++r) {
        if (m_expanded[r])
            result.push_back(int(r));
    }
    return result;
}

void GridModel::setColumnFilter(int column, const QString &text) {
    if (column >= 0 && column < int(m_filters.size()))
        m_filters[size_t(column)] = text;
}

void GridModel::clearColumnFilter(int column) {
    if (column >= 0 && column < int(m_filters.size()))
        m_filters[size_t(column)].reset();
}

void GridModel::clearFilters() {
    for (auto &filter : m_filters)
        filter.reset();
}

std::optional<QString> GridModel::columnFilter(int column) const {
    if (column < 0 || column >= int(m_filters.size()))
        return std::nullopt;
    return m_filters[size_t(column)];
}

QStringList GridModel::filterTexts(int column) const {
    QSet<QString> distinct;
    for (int r = 0; r < m_data.recordCount(); ++r)
        distinct.insert(gridFilterText(m_columns, m_data, r, column));
    QStringList texts(distinct.begin(), distinct.end());
    QCollator collator;
    std::sort(texts.begin(), texts.end(), collator);
    return texts;
}

} // namespace vexlo
