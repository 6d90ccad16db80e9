// The test catalogue builder against the client's schema: each field lands in its own column,
// a field left out stays NULL, and values keep their type.

#include "test_support.h"

#include "catalog_builder.h"
#include "db/schema.h"
#include "db/sqlite_connection.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

// The fixture is built anew for each test, and an in-memory SQLite database belongs to its own
// connection, so every test starts with empty tables and row ids counting from 1.
class CatalogBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The connection has to be open before the schema can be created. The full-text tables are
        // created by a separate call and are needed by positionWords and itemWords.
        db.open();
        createSchema(db);
        createFullTextTables(db);
    }

    // The first row as "value|value|...", NULL written as <null>.
    QString row(const QString &sql) {
        Statement st = db.prepare(sql);
        // A query without a result gets its own marker, so it cannot be mistaken for a row that
        // holds one empty text.
        if (!st.step())
            return u"<no row>"_s;
        QStringList cells;
        for (int c = 0; c < st.columnCount(); ++c) {
            // NULL is tested before the text is read so that it stays distinct from an empty text:
            // a NULL cell gives <null>, an empty one leaves nothing between the bars.
            if (st.isNull(c)) {
                cells.append(u"<null>"_s);
                continue;
            }
            cells.append(st.columnText(c));
        }
        return cells.join(u'|');
    }
    // The storage type of each column of one row, in table order.
    QString types(const QString &table, const QString &where) {
        // This first statement serves to learn the column names in table order and that a row
        // exists. The types are then asked for one column at a time, so the condition has to pick
        // out a single row for the answers to belong together.
        Statement st = db.prepare(u"select * from %1 where %2"_s.arg(table, where));
        if (!st.step())
            return u"<no row>"_s;
        QStringList names;
        for (int c = 0; c < st.columnCount(); ++c)
            names.append(st.columnName(c));
        QStringList out;
        for (const QString &name : names) {
            // The name is put in double quotes so that SQLite reads it as an identifier even if it
            // is also a keyword. Passing all three values to one arg call keeps a percent sign in
            // one of them from being taken for a placeholder.
            Statement t =
                db.prepare(u"select typeof(\"%1\") from %2 where %3"_s.arg(name, table, where));
            t.step();
            out.append(t.columnText(0));
        }
        return out.join(u'|');
    }

    SqliteConnection db{u":memory:"_s};
};

TEST_F(CatalogBuilderTest, EveryFieldLandsInItsColumn) {
    // The ids in the position row all differ (14, 15, 12, 13 and 16), so two swapped fields would
    // be noticed. Position 14 also names item 15 and vendor 16 before either is inserted, which
    // means the calls need not follow the references between tables. The negative pitemId -14 has
    // to be stored with its sign.
    test::CatalogBuilder(db)
        .supplier(1, u"Альфа"_s)
        .priceList({.id = 10, .supplierId = 1, .inCatalog = 1, .name = u"Опт"_s})
        .format({.id = 11,
                 .priceListId = 10,
                 .name = u"xls"_s,
                 .header = u"PN;Цена"_s,
                 .colCount = 2,
                 .fieldWidth = u"10,5"_s,
                 .convCurse = 1.5})
        .file({.id = 12, .formatId = 11, .date = 45000.25, .descr = u"Прайс"_s})
        .column({.id = 13, .priceListId = 10, .deflt = 1, .name = u"Розница"_s})
        .position({.id = 14,
                   .itemId = 15,
                   .fileId = 12,
                   .columnId = 13,
                   .pn = u"PN-1"_s,
                   .descr = u"Диск"_s,
                   .orPrice = 12.5,
                   .priceType = 2,
                   .price = 1000.75,
                   .stock = 3,
                   .status = 4,
                   .vendCode = u"V1"_s,
                   .link = u"http://a"_s,
                   .vendorId = 16})
        .category({.id = 17,
                   .parentId = 0,
                   .name = u"Диски"_s,
                   .detailList = u"17,18"_s,
                   .synonym = u"disks"_s,
                   .order = 2})
        .vendor(16, u"Seagate"_s)
        .item({.id = 15,
               .categoryId = 17,
               .vendorId = 16,
               .pn = u"PN-1"_s,
               .descr = u"Диск 1Tb"_s,
               .price = 990.5,
               .searchStr = u"pn-1 диск"_s,
               .link = u"http://i"_s,
               .stock = 2})
        .itemName(15, u"МОЙ-1"_s, u"Мой диск"_s)
        .priceRule({.priceListId = 10,
                    .minPrice = 1,
                    .addCost = 2,
                    .userConv = 3,
                    .convCurse = 4,
                    .notVisible = 1,
                    .notLoad = 0,
                    .columnId = 13})
        .rates(45000, 90.5, 99.25)
        .setting(1501, u"2"_s)
        .report({.id = 19, .userId = 7, .email = u"a@b.ru"_s, .text = u"Ошибка"_s})
        .positionWords(14, u"pn-1 диск"_s)
        .itemWords(15, u"pn-1 диск 1tb"_s)
        .spec({.id = 20, .name = u"Сборка"_s, .created = 45000.5})
        .specItem({.id = 21,
                   .pitemId = -14,
                   .price = 10.5,
                   .count = 2,
                   .comment = u"Срочно"_s,
                   .orderNo = 3,
                   .specId = 20});

    // The queries name their columns, so the expected text follows the order in the query and not
    // that of the table. They also record where fields land under other names: a file's formatId
    // in PVID, a position's fileId in ZXLISTID, columnId in ITVERID, price in UNIPRICE and a
    // category's synonym in LEAF_SYN. In the full-text tables the row id is the id of the position
    // or item.
    const struct {
        const char *table;
        QString sql;
        QString values;
    } cases[] = {
        {"zx_supplier", u"select ID, NME from zx_supplier"_s, u"1|Альфа"_s},
        {"zx_prices", u"select ID, SUPPLIERID, INCATALOG, NME from zx_prices"_s, u"10|1|1|Опт"_s},
        {"zx_pv", u"select ID, PRICEID, NME, HEADER, COLCOUNT, FIELDWIDTH, CONVCURSE from zx_pv"_s,
         u"11|10|xls|PN;Цена|2|10,5|1.5"_s},
        {"zx_list", u"select ID, PVID, PRICEDTE, DESCR from zx_list"_s, u"12|11|45000.25|Прайс"_s},
        {"zx_itver", u"select ID, PRICEID, DEFLT, NME from zx_itver"_s, u"13|10|1|Розница"_s},
        {"zx_pitem",
         u"select ID, ITEMID, ZXLISTID, ITVERID, PN, DESCR, ORPRICE, PRICETYPE, UNIPRICE, STOCK, "
         "STATUSID, VENDCODE, LINK, VENDORID from zx_pitem"_s,
         u"14|15|12|13|PN-1|Диск|12.5|2|1000.75|3|4|V1|http://a|16"_s},
        {"zx_tree", u"select ID, PID, NME, DETAILLIST, LEAF_SYN, ORDERID from zx_tree"_s,
         u"17|0|Диски|17,18|disks|2"_s},
        {"zx_vendor", u"select ID, NME from zx_vendor"_s, u"16|Seagate"_s},
        {"zx_item",
         u"select ID, TREEID, VENDORID, PN, DESCR, UNIPRICE, SEARCHSTR, LINK, STOCK from zx_item"_s,
         u"15|17|16|PN-1|Диск 1Tb|990.5|pn-1 диск|http://i|2"_s},
        {"user_item", u"select ID, PN, DESCR from user_item"_s, u"15|МОЙ-1|Мой диск"_s},
        {"user_price_info",
         u"select PRICEID, MINPRICE, ADDCOST, USERCONV, CONVCURSE, NOTVISIBLE, NOTLOAD, ITVERID "
         "from user_price_info"_s,
         u"10|1|2|3|4|1|0|13"_s},
        {"mn_curse", u"select DTE, USD, EUR from mn_curse"_s, u"45000|90.5|99.25"_s},
        {"zx_params", u"select ID, PVAL from zx_params"_s, u"1501|2"_s},
        {"zx_report", u"select ID, USERID, EMAIL, REPORT from zx_report"_s,
         u"19|7|a@b.ru|Ошибка"_s},
        {"sindex_pitem", u"select rowid, content from sindex_pitem"_s, u"14|pn-1 диск"_s},
        {"sindex_item", u"select rowid, content from sindex_item"_s, u"15|pn-1 диск 1tb"_s},
        {"cfg_list", u"select ID, CFGNAME, CREATIONDATE from cfg_list"_s, u"20|Сборка|45000.5"_s},
        {"cfg_item", u"select ID, PITEMID, PRICE, COUNT, COMMENT, ORDERNO, CFGID from cfg_item"_s,
         u"21|-14|10.5|2|Срочно|3|20"_s},
    };
    for (const auto &c : cases) {
        // The table name is added to a failure message, since all the cases share the one check
        // below.
        SCOPED_TRACE(c.table);
        // This compares values as text, where the number 2 and the text 2 look alike; the type
        // checks after the loop tell them apart.
        EXPECT_EQ(row(c.sql), c.values);
    }
    // Numbers are stored as numbers and texts as texts, as a package's statements store them.
    EXPECT_EQ(types(u"zx_pitem"_s, u"ID = 14"_s),
              u"integer|integer|integer|integer|text|text|real|integer|real|integer|integer|text|"
              "text|integer"_s);
    // The value 2 looks like a number but must stay a text, as settings of different kinds share
    // the PVAL column.
    EXPECT_EQ(types(u"zx_params"_s, u"ID = 1501"_s), u"integer|text"_s);
    EXPECT_EQ(types(u"cfg_item"_s, u"ID = 21"_s),
              u"integer|integer|real|integer|text|integer|integer"_s);
}

TEST_F(CatalogBuilderTest, FieldsLeftOutStayNull) {
    // Neither position has an id, so SQLite numbers them 1 and 2 in the order of the calls. The
    // spec likewise gets id 1, which is the specId its item refers to.
    test::CatalogBuilder(db)
        .position({.itemId = 5, .price = 0})
        .position({.pn = u""_s})
        .item({.id = 5})
        .vendor(1, std::nullopt)
        .itemName(5, std::nullopt, u"x"_s)
        .spec({.name = u"a"_s})
        .specItem({.pitemId = 0, .specId = 1});
    EXPECT_EQ(row(u"select ID, ITEMID, ZXLISTID, PN, UNIPRICE, STOCK from zx_pitem where ID = 1"_s),
              u"1|5|<null>|<null>|0|<null>"_s)
        << "no ID given: SQLite's next row id; 0 is a value, not NULL";
    // The empty PN leaves nothing between the two bars, while DESCR, which was not given, reads
    // <null>.
    EXPECT_EQ(row(u"select ID, PN, DESCR from zx_pitem where ID = 2"_s), u"2||<null>"_s)
        << "an empty text is a text";
    // An item given nothing but its id: the other columns read here have to be NULL and not 0 or
    // an empty text.
    EXPECT_EQ(row(u"select ID, TREEID, PN, UNIPRICE, STOCK from zx_item"_s),
              u"5|<null>|<null>|<null>|<null>"_s);
    // Fields passed as plain arguments are left out with std::nullopt, which has to store NULL
    // just as an unnamed struct field does.
    EXPECT_EQ(row(u"select ID, NME from zx_vendor"_s), u"1|<null>"_s);
    // One missing argument must not affect its neighbour: PN is NULL while DESCR keeps its x.
    EXPECT_EQ(row(u"select ID, PN, DESCR from user_item"_s), u"5|<null>|x"_s);
    EXPECT_EQ(row(u"select ID, CFGNAME, CREATIONDATE from cfg_list"_s), u"1|a|<null>"_s);
    EXPECT_EQ(row(u"select ID, PITEMID, PRICE, COUNT, COMMENT, ORDERNO, CFGID from cfg_item"_s),
              u"1|0|<null>|<null>|<null>|<null>|1"_s)
        << "a comment row without its text: COMMENT stays NULL, PITEMID 0 is a value";
}

TEST_F(CatalogBuilderTest, AFailedInsertThrows) {
    // The builder is kept in a variable because it is used twice, once for the insert that
    // succeeds and once for the one that must fail.
    test::CatalogBuilder catalog(db);
    catalog.vendor(1, u"a"_s);
    EXPECT_THROW(catalog.vendor(1, u"b"_s), DbError) << "the same primary key twice";
    // The first name is still there, so the duplicate neither replaced the row nor changed it
    // before the error was thrown.
    EXPECT_EQ(row(u"select NME from zx_vendor"_s), u"a"_s);
}

} // namespace
