#pragma once
// The item model under a data grid: columns and records held once (GridColumns, GridData),
// shown through an order vector that filtering and sorting rebuild, with one extra row under
// each expanded record for its detail grid. Cell texts are made on demand, never stored.

#include "grid_columns.h"
#include "grid_data.h"
#include "grid_text.h"
#include "grid_text_index.h"

#include <QAbstractTableModel>
#include <QSet>

#include <functional>

#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace vexlo {

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        RecordRole = Qt::UserRole + 1, // the record index; -1 on a detail row
        GlyphRole,                     // glyph index or -1
        DetailRecordRole,              // on a detail row, the record it belongs to; else -1
        LinkRole,                      // the cell's link, empty for none
    };

    explicit GridModel(QObject *parent = nullptr);

    GridColumns &columns() { return m_columns; }
    const GridColumns &columns() const { return m_columns; }
    GridData &data() { return m_data; }
    const GridData &data() const { return m_data; }

    // Gives the data the column types (dropping its records); call after adding columns.
    void resetDataColumns();
    // Takes `data` as the records (the caller checked its column types) and hands back the
    // records it replaces. Shows after the next rebuild; the expanded marks are the caller's.
    GridData swapData(GridData data);
    // Drops one record with its expanded mark; the records after it move up by one. Shows
    // after the next rebuild.
    void removeRecord(int record);

    // Re-applies filters, sorting and expanded details after the data or columns changed.
    // Records keep their identity: callers remap selections through recordOfRow/rowOfRecord.
    void rebuild();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // An edited cell's text goes to the handler (record, column, text); the data stays.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    void setEditHandler(std::function<void(int, int, const QString &)> handler) {
        m_editHandler = std::move(handler);
    }

    // -1 for a detail row or a row out of range.
    int recordOfRow(int row) const;
    // The record whose detail a row shows, or -1.
    int detailRecordOfRow(int row) const;
    // -1 when the record is filtered out.
    int rowOfRecord(int record) const;
    // The detail row of an expanded record, or -1.
    int detailRowOfRecord(int record) const;
    // Shown records (no detail rows) in display order.
    const std::vector<int> &shownRecords() const { return m_shown; }

    bool textMode() const { return m_textMode; }
    void setTextMode(bool on);
    // With fixed row heights a cell shows its full text as a hint when it has no hint of its
    // own.
    void setFullTextHints(bool on) { m_fullTextHints = on; }

    // Expanded records get a detail row when the model is rebuilt.
    bool hasDetailLevel() const { return m_hasDetailLevel; }
    void setHasDetailLevel(bool on) { m_hasDetailLevel = on; }
    bool isExpanded(int record) const;
    // Marks the record; a shown record gets or loses its detail row at once (rows inserted or
    // removed, so selection and scrolling stay), a hidden one at the next rebuild.
    void setExpandedFlag(int record, bool expanded);
    std::vector<int> expandedRecords() const;

    // Filters: a column shows only records whose filter text is the given one.
    void setColumnFilter(int column, const QString &text);
    void clearColumnFilter(int column);
    void clearFilters();
    std::optional<QString> columnFilter(int column) const;
    // The distinct filter texts of a column over all records, in the column's sort order:
    // numbers, dates and codes by value, texts alphabetically (letter case aside).
    QStringList filterTexts(int column) const;

    // Find over the shown records: looks next to display position `from` (-1 for none) in
    // the chosen direction, wrapping round once and ending with `from` itself, in the texts
    // gridFindRowText gives. Returns the display position found, or -1.
    int findRow(int from, const GridFindOptions &options) const;

    // The texts worked out from the data are kept until it changes; columns whose texts
    // follow other state have them dropped here when it changes.
    void dropTextIndexes() { m_textIndexes.clear(); }
    // Of the indexes asked for, those not made for the data as it stands.
    std::vector<GridTextRequest>
    missingTextIndexes(const std::vector<GridTextRequest> &wanted) const;
    // An index made elsewhere (on another thread, from a copy of the data at `revision`).
    void installTextIndex(const GridTextRequest &request, GridTextIndex index, quint64 revision);
    // The indexes a rebuild reads (sorted text columns, filters) and those find reads.
    std::vector<GridTextRequest> rebuildTextRequests() const;
    std::vector<GridTextRequest> findTextRequests() const;
    GridTextRequest filterListRequest(int column) const;
    // Shows no rows until the next rebuild: the data may be half changed meanwhile.
    void showNothing();
    // The index of a column's texts from `source`, made now unless it is still current.
    const GridTextIndex &textIndex(int column, GridTextSource source, GridTextOrder order) const;
    // The order filter lists and filters of a column use.
    GridTextOrder filterOrder(int column) const;

private:
    GridTextSource sharedSource(int column, GridTextSource source) const;
    std::vector<int> sortedAndFiltered() const;
    // The sort key of every record for one sort column: numbers as they are (a null cell
    // before every number), texts as their place in the column's text order.
    std::vector<double> sortKeys(int column) const;

    GridColumns m_columns;
    std::function<void(int, int, const QString &)> m_editHandler;
    GridData m_data;
    std::vector<int> m_shown;       // records in display order
    std::vector<int> m_rows;        // display rows: record, or -(record + 1) for a detail row
    std::vector<int> m_rowOfRecord; // display row of each record, -1 when not shown
    std::vector<char> m_expanded;   // per record
    std::vector<std::optional<QString>> m_filters; // per column
    struct CachedIndex {
        quint64 revision = 0;
        GridTextIndex index;
    };
    // By column, source and order.
    mutable std::map<std::tuple<int, int, int>, CachedIndex> m_textIndexes;
    bool m_textMode = false;
    bool m_fullTextHints = true;
    bool m_hasDetailLevel = false;
};

} // namespace vexlo
