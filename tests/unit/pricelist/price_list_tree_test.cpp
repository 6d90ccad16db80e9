/*
 * Checks the tree of suppliers, price lists and price files that is read level by level from the
 * database. supplierNodes gives the top level, supplierChildren what opens below a supplier, and
 * priceListFiles the files of one list. priceFilePlace goes the other way, from a file to the
 * nodes that lead to it. A supplier with a single list shows its files directly, so both
 * directions have to agree on when the list level is left out.
 */
#include "pricelist/price_list_tree.h"

#include "catalog_builder.h"
#include "db/schema.h"
#include "db/sqlite_connection.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

struct N {
    // The node kind as a number; in the expected rows 0 is a supplier, 1 a price list and 2 a
    // file.
    int kind;
    qint64 id;
    QString caption;
    bool hasChildren;
    bool operator==(const N &) const = default;
};

// Has to stay in the namespace of N, where gtest looks for it when a comparison fails.
void PrintTo(const N &n, std::ostream *os) {
    *os << "{" << n.kind << ", " << n.id << ", " << n.caption.toStdString() << ", " << n.hasChildren
        << "}";
}

class PriceListTreeTest : public ::testing::Test {
protected:
    // A file is tied to its supplier through a format and a price list: file 2101 has format 211,
    // that format has list 21, and the list has supplier 1. File 9000 names format 999, which is
    // not stored, so its chain breaks at the first step.
    void SetUp() override {
        db.open();
        createSchemaInOneTransaction(db);
        // Альфа: one price list (10) with two files; Бета: lists 20 "Оптовый" (one file) and
        // 21 "Дилерский" (two files) and 22 "Пустой" (none); Гамма: no price lists; Дельта:
        // one price list without files.
        test::CatalogBuilder(db)
            .supplier(1, u"Бета"_s)
            .supplier(2, u"Альфа"_s)
            .supplier(3, u"Гамма"_s)
            .supplier(4, u"Дельта"_s)
            .priceList({.id = 10, .supplierId = 2, .name = u"Основной"_s})
            .priceList({.id = 20, .supplierId = 1, .name = u"Оптовый"_s})
            .priceList({.id = 21, .supplierId = 1, .name = u"Дилерский"_s})
            .priceList({.id = 22, .supplierId = 1, .name = u"Пустой"_s})
            .priceList({.id = 40, .supplierId = 4, .name = u"Без файлов"_s})
            .format({.id = 100, .priceListId = 10, .name = u"a"_s})
            .format({.id = 200, .priceListId = 20, .name = u"b"_s})
            .format({.id = 210, .priceListId = 21, .name = u"c"_s})
            .format({.id = 211, .priceListId = 21, .name = u"c2"_s})
            .format({.id = 220, .priceListId = 22, .name = u"d"_s})
            .format({.id = 400, .priceListId = 40, .name = u"e"_s})
            .file({.id = 1000, .formatId = 100, .date = 46000.5, .descr = u"Альфа 1"_s})
            .file({.id = 1001, .formatId = 100, .date = 46001.75, .descr = u"Альфа 2"_s})
            .file({.id = 2000, .formatId = 200, .date = 45999, .descr = u"Опт"_s})
            .file({.id = 2100, .formatId = 210, .date = 46002.25, .descr = u"Дилер 1"_s})
            .file({.id = 2101, .formatId = 211, .date = 46003, .descr = u"Дилер 2"_s})
            .file({.id = 9000, .formatId = 999, .date = 46000, .descr = u"Без формата"_s});
    }
    // Leaves the date out of the comparison; one test below checks it on its own.
    static std::vector<N> plain(const std::vector<PriceTreeNode> &nodes) {
        std::vector<N> out;
        for (const PriceTreeNode &n : nodes)
            out.push_back({int(n.kind), n.ID, n.caption, n.hasChildren});
        return out;
    }
    SqliteConnection db{u":memory:"_s};
};

} // namespace

// The order is by name and not by id. Дельта counts as having children because it has a price
// list, although opening it shows nothing, as the next test pins with supplier 4.
TEST_F(PriceListTreeTest, SuppliersByNameThoseWithPriceListsCanBeOpened) {
    EXPECT_EQ(plain(supplierNodes(db)), (std::vector<N>{{0, 2, u"Альфа"_s, true},
                                                        {0, 1, u"Бета"_s, true},
                                                        {0, 3, u"Гамма"_s, false},
                                                        {0, 4, u"Дельта"_s, true}}));
}

// What opens below a supplier depends on its price lists. Supplier 2 has one, so files 1001 and
// 1000 come straight away, the later date 46001.75 first. Supplier 1 has three, of which only the
// two with files appear, ordered by name. An unknown supplier gives an empty list and no error.
TEST_F(PriceListTreeTest, OneListShowsItsFilesTwoListsShowTheLists) {
    const struct {
        const char *name;
        qint64 supplier;
        std::vector<N> expected;
    } cases[] = {
        {"one price list: its files directly, newest first",
         2,
         {{2, 1001, u"10.12.2025 18:00:00"_s, false}, {2, 1000, u"09.12.2025 12:00:00"_s, false}}},
        {"three price lists: by name, the one without files left out",
         1,
         {{1, 21, u"Дилерский"_s, true}, {1, 20, u"Оптовый"_s, true}}},
        {"no price lists", 3, {}},
        {"one price list without files", 4, {}},
        {"a supplier that does not exist", 404, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(plain(supplierChildren(db, c.supplier)), c.expected) << c.name;

    // A price list's files come from every format record of it.
    EXPECT_EQ(plain(priceListFiles(db, 21)),
              (std::vector<N>{{2, 2101, u"12.12.2025 00:00:00"_s, false},
                              {2, 2100, u"11.12.2025 06:00:00"_s, false}}));
    // Index 1 is the older file, 2100. The node keeps the date as stored, next to a caption that
    // always shows the time, even 00:00:00 for file 2101.
    EXPECT_EQ(priceListFiles(db, 21)[1].date, 46002.25);
}

TEST_F(PriceListTreeTest, PlaceOfAFileInTheTree) {
    const struct {
        const char *name;
        qint64 file;
        // Supplier id, then price list id. A list id of 0 means that the file hangs directly under
        // the supplier.
        std::optional<std::pair<qint64, qint64>> expected;
    } cases[] = {
        {"a one-list supplier: no price-list node to open", 1000, std::pair{2, 0}},
        {"a supplier with lists", 2101, std::pair{1, 21}},
        {"a file without its format record", 9000, std::nullopt},
        {"a file that does not exist", 404, std::nullopt},
    };
    for (const auto &c : cases) {
        const auto place = priceFilePlace(db, c.file);
        // Stops the test on a mismatch, so the expected pair is not read below when it is empty.
        ASSERT_EQ(place.has_value(), c.expected.has_value()) << c.name;
        if (place) {
            EXPECT_EQ(place->supplierId, c.expected->first) << c.name;
            EXPECT_EQ(place->priceListId, c.expected->second) << c.name;
        }
    }
    // The file, its format and its list are all still stored, and only the last link to the
    // supplier is missing. That is enough to give no place.
    db.exec(u"delete from zx_supplier where ID = 1"_s);
    EXPECT_FALSE(priceFilePlace(db, 2101)) << "the supplier is gone";
}
