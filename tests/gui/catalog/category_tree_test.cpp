// The category tree and its picker frame on a small catalogue in a temporary database: sibling
// order, placeholder children and reloading on every expanding, opening the path to a category
// or an item's category (and when it announces itself), the tree state text and its rebuilding
// without the database, the keys, and the picker's refresh.

#include "catalog/category_tree.h"
#include "catalog/frame_tree_items.h"
#include "catalog_builder.h"
#include "db/schema.h"
#include "db/sqlite_connection.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

// The names of a node's children (of the top level for null); a placeholder shows as "<>".
QStringList childTexts(const CategoryTree &tree, const QTreeWidgetItem *node) {
    QStringList out;
    const int count = node ? node->childCount() : tree.topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        const QTreeWidgetItem *child = node ? node->child(i) : tree.topLevelItem(i);
        // An id of 0 marks a placeholder here, so a category row with ID 0 would be listed as "<>"
        // too; the test catalogue has none.
        out.append(CategoryTree::nodeId(child) == 0 ? u"<>"_s : child->text(0));
    }
    return out;
}

// Stricter than the "<>" of childTexts: the node must also have no text and no children. Null
// gives false, so a missing child fails the check instead of crashing it.
bool isPlaceholder(const QTreeWidgetItem *node) {
    return node && CategoryTree::nodeId(node) == 0 && node->text(0).isEmpty() &&
           node->childCount() == 0;
}

} // namespace

// Qt Test runs the private slots as tests, apart from init, cleanup and the _data slots. init and
// cleanup surround each test and each data row, so a row may change the database freely. A slot
// ending in _data fills the table for the test of the same name.
class CategoryTreeTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void siblingsByOrderThenName_data();
    void siblingsByOrderThenName();
    void placeholderUntilExpanded();
    void everyExpandingReloads();
    void removedChildrenLeaveAnEmptyExpandedNode();
    void userSelectionAnnouncesCategoriesOnly();
    void reopeningKeepsASelectedChild();
    void selectingAnItemOpensEveryAncestor_data();
    void selectingAnItemOpensEveryAncestor();
    void selectingTheSelectedCategoryAgain();
    void detachedHandlerStaysDetached();
    void brokenPathSelectsTheDeepestNode_data();
    void brokenPathSelectsTheDeepestNode();
    void treeStateRoundTripsWithoutTheDatabase();
    void treeStateDropsOrphans();
    void refreshKeepsTheSelection();
    void keysOfTheTree();
    void pickerRefreshKeepsTheSelection();
    void pickerReadsNothingAfterDeinit();

private:
    // Changes the tables behind the tree's back: a loaded node keeps showing its old text and
    // children until something makes the tree read again.
    void exec(const QString &sql) { m_db->exec(sql); }
    // A null node stands for the top level, so the returned tree has its four top nodes loaded and
    // nothing expanded. Needs the connection that init opens, and the tree must be gone before
    // cleanup.
    std::unique_ptr<CategoryTree> loadedTree() {
        auto tree = std::make_unique<CategoryTree>(*m_db);
        tree->TreeRefreshNodeChild(nullptr);
        return tree;
    }

    // Declared before the connection, because members are destroyed in reverse order: the
    // connection then goes before the folder that holds its file.
    std::unique_ptr<test::TempFolder> m_folder;
    std::unique_ptr<SqliteConnection> m_db;
};

void CategoryTreeTest::init() {
    m_folder = std::make_unique<test::TempFolder>();
    m_db = std::make_unique<SqliteConnection>(m_folder->file(u"tree.db"_s));
    m_db->open();
    // Spares the waiting for the disk, which a throwaway database does not need. It has to precede
    // the schema's transaction, since SQLite does not allow this setting to change inside one.
    exec(u"PRAGMA synchronous=OFF"_s);
    createSchemaInOneTransaction(*m_db);
    // Top: 10 Без порядка (no ORDERID), 1 Комплектующие and 9 Периферия (both 1), 8 Архив (2).
    // Under 1: 12 Ящики (0), then 2 Диски, 3 Ёмкости, 5 Жесткие диски (all 5), 6 Аксессуары (9).
    // 2 Диски > 7 SSD > 70 NVMe; 8 Архив > 80 Старое. Item 100 lies in 70, 101 in 7, 102 in a
    // category that has no row.
    test::CatalogBuilder(*m_db)
        .categories({
            {.id = 1, .parentId = 0, .name = u"Комплектующие"_s, .order = 1},
            {.id = 9, .parentId = 0, .name = u"Периферия"_s, .order = 1},
            {.id = 8, .parentId = 0, .name = u"Архив"_s, .order = 2},
            {.id = 10, .parentId = 0, .name = u"Без порядка"_s},
            {.id = 2, .parentId = 1, .name = u"Диски"_s, .order = 5},
            {.id = 5, .parentId = 1, .name = u"Жесткие диски"_s, .order = 5},
            {.id = 3, .parentId = 1, .name = u"Ёмкости"_s, .order = 5},
            {.id = 6, .parentId = 1, .name = u"Аксессуары"_s, .order = 9},
            {.id = 12, .parentId = 1, .name = u"Ящики"_s, .order = 0},
            {.id = 7, .parentId = 2, .name = u"SSD"_s, .order = 1},
            {.id = 70, .parentId = 7, .name = u"NVMe"_s, .order = 1},
            {.id = 80, .parentId = 8, .name = u"Старое"_s, .order = 1},
        })
        .items({
            {.id = 100, .categoryId = 70, .pn = u"SN770"_s},
            {.id = 101, .categoryId = 7, .pn = u"MZ-76E"_s},
            {.id = 102, .categoryId = 55, .pn = u"LOST"_s},
        });
}

// The connection is closed first; on Windows a file that is still open cannot be deleted.
void CategoryTreeTest::cleanup() {
    m_db.reset();
    m_folder.reset();
}

void CategoryTreeTest::siblingsByOrderThenName_data() {
    QTest::addColumn<int>("parent");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("top level: no order first, equal orders by name")
        << 0 << QStringList{u"Без порядка"_s, u"Комплектующие"_s, u"Периферия"_s, u"Архив"_s};
    // By code point Ё (U+0401) precedes the whole range from А (U+0410), so a plain binary
    // comparison would put Ёмкости before Диски. Ящики, last by name, leads because its order 0 is
    // below the 5 of the next three.
    QTest::newRow("a lower order before an earlier name; Ё between Д and Ж")
        << 1
        << QStringList{u"Ящики"_s, u"Диски"_s, u"Ёмкости"_s, u"Жесткие диски"_s, u"Аксессуары"_s};
}

void CategoryTreeTest::siblingsByOrderThenName() {
    QFETCH(int, parent);
    QFETCH(QStringList, expected);
    auto tree = loadedTree();
    QTreeWidgetItem *node = nullptr;
    if (parent != 0) {
        node = tree->findNode(parent);
        QVERIFY(node);
        // Expanding is what loads the children; without it the list would hold just the
        // placeholder.
        node->setExpanded(true);
    }
    QCOMPARE(childTexts(*tree, node), expected);
    // Each node keeps its category id.
    const int count = node ? node->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *child = node ? node->child(i) : tree->topLevelItem(i);
        // The lookup must return this very node, which also shows that no other loaded node
        // answers to the same id.
        QCOMPARE(tree->findNode(CategoryTree::nodeId(child)), child);
    }
}

void CategoryTreeTest::placeholderUntilExpanded() {
    auto tree = loadedTree();
    QTreeWidgetItem *parts = tree->findNode(1);
    QTreeWidgetItem *periphery = tree->findNode(9);
    QVERIFY(parts && periphery);
    // Category 1 has rows under it and gets one placeholder, which gives it an expand button; 9
    // has none and stays without children. The same rule is checked one level down, for 2 (has 7
    // under it) and 3 (has nothing).
    QCOMPARE(parts->childCount(), 1);
    QVERIFY(isPlaceholder(parts->child(0)));
    QCOMPARE(periphery->childCount(), 0);
    // Only the top level was read: the children of 1 are not loaded yet.
    QVERIFY(!tree->findNode(2));

    parts->setExpanded(true);
    QTreeWidgetItem *disks = tree->findNode(2);
    QVERIFY(disks);
    QCOMPARE(disks->parent(), parts);
    QCOMPARE(childTexts(*tree, disks), QStringList{u"<>"_s});
    QCOMPARE(childTexts(*tree, tree->findNode(3)), QStringList{});
}

void CategoryTreeTest::everyExpandingReloads() {
    auto tree = loadedTree();
    QTreeWidgetItem *parts = tree->findNode(1);
    parts->setExpanded(true);
    // Closing is needed before the second opening: setExpanded(true) on an open item changes
    // nothing and sends no signal, so nothing would be read.
    parts->setExpanded(false);
    exec(u"insert into zx_tree (ID, PID, NME, ORDERID) values (13, 1, 'Блоки питания', 5)"_s);
    exec(u"delete from zx_tree where ID = 12"_s);
    exec(u"update zx_tree set NME = 'Накопители' where ID = 2"_s);
    QCOMPARE(childTexts(*tree, parts).size(), 5); // still what the first expanding read
    parts->setExpanded(true);
    // All three changes show: 13 joins the nodes of order 5 and leads them by name, 12 is gone,
    // and 2 moves behind Жесткие диски because its new name sorts later.
    QCOMPARE(childTexts(*tree, parts),
             (QStringList{u"Блоки питания"_s, u"Ёмкости"_s, u"Жесткие диски"_s, u"Накопители"_s,
                          u"Аксессуары"_s}));
}

void CategoryTreeTest::removedChildrenLeaveAnEmptyExpandedNode() {
    auto tree = loadedTree();
    exec(u"delete from zx_tree where PID = 8"_s);
    QTreeWidgetItem *archive = tree->findNode(8);
    // Loaded before the removal: the expand button is still there.
    QCOMPARE(childTexts(*tree, archive), QStringList{u"<>"_s});
    // The read finds no rows, and the placeholder must go all the same; otherwise an open node
    // would show an empty line as its child.
    archive->setExpanded(true);
    QCOMPARE(archive->childCount(), 0);
}

void CategoryTreeTest::userSelectionAnnouncesCategoriesOnly() {
    auto tree = loadedTree();
    QSignalSpy selected(tree.get(), &CategoryTree::categorySelected);
    tree->setCurrentItem(tree->findNode(9));
    QCOMPARE(tree->SelectedID(), 9);
    // Three nodes are chosen in this test but two signals are expected: the placeholder can be
    // selected, yet its id 0 is not announced.
    tree->setCurrentItem(tree->findNode(1)->child(0)); // the placeholder under 1
    QCOMPARE(tree->SelectedID(), 0);
    tree->setCurrentItem(tree->findNode(8));
    QCOMPARE(selected.size(), 2);
    QCOMPARE(selected.at(0).at(0).toInt(), 9);
    QCOMPARE(selected.at(1).at(0).toInt(), 8);
    // An empty selection reads as id 0, the same value a placeholder gives, and is not announced
    // either.
    tree->clearSelection();
    QCOMPARE(tree->SelectedID(), 0);
    QCOMPARE(selected.size(), 2);
}

void CategoryTreeTest::reopeningKeepsASelectedChild() {
    auto tree = loadedTree();
    QTreeWidgetItem *parts = tree->findNode(1);
    parts->setExpanded(true);
    tree->setCurrentItem(tree->findNode(3));
    QSignalSpy selected(tree.get(), &CategoryTree::categorySelected);
    parts->setExpanded(false);
    exec(u"update zx_tree set NME = 'Баки' where ID = 3"_s);
    parts->setExpanded(true);
    QCOMPARE(tree->SelectedID(), 3);
    // Reopening replaces the child nodes, so the selection is carried over by id. A node pointer
    // taken before the reopening must not be used after it.
    QCOMPARE(tree->selectedNode()->text(0), u"Баки"_s); // the reloaded node
    QCOMPARE(selected.size(), 0);
    // A selected grandchild goes with its collapsed branch, silently.
    tree->TreeSelectID(70, false);
    parts->setExpanded(false);
    // This reads just the direct children of 1. Category 70 lies three levels below it, so there
    // is no new node that could take the selection back.
    parts->setExpanded(true);
    QCOMPARE(tree->SelectedID(), 0);
    QCOMPARE(selected.size(), 0);
}

// A negative id means an item, a positive one a category. For -100 the category is 70 and the
// parents run 70, 7, 2, 1, so 1, 2 and 7 must be open; the selected category itself is not in the
// list.
void CategoryTreeTest::selectingAnItemOpensEveryAncestor_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("notify");
    QTest::addColumn<int>("category");
    QTest::addColumn<QList<int>>("opened");
    QTest::newRow("item 100, announced") << -100 << true << 70 << QList<int>{1, 2, 7};
    QTest::newRow("item 100, silent") << -100 << false << 70 << QList<int>{1, 2, 7};
    QTest::newRow("item 101 one level up") << -101 << true << 7 << QList<int>{1, 2};
    QTest::newRow("category 70 itself") << 70 << true << 70 << QList<int>{1, 2, 7};
    QTest::newRow("top-level category") << 9 << true << 9 << QList<int>{};
}

void CategoryTreeTest::selectingAnItemOpensEveryAncestor() {
    QFETCH(int, id);
    QFETCH(bool, notify);
    QFETCH(int, category);
    QFETCH(QList<int>, opened);
    auto tree = loadedTree();
    QSignalSpy selected(tree.get(), &CategoryTree::categorySelected);
    QCOMPARE(tree->TreeSelectID(id, notify), false);
    QCOMPARE(tree->SelectedID(), category);
    QTreeWidgetItem *node = tree->findNode(category);
    QVERIFY(node);
    QVERIFY(node->isSelected());
    QCOMPARE(tree->currentItem(), node);
    QList<int> ancestors;
    // Walks from the node up to the top and puts each id in front, so 7, 2, 1 becomes {1, 2, 7},
    // the order used in the data rows.
    for (QTreeWidgetItem *up = node->parent(); up; up = up->parent()) {
        QVERIFY2(up->isExpanded(), qPrintable(up->text(0)));
        ancestors.prepend(CategoryTree::nodeId(up));
    }
    QCOMPARE(ancestors, opened);
    // Nothing else was opened.
    QVERIFY(!tree->findNode(8)->isExpanded());
    // One signal at most, with the final category: the nodes opened on the way down are not
    // announced.
    if (notify) {
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.at(0).at(0).toInt(), category);
    } else {
        QCOMPARE(selected.size(), 0);
    }
    // The handler is attached again afterwards: a user's choice speaks.
    tree->setCurrentItem(tree->findNode(10));
    // The choice of 10 adds exactly one signal to the one or zero counted above, so a silent call
    // must not leave the handler detached.
    QCOMPARE(selected.size(), notify ? 2 : 1);
    QCOMPARE(selected.last().at(0).toInt(), 10);
}

void CategoryTreeTest::selectingTheSelectedCategoryAgain() {
    auto tree = loadedTree();
    tree->TreeSelectID(-100, false);
    QSignalSpy selected(tree.get(), &CategoryTree::categorySelected);
    // Category 70 is selected already, so the selection ends where it was; with notify set the
    // caller still gets its one signal. The silent call further down adds none.
    tree->TreeSelectID(-100, true);
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.at(0).at(0).toInt(), 70);
    tree->TreeSelectID(70, false);
    QCOMPARE(selected.size(), 1);
    QCOMPARE(tree->SelectedID(), 70);
}

void CategoryTreeTest::detachedHandlerStaysDetached() {
    auto tree = loadedTree();
    QSignalSpy selected(tree.get(), &CategoryTree::categorySelected);
    tree->setSelectionHandlerAttached(false);
    // Asking for a signal does not override a detached handler. The selection moves, nothing is
    // sent, and the call leaves the handler in the state it found, so the later choice of 9 is
    // silent too.
    tree->TreeSelectID(-100, true);
    QCOMPARE(tree->SelectedID(), 70);
    QCOMPARE(selected.size(), 0);
    QVERIFY(!tree->selectionHandlerAttached());
    tree->setCurrentItem(tree->findNode(9));
    QCOMPARE(selected.size(), 0);
}

// An expected 9 means that the selection from before the call stays. The path either reaches a
// loaded node and ends at the deepest one, or cannot be traced up to the top level and changes
// nothing.
void CategoryTreeTest::brokenPathSelectsTheDeepestNode_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("expected");
    // 1 and 2 are open (loaded) before the change, so the walk does not read them again.
    QTest::newRow("category added under an open node ends at that node")
        << u"insert into zx_tree (ID, PID, NME) values (75, 2, 'Новая')"_s << 75 << 2;
    QTest::newRow("item moved into such a category")
        << u"insert into zx_tree (ID, PID, NME) values (75, 2, 'Новая');"
           u"update zx_item set TREEID = 75 where ID = 100"_s
        << -100 << 2;
    // Item 102 exists but its category 55 has no row, while item 999 in the next row does not
    // exist at all; both end the same way.
    QTest::newRow("item in a category without a row keeps the selection") << QString() << -102 << 9;
    QTest::newRow("item without a row keeps the selection") << QString() << -999 << 9;
    QTest::newRow("category whose parent has no row keeps the selection")
        << u"insert into zx_tree (ID, PID, NME) values (30, 31, 'Сирота')"_s << 30 << 9;
    // 40 and 41 name each other as parent, so following the parents never arrives at 0. The walk
    // has to notice this and stop, or the test would hang.
    QTest::newRow("cycle in the parents keeps the selection")
        << u"insert into zx_tree (ID, PID, NME) values (40, 41, 'А');"
           u"insert into zx_tree (ID, PID, NME) values (41, 40, 'Б')"_s
        << 40 << 9;
}

void CategoryTreeTest::brokenPathSelectsTheDeepestNode() {
    QFETCH(QString, change);
    QFETCH(int, id);
    QFETCH(int, expected);
    auto tree = loadedTree();
    // The order matters: node 2 does not exist until 1 has been expanded. Both are opened before
    // the change so that the new rows remain unknown to the tree.
    tree->findNode(1)->setExpanded(true);
    tree->findNode(2)->setExpanded(true);
    tree->setCurrentItem(tree->findNode(9));
    if (!change.isEmpty())
        exec(change);
    QSignalSpy selected(tree.get(), &CategoryTree::categorySelected);
    tree->TreeSelectID(id, true);
    QCOMPARE(tree->SelectedID(), expected);
    // 9 was selected before the spy was set up, so an unchanged selection counts no signal, while
    // the move to 2 counts one.
    QCOMPARE(selected.size(), expected == 9 ? 0 : 1);
    QVERIFY(tree->findNode(2)->isExpanded());
}

void CategoryTreeTest::treeStateRoundTripsWithoutTheDatabase() {
    auto tree = loadedTree();
    // Комплектующие open, Диски opened and closed again (SSD loaded under it, collapsed with
    // its placeholder), Архив closed with its placeholder.
    tree->findNode(1)->setExpanded(true);
    tree->findNode(2)->setExpanded(true);
    tree->findNode(2)->setExpanded(false);
    const QString saved = tree->GetTreeData();
    // Each record holds id, parent id, expanded flag (-1 open, 0 closed) and name, with a parent
    // directly before its branch. Closing 2 did not unload 7, so 7 is saved as well. A placeholder
    // is saved with id 0 and no name, as in "0,7,0,". A name with a space gets its own quotes,
    // doubled inside the record.
    QCOMPARE(saved,
             uR"("10,0,0,""Без порядка""","1,0,-1,Комплектующие","12,1,0,Ящики","2,1,0,Диски",)"
             uR"("7,2,0,SSD","0,7,0,","3,1,0,Ёмкости","5,1,0,""Жесткие диски""",)"
             uR"("6,1,0,Аксессуары","9,0,0,Периферия","8,0,0,Архив","0,8,0,")"_s);

    // The rebuilt tree must come from the text alone.
    exec(u"alter table zx_tree rename to zx_tree_away"_s);
    CategoryTree restored(*m_db);
    QSignalSpy selected(&restored, &CategoryTree::categorySelected);
    restored.SetTreeData(saved);
    QCOMPARE(restored.GetTreeData(), saved);
    QCOMPARE(selected.size(), 0);
    // The flag -1 opened 1 without the read that expanding brings elsewhere; zx_tree is not there
    // under its name at this moment.
    QVERIFY(restored.findNode(1)->isExpanded());
    QTreeWidgetItem *disks = restored.findNode(2);
    QVERIFY(!disks->isExpanded());
    QTreeWidgetItem *ssd = restored.findNode(7);
    QCOMPARE(ssd->parent(), disks);
    QVERIFY(!ssd->isExpanded());
    QCOMPARE(ssd->childCount(), 1);
    QVERIFY(isPlaceholder(ssd->child(0)));
    QCOMPARE(childTexts(restored, restored.findNode(8)), QStringList{u"<>"_s});

    // Expanding reads again once the restoring is done.
    exec(u"alter table zx_tree_away rename to zx_tree"_s);
    ssd->setExpanded(true);
    QCOMPARE(childTexts(restored, ssd), QStringList{u"NVMe"_s});
}

void CategoryTreeTest::treeStateDropsOrphans() {
    CategoryTree tree(*m_db);
    // 5's parent 4 is nowhere in the text; 3 comes before its parent 2 and still lands under it.
    tree.SetTreeData(uR"("1,0,-1,Один","3,2,0,Три","2,1,-1,Два","5,4,0,Пять")"_s);
    // The output follows the tree, not the input: 3 now stands after its parent 2. The top nodes 1
    // and 2 keep the order of the text.
    QCOMPARE(tree.GetTreeData(), uR"("1,0,-1,Один","2,1,-1,Два","3,2,0,Три")"_s);
    QVERIFY(!tree.findNode(5));
    QVERIFY(tree.findNode(2)->isExpanded());
    // A null text is valid input and also removes the nodes that were there before.
    tree.SetTreeData(QString());
    QCOMPARE(tree.topLevelItemCount(), 0);
}

void CategoryTreeTest::refreshKeepsTheSelection() {
    auto tree = loadedTree();
    tree->TreeSelectID(-100, false);
    tree->findNode(8)->setExpanded(true);
    exec(u"update zx_tree set NME = 'Накопители' where ID = 2"_s);
    QSignalSpy selected(tree.get(), &CategoryTree::categorySelected);
    // The nodes are read anew, so the selection is found again by its id, 70, and its path 1, 2, 7
    // is reopened. That must happen silently: the category has not changed for those who listen.
    tree->RefreshData();
    QCOMPARE(tree->SelectedID(), 70);
    QCOMPARE(tree->findNode(2)->text(0), u"Накопители"_s);
    QVERIFY(!tree->findNode(8)->isExpanded()); // only the path is opened again
    QCOMPARE(selected.size(), 0);
    QVERIFY(tree->selectionHandlerAttached());
}

void CategoryTreeTest::keysOfTheTree() {
    auto tree = loadedTree();
    tree->show();
    // The clicks further down use the item's rectangle, which needs a window that is shown and
    // laid out.
    QVERIFY(QTest::qWaitForWindowExposed(tree.get()));
    QTreeWidgetItem *parts = tree->findNode(1);
    tree->setCurrentItem(parts);
    QTest::keyClick(tree.get(), Qt::Key_Plus);
    QVERIFY(parts->isExpanded());
    QCOMPARE(parts->childCount(), 5);
    QTest::keyClick(tree.get(), Qt::Key_Minus);
    QVERIFY(!parts->isExpanded());
    // "*" opens one level, not the whole subtree.
    QTest::keyClick(tree.get(), Qt::Key_Asterisk);
    QVERIFY(parts->isExpanded());
    QTreeWidgetItem *disks = tree->findNode(2);
    QVERIFY(!disks->isExpanded());
    // QTreeView by itself opens the whole branch on this key, and here each opening is a read of
    // the database. That 7 is not loaded shows that 2 was never opened.
    QVERIFY(!tree->findNode(7));
    // Down moves to the first child and announces it.
    QSignalSpy selected(tree.get(), &CategoryTree::categorySelected);
    // The first child is 12, since its order 0 puts it before the others.
    QTest::keyClick(tree.get(), Qt::Key_Down);
    QCOMPARE(tree->SelectedID(), 12);
    QCOMPARE(selected.size(), 1);

    QSignalSpy activated(tree.get(), &CategoryTree::nodeActivated);
    QTest::keyClick(tree.get(), Qt::Key_Return);
    QCOMPARE(activated.size(), 1);
    QCOMPARE(activated.at(0).at(0).toInt(), 12);
    // The rectangle is in viewport coordinates, so the mouse events go to the viewport and not to
    // the tree.
    const QRect rect = tree->visualItemRect(disks);
    // A widget gets the double click alone; the press before it is the test's to send.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
    // Return gave one activation; the click and the double click together add just one more.
    QCOMPARE(activated.size(), 2);
    QCOMPARE(activated.at(1).at(0).toInt(), 2);
}

void CategoryTreeTest::pickerRefreshKeepsTheSelection() {
    TFrameTreeItems frame(*m_db);
    // With false the frame is made ready but reads nothing; with true it also loads the top level,
    // here four nodes.
    frame.TreeFrameInit(false);
    QCOMPARE(frame.tree()->topLevelItemCount(), 0);
    frame.TreeFrameInit(true);
    QCOMPARE(frame.tree()->topLevelItemCount(), 4);
    QCOMPARE(frame.TreeSelectID(-101), false);
    QCOMPARE(frame.SelectedID(), 7);
    exec(u"update zx_tree set NME = 'Твердотельные' where ID = 7"_s);
    frame.RefreshData();
    QCOMPARE(frame.SelectedID(), 7);
    QCOMPARE(frame.tree()->findNode(7)->text(0), u"Твердотельные"_s);
    // Refreshing reopened the path to 7, as the tree's own refresh does.
    QVERIFY(frame.tree()->findNode(2)->isExpanded());
}

void CategoryTreeTest::pickerReadsNothingAfterDeinit() {
    TFrameTreeItems frame(*m_db);
    frame.TreeFrameInit(true);
    frame.TreeSelectID(9);
    frame.TreeFrameDeinit();
    // Without effect after the deinit: the category of item 100 would have to be looked up in the
    // database, so 9 stays selected.
    frame.TreeSelectID(-100);
    QCOMPARE(frame.SelectedID(), 9);
    QTreeWidgetItem *parts = frame.tree()->findNode(1);
    parts->setExpanded(true);
    QCOMPARE(childTexts(*frame.tree(), parts), QStringList{u"<>"_s});
    // The refresh must not clear the tree either, as it could not fill it again; the four top
    // nodes stay.
    frame.RefreshData();
    QCOMPARE(frame.tree()->topLevelItemCount(), 4);
    // Lets the frame read again without reloading the top level. Node 1 was left expanded over its
    // placeholder, so setExpanded(true) alone would send no signal for it; the walk to 70 still
    // has to load its children.
    frame.TreeFrameInit(false);
    frame.TreeSelectID(-100);
    QCOMPARE(frame.SelectedID(), 70);
}

// Supplies main() with the application object that widgets need. The moc include after it must
// stay: a Q_OBJECT class defined in a .cpp file gets its meta-object code from there.
QTEST_MAIN(CategoryTreeTest)
#include "category_tree_test.moc"
