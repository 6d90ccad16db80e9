/*
 * Keeps the columns in creation order and, beside them, the order in which they are displayed. A
 * column's index in m_columns is its lasting identity, also used to address cells in GridData;
 * only m_order changes when columns are moved. Sorting is held in the columns themselves, and
 * setSort() rebuilds the sort indexes from what sortColumns() finds.
 */
#include "grid_columns.h"

#include <algorithm>

namespace vexlo {

int GridColumns::add(GridColumn column) {
    m_columns.push_back(std::move(column));
    m_order.push_back(count() - 1);
    return count() - 1;
}

int GridColumns::indexOf(QStringView name) const {
    for (int c = 0; c < count(); ++c) {
        if (m_columns[size_t(c)].name == name)
            return c;
    }
    return -1;
}

int GridColumns::position(int column) const {
    const auto it = std::find(m_order.begin(), m_order.end(), column);
    return it == m_order.end() ? -1 : int(it - m_order.begin());
}

void GridColumns::moveColumn(int column, int position) {
    const int from = this->position(column);
    if (from < 0)
        return;
    // The return above also covers a grid without columns, for which these bounds would be
    // invalid.
    position = std::clamp(position, 0, count() - 1);
    m_order.erase(m_order.begin() + from);
    // `position` counts in the list without the moved column, which makes it the column's final
    // place: moving column 0 to position 2 in 0,1,2,3 goes through 1,2,3 to 1,2,0,3.
    m_order.insert(m_order.begin() + position, column);
}

void GridColumns::setOrder(const std::vector<int> &order) {
    if (int(order.size()) == count())
        m_order = order;
}

std::vector<int> GridColumns::visibleInOrder() const {
    std::vector<int> result;
    for (int c : m_order) {
        if (m_columns[size_t(c)].visible)
            result.push_back(c);
    }
    return result;
}

std::vector<int> GridColumns::sortColumns() const {
    std::vector<int> result;
    for (int c = 0; c < count(); ++c) {
        const GridColumn &column = m_columns[size_t(c)];
        if (column.sortIndex >= 0 && column.sortOrder != GridSortOrder::None)
            result.push_back(c);
    }
    // Columns with equal sort indexes stay in creation order.
    std::stable_sort(result.begin(), result.end(), [this](int a, int b) {
        return m_columns[size_t(a)].sortIndex < m_columns[size_t(b)].sortIndex;
    });
    return result;
}

void GridColumns::setSort(int column, GridSortOrder order, bool addToOthers) {
    std::vector<int> sorted = sortColumns();
    // Taking the column out first means that adding one already sorted moves it to the end: with
    // A, B sorted, adding A again gives B, A.
    sorted.erase(std::remove(sorted.begin(), sorted.end(), column), sorted.end());
    if (!addToOthers) {
        for (int c : sorted) {
            m_columns[size_t(c)].sortIndex = -1;
            m_columns[size_t(c)].sortOrder = GridSortOrder::None;
        }
        sorted.clear();
    }
    if (order != GridSortOrder::None)
        sorted.push_back(column);
    else {
        m_columns[size_t(column)].sortIndex = -1;
        m_columns[size_t(column)].sortOrder = GridSortOrder::None;
    }
    // Renumbers from 0 without gaps, also after a column has left the sort.
    for (size_t i = 0; i < sorted.size(); ++i)
        m_columns[size_t(sorted[i])].sortIndex = int(i);
    if (order != GridSortOrder::None)
        m_columns[size_t(column)].sortOrder = order;
}

void GridColumns::clearSort() {
    for (GridColumn &column : m_columns) {
        column.sortIndex = -1;
        column.sortOrder = GridSortOrder::None;
    }
}

std::vector<GridValueType> GridColumns::types() const {
    std::vector<GridValueType> result;
    for (const GridColumn &column : m_columns)
        result.push_back(column.type);
    return result;
}

} // namespace vexlo
