#pragma once
// The data grid every window of the program uses: named columns declared by the window,
// records held column by column, glyph cells, row colouring hooks, sorting by header click,
// a filter drop-down per column, column customization, multi-row selection, fixed or growing
// rows, text mode, copy, find, stored layouts and data, and master-detail rows whose detail
// is a grid of its own.
//
// A window declares its columns (addColumn, then the callbacks on column()), fills data()
// between beginUpdate() and endUpdate(), and binds its menu commands to copyRows(),
// copyCell(), showFindDialog() and ExportGrid(). Records are always addressed by their
// index in data order; the shown order is the grid's business.

#include "find_dialog.h"
#include "grid_column.h"
#include "grid_columns.h"
#include "grid_data.h"
#include "grid_text.h"
#include "grid_text_index.h"

#include <QPointer>
#include <QTableView>

#include <atomic>
#include <functional>
#include <map>
#include <vector>

namespace vexlo {

class BusyPicture;
class GridHeader;
class GridModel;

class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    // Columns. Declaring a column drops the records (columns come before data); callbacks and
    // flags may be set on column() at any time, followed by applyColumns().
    int addColumn(const QString &name, const QString &caption, GridValueType type);
    // Drops every column with the records, for a window whose columns follow what it shows.
    void clearColumns();
    GridColumns &columns();
    const GridColumns &columns() const;
    GridColumn &column(int index);
    int columnIndex(QStringView name) const; // -1 when there is none
    // Brings the header in line with the columns (positions, visibility, widths, resizing)
    // and re-sorts.
    void applyColumns();

    // Records. Changes made through data() show after endUpdate() (or refresh()); updates
    // nest, and the grid repaints once at the outermost end.
    GridData &data();
    const GridData &data() const;
    void beginUpdate();
    void endUpdate();
    void refresh();
    // Refreshes after something other than the data changed what columns show (an option
    // their texts follow): the filter lists, filters, sort keys and find read texts anew.
    void refreshTexts();
    int recordCount() const;
    // Drops every record, detail view and expanded mark, then makes `count` null records. A
    // large set of records is freed on another thread.
    void resetRecords(int count);
    // Drops one record with its detail view; the records after it move up by one.
    void removeRecord(int record);
    // Makes `data` the records in one step, as resetRecords and filling them would: details,
    // expanded marks and the clicked cell go, and the grid shows the rows once. False, and
    // nothing changes, when its column types are not the grid's. The replaced records are
    // freed on another thread (a large set takes a while to free).
    bool adoptData(GridData data);
    // Records made away from the user-interface thread: a function of a flag that tells it to
    // give up, returning data with the grid's column types.
    using DataPreparer = std::function<GridData(const std::atomic<bool> &cancelled)>;
    // Runs `prepare` on another thread while the grid shows its busy picture over the rows it
    // had (painting and timers go on, the user's input waits), then adopts the result.
    // `stillCurrent`, when given, is asked on this thread while it waits and once more at the
    // end: once it says no, `prepare` is told to give up and the grid stays as it was. So it
    // stays when a later adoptPrepared replaced this one meanwhile. Returns the number of
    // records adopted, or -1 when none were (also when the grid was deleted meanwhile: the
    // caller must then not touch it).
    int adoptPrepared(DataPreparer prepare, const std::function<bool()> &stillCurrent = {});

    // Focus and selection, by record.
    int focusedRecord() const;
    void setFocusedRecord(int record, bool selectIt = true);
    std::vector<int> selectedRecords() const; // in shown order
    void selectRecords(const std::vector<int> &records);
    std::vector<int> shownRecords() const; // after filtering, in shown order

    // Row and cell looks.
    bool fixedRowHeight() const { return m_fixedRowHeight; }
    // On: one line per row with an ellipsis, the full text as hint. Off: rows grow to show
    // the whole text, and the full-text hints are off.
    void setFixedRowHeight(bool on);
    bool textMode() const;
    void setTextMode(bool on);
    // The words drawn red on yellow in the columns flagged `highlighted` (a search's words).
    // Set on a grid with a detail level, they hold for its detail views as well.
    const QStringList &highlightWords() const { return m_highlightWords; }
    void setHighlightWords(const QStringList &words);
    void setRowStyleHook(GridRowStyleHook hook) { m_rowStyleHook = std::move(hook); }
    const GridRowStyleHook &rowStyleHook() const { return m_rowStyleHook; }

    // Cell texts.
    QString displayText(int record, int column, bool textMode) const;

    // Copy: the focused row ("Копировать строчку"), the selected rows when two or more are
    // selected ("Копировать выделение"), or the last clicked cell's text-mode text.
    QString rowsCopyText() const;
    // The copy command's caption: "Копировать выделение" with two or more rows selected,
    // else "Копировать строчку".
    QString copyRowsCaption() const;
    void copyRows();
    bool hasClickedCell() const { return m_clickedRecord >= 0; }
    QString clickedCellText() const;
    void copyCell();

    // Find. findNext moves the focus to the match and returns whether there was one; find()
    // also tells the user when there is none. showFindDialog opens the dialog bound to find().
    bool findNext(const GridFindOptions &options);
    void find(const GridFindOptions &options);
    void showFindDialog();
    FindDialog *findDialog() const { return m_findDialog; }

    // The rows a grid export writes: captions, then the text-mode texts of all shown records
    // or of the selected ones; details are never included.
    std::vector<QStringList> exportRows(bool allRecords) const;

    // Stored layouts and data.
    void saveLayoutEntries(QStringList &entries, const QString &prefix) const;
    void loadLayoutEntries(QStringList &entries, const QString &prefix);
    QString saveLayout() const;
    void loadLayout(const QString &text);
    QString saveData() const;
    void loadData(const QString &text);

    // Sorting, filtering, filter lists and find read each column's texts once per change of
    // the data (GridModel::textIndex). From this many records on, texts the grid has not made
    // yet are made on another thread while the grid shows its busy picture; the user's input
    // waits, painting goes on.
    static constexpr int kBackgroundRecords = 50'000;
    bool isBusy() const { return m_busy; }

    // Filters: a column shows only the records whose filter text is `text`.
    QStringList filterTexts(int column);
    void setColumnFilter(int column, const QString &text);
    void clearColumnFilter(int column);
    void showFilterMenu(int column, const QPoint &globalPos);

    // Master-detail. The detail level is a hidden grid the window declares the detail columns
    // on and loads their layout into; each expanded record gets a view made from it.
    DataGrid *detailLevel();
    bool hasDetailLevel() const { return m_detailPrototype != nullptr; }
    bool isExpanded(int record) const;
    // Which records have a detail at all (an item with offers); unset: every record. The
    // others get no expand button and do not expand.
    void setDetailHook(std::function<bool(const GridData &data, int record)> hasDetail) {
        m_hasDetail = std::move(hasDetail);
    }
    bool hasDetail(int record) const;
    void setExpanded(int record, bool expanded);
    void toggleExpanded(int record);
    std::vector<int> expandedRecords() const;
    // The detail view of a record, made on its first expanding; null before.
    DataGrid *detailView(int record) const;
    std::vector<DataGrid *> detailViews() const;

    GridModel *gridModel() const { return m_model; }
    GridHeader *gridHeader() const { return m_header; }
    // The height a detail row needs for its view.
    int detailRowHeight(int row) const;
    // The column whose cells carry the expand button of a grid with a detail level: the first
    // visible one; -1 without a detail level.
    int expanderColumn() const;
    // The expand button's rectangle in a cell of the expander column.
    static QRect expanderRect(const QRect &cell);

signals:
    void focusedRecordChanged(int record);
    // Before a record's detail shows; the window fills `detail` when it has not yet.
    void detailExpanding(int record, vexlo::DataGrid *detail);
    void recordClicked(int record, int column);
    void recordDoubleClicked(int record, int column);
    // The user finished editing a cell of an editable column (GridColumn::editable) with
    // `text`. Sent once the editor has closed, so the receiver may reload the grid.
    void cellEdited(int record, int column, const QString &text);
    void columnWidthChanged(int column, int width);
    // A data-string column of an unknown type, once per record (the window shows it).
    void unknownColumnType(const QString &message);
    // The grid began or stopped waiting for texts made on another thread.
    void busyChanged(bool busy);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // Makes the missing indexes among `wanted` on another thread when the grid is large,
    // showing nothing but the busy picture meanwhile if `dataChanged`. Returns false when
    // the grid was deleted while it waited: the caller returns at once.
    bool prepareTexts(const std::vector<GridTextRequest> &wanted, bool dataChanged);
    void setBusy(bool busy);
    // Lets replaced records go: a large set is freed on a thread of its own.
    void freeInBackground(GridData old);
    void readHeaderOrder();
    void onHeaderClicked(int logical);
    void onHeaderMenu(const QPoint &pos);
    void afterRebuild(int focused, const std::vector<int> &selected);
    void applyRowHeights();
    void sizeVisibleRows();
    void placeDetailViews();
    DataGrid *createDetailView();
    void propagateDetailWidth(DataGrid *source, int column, int width);
    QString linkAt(const QPoint &pos) const;
    bool handCursorAt(const QPoint &pos) const;

    GridModel *m_model;
    GridHeader *m_header;
    QPointer<FindDialog> m_findDialog;
    BusyPicture *m_busyPicture = nullptr;
    bool m_busy = false;
    int m_preparing = 0;         // adoptPrepared calls waiting, nested ones included
    quint64 m_preparedLoads = 0; // adoptPrepared calls begun: the last one wins
    GridRowStyleHook m_rowStyleHook;
    QStringList m_highlightWords;
    bool m_fixedRowHeight = true;
    int m_rowHeight = 20;
    int m_updateDepth = 0;
    bool m_syncingHeader = false;
    int m_clickedRecord = -1;
    int m_clickedColumn = -1;
    QPoint m_pressPos;
    std::vector<char> m_sizedRows; // rows sized to their contents (growing rows)

    std::function<bool(const GridData &, int)> m_hasDetail;
    DataGrid *m_detailPrototype = nullptr;
    DataGrid *m_detailOwner = nullptr; // set on the prototype: the grid it serves
    std::map<int, DataGrid *> m_detailViews;
    bool m_propagatingWidth = false;
};

} // namespace vexlo
