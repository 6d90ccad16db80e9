/*
 * Checks how a category's stored DETAILLIST decides which items are shown: categoryDetailIds()
 * reduces the text to a list of numbers, and loadCatalogItems() returns the rows of the items in
 * those categories. The first tests call these functions directly on the fixture's connection. The
 * later ones start a TCatalogReadData worker, which gets a file path instead of a connection, and
 * wait for its terminated signal. Both run helpers start from a sentinel text, so that an empty
 * result still counts as an answer.
 */
#include "catalog/catalog_loader.h"
#include "catalog_fixture.h"
#include "text/comma_list.h"

#include <QLocale>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace vexlo;
using vexlo::test::CatalogTest;

namespace {

using Rows = std::vector<std::vector<QString>>;

class CatalogLoaderTest : public CatalogTest {
protected:
    // Item 11 has stock 0 and a corrected name, item 12 refers to vendor 99, which has no row, and
    // item 14 sits in category 6, which no DETAILLIST mentions. The correction for item 999 has no
    // item behind it and must not produce a row.
    void SetUp() override {
        // Pins the default locale, so that number formatting which relies on it does not vary with
        // the machine; the expected cells use a decimal point, as in 4200.5.
        QLocale::setDefault(QLocale::c());
        CatalogTest::SetUp();
        catalog()
            .vendor(1, u"Seagate"_s)
            .vendor(2, u"Кингстон"_s)
            .categories({
                {.id = 1,
                 .parentId = 0,
                 .name = u"Диски"_s,
                 .detailList = u" 1, 2 ,x,3"_s,
                 .order = 1},
                {.id = 2, .parentId = 1, .name = u"SSD"_s, .detailList = u"2"_s, .order = 1},
                {.id = 3, .parentId = 1, .name = u"Пустая"_s, .detailList = u""_s, .order = 2},
                {.id = 4, .parentId = 1, .name = u"Без списка"_s, .order = 3},
                {.id = 5,
                 .parentId = 1,
                 .name = u"Чужая"_s,
                 .detailList = u"2,3) or (1=1"_s,
                 .order = 4},
            })
            .items({
                {.id = 10,
                 .categoryId = 1,
                 .vendorId = 1,
                 .pn = u"ST1000"_s,
                 .descr = u"Жесткий диск 1Tb"_s,
                 .price = 4200.5,
                 .link = u"http://x"_s,
                 .stock = 22000000},
                {.id = 11,
                 .categoryId = 2,
                 .vendorId = 2,
                 .pn = u"SV300"_s,
                 .descr = u"SSD"_s,
                 .stock = 0},
                {.id = 12,
                 .categoryId = 2,
                 .vendorId = 99,
                 .pn = u"A400"_s,
                 .descr = u"SSD \"240\", 2.5'"_s,
                 .price = 30,
                 .link = u""_s,
                 .stock = 44444444},
                {.id = 13,
                 .categoryId = 3,
                 .vendorId = 1,
                 .pn = u"ST500"_s,
                 .descr = u"Диск 500"_s,
                 .price = 0.1,
                 .link = u""_s,
                 .stock = 2},
                {.id = 14,
                 .categoryId = 6,
                 .vendorId = 1,
                 .pn = u"OTHER"_s,
                 .descr = u"в другой ветке"_s,
                 .price = 5,
                 .link = u""_s,
                 .stock = 2},
            })
            .itemName(11, u"SV300-R"_s, u"SSD Кингстон (моё)"_s)
            .itemName(999, u"GHOST"_s, u"нет такой позиции"_s);
    }
    static Rows sorted(const SearchResult &result) {
        Rows rows;
        for (qsizetype r = 0; r < result.size(); ++r)
            rows.push_back(result.row(r));
        // Column 0 is the item id as text. It is compared as a number, so 9 would come before 10,
        // and the tests do not depend on the order in which rows are loaded.
        std::sort(rows.begin(), rows.end(),
                  [](const auto &a, const auto &b) { return a[0].toInt() < b[0].toInt(); });
        return rows;
    }
    static std::vector<QString> ids(const Rows &rows) {
        std::vector<QString> out;
        for (const auto &r : rows)
            out.push_back(r[0]);
        return out;
    }
};

} // namespace

// Entries that are not plain numbers are dropped and spaces around the others removed. In "2,3) or
// (1=1" the second entry is "3) or (1=1", so just 2 is left. When nothing is left, or the category
// does not exist, the result is 0, an id that none of the fixture's items has as its category.
TEST_F(CatalogLoaderTest, DetailListBecomesOurOwnListOfNumbers) {
    const struct {
        int tree;
        QString expected;
    } cases[] = {
        {1, u"1,2,3"_s}, {2, u"2"_s}, {3, u"0"_s}, {4, u"0"_s}, {5, u"2"_s}, {404, u"0"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(categoryDetailIds(db, c.tree), c.expected) << "category " << c.tree;
}

// The second field of the request, when true, leaves out items whose stock is 0, which removes
// item 11. The stored list alone decides what is shown, not the tree: category 3 shows nothing
// although item 13 belongs to it, and category 5 shows the items of category 2.
TEST_F(CatalogLoaderTest, RowsOfTheCategoriesInTheDetailList) {
    const struct {
        const char *name;
        CatalogLoadRequest request;
        std::vector<QString> expected;
    } cases[] = {
        {"the category and its descendants", {1, false}, {u"10"_s, u"11"_s, u"12"_s, u"13"_s}},
        {"only items with availability", {1, true}, {u"10"_s, u"12"_s, u"13"_s}},
        {"one category", {2, false}, {u"11"_s, u"12"_s}},
        {"an empty DETAILLIST shows nothing", {3, false}, {}},
        {"a NULL DETAILLIST shows nothing", {4, false}, {}},
        {"SQL in a DETAILLIST stays text", {5, false}, {u"11"_s, u"12"_s}},
        {"a category that does not exist", {404, false}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ids(sorted(loadCatalogItems(db, c.request))), c.expected) << c.name;
}

TEST_F(CatalogLoaderTest, CellsAsTheCatalogueSearchWritesThem) {
    const Rows rows = sorted(loadCatalogItems(db, {1, false}));
    const Rows expected = {
        {u"10"_s, u"ST1000"_s, u"Жесткий диск 1Tb"_s, u"4200.5"_s, u"22000000"_s, u"Seagate"_s,
         u"http://x"_s},
        // The user's correction; a NULL price and link read as 0 and empty.
        {u"11"_s, u"SV300-R"_s, u"SSD Кингстон (моё)"_s, u"0"_s, u"0"_s, u"Кингстон"_s, QString()},
        // A vendor that has no row: empty name; quotes and commas kept as they are.
        {u"12"_s, u"A400"_s, u"SSD \"240\", 2.5'"_s, u"30"_s, u"44444444"_s, QString(), QString()},
        {u"13"_s, u"ST500"_s, u"Диск 500"_s, u"0.1"_s, u"2"_s, u"Seagate"_s, QString()},
    };
    EXPECT_EQ(rows, expected);
    // The comma list the window reads back holds the same cells.
    const QStringList list = parseCommaList(loadCatalogItems(db, {2, false}).commaList());
    ASSERT_EQ(list.size(), 2);
    // There are two levels of comma list: an outer entry is a whole row, which is again a comma
    // list of seven cells. The quotes and the comma in item 12 therefore have to survive two
    // rounds of quoting.
    for (const QString &row : list) {
        const QStringList cells = parseCommaList(row);
        ASSERT_EQ(cells.size(), 7) << row.toStdString();
        if (cells[0] == u"12") {
            EXPECT_EQ(cells[2], u"SSD \"240\", 2.5'"_s);
        }
    }
}

// The callback answers false twice and true the third time, while category 1 has four rows to
// give. Rows already read are discarded rather than returned in part, yet the result keeps its
// seven columns.
TEST_F(CatalogLoaderTest, AStopGivesNoRows) {
    int asked = 0;
    const SearchResult rows = loadCatalogItems(db, {1, false}, [&] { return ++asked > 2; });
    EXPECT_EQ(rows.size(), 0);
    EXPECT_EQ(rows.columnCount(), 7);
    EXPECT_EQ(asked, 3) << "asked before each row";
}

namespace {

QString runLoader(const QString &file, int treeId, bool showBlocked) {
    auto *w = new TCatalogReadData;
    w->DatabaseLocation = file;
    w->TreeId = treeId;
    w->ShowBlocked = showBlocked;
    w->ExpandedList = u"10,12"_s;
    QString result = u"<none>"_s;
    QString expanded;
    QObject::connect(w, &TCustomThreadClass::terminated, [&](TCustomThreadClass *t) {
        result = static_cast<TCatalogReadData *>(t)->CatalogDataList;
        expanded = static_cast<TCatalogReadData *>(t)->ExpandedList;
    });
    w->start();
    EXPECT_TRUE(vexlo::test::waitUntil([&] { return result != u"<none>"_s; }, 5000));
    EXPECT_EQ(expanded, u"10,12"_s) << "carried for the window";
    return result;
}

} // namespace

TEST_F(CatalogLoaderTest, WorkerHandsBackTheRowsOnItsOwnConnection) {
    const QStringList rows = parseCommaList(runLoader(file, 2, true));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(parseCommaList(rows[0]), (QStringList{u"12"_s, u"A400"_s, u"SSD \"240\", 2.5'"_s,
                                                    u"30"_s, u"44444444"_s, QString(), QString()}));
}

TEST_F(CatalogLoaderTest, WorkerFailuresLeaveTheResultEmpty) {
    EXPECT_EQ(runLoader(folder.file(u"missing.db"_s), 1, false), QString());
    // An update run holding the file: the read meets a lock it cannot wait out.
    exec(u"BEGIN EXCLUSIVE"_s);
    EXPECT_EQ(runLoader(file, 1, false), QString());
    exec(u"ROLLBACK"_s);
    // The same call succeeds once the lock is gone, which shows that the lock caused the empty
    // result.
    EXPECT_FALSE(runLoader(file, 1, false).isEmpty());
}

namespace {

// The loader with KeepRows: the rows' own comma list, and whether the text stayed empty.
QString runLoaderKeepingRows(const QString &file, int treeId, bool *textEmpty) {
    auto *w = new TCatalogReadData;
    w->DatabaseLocation = file;
    w->TreeId = treeId;
    w->KeepRows = true;
    QString result = u"<none>"_s;
    QObject::connect(w, &TCustomThreadClass::terminated, [&](TCustomThreadClass *t) {
        auto *loader = static_cast<TCatalogReadData *>(t);
        *textEmpty = loader->CatalogDataList.isEmpty();
        // Set after textEmpty, because the wait below ends as soon as result changes.
        result = loader->Rows.commaList();
    });
    w->start();
    EXPECT_TRUE(vexlo::test::waitUntil([&] { return result != u"<none>"_s; }, 5000));
    return result;
}

} // namespace

TEST_F(CatalogLoaderTest, WorkerKeepsTheRowsWhenAsked) {
    bool textEmpty = false;
    const QStringList rows = parseCommaList(runLoaderKeepingRows(file, 2, &textEmpty));
    EXPECT_TRUE(textEmpty);
    ASSERT_EQ(rows.size(), 2);
    QStringList ids;
    for (const QString &row : rows)
        ids << parseCommaList(row).value(0);
    ids.sort();
    EXPECT_EQ(ids, (QStringList{u"11"_s, u"12"_s}));
    EXPECT_EQ(runLoaderKeepingRows(folder.file(u"missing.db"_s), 2, &textEmpty), QString());
    exec(u"BEGIN EXCLUSIVE"_s);
    EXPECT_EQ(runLoaderKeepingRows(file, 2, &textEmpty), QString());
    exec(u"ROLLBACK"_s);
}
