#pragma once
// The catalogue window ("Каталог"): the category tree on the left, the items of the selected
// category with the supplier offers under each item on the right. A category's items are read
// by a loader on a connection of its own, so the window never waits for a large category.

#include "shell/tab_window.h"

#include <QWidget>

namespace vexlo {

class TDM;
class WindowServices;

class TFormCatalog2 : public QWidget, public TabWindow {
    Q_OBJECT
public:
    TFormCatalog2(TDM &dm, WindowServices &services, QWidget *parent = nullptr);
    ~TFormCatalog2() override;

    // The receiver of the catalogue search dialog's choice: remembers the item to focus and
    // opens its category.
    void SelectItem(qint64 SelectedId);
    // Opens the catalogue search dialog for this window, restricted to `TreeId` (0: all).
    void InitSearch(int TreeId);
    // Reloads the tree's top level, opens the selected category again and loads its items.
    void RefreshData();
    // Writes setting 2000.
    void SaveAllSettings();

    int TreeSelectedID() const;
    QString GetTreeData() const;
    void SetTreeData(const QString &DataString);
    // Set at creation; saved-window restoring clears it when it rebuilds the tree itself.
    bool InitTreeItems = true;

    // TabWindow
    bool canClose() override;
    void RefreshForm() override { RefreshData(); }
    QString formType() const override;
    void saveWindowSettings() override { SaveAllSettings(); }
};

} // namespace vexlo
