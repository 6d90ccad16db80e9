#pragma once
// The two-level grid of catalogue items with the supplier offers under each item, as the
// catalogue window and the catalogue search dialog both show it: the columns of both levels,
// the five view options and their settings keys, the rows of a loader's or a search's result,
// the offers of an item (TDM.FillPItem), texts, hints, glyphs and row colours.
//
// Availability digits follow one mapping in every grid of the program: digit k of the code
// (code / 10^k mod 10) belongs to the city of the record field of position k: 0 Москва,
// 1 С.Петербург, 2 Екатеринбург, 3 Новосибирск, 4 Самара, 5 Ростов на Дону, 6 Челябинск,
// 7 Н.Новгород. The columns keep their order and names ("Ростов на Дону" before "Самара"),
// stored layouts name them, and are filled by that mapping.

#include "grid/data_grid.h"
#include "search/search_result.h"
#include "specs/add_to_spec.h"

#include <QPointer>

#include <functional>

namespace vexlo {

class TDM;

// The view options both windows keep in their settings string.
struct CatalogGridOptions {
    bool itemsFixedRowHeight = true; // IWW: "Фиксированная высота строчек" of the items
    bool itemsShowBlocked = true; // ISB: items "Только позиции из последних прайс листов"
    bool offersFixedRowHeight = true; // PWW
    bool offersShowBlocked = true; // PSB: offers "Только позиции из последних прайс листов"
    bool extendedDate = false; // PE: "Расширенный формат даты"
};

class CatalogGrid : public DataGrid {
    Q_OBJECT
public:
    // Item columns, in creation order.
    enum ItemColumn : int {
        lev1_Id,
        lev1_DetailFilled,
        lev1_Vendcode,
        lev1_Descr,
        lev1_Uniprice,
        lev1_Msk,
        lev1_Spb,
        lev1_Ekb,
        lev1_Nvs,
        lev1_Rnd,
        lev1_Sam,
        lev1_Chl,
        lev1_Nnv,
        lev1_Vendor,
        lev1_Link,
        ItemColumnCount
    };
    // Offer columns, in creation order.
    enum OfferColumn : int {
        lev2_Id,
        lev2_Supplier,
        lev2_Vendcode,
        lev2_PN,
        lev2_Descr,
        lev2_Uniprice,
        lev2_Msk,
        lev2_Spb,
        lev2_Ekb,
        lev2_Nvs,
        lev2_Rnd,
        lev2_Sam,
        lev2_Chl,
        lev2_Nnv,
        lev2_Orprice,
        lev2_Pricetype,
        lev2_Pricedate,
        lev2_Status,
        lev2_Link,
        OfferColumnCount
    };

    // The layout entries of both levels when no setting is stored, "G1N:lev1_Vendcode" to the
    // end; the window puts its own keys before them.
    static QString defaultLayoutEntries();

    // The column that shows digit k (0 to 7) of an availability code, on either level: the
    // one mapping of the program (digit 4 Самара, digit 5 Ростов на Дону).
    static int itemCityColumn(int digit);
    static int offerCityColumn(int digit);

    // Declares both levels; offers are read from the data module's connection.
    explicit CatalogGrid(TDM &dm, QWidget *parent = nullptr);

    const CatalogGridOptions &options() const { return m_options; }
    void setItemsFixedRowHeight(bool on);
    // Applies to the offer level and to every offer view already opened.
    void setOffersFixedRowHeight(bool on);
    // Stored only: the window reloads or searches again with it.
    void setItemsShowBlocked(bool on);
    // Refills the offers of every item whose offers were loaded; the others are filled with
    // the new option when they are first opened.
    void setOffersShowBlocked(bool on);
    // Changes the date texts of the offers (the window then loads again, as it always did).
    void setExtendedDate(bool on);

    // Settings: the entries with the keys IWW, ISB, PWW, PSB, PE set the options and the
    // entries with the prefixes G1 and G2 the layouts of the two levels, inside one update;
    // the entries with other keys (the window's own) are returned in their order.
    QStringList applySettings(const QStringList &entries);
    // IWW, ISB, PWW, PSB, PE in that order, then the layout entries of both levels.
    QStringList settingsEntries() const;

    // Makes the rows of a loader's or a catalogue search's result (ItemCell rows) the items,
    // their offers not yet loaded, in one step. A large result is read on another thread
    // while the grid shows its busy picture (DataGrid::adoptPrepared). Once `stillCurrent`
    // says no the grid stays as it was and -1 is returned; -1 also when the grid was deleted
    // while it waited (the caller must then not touch it). Else the number of items.
    int loadItems(const QString &commaList, const std::function<bool()> &stillCurrent = {});
    // The same from a worker's rows as read (TCatalogReadData::KeepRows), without a comma list
    // between.
    int loadItems(SearchResult rows, const std::function<bool()> &stillCurrent = {});
    // The ids of the items whose offers are open, as a comma list ("12,40").
    QString expandedItemIds() const;
    // Opens again the offers of every item in the comma list (which loads them).
    void expandItems(const QString &expandedList);
    // TDM.FillPItem: (re)fills the offers of the item in `record` with the offers option.
    void FillPItem(int record);
    // Clears the selection, focuses and selects the first row of item `itemId`; false when no
    // row has it.
    bool focusItem(qint64 itemId);
    // Writes a corrected part number and name into every row of the item.
    void updateItemTexts(qint64 itemId, const QString &pn, const QString &descr);
    // The words drawn red on yellow in "Парт номер", "Наименование", "Производитель" of the
    // items and "Парт номер", "Наименование", "Код поставщика" of the offers.
    void setHighlightWords(const QStringList &words);
    // The columns the words are drawn in: items, then offers.
    static std::vector<int> itemHighlightColumns();
    static std::vector<int> offerHighlightColumns();

    // The focused item's id (0 for none) and the focused offer view with its focused offer.
    qint64 focusedItemId() const;
    DataGrid *focusedOfferView() const;
    qint64 focusedOfferId() const;
    // The selected items as specification rows (item id, price as shown), in selection order.
    std::vector<SpecAddRow> selectedItemRows() const;
    // The position ids of the selected offers of the focused offer view, in selection order.
    std::vector<qint64> selectedOfferIds() const;

signals:
    // Copy and find commands of the offer level act on this view.
    void offerViewFocused(vexlo::DataGrid *view);
    // The context menu of an offer view was asked for (the view is then the focused one).
    void offerMenuRequested(vexlo::DataGrid *view, const QPoint &globalPos);
    // Reading an item's offers failed; its offer view stays empty.
    void offersFailed(const QString &message);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int adoptItems(const DataPreparer &rows, bool large, const std::function<bool()> &stillCurrent);
    void declareItemColumns();
    void declareOfferColumns();
    // Binds a new offer view: focus tracking and its context menu.
    void adoptOfferView(DataGrid *view);
    // The offer view (or the offer level) whose records are `data`.
    const DataGrid *offerGridOf(const GridData &data) const;
    void setFocusedOfferView(DataGrid *view);

    TDM &m_dm;
    CatalogGridOptions m_options;
    QPointer<DataGrid> m_focusedOfferView;
};

} // namespace vexlo
