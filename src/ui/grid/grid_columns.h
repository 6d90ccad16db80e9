#pragma once
// The columns of one grid in creation order, with their display positions. The position is
// kept as an order of column indexes so that moving one column shifts the others, the way
// the header does when a column is dragged.

#include "grid_column.h"

#include <vector>

namespace vexlo {

class GridColumns {
public:
    // Appends a column at the last position and returns its index.
    int add(GridColumn column);
    int count() const { return int(m_columns.size()); }
    GridColumn &operator[](int column) { return m_columns[size_t(column)]; }
    const GridColumn &operator[](int column) const { return m_columns[size_t(column)]; }

    // -1 when no column has that name.
    int indexOf(QStringView name) const;

    int position(int column) const;
    int columnAt(int position) const { return m_order[size_t(position)]; }
    // Column indexes in position order.
    const std::vector<int> &order() const { return m_order; }
    // Moves a column to `position` (clamped to the grid), shifting the columns between.
    void moveColumn(int column, int position);
    void setOrder(const std::vector<int> &order); // must be a permutation of all columns

    // Visible columns in position order.
    std::vector<int> visibleInOrder() const;
    // Sorted columns by their sort index.
    std::vector<int> sortColumns() const;
    // Makes `column` the only sorted column, or adds it after the others.
    void setSort(int column, GridSortOrder order, bool addToOthers = false);
    void clearSort();

    std::vector<GridValueType> types() const;

private:
    std::vector<GridColumn> m_columns;
    std::vector<int> m_order;
};

} // namespace vexlo
