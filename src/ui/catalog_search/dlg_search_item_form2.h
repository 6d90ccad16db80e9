#pragma once
// "Поиск по каталогу": the catalogue search dialog. One instance, owned by the main window and
// made on first use; hiding it keeps the results, the history and the chosen category. It
// searches catalogue items by words, by substring or by record number, optionally within a
// category picked from a drop-down category tree, and shows the items with their offers in
// the catalogue's two-level grid. The item chosen (double click, Enter) goes to the receiver
// when the dialog closes.

#include <QDialog>

#include <functional>

namespace vexlo {

class CatalogGrid;
class TDM;
class WindowServices;

class TDlgSearchItemForm2 : public QDialog {
    Q_OBJECT
public:
    TDlgSearchItemForm2(TDM &dm, WindowServices &services, QWidget *parent = nullptr);
    ~TDlgSearchItemForm2() override;

    // Sets the category box (all categories for TreeId <= 0, else that category and its path
    // text), selects the search text and shows the dialog, not modal. Always 0.
    int ShowSearchForm(int TreeId);
    // The receiver of the chosen item, set by the opener before showing.
    std::function<void(qint64)> OnCatalogItemSelected;
    // The opener's items option "Только позиции из последних прайс листов".
    void setItemsShowBlocked(bool on);

    // Setting 2002.
    void SetAllSettings();
    void SaveAllSettings();

    CatalogGrid *grid() const;
};

} // namespace vexlo
