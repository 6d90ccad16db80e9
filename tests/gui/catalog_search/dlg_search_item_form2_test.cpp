// The catalogue search dialog on a small catalogue: record-number and substring searches
// through the real worker, the choice handed to the receiver once at close, the category box
// with its drop-down tree and path text, the nothing-found panel, setting 2002, the
// highlight words, offers opened again after a new search and corrected names.

#include "catalog/catalog_grids.h"
#include "catalog/category_tree.h"
#include "catalog_builder.h"
#include "catalog_search/dlg_search_item_form2.h"
#include "db/parameters.h"
#include "grid/grid_model.h"
#include "gui_test_support.h"
#include "settings/dialog_test_support.h"
#include "shell/window_services.h"
#include "widgets/busy_picture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace vexlo;
using vexlo::test::CatalogBuilder;

namespace {

using G = CatalogGrid;

// Компьютеры (1) holds Ноутбуки (2); Диски (3) is a top category of its own. Every item has
// stock, so the items option "only from the latest price lists" hides none of them.
void buildCatalogue(SqliteConnection &db) {
    // The ids and texts are picked for the searches below. "123" is contained in 123, 1234 and
    // 5123 but not in 77 or 12; "жесткий диск" is in items 123, 5123 and 77; "кабель" is in item
    // 12 alone. Items 5123 and 77 have one offer each in file 100, which the test of opened offers
    // relies on. Changing an id, a search string or a category here changes the expected lists of
    // several tests.
    CatalogBuilder(db)
        .vendor(1, u"Seagate"_s)
        .categories({
            {.id = 1, .parentId = 0, .name = u"Компьютеры"_s, .detailList = u"1,2"_s, .order = 1},
            {.id = 2, .parentId = 1, .name = u"Ноутбуки"_s, .detailList = u"2"_s, .order = 1},
            {.id = 3, .parentId = 0, .name = u"Диски"_s, .detailList = u"3"_s, .order = 2},
        })
        .items({
            {.id = 123,
             .categoryId = 2,
             .vendorId = 1,
             .pn = u"NB-1"_s,
             .descr = u"Ноутбук жесткий диск SATA"_s,
             .price = 500,
             .searchStr = u"nb-1 ноутбук жесткий диск sata"_s,
             .stock = 2},
            {.id = 1234,
             .categoryId = 2,
             .vendorId = 1,
             .pn = u"NB-2"_s,
             .descr = u"Ноутбук второй"_s,
             .price = 600,
             .searchStr = u"nb-2 ноутбук второй"_s,
             .stock = 2},
            {.id = 5123,
             .categoryId = 3,
             .vendorId = 1,
             .pn = u"ST1000"_s,
             .descr = u"Жесткий диск 1 ТБ"_s,
             .price = 100,
             .searchStr = u"st1000 жесткий диск 1 тб"_s,
             .stock = 22},
            {.id = 77,
             .categoryId = 3,
             .vendorId = 1,
             .pn = u"ST2000"_s,
             .descr = u"Жесткий диск 2 ТБ"_s,
             .price = 150,
             .searchStr = u"st2000 жесткий диск 2 тб"_s,
             .stock = 3},
            {.id = 12,
             .categoryId = 3,
             .vendorId = 1,
             .pn = u"CBL"_s,
             .descr = u"Кабель"_s,
             .price = 5,
             .searchStr = u"cbl кабель"_s,
             .stock = 2},
        })
        .file({.id = 100, .formatId = 10, .date = 45000.5, .descr = u"Альфа опт"_s})
        .positions({
            {.id = 1,
             .itemId = 5123,
             .fileId = 100,
             .pn = u"ST1000"_s,
             .descr = u"Disk SATA"_s,
             .price = 100,
             .stock = 2,
             .status = 0},
            {.id = 2,
             .itemId = 77,
             .fileId = 100,
             .pn = u"ST2000"_s,
             .descr = u"Disk 2"_s,
             .price = 150,
             .stock = 3,
             .status = 0},
        });
}

// The ids come back sorted, so a comparison doesn't depend on the order in which the grid holds
// its rows. Expected lists must therefore be written in ascending order, as in {77, 123, 5123}.
std::vector<qint64> itemIds(const CatalogGrid &grid) {
    return test::sortedIntegers(grid.data(), G::lev1_Id);
}

// Gives the index of the item's record in the grid's data, which is not a view row: code that
// needs a model index has to go through rowOfRecord() first. The index belongs to the present
// result, so it is looked up again after another search.
int recordOf(const CatalogGrid &grid, qint64 id) {
    return test::recordWith(grid.data(), G::lev1_Id, id);
}

} // namespace

// Every test function, and every data row of one, runs between its own init() and cleanup(), so no
// search text, setting or choice carries over from one to the next. Most tests open the dialog
// with ShowSearchForm(), run search() and then read the grid through itemIds() or recordOf().
class DlgSearchItemForm2Test : public QObject {
    Q_OBJECT

private:
    // Members are destroyed in reverse order of declaration. The dialog is built on this module's
    // TDM and on m_services, so both have to stay declared before m_dialog.
    std::unique_ptr<test::TempDataModule> m_module;
    NoWindowServices m_services;
    std::unique_ptr<TDlgSearchItemForm2> m_dialog;

    // Valid only between init() and cleanup(); outside them the pointer behind it is null. The
    // same holds for dialog().
    TDM &dm() { return m_module->dm(); }
    TDlgSearchItemForm2 &dialog() { return *m_dialog; }

    // Types the text, picks the mode and presses "Поиск"; waits for the result.
    bool search(const QString &text, int mode) {
        // The mode is the position in the list: 0 is the index search, 1 the substring search, 2
        // the record number.
        dialog().modeList()->setCurrentIndex(mode);
        dialog().searchBox()->setEditText(text);
        // The spy has to exist before the click, or it would not record a signal sent in response
        // to it.
        QSignalSpy finished(&dialog(), &TDlgSearchItemForm2::searchFinished);
        QTest::mouseClick(dialog().searchButton(), Qt::LeftButton);
        // wait() reports a signal that arrives while it runs the event loop, so this counts on the
        // result being delivered after the click has returned. It gives false when nothing arrives
        // within five seconds, which is why callers wrap search() in QVERIFY.
        return finished.wait(5000);
    }

private slots:
    // Runs once, ahead of the first init(), so the number format is set before a dialog is built.
    void initTestCase() { test::useEnglishNumbers(); }

    // The catalogue is written before the dialog is constructed, so the constructor already finds
    // the categories and items. The module is new for each run, so no dialog setting is stored
    // yet; captionAndControls() and defaultSetting() depend on that.
    void init() {
        m_module = std::make_unique<test::TempDataModule>();
        buildCatalogue(dm().Connection);
        m_dialog = std::make_unique<TDlgSearchItemForm2>(dm(), m_services);
    }

    void cleanup() {
        // The dialog goes first because it was built on the TDM that the module owns.
        m_dialog.reset();
        m_module.reset();
    }

    void captionAndControls() {
        QCOMPARE(dialog().windowTitle(), u"Поиск по каталогу"_s);
        QVERIFY(!dialog().isModal());
        QVERIFY(dialog().searchBox()->isEditable());
        // The count and the order matter beyond the captions: the other tests pass these positions
        // to search() as bare numbers, and the stored setting keeps the same number after "ST:".
        QCOMPARE(dialog().modeList()->count(), 3);
        QCOMPARE(dialog().modeList()->itemText(0), u"Поиск по индексу (быстрый)"_s);
        QCOMPARE(dialog().modeList()->itemText(1), u"Поиск по вхождению"_s);
        QCOMPARE(dialog().modeList()->itemText(2), u"По номеру записи"_s);
        QVERIFY(dialog().searchButton()->isDefault());
        // No setting stored: the default's mode is the substring search.
        QCOMPARE(dialog().modeList()->currentIndex(), 1);
    }

    // The text is matched anywhere in the id, not only at its start, so "123" also finds 5123.
    // Category 1 has the detail list "1,2", so searching in it takes in items 123 and 1234, which
    // are filed under category 2.
    void recordNumberFindsIdsContainingTheText_data() {
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::vector<qint64>>("ids");
        QTest::newRow("all categories") << 0 << u"123"_s << std::vector<qint64>{123, 1234, 5123};
        QTest::newRow("within Диски") << 3 << u"123"_s << std::vector<qint64>{5123};
        QTest::newRow("within Компьютеры with its sub-category")
            << 1 << u"123"_s << std::vector<qint64>{123, 1234};
        // The text is split at the space and both parts must occur in the id. 1234 contains "12"
        // and "4"; 12, 123 and 5123 contain "12" but no "4", so they drop out.
        QTest::newRow("every word is needed") << 0 << u"12 4"_s << std::vector<qint64>{1234};
        QTest::newRow("none") << 0 << u"999"_s << std::vector<qint64>{};
    }
    void recordNumberFindsIdsContainingTheText() {
        QFETCH(int, category);
        QFETCH(QString, text);
        QFETCH(std::vector<qint64>, ids);
        dialog().ShowSearchForm(category);
        QVERIFY(search(text, 2));
        QCOMPARE(itemIds(*dialog().grid()), ids);
        // The dialog is on screen here, so a false isVisible() means that the picture itself was
        // hidden by the time the search reported its end, not that its parent is hidden.
        QVERIFY(!dialog().progressPicture()->isVisible());
    }

    void substringSearchAndHistory() {
        dialog().ShowSearchForm(0);
        QVERIFY(search(u"жесткий диск"_s, 1));
        QCOMPARE(itemIds(*dialog().grid()), (std::vector<qint64>{77, 123, 5123}));
        QVERIFY(search(u"кабель"_s, 1));
        QCOMPARE(itemIds(*dialog().grid()), std::vector<qint64>{12});
        // The same text again adds no entry; another letter case is another entry.
        QVERIFY(search(u"кабель"_s, 1));
        QVERIFY(search(u"Кабель"_s, 1));
        QStringList history;
        for (int i = 0; i < dialog().searchBox()->count(); ++i)
            history << dialog().searchBox()->itemText(i);
        // Sorting takes the order of the history entries out of the comparison. The sort goes by
        // character code, so the capital "К" comes before "ж" and "ж" before "к", which gives the
        // order of the expected list.
        history.sort();
        QCOMPARE(history, (QStringList{u"Кабель"_s, u"жесткий диск"_s, u"кабель"_s}));
    }

    void enterInTheSearchBoxSearches() {
        dialog().ShowSearchForm(0);
        QVERIFY(QTest::qWaitForWindowExposed(&dialog()));
        dialog().modeList()->setCurrentIndex(2);
        dialog().searchBox()->setEditText(u"77"_s);
        QSignalSpy finished(&dialog(), &TDlgSearchItemForm2::searchFinished);
        // The search button is the dialog's default button, so Return could act both through the
        // edit line and through the button. The count of one below shows that a single search was
        // reported, and the visibility check that Return did not close the dialog.
        QTest::keyClick(dialog().searchBox()->lineEdit(), Qt::Key_Return);
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(itemIds(*dialog().grid()), std::vector<qint64>{77});
        QVERIFY(dialog().isVisible());
    }

    void nothingFoundShowsThePanelForThreeSeconds() {
        dialog().ShowSearchForm(0);
        QVERIFY(search(u"zzz"_s, 1));
        QVERIFY(dialog().statusPanel()->isVisible());
        QCOMPARE(dialog().statusPanel()->text(), u"  По запросу: \"zzz\" ничего не надено"_s);
        QVERIFY(dialog().statusTimer().isActive());
        // The interval has to be checked before start(1) below, because that call replaces it.
        QCOMPARE(dialog().statusTimer().interval(), 3000);
        // The timer's end (brought forward) hides the panel.
        dialog().statusTimer().start(1);
        QTRY_VERIFY(!dialog().statusPanel()->isVisible());
        // Rows hide the panel at once.
        QVERIFY(search(u"zzz"_s, 1));
        // The panel must be seen visible again first; otherwise its absence after the next search
        // would prove nothing about the rows hiding it.
        QVERIFY(dialog().statusPanel()->isVisible());
        QVERIFY(search(u"кабель"_s, 1));
        QVERIFY(!dialog().statusPanel()->isVisible());
    }

    void choosingAnItemCallsTheReceiverOnce_data() {
        QTest::addColumn<bool>("byEnter");
        QTest::newRow("Enter in the item grid") << true;
        QTest::newRow("double click on the row") << false;
    }
    // Both rows of the data take the same item by different routes and must end alike: the dialog
    // is closed, the receiver has been called once with 1234, and the choice is back at 0. That
    // reset is what keeps a later Escape from handing over 1234 again.
    void choosingAnItemCallsTheReceiverOnce() {
        QFETCH(bool, byEnter);
        std::vector<qint64> received;
        // The receiver keeps a reference to this local vector, whereas the dialog lives on until
        // cleanup().
        dialog().OnCatalogItemSelected = [&received](qint64 id) { received.push_back(id); };
        dialog().ShowSearchForm(0);
        QVERIFY(QTest::qWaitForWindowExposed(&dialog()));
        QVERIFY(search(u"123"_s, 2));
        CatalogGrid *grid = dialog().grid();
        const int record = recordOf(*grid, 1234);
        QVERIFY(record >= 0);
        grid->setFocusedRecord(record);
        grid->setFocus();
        if (byEnter) {
            QTest::keyClick(grid, Qt::Key_Return);
        } else {
            // The double click needs a place on screen, so the record index is turned into a view
            // row and then into a cell rectangle. The rectangle is in viewport coordinates, hence
            // the click goes to viewport() and not to the grid.
            const QRect cell = grid->visualRect(
                grid->gridModel()->index(grid->gridModel()->rowOfRecord(record), G::lev1_Descr));
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        }
        // These checks follow the key or click without waiting, so closing the dialog and calling
        // the receiver must both be done while that event is handled.
        QVERIFY(!dialog().isVisible());
        QCOMPARE(received, std::vector<qint64>{1234});
        QCOMPARE(dialog().chosenItemId(), 0);

        // Shown again and closed with Escape: the earlier choice is not handed over again.
        dialog().ShowSearchForm(0);
        QVERIFY(QTest::qWaitForWindowExposed(&dialog()));
        QTest::keyClick(dialog().searchBox()->lineEdit(), Qt::Key_Escape);
        QVERIFY(!dialog().isVisible());
        QCOMPARE(received, std::vector<qint64>{1234});
    }

    void escapeWithoutAChoiceCallsNothing() {
        int calls = 0;
        dialog().OnCatalogItemSelected = [&calls](qint64) { ++calls; };
        dialog().ShowSearchForm(0);
        QVERIFY(QTest::qWaitForWindowExposed(&dialog()));
        QVERIFY(search(u"123"_s, 2));
        // A row is focused on purpose: an item that could have been chosen must still not reach
        // the receiver when the dialog is left with Escape.
        dialog().grid()->setFocusedRecord(0);
        dialog().grid()->setFocus();
        QTest::keyClick(dialog().grid(), Qt::Key_Escape);
        QVERIFY(!dialog().isVisible());
        QCOMPARE(calls, 0);
    }

    // A negative id is turned into 0, so -5 reads back as 0. An unknown id is kept: 99 leaves the
    // box text empty while categoryId() still returns 99.
    void pathTextOfTheCategoryBox_data() {
        QTest::addColumn<int>("treeId");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tag");
        QTest::newRow("all categories") << 0 << u"Поиск с учетом всех категорий"_s << 0;
        QTest::newRow("negative is all categories")
            << -5 << u"Поиск с учетом всех категорий"_s << 0;
        QTest::newRow("top level") << 3 << u"Диски"_s << 3;
        QTest::newRow("second level") << 2 << u"Компьютеры - Ноутбуки"_s << 2;
        QTest::newRow("no such category") << 99 << QString() << 99;
    }
    void pathTextOfTheCategoryBox() {
        QFETCH(int, treeId);
        QFETCH(QString, text);
        QFETCH(int, tag);
        // The dialog is not modal: ShowSearchForm() returns 0 while the window is still open, as
        // the visibility check at the end shows.
        QCOMPARE(dialog().ShowSearchForm(treeId), 0);
        QCOMPARE(dialog().categoryBox()->currentText(), text);
        QCOMPARE(dialog().categoryId(), tag);
        QVERIFY(dialog().isVisible());
    }

    // Follows one dialog through opening the tree, toggling it, confirming the present category
    // and choosing another. The text "123" and the record-number mode set by the first search stay
    // in place, so the last search needs only the change of category.
    void choosingACategoryFromTheTree() {
        dialog().ShowSearchForm(2);
        QVERIFY(QTest::qWaitForWindowExposed(&dialog()));
        QVERIFY(search(u"123"_s, 2));
        QCOMPARE(itemIds(*dialog().grid()), (std::vector<qint64>{123, 1234}));
        CategoryTree *tree = dialog().categoryTree();

        // The drop-down shows the tree under the box, as wide as the box, as tall as the grid.
        dialog().categoryBox()->showPopup();
        QVERIFY(dialog().categoryTreeShown());
        const QRect box = dialog().categoryBox()->geometry();
        QCOMPARE(tree->geometry().left(), box.left());
        // QRect::bottom() is the last row inside the rectangle, hence the + 1: a box with top 10
        // and height 24 has its bottom at 33, and the tree starts at 34. Comparing the two
        // geometries directly presumes that box and tree share one parent.
        QCOMPARE(tree->geometry().top(), box.bottom() + 1);
        QCOMPARE(tree->width(), box.width());
        QCOMPARE(tree->height(), dialog().grid()->height());
        QVERIFY(tree->hasFocus());
        // Opening it again hides it.
        dialog().categoryBox()->showPopup();
        QVERIFY(!dialog().categoryTreeShown());

        // The category chosen already: no new search.
        dialog().categoryBox()->showPopup();
        QTreeWidgetItem *computers = tree->findNode(1);
        QVERIFY(computers);
        // Node 2 lies under node 1, so the branch is opened before node 2 is made current.
        computers->setExpanded(true);
        tree->setCurrentItem(tree->findNode(2));
        // Created after the first search, so it counts only what the tree sets off. The same spy
        // then serves the second choice, where one signal is expected.
        QSignalSpy finished(&dialog(), &TDlgSearchItemForm2::searchFinished);
        QTest::keyClick(tree, Qt::Key_Return);
        QVERIFY(!dialog().categoryTreeShown());
        QVERIFY(!dialog().searchRunning());
        // Runs the event loop for a moment, so that a search started by mistake would have time to
        // report before the count is checked.
        QTest::qWait(100);
        QCOMPARE(finished.count(), 0);
        QCOMPARE(dialog().categoryBox()->currentText(), u"Компьютеры - Ноутбуки"_s);

        // Another category: its path text and a new search within it.
        dialog().categoryBox()->showPopup();
        tree->setCurrentItem(tree->findNode(3));
        QTest::keyClick(tree, Qt::Key_Return);
        QVERIFY(finished.wait(5000));
        QCOMPARE(dialog().categoryId(), 3);
        QCOMPARE(dialog().categoryBox()->currentText(), u"Диски"_s);
        // Of the three ids containing "123", only 5123 is in category 3.
        QCOMPARE(itemIds(*dialog().grid()), std::vector<qint64>{5123});
    }

    // The first Escape is used up by the tree: it hides the tree, leaves the dialog open and puts
    // the focus on the category box. Only the second one, sent to that box, closes the dialog.
    void escapeInTheTreeHidesItEscapeAfterwardsCloses() {
        dialog().ShowSearchForm(0);
        QVERIFY(QTest::qWaitForWindowExposed(&dialog()));
        dialog().categoryBox()->showPopup();
        QVERIFY(dialog().categoryTreeShown());
        QTest::keyClick(dialog().categoryTree(), Qt::Key_Escape);
        QVERIFY(!dialog().categoryTreeShown());
        QVERIFY(dialog().isVisible());
        QVERIFY(dialog().categoryBox()->hasFocus());
        QTest::keyClick(dialog().categoryBox(), Qt::Key_Escape);
        QVERIFY(!dialog().isVisible());
    }

    void pointerSelectsInTheTreeLeavingItHidesIt() {
        dialog().ShowSearchForm(0);
        QVERIFY(QTest::qWaitForWindowExposed(&dialog()));
        dialog().categoryBox()->showPopup();
        CategoryTree *tree = dialog().categoryTree();
        QTreeWidgetItem *disks = tree->findNode(3);
        QVERIFY(disks);
        // The current node is set to 1 so that the later move to node 3 can be seen as a change
        // made by the pointer.
        tree->setCurrentItem(tree->findNode(1));
        dialog().searchBox()->setFocus();
        // Focus went elsewhere than the category box: the tree is gone.
        QVERIFY(!dialog().categoryTreeShown());

        dialog().categoryBox()->showPopup();
        QVERIFY(dialog().categoryTreeShown());
        dialog().categoryBox()->setFocus();
        // To the category box: the tree stays (the box's button toggles it).
        QVERIFY(dialog().categoryTreeShown());
        // An item view receives mouse events on its viewport, and visualItemRect() gives viewport
        // coordinates, so the two fit without conversion. The result is polled because it need not
        // be there as soon as mouseMove() returns.
        QTest::mouseMove(tree->viewport(), tree->visualItemRect(disks).center());
        QTRY_COMPARE(tree->currentItem(), disks);
        QVERIFY(tree->hasFocus());
        // Moving the pointer searches nothing.
        QVERIFY(!dialog().searchRunning());
        // The pointer changes only the tree's current node. The category of the search stays 0
        // until a node is confirmed, as with Return in choosingACategoryFromTheTree().
        QCOMPARE(dialog().categoryId(), 0);
    }

    void highlightWordsReachTheGrid() {
        dialog().ShowSearchForm(0);
        // Space, brackets, hyphen, slash and underscore all separate words, so this text gives
        // "жесткий", "диск", "SATA" and "x". Letter case is kept, and the separators at both ends
        // and side by side produce no empty words.
        QVERIFY(search(u" (жесткий)-диск/SATA_x "_s, 1));
        const QStringList words{u"жесткий"_s, u"диск"_s, u"SATA"_s, u"x"_s};
        QCOMPARE(dialog().highlightWordList(), words);
        CatalogGrid *grid = dialog().grid();
        // The cast makes the call resolve to DataGrid's highlightWords() rather than to a member
        // of that name looked up in CatalogGrid.
        QCOMPARE(static_cast<DataGrid *>(grid)->highlightWords(), words);
        QCOMPARE(grid->detailLevel()->highlightWords(), words);
        for (int c : {int(G::lev1_Vendcode), int(G::lev1_Descr), int(G::lev1_Vendor)})
            QVERIFY2(grid->column(c).highlighted, qPrintable(grid->column(c).name));
        QVERIFY(!grid->column(G::lev1_Uniprice).highlighted);
        for (int c : {int(G::lev2_PN), int(G::lev2_Descr), int(G::lev2_Vendcode)})
            QVERIFY2(grid->detailLevel()->column(c).highlighted,
                     qPrintable(grid->detailLevel()->column(c).name));
        QVERIFY(!grid->detailLevel()->column(G::lev2_Supplier).highlighted);
        // An empty text clears the words and the grid, and starts nothing.
        dialog().searchBox()->setEditText(QString());
        // Started directly instead of through search(), which would wait for a searchFinished
        // signal that an empty text does not bring. The checks follow at once, so the clearing has
        // to happen inside this call.
        dialog().startSearch();
        QVERIFY(dialog().highlightWordList().isEmpty());
        QVERIFY(static_cast<DataGrid *>(grid)->highlightWords().isEmpty());
        QCOMPARE(grid->recordCount(), 0);
        QVERIFY(!dialog().searchRunning());
    }

    // "диск" finds the same three items as "жесткий диск", so 5123 is in both results. Its offers
    // must be open again and hold the one position from buildCatalogue(), while 77, which has an
    // offer too but was never opened, must stay closed.
    void openOffersAreOpenedAgainAfterANewSearch() {
        dialog().ShowSearchForm(0);
        QVERIFY(search(u"жесткий диск"_s, 1));
        CatalogGrid *grid = dialog().grid();
        grid->setExpanded(recordOf(*grid, 5123), true);
        QVERIFY(search(u"диск"_s, 1));
        // The grid has been filled anew, so the record index from before the search can't be
        // reused.
        const int record = recordOf(*grid, 5123);
        QVERIFY(record >= 0);
        QVERIFY(grid->isExpanded(record));
        QVERIFY(!grid->isExpanded(recordOf(*grid, 77)));
        QCOMPARE(grid->detailView(record)->recordCount(), 1);
    }

    void correctedNamesShowAtOnce() {
        dialog().ShowSearchForm(0);
        QVERIFY(search(u"кабель"_s, 1));
        // The signal is sent by hand in place of a real correction. Item 12 is the only row found,
        // so it is record 0, and the new texts must be in the grid's data as soon as the emit
        // returns.
        emit dm().itemCorrected(12, u"CBL-2"_s, u"Кабель новый"_s);
        CatalogGrid *grid = dialog().grid();
        QCOMPARE(grid->data().text(0, G::lev1_Vendcode), u"CBL-2"_s);
        QCOMPARE(grid->data().text(0, G::lev1_Descr), u"Кабель новый"_s);
    }

    void settingRoundTrip() {
        dialog().ShowSearchForm(0);
        QVERIFY(QTest::qWaitForWindowExposed(&dialog()));
        dialog().modeList()->setCurrentIndex(2);
        dialog().resize(980, 470);
        dialog().move(30, 40);
        dialog().grid()->setItemsFixedRowHeight(false);
        dialog().grid()->setExtendedDate(true);
        // The width is set on the column's own data; applyColumns() follows to make the grid take
        // it over.
        dialog().grid()->column(G::lev1_Descr).width = 321;
        dialog().grid()->applyColumns();
        // Read back after the move instead of assuming 30, 40, since the window system may place
        // the window elsewhere. The expected setting text and the second dialog are both compared
        // with this position.
        const QPoint at = dialog().pos();
        // Closing the dialog is what writes the setting; it is read from the store on the next
        // line.
        dialog().reject();
        const std::optional<QString> stored =
            m_module->rawSetting(Param::CatalogSearchDialogSettings);
        QVERIFY(stored.has_value());
        // Flags are stored as -1 for on and 0 for off. Against the defaults, IWW went from -1 to 0
        // with the fixed row height switched off, and PE from 0 to -1 with the extended date
        // switched on; the three flags between them keep -1.
        QVERIFY2(stored->startsWith(u"ST:2,DL:%1,DT:%2,DW:980,DH:470,IWW:0,ISB:-1,PWW:-1,PSB:-1,"
                                    u"PE:-1,G1N:"_s.arg(at.x())
                                        .arg(at.y())),
                 qPrintable(*stored));
        QVERIFY(stored->contains(u"G1N:lev1_Descr,"_s));

        // Built on the same TDM while the first dialog still exists, and never shown: the
        // constructor alone must restore the mode, size, position, options and column width.
        TDlgSearchItemForm2 again(dm(), m_services);
        QCOMPARE(again.modeList()->currentIndex(), 2);
        QCOMPARE(again.size(), QSize(980, 470));
        QCOMPARE(again.pos(), at);
        QVERIFY(!again.grid()->options().itemsFixedRowHeight);
        QVERIFY(again.grid()->options().extendedDate);
        QCOMPARE(again.grid()->column(G::lev1_Descr).width, 321);
    }

    void defaultSetting() {
        // Nothing stored: the default's keys and the catalogue window's default layout.
        QVERIFY(!m_module->rawSetting(Param::CatalogSearchDialogSettings).has_value());
        CatalogGrid *grid = dialog().grid();
        QCOMPARE(dialog().modeList()->currentIndex(), 1);
        QVERIFY(grid->options().itemsFixedRowHeight);
        QVERIFY(grid->options().itemsShowBlocked);
        QVERIFY(grid->options().offersFixedRowHeight);
        QVERIFY(grid->options().offersShowBlocked);
        QVERIFY(!grid->options().extendedDate);
        QCOMPARE(grid->column(G::lev1_Vendcode).width, 55);
        QCOMPARE(grid->column(G::lev1_Descr).width, 644);
        QCOMPARE(grid->column(G::lev1_Uniprice).sortOrder, GridSortOrder::Descending);
        QCOMPARE(grid->detailLevel()->column(G::lev2_Descr).width, 406);
        // The dialog was never shown here, yet reject() still stores a setting. Its position and
        // size are left out of the checks: one looks at the start up to "DL:", the other at the
        // part from IWW on.
        dialog().reject();
        const std::optional<QString> stored =
            m_module->rawSetting(Param::CatalogSearchDialogSettings);
        QVERIFY(stored.has_value());
        QVERIFY2(stored->startsWith(u"ST:1,DL:"_s), qPrintable(*stored));
        QVERIFY2(stored->contains(u",IWW:-1,ISB:-1,PWW:-1,PSB:-1,PE:0,G1N:"_s),
                 qPrintable(*stored));
    }
};

// Supplies main() with a QApplication and runs the private slots, pairing each test with the _data
// function of the same name. The class is declared in a .cpp file, so its moc output has to be
// included after it.
QTEST_MAIN(DlgSearchItemForm2Test)
#include "dlg_search_item_form2_test.moc"
