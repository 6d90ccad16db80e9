#pragma once
// Test catalogues written through chained calls: suppliers, price lists with their file formats
// and dated files, price columns, positions, categories, vendors, items, the user's own item
// names, price rules, rates, settings, error reports, index rows and specifications.
//
//     CatalogBuilder(db)
//         .supplier(1, u"Альфа"_s)
//         .priceList({.id = 10, .supplierId = 1, .name = u"Опт"_s})
//         .format({.id = 10, .priceListId = 10})
//         .file({.id = 100, .formatId = 10, .date = 45000})
//         .position({.id = 1, .itemId = 5, .fileId = 100, .price = 12.5, .stock = 2});
//
// Every value is bound, never pasted into the SQL. A field left unset is not written, so the
// column stays NULL as it does when a package never names it; tests that need NULL say so by
// leaving the field out. Row fields follow the column order of their table; each has an empty
// default so that designated initializers may name only some of them.

#include <QString>

#include <initializer_list>
#include <optional>

namespace vexlo {
class SqliteConnection;
}

namespace vexlo::test {

// zx_prices: a supplier's price list.
struct PriceListRow {
    std::optional<qint64> id = {};         // ID
    std::optional<qint64> supplierId = {}; // SUPPLIERID
    std::optional<qint64> inCatalog = {};  // INCATALOG
    std::optional<QString> name = {};      // NME
};

// zx_pv: the file format of a price list; positions reach their list through it.
struct FormatRow {
    std::optional<qint64> id = {};          // ID
    std::optional<qint64> priceListId = {}; // PRICEID
    std::optional<QString> name = {};       // NME
    std::optional<QString> header = {};     // HEADER
    std::optional<qint64> colCount = {};    // COLCOUNT
    std::optional<QString> fieldWidth = {}; // FIELDWIDTH
    std::optional<double> convCurse = {};   // CONVCURSE
};

// zx_list: one dated file of a price list, through its format.
struct FileRow {
    std::optional<qint64> id = {};       // ID
    std::optional<qint64> formatId = {}; // PVID
    std::optional<double> date = {};     // PRICEDTE, a day number with the time as its fraction
    std::optional<QString> descr = {};   // DESCR
};

// zx_itver: a price list's column in the catalogue's price table.
struct ColumnRow {
    std::optional<qint64> id = {};          // ID
    std::optional<qint64> priceListId = {}; // PRICEID
    std::optional<qint64> deflt = {};       // DEFLT
    std::optional<QString> name = {};       // NME
};

// zx_pitem: a position, one line of a price file, offering an item.
struct PositionRow {
    std::optional<qint64> id = {};        // ID; unset: the next free row id
    std::optional<qint64> itemId = {};    // ITEMID
    std::optional<qint64> fileId = {};    // ZXLISTID
    std::optional<qint64> columnId = {};  // ITVERID
    std::optional<QString> pn = {};       // PN
    std::optional<QString> descr = {};    // DESCR
    std::optional<double> orPrice = {};   // ORPRICE, the price as the file gives it
    std::optional<qint64> priceType = {}; // PRICETYPE: 1 roubles, 2 US dollars, 3 euros
    std::optional<double> price = {};     // UNIPRICE, in the internal currency
    std::optional<qint64> stock = {};     // STOCK
    std::optional<qint64> status = {};    // STATUSID
    std::optional<QString> vendCode = {}; // VENDCODE
    std::optional<QString> link = {};     // LINK
    std::optional<qint64> vendorId = {};  // VENDORID
};

// zx_tree: a category of the catalogue.
struct CategoryRow {
    std::optional<qint64> id = {};          // ID
    std::optional<qint64> parentId = {};    // PID
    std::optional<QString> name = {};       // NME
    std::optional<QString> detailList = {}; // DETAILLIST
    std::optional<QString> synonym = {};    // LEAF_SYN
    std::optional<qint64> order = {};       // ORDERID
};

// zx_item: an item of the catalogue.
struct ItemRow {
    std::optional<qint64> id = {};         // ID
    std::optional<qint64> categoryId = {}; // TREEID
    std::optional<qint64> vendorId = {};   // VENDORID
    std::optional<QString> pn = {};        // PN
    std::optional<QString> descr = {};     // DESCR
    std::optional<double> price = {};      // UNIPRICE
    std::optional<QString> searchStr = {}; // SEARCHSTR
    std::optional<QString> link = {};      // LINK
    std::optional<qint64> stock = {};      // STOCK
};

// user_price_info: the user's rule for one price list. Named after its table, so that tests
// using both namespaces do not meet vexlo::PriceRuleRow, the price rules store's row.
struct UserPriceInfoRow {
    std::optional<qint64> priceListId = {}; // PRICEID
    std::optional<double> minPrice = {};    // MINPRICE
    std::optional<double> addCost = {};     // ADDCOST
    std::optional<double> userConv = {};    // USERCONV
    std::optional<double> convCurse = {};   // CONVCURSE
    std::optional<qint64> notVisible = {};  // NOTVISIBLE
    std::optional<qint64> notLoad = {};     // NOTLOAD
    std::optional<qint64> columnId = {};    // ITVERID
};

// zx_report: an error report the user wrote about a position, waiting to be sent.
struct ReportRow {
    std::optional<qint64> id = {};     // ID; unset: the next free row id
    std::optional<qint64> userId = {}; // USERID
    std::optional<QString> email = {}; // EMAIL
    std::optional<QString> text = {};  // REPORT
};

// cfg_list: a specification, the user's named list of items and positions.
struct SpecListRow {
    std::optional<qint64> id = {};      // ID; unset: the next free row id
    std::optional<QString> name = {};   // CFGNAME
    std::optional<double> created = {}; // CREATIONDATE, a day number
};

// cfg_item: one row of a specification.
struct SpecItemRow {
    std::optional<qint64> id = {};       // ID; unset: the next free row id
    std::optional<qint64> pitemId = {};  // PITEMID: an item's ID, a position's negated, 0 a comment
    std::optional<double> price = {};    // PRICE, the sale price
    std::optional<double> count = {};    // COUNT
    std::optional<QString> comment = {}; // COMMENT
    std::optional<qint64> orderNo = {};  // ORDERNO
    std::optional<qint64> specId = {};   // CFGID
};

// Writes rows into an open connection with the client's schema. The connection must outlive
// the builder; the builder keeps no rows of its own.
class CatalogBuilder {
public:
    explicit CatalogBuilder(SqliteConnection &db) : m_db(db) {}

    CatalogBuilder &supplier(qint64 id, const QString &name);
    CatalogBuilder &priceList(const PriceListRow &row);
    CatalogBuilder &format(const FormatRow &row);
    CatalogBuilder &file(const FileRow &row);
    CatalogBuilder &column(const ColumnRow &row);
    CatalogBuilder &position(const PositionRow &row);
    CatalogBuilder &positions(std::initializer_list<PositionRow> rows);
    CatalogBuilder &category(const CategoryRow &row);
    CatalogBuilder &categories(std::initializer_list<CategoryRow> rows);
    // An unset name stays NULL.
    CatalogBuilder &vendor(qint64 id, const std::optional<QString> &name);
    CatalogBuilder &item(const ItemRow &row);
    CatalogBuilder &items(std::initializer_list<ItemRow> rows);
    // user_item: the user's own part number and description of an item; unset ones stay NULL.
    CatalogBuilder &itemName(qint64 itemId, const std::optional<QString> &pn,
                             const std::optional<QString> &descr);
    CatalogBuilder &priceRule(const UserPriceInfoRow &row);
    CatalogBuilder &report(const ReportRow &row);
    // mn_curse: roubles per US dollar and per euro on `day` (a day number).
    CatalogBuilder &rates(qint64 day, double usd, double eur);
    // zx_params: a setting as the settings store keeps it, as text.
    CatalogBuilder &setting(qint64 id, const QString &value);
    // sindex_pitem / sindex_item: an index row as the index build would write it.
    CatalogBuilder &positionWords(qint64 positionId, const QString &content);
    CatalogBuilder &itemWords(qint64 itemId, const QString &content);
    CatalogBuilder &spec(const SpecListRow &row);
    CatalogBuilder &specItem(const SpecItemRow &row);
    CatalogBuilder &specItems(std::initializer_list<SpecItemRow> rows);

private:
    SqliteConnection &m_db;
};

} // namespace vexlo::test
