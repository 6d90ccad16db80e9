// The catalogue window: a category's items through its loader (only the last one chosen is
// shown), the items option reloading and re-opening the offers, the item chosen in the search
// dialog focused after the load, setting 2000, the progress picture, the three context menus
// and the commands that reach other windows.

#include "catalog/catalog_grids.h"
#include "catalog/category_tree.h"
#include "catalog/form_catalog2.h"
#include "catalog_builder.h"
#include "catalog_search/dlg_search_item_form2.h"
#include "db/parameters.h"
#include "db/tdm.h"
#include "grid/grid_model.h"
#include "gui_test_support.h"
#include "settings/dialog_test_support.h"
#include "shell/window_services.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>

#include <memory>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using namespace vexlo;
using vexlo::test::CatalogBuilder;

namespace {

using G = CatalogGrid;

// Records what the window asks of the main window; the search dialog is the real one.
class RecordingServices : public WindowServices {
public:
    explicit RecordingServices(TDM &dm) : m_dm(dm) {}
    TDlgSearchItemForm2 *searchItemDialog() override {
        if (!dialog)
            dialog = std::make_unique<TDlgSearchItemForm2>(m_dm, *this);
        return dialog.get();
    }
    QWidget *OpenPriceForm(int FPListID, int PitemId) override {
        priceForms.emplace_back(FPListID, PitemId);
        return nullptr;
    }
    QWidget *ShowConfig(int) override { return nullptr; }
    void RefreshConfigForm(int) override {}
    QWidget *dialogParent() override { return nullptr; }
    void showStatusNote(const QString &) override {}

    std::unique_ptr<TDlgSearchItemForm2> dialog;
    std::vector<std::pair<int, int>> priceForms;

private:
    TDM &m_dm;
};

// Categories: 1 "Диски" (its own items and those of 3), 3 "SSD" under 1, 2 "Память".
void buildCatalogue(SqliteConnection &db) {
    CatalogBuilder(db)
        .vendor(1, u"Seagate"_s)
        .categories({
            {.id = 1, .parentId = 0, .name = u"Диски"_s, .detailList = u"1,3"_s, .order = 1},
            {.id = 2, .parentId = 0, .name = u"Память"_s, .detailList = u"2"_s, .order = 2},
            {.id = 3, .parentId = 1, .name = u"SSD"_s, .detailList = u"3"_s, .order = 1},
        })
        .items({
            {.id = 5,
             .categoryId = 1,
             .vendorId = 1,
             .pn = u"ST1000"_s,
             .descr = u"Диск 1 ТБ"_s,
             .price = 100,
             .stock = 20100},
            {.id = 6,
             .categoryId = 1,
             .vendorId = 1,
             .pn = u"WD20"_s,
             .descr = u"Диск 2 ТБ"_s,
             .price = 0,
             .stock = 0},
            {.id = 7,
             .categoryId = 2,
             .vendorId = 1,
             .pn = u"DDR4"_s,
             .descr = u"Память 8 ГБ"_s,
             .price = 30,
             .stock = 2},
            {.id = 8,
             .categoryId = 3,
             .vendorId = 1,
             .pn = u"SSD1"_s,
             .descr = u"SSD 1 ТБ"_s,
             .price = 70,
             .stock = 1},
        })
        .file({.id = 100, .formatId = 10, .date = 45000, .descr = u"Альфа"_s})
        .positions({
            {.id = 1, .itemId = 5, .fileId = 100, .pn = u"ST1000"_s, .price = 100, .stock = 20100},
            {.id = 2,
             .itemId = 5,
             .fileId = 100,
             .pn = u"ST1000"_s,
             .price = 110,
             .stock = 0,
             .status = 0},
            {.id = 3, .itemId = 8, .fileId = 100, .pn = u"SSD1"_s, .price = 70, .stock = 1},
        });
}

QStringList itemIds(const CatalogGrid &grid) {
    QStringList ids;
    for (int r = 0; r < grid.recordCount(); ++r)
        ids << QString::number(grid.data().integer(r, G::lev1_Id));
    ids.sort();
    return ids;
}

int recordOfItem(const CatalogGrid &grid, qint64 id) {
    return test::recordWith(grid.data(), G::lev1_Id, id);
}

QStringList captions(const QMenu *menu) {
    QStringList texts;
    for (const QAction *action : menu->actions()) {
        if (!action->isSeparator() && action->isVisible())
            texts << action->text();
    }
    return texts;
}

QAction *actionNamed(const QMenu *menu, const QString &text) {
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

class FormCatalog2Test : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TempDataModule> m_module;
    std::unique_ptr<RecordingServices> m_services;
    std::unique_ptr<TFormCatalog2> m_window;

    TDM &dm() { return m_module->dm(); }
    TFormCatalog2 &window() { return *m_window; }
    CatalogGrid &grid() { return *m_window->grid(); }

    std::unique_ptr<TFormCatalog2> newWindow() {
        auto w = std::make_unique<TFormCatalog2>(dm(), *m_services);
        w->resize(1000, 600);
        return w;
    }
    // Shown, with the first level of its tree read.
    bool showWindow(TFormCatalog2 &w) {
        w.show();
        w.activateWindow();
        if (!QTest::qWaitForWindowActive(&w))
            return false;
        return QTest::qWaitFor([&w] { return w.tree()->topLevelItemCount() > 0; });
    }
    // Selects a category as a click would and waits for its rows.
    bool selectAndWait(int treeId) {
        QSignalSpy loaded(&window(), &TFormCatalog2::itemsLoaded);
        window().tree()->TreeSelectID(treeId, true);
        return loaded.wait(10000) && loaded.last().at(0).toInt() == treeId;
    }

private slots:
    void initTestCase() { test::useEnglishNumbers(); }

    void init() {
        m_module = std::make_unique<test::TempDataModule>();
        buildCatalogue(dm().Connection);
        m_services = std::make_unique<RecordingServices>(dm());
        m_window = newWindow();
    }

    void cleanup() {
        m_window.reset();
        m_services.reset();
        m_module.reset();
    }

    void kindAndFirstLevel() {
        QCOMPARE(window().formType(), u"TFormCatalog"_s);
        QCOMPARE(window().FSelectItemId, -1);
        QVERIFY(window().InitTreeItems);
        QCOMPARE(window().tree()->topLevelItemCount(), 0);
        QVERIFY(showWindow(window()));
        QCOMPARE(window().tree()->topLevelItem(0)->text(0), u"Диски"_s);
        QCOMPARE(window().tree()->topLevelItem(1)->text(0), u"Память"_s);
        QCOMPARE(window().splitter()->widget(0), window().tree());
        QCOMPARE(window().splitter()->widget(1), window().grid());
    }

    // Saved windows give the tree themselves: the first level is then not read.
    void restoredTreeIsNotReadAgain() {
        window().InitTreeItems = false;
        window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
        QTest::qWait(50);
        QCOMPARE(window().tree()->topLevelItemCount(), 0);
    }

    void categoryLoadsItsItems() {
        QVERIFY(showWindow(window()));
        QVERIFY(selectAndWait(1));
        // The items option is on by default: item 6 has no availability.
        QCOMPARE(itemIds(grid()), (QStringList{u"5"_s, u"8"_s}));
        QVERIFY(!window().progressBarVisible());
        QVERIFY(!window().isLoading());
    }

    // Two categories chosen one right after the other: only the second one's rows are shown,
    // and the first one's result never arrives.
    void quickSwitchShowsTheLastCategory() {
        QVERIFY(showWindow(window()));
        QSignalSpy loaded(&window(), &TFormCatalog2::itemsLoaded);
        window().tree()->TreeSelectID(1, true);
        window().tree()->TreeSelectID(2, true);
        QVERIFY(loaded.wait(10000));
        QTest::qWait(100);
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(loaded.at(0).at(0).toInt(), 2);
        QCOMPARE(itemIds(grid()), (QStringList{u"7"_s}));
    }

    // Toggling the items option reloads the category and opens the offers that were open.
    void itemsOptionReloadsAndReopensOffers() {
        QVERIFY(showWindow(window()));
        QVERIFY(selectAndWait(1));
        grid().setExpanded(recordOfItem(grid(), 5), true);
        QCOMPARE(grid().detailView(recordOfItem(grid(), 5))->recordCount(), 1);

        QAction *option =
            actionNamed(window().itemsMenu(), u"Только позиции из последних прайс листов"_s);
        QVERIFY(option && option->isChecked());
        QSignalSpy loaded(&window(), &TFormCatalog2::itemsLoaded);
        option->trigger();
        QVERIFY(loaded.wait(10000));
        QVERIFY(!grid().options().itemsShowBlocked);
        QCOMPARE(itemIds(grid()), (QStringList{u"5"_s, u"6"_s, u"8"_s}));
        const int r5 = recordOfItem(grid(), 5);
        QVERIFY(grid().isExpanded(r5));
        QVERIFY(grid().data().boolean(r5, G::lev1_DetailFilled));
        QCOMPARE(grid().detailView(r5)->recordCount(), 1);
        QVERIFY(!grid().isExpanded(recordOfItem(grid(), 6)));
    }

    // The offers option refills the opened offers at once, without a reload.
    void offersOptionRefillsOpenedOffers() {
        QVERIFY(showWindow(window()));
        QVERIFY(selectAndWait(1));
        const int r5 = recordOfItem(grid(), 5);
        grid().setExpanded(r5, true);
        QSignalSpy loaded(&window(), &TFormCatalog2::itemsLoaded);
        actionNamed(window().offersMenu(), u"Только позиции из последних прайс листов"_s)
            ->trigger();
        QCOMPARE(grid().detailView(r5)->recordCount(), 2);
        QCOMPARE(grid().detailView(recordOfItem(grid(), 8)), nullptr);
        QTest::qWait(50);
        QCOMPARE(loaded.size(), 0);
    }

    // The item chosen in the search dialog: its category is selected (its branch opened) and
    // the item focused once the rows are in; every later load of that category focuses it.
    void selectItemFocusesAfterTheLoad() {
        QVERIFY(showWindow(window()));
        QSignalSpy loaded(&window(), &TFormCatalog2::itemsLoaded);
        window().SelectItem(8);
        QVERIFY(loaded.wait(10000));
        QCOMPARE(loaded.last().at(0).toInt(), 3);
        QCOMPARE(window().TreeSelectedID(), 3);
        QCOMPARE(window().FSelectItemId, 8);
        QCOMPARE(grid().focusedItemId(), 8);
        QCOMPARE(window().focusWidget(), static_cast<QWidget *>(&grid()));

        // An item of the category already shown.
        QVERIFY(selectAndWait(1));
        QCOMPARE(grid().focusedItemId(), 8);
        window().SelectItem(5);
        QTRY_COMPARE(grid().focusedItemId(), 5);
        QCOMPARE(window().TreeSelectedID(), 1);

        // No item, or one without a category: nothing changes.
        window().SelectItem(0);
        window().SelectItem(999);
        QCOMPARE(window().TreeSelectedID(), 1);
        QCOMPARE(window().FSelectItemId, 999);
    }

    // The search dialog's choice reaches the window that opened it; the dialog gets the items
    // option and the category.
    void searchDialogHandsTheChoiceBack() {
        QVERIFY(showWindow(window()));
        actionNamed(window().itemsMenu(), u"Только позиции из последних прайс листов"_s)
            ->setChecked(false);
        window().InitSearch(2);
        TDlgSearchItemForm2 *dialog = m_services->dialog.get();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->categoryId(), 2);
        QVERIFY(dialog->OnCatalogItemSelected);
        QSignalSpy loaded(&window(), &TFormCatalog2::itemsLoaded);
        dialog->OnCatalogItemSelected(7);
        QVERIFY(loaded.wait(10000));
        QCOMPARE(grid().focusedItemId(), 7);
        dialog->hide();

        // The items menu resets the dialog to all categories.
        actionNamed(window().itemsMenu(), u"Поиск по каталогу"_s)->trigger();
        QCOMPARE(dialog->categoryId(), 0);
        dialog->hide();

        // "Поиск в выбранной ветке" over a node searches in that node's category.
        QTreeWidgetItem *node = window().tree()->findNode(2);
        QVERIFY(node);
        const QPoint over = window().tree()->visualItemRect(node).center();
        window().prepareTreeMenu(over);
        QAction *branch = actionNamed(window().treeMenu(), u"Поиск в выбранной ветке"_s);
        QVERIFY(branch->isEnabled());
        branch->trigger();
        QCOMPARE(dialog->categoryId(), 2);
        window().prepareTreeMenu(QPoint(5, window().tree()->viewport()->height() - 2));
        QVERIFY(!branch->isEnabled());
        dialog->hide();

        // A closed window no longer receives.
        const auto receiver = dialog->OnCatalogItemSelected;
        m_window.reset();
        receiver(5);
    }

    void menusAndShortcuts() {
        QCOMPARE(captions(window().treeMenu()),
                 (QStringList{u"Поиск по каталогу"_s, u"Поиск в выбранной ветке"_s}));
        QCOMPARE(captions(window().itemsMenu()),
                 (QStringList{
                     u"Изменить наименование позиции"_s,
                     u"Копировать строчку"_s,
                     u"Копировать ячейку"_s,
                     u"Поиск по таблице"_s,
                     u"Поиск по каталогу"_s,
                     u"Только позиции из последних прайс листов"_s,
                     u"Фиксированная высота строчек"_s,
                     u"Экспортировать ..."_s,
                     u"Добавить в спецификацию и открыть ее ..."_s,
                     u"Добавить в спецификацию ..."_s,
                     u"Сообщить об ошибке (в наименование, парт номере, производителе, "
                     "категории ...)"_s,
                 }));
        QCOMPARE(captions(window().offersMenu()),
                 (QStringList{
                     u"Копировать строчку"_s,
                     u"Копировать ячейку"_s,
                     u"Найти позицию в прайс листе"_s,
                     u"Только позиции из последних прайс листов"_s,
                     u"Фиксированная высота строчек"_s,
                     u"Расширенный формат даты"_s,
                     u"Добавить в спецификацию и открыть ее ..."_s,
                     u"Добавить в спецификацию ..."_s,
                     u"Сообщить об ошибке (неверная цена, наличие,неверно прикреплена ...)"_s,
                 }));
        QMenu *exportMenu = actionNamed(window().itemsMenu(), u"Экспортировать ..."_s)->menu();
        QCOMPARE(captions(exportMenu), (QStringList{u"Все позиции"_s, u"Выделенные позиции"_s}));
        QCOMPARE(actionNamed(window().treeMenu(), u"Поиск по каталогу"_s)->shortcut(),
                 QKeySequence(u"Ctrl+F"_s));
        QCOMPARE(actionNamed(window().itemsMenu(), u"Поиск по каталогу"_s)->shortcut(),
                 QKeySequence(u"Ctrl+F"_s));
        QCOMPARE(actionNamed(window().itemsMenu(), u"Изменить наименование позиции"_s)->shortcut(),
                 QKeySequence(Qt::Key_F2));
        QCOMPARE(actionNamed(window().itemsMenu(), u"Копировать строчку"_s)->shortcut(),
                 QKeySequence(QKeySequence::Copy));
        QCOMPARE(actionNamed(window().offersMenu(), u"Копировать строчку"_s)->shortcut(),
                 QKeySequence(QKeySequence::Copy));

        // Ctrl+F in the tree shows the dialog as it was left; in the grid, for all categories.
        QVERIFY(showWindow(window()));
        window().InitSearch(2);
        m_services->dialog->hide();
        window().tree()->setFocus();
        QTest::keyClick(window().tree(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(m_services->dialog->isVisible());
        QCOMPARE(m_services->dialog->categoryId(), 2);
        m_services->dialog->hide();
        grid().setFocus();
        QTest::keyClick(&grid(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(m_services->dialog->isVisible());
        QCOMPARE(m_services->dialog->categoryId(), 0);
        m_services->dialog->hide();
    }

    // Copy commands: the caption follows the selection, cell copy waits for a clicked cell,
    // two rows give two lines without a trailing tab.
    void copyCommands() {
        QVERIFY(showWindow(window()));
        actionNamed(window().itemsMenu(), u"Только позиции из последних прайс листов"_s)
            ->setChecked(false);
        QVERIFY(selectAndWait(1));
        grid().setFocusedRecord(recordOfItem(grid(), 5));
        window().prepareItemsMenu();
        QAction *copyRows = actionNamed(window().itemsMenu(), u"Копировать строчку"_s);
        QAction *copyCell = actionNamed(window().itemsMenu(), u"Копировать ячейку"_s);
        QVERIFY(copyRows);
        QVERIFY(!copyCell->isEnabled());

        grid().selectRecords({recordOfItem(grid(), 5), recordOfItem(grid(), 6)});
        window().prepareItemsMenu();
        QCOMPARE(copyRows->text(), u"Копировать выделение"_s);
        copyRows->trigger();
        const QStringList lines = QApplication::clipboard()->text().split(u"\r\n"_s);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith(u"ST1000\tДиск 1 ТБ\t100.00\t"_s), qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith(u"WD20\tДиск 2 ТБ\t0.00\t"_s), qPrintable(lines[1]));

        // A click on the description of item 6 makes its text the cell to copy.
        const int row = grid().gridModel()->rowOfRecord(recordOfItem(grid(), 6));
        const QRect cell = grid().visualRect(grid().gridModel()->index(row, G::lev1_Descr));
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, cell.center());
        window().prepareItemsMenu();
        QVERIFY(copyCell->isEnabled());
        QCOMPARE(copyRows->text(), u"Копировать строчку"_s);
        copyCell->trigger();
        QCOMPARE(QApplication::clipboard()->text(), u"Диск 2 ТБ"_s);
    }

    // "Найти позицию в прайс листе" opens the focused offer's price file at that offer.
    void findOfferInItsPriceFile() {
        QVERIFY(showWindow(window()));
        QVERIFY(selectAndWait(1));
        const int r5 = recordOfItem(grid(), 5);
        grid().setExpanded(r5, true);
        DataGrid *view = grid().detailView(r5);
        view->setFocusedRecord(0);
        window().prepareOffersMenu(view);
        QAction *find = actionNamed(window().offersMenu(), u"Найти позицию в прайс листе"_s);
        QVERIFY(find->isEnabled());
        find->trigger();
        QCOMPARE(m_services->priceForms.size(), size_t(1));
        QCOMPARE(m_services->priceForms[0], std::make_pair(100, 1));
    }

    // A correction announced by the data module shows in the rows at once.
    void correctionsShowAtOnce() {
        QVERIFY(showWindow(window()));
        QVERIFY(selectAndWait(1));
        emit dm().itemCorrected(5, u"ST1000-NEW"_s, u"Диск, новый"_s);
        const int r5 = recordOfItem(grid(), 5);
        QCOMPARE(grid().data().text(r5, G::lev1_Vendcode), u"ST1000-NEW"_s);
        QCOMPARE(grid().data().text(r5, G::lev1_Descr), u"Диск, новый"_s);
    }

    // The picture lies centred over the grid while a load runs and follows the grid's size.
    void progressPicture() {
        QVERIFY(showWindow(window()));
        window().ProgressBarVisible(true);
        QVERIFY(window().progressBarVisible());
        QWidget *panel = window().progressPanel();
        QCOMPARE(panel->parentWidget(), static_cast<QWidget *>(&grid()));
        auto centred = [&] {
            return qAbs(panel->geometry().center().x() - grid().width() / 2) <= 1 &&
                   qAbs(panel->geometry().center().y() - grid().height() / 2) <= 1;
        };
        QVERIFY(centred());
        window().resize(700, 400);
        QTRY_VERIFY(centred());
        window().ProgressBarVisible(false);
        QVERIFY(!window().progressBarVisible());

        QSignalSpy loaded(&window(), &TFormCatalog2::itemsLoaded);
        window().tree()->TreeSelectID(1, true);
        QVERIFY(window().progressBarVisible());
        QVERIFY(loaded.wait(10000));
        QVERIFY(!window().progressBarVisible());
    }

    // The close query hides the picture and lets the running loader go unseen.
    void closeQueryDetachesTheLoader() {
        QVERIFY(showWindow(window()));
        QSignalSpy loaded(&window(), &TFormCatalog2::itemsLoaded);
        window().tree()->TreeSelectID(1, true);
        QVERIFY(window().isLoading());
        QVERIFY(window().canClose());
        QVERIFY(!window().progressBarVisible());
        QVERIFY(!window().isLoading());
        QTest::qWait(300);
        QCOMPARE(loaded.size(), 0);
        QCOMPARE(grid().recordCount(), 0);
    }

    // After an update run: the tree is read again and the selected category's items too.
    void refreshData() {
        QVERIFY(showWindow(window()));
        QVERIFY(selectAndWait(2));
        CatalogBuilder(dm().Connection)
            .item({.id = 9, .categoryId = 2, .pn = u"DDR5"_s, .price = 40, .stock = 2})
            .category(
                {.id = 4, .parentId = 0, .name = u"Новая"_s, .detailList = u"4"_s, .order = 3});
        QSignalSpy loaded(&window(), &TFormCatalog2::itemsLoaded);
        window().RefreshForm();
        QVERIFY(loaded.wait(10000));
        QCOMPARE(window().TreeSelectedID(), 2);
        QCOMPARE(itemIds(grid()), (QStringList{u"7"_s, u"9"_s}));
        QCOMPARE(window().tree()->topLevelItemCount(), 3);
    }

    // Without a stored setting the window starts with the default; what it stores it reads
    // back the same.
    void settingsRoundTrip() {
        QVERIFY(showWindow(window()));
        QCOMPARE(window().splitter()->sizes().value(0), 233);
        const CatalogGridOptions &o = grid().options();
        QVERIFY(o.itemsFixedRowHeight && o.itemsShowBlocked && o.offersFixedRowHeight &&
                o.offersShowBlocked && !o.extendedDate);
        QCOMPARE(grid().columns()[G::lev1_Descr].width, 644);

        window().splitter()->setSizes({180, 800});
        actionNamed(window().itemsMenu(), u"Фиксированная высота строчек"_s)->trigger();
        actionNamed(window().offersMenu(), u"Расширенный формат даты"_s)->trigger();
        actionNamed(window().offersMenu(), u"Только позиции из последних прайс листов"_s)
            ->trigger();
        grid().column(G::lev1_Descr).width = 300;
        grid().applyColumns();
        window().SaveAllSettings();
        const QString stored =
            m_module->rawSetting(Param::CatalogWindowSettings).value_or(QString());
        QVERIFY2(stored.startsWith(u"TW:180,TE:0,IWW:0,ISB:-1,PWW:-1,PSB:0,PE:-1,"
                                   "G1N:lev1_Id,G1V:0,G1W:80,G1N:lev1_Vendcode,"_s),
                 qPrintable(stored));
        QVERIFY(stored.contains(u"G1N:lev1_Descr,G1GI:-1,G1I:3,G1SI:-1,G1SO:0,G1V:-1,G1W:300,"_s));

        m_window.reset();
        m_window = newWindow();
        QVERIFY(!grid().options().itemsFixedRowHeight);
        QVERIFY(!grid().options().offersShowBlocked);
        QVERIFY(grid().options().extendedDate);
        QVERIFY(!actionNamed(window().itemsMenu(), u"Фиксированная высота строчек"_s)->isChecked());
        QVERIFY(actionNamed(window().offersMenu(), u"Расширенный формат даты"_s)->isChecked());
        QCOMPARE(grid().columns()[G::lev1_Descr].width, 300);
        QVERIFY(showWindow(window()));
        QCOMPARE(window().splitter()->sizes().value(0), 180);
        window().SaveAllSettings();
        QCOMPARE(m_module->rawSetting(Param::CatalogWindowSettings).value_or(QString()), stored);
    }

    // A closed tree is stored without its width and opens closed.
    void closedTree() {
        dm().SetStrParamByID(Param::CatalogWindowSettings, u"TW:150,TE:1"_s);
        m_window = newWindow();
        QVERIFY(showWindow(window()));
        QCOMPARE(window().splitter()->sizes().value(0), 0);
        window().SaveAllSettings();
        const QString stored =
            m_module->rawSetting(Param::CatalogWindowSettings).value_or(QString());
        QVERIFY2(stored.startsWith(u"TE:1,IWW:-1,"_s), qPrintable(stored));
    }
};

QTEST_MAIN(FormCatalog2Test)
#include "form_catalog2_test.moc"
