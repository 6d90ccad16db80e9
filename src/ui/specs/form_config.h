#pragma once
// The window of one specification: its rows (catalogue items with their supplier offers
// under them, supplier positions, comment rows) with the user's sale prices, quantities,
// mark-ups and sums, the totals and the margin below them. Every edit is written to the file
// at once; a value that could not be written is shown as the file holds it.

#include "shell/tab_window.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QMenu;

namespace vexlo {

class DataGrid;
class TDM;
class WindowServices;

class TFormConfig : public QWidget, public TabWindow {
    Q_OBJECT
public:
    // Rows grid columns, in creation order. The eight cities follow the digits of the
    // availability code, 0 to 7.
    enum Column : int {
        col_Id,
        col_Number,
        col_PItemId,
        col_Source,
        col_Vendcode,
        col_Pn,
        col_Descr,
        col_Price,
        col_Count,
        col_Markup,
        col_Sum,
        col_Uniprice,
        col_Msk,
        col_Spb,
        col_Ekb,
        col_Nvs,
        col_Sam,
        col_Rnd,
        col_Chl,
        col_Nnv,
        col_Orprice,
        col_Pricetype,
        col_Pricedate,
        col_Vendor,
        col_Status,
        col_Link,
        col_HasPositions,
        col_DetailFilled,
        ColumnCount
    };

    TFormConfig(TDM &dm, WindowServices &services, QWidget *parent = nullptr);
    ~TFormConfig() override;

    // Remembers the specification, loads its rows and captions the tab. False when there is
    // no such specification.
    bool ShowConfig(qint64 id);
    // Reloads the rows; `keepExpanded` opens the offers of the items that were open again.
    // The row `focusRowId` (cfg_item.ID) is focused when it is shown.
    void Refresh(std::optional<qint64> focusRowId, bool keepExpanded);

    qint64 configId() const { return m_id; }
    DataGrid *grid() const { return m_grid; }
    QMenu *gridMenu() const { return m_menu; }
    QMenu *detailMenu() const { return m_detailMenu; }
    // The totals lines as shown.
    QStringList totalsLines() const;
    double documentTotal() const { return FDocumentTotal; }
    double documentSelfCost() const { return FDocumentSelfCost; }

    // The record showing cfg_item row `rowId`, or -1.
    int recordOfRow(qint64 rowId) const;
    // Stores what the user typed into a cell (the grid's editor calls it), recomputes the
    // row and the totals; an edit the file refuses is reported and the cell shows the stored
    // value again.
    void editCell(int record, int column, const QString &text);

    // The commands, acting on the selected rows (the focused one when none is selected).
    void addComment();
    void deleteSelected();
    void setMarkupOfSelected();
    void fitMarkupOfSelected();
    void findPositionInPriceList();
    void findOfferInPriceList();
    // Drops the dragged rows (in their order) above the row `targetRowId`, or at the end.
    void dropRows(const std::vector<qint64> &rowIds, std::optional<qint64> targetRowId);
    // Brings the menu's captions and enabled states up to date (the menu does it on opening).
    void prepareMenu();

    // The questions the commands ask; tests replace them. A number: caption, label, display
    // format, initial value; none on cancel.
    std::function<std::optional<QString>()> askComment;
    std::function<std::optional<double>(const QString &caption, const QString &label,
                                        const QString &format, double initial)>
        askNumber;
    // Tells the user that the file refused a change (a message box).
    std::function<void(const QString &message)> showError;

    QAction *copyRowsAction() const { return m_copyRows; }
    QAction *findInListAction() const { return m_findInList; }
    QAction *setMarkupAction() const { return m_setMarkup; }
    QAction *fitMarkupAction() const { return m_fitMarkup; }
    QAction *fixedRowsAction() const { return m_fixedRows; }
    QAction *extendedDateAction() const { return m_extendedDate; }
    QAction *offersShowBlockedAction() const { return m_offersShowBlocked; }
    QAction *offersFixedRowsAction() const { return m_offersFixedRows; }
    QAction *offersExtendedDateAction() const { return m_offersExtendedDate; }

    // Setting 1600: the five flags, then the columns of both grids.
    QString settingsString() const;
    void applySettings(const QString &text);

    // TabWindow
    void RefreshForm() override { Refresh(std::nullopt, true); }
    void refreshRows() override { Refresh(std::nullopt, true); }
    QString formType() const override;
    QVariant windowKey() const override { return m_id; }
    QString tabCaption() const override { return m_caption; }
    bool stampsActivation() const override { return true; }
    void saveWindowSettings() override;
    void saveState(IniSection &section) const override;
    bool restoreState(const IniSection &section) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void declareColumns();
    void buildMenus();
    void fillOffers(int record, DataGrid *view);
    void recomputeRow(int record);
    void showTotals();
    std::vector<int> selectedOrFocused() const;
    std::vector<qint64> rowIdsOf(const std::vector<int> &records) const;
    // Writes sale prices for rows; false (reported, grid reloaded) when the file refused.
    bool storePrices(const std::vector<std::pair<int, double>> &recordPrices);
    // Tells the user, through showError, that the file could not be read (`reading`) or did
    // not take a change, with the engine's reason.
    void reportFailure(const QString &message, bool reading = false);
    void openCatalogAt(int record);
    void startDrag();

    TDM &m_dm;
    WindowServices &m_services;
    qint64 m_id = 0;
    QString m_caption;
    DataGrid *m_grid;
    QLabel *m_totals;
    double FDocumentTotal = 0;
    double FDocumentSelfCost = 0;
    bool m_extendedDateOn = false;
    bool m_offersExtendedDateOn = true;
    QPoint m_dragStart;

    QMenu *m_menu = nullptr;
    QMenu *m_detailMenu = nullptr;
    QAction *m_copyRows = nullptr;
    QAction *m_findInList = nullptr;
    QAction *m_setMarkup = nullptr;
    QAction *m_fitMarkup = nullptr;
    QAction *m_fixedRows = nullptr;
    QAction *m_extendedDate = nullptr;
    QAction *m_offersShowBlocked = nullptr;
    QAction *m_offersFixedRows = nullptr;
    QAction *m_offersExtendedDate = nullptr;
};

} // namespace vexlo
