/*
 * Fills the tables of a test database, turning each row struct or argument list into one INSERT. A
 * builder method names its table and columns, the local Insert class gathers the columns that have
 * a value, and run prepares, binds and executes the statement on the builder's connection. Rows
 * are written at once, in the order of the calls, and nothing is held back for later. Each method
 * returns the builder so that calls can be chained. No method checks that the rows an id refers to
 * exist, so a test may write only the part of a catalogue it needs.
 */
#include "catalog_builder.h"

#include "db/sqlite_connection.h"

#include <QStringList>

#include <vector>

using namespace Qt::StringLiterals;

namespace vexlo::test {

namespace {

// One INSERT of the columns that were given a value, all of them bound.
class Insert {
public:
    // Table and column names become part of the SQL text, since SQLite can bind values but not
    // names. They must therefore come from literals in this file, not from test data.
    explicit Insert(QString table) : m_table(std::move(table)) {}

    // Takes the optional fields of the row structs. An empty optional adds neither a column nor a
    // value, so the column is missing from the statement altogether; a filled one goes on to the
    // overload for its type.
    template <typename T> Insert &set(const QString &column, const std::optional<T> &value) {
        if (value)
            set(column, *value);
        return *this;
    }
    // Together with the double and QString overloads this fixes how a value is bound. A plain int
    // argument would be ambiguous between qint64 and double, so callers pass exactly typed values.
    Insert &set(const QString &column, qint64 value) {
        return add(column, {Value::Int, value, 0, {}});
    }
    Insert &set(const QString &column, double value) {
        return add(column, {Value::Real, 0, value, {}});
    }
    // An empty string is still a value and is bound as text; only an unset optional leaves the
    // column out.
    Insert &set(const QString &column, const QString &value) {
        return add(column, {Value::Text, 0, 0, value});
    }

    // Builds the SQL from the gathered columns, with one mark per column. For supplier(1, name)
    // the text is "insert into zx_supplier (ID,NME) values (?,?)". The object is left unchanged,
    // so a second call would insert the same values again.
    void run(SqliteConnection &db) const {
        QStringList marks;
        for (qsizetype i = 0; i < m_columns.size(); ++i)
            marks.append(u"?"_s);
        // A row with no value at all still is a row: SQLite's own row id and NULL elsewhere.
        const QString sql = m_columns.isEmpty()
                                ? u"insert into %1 default values"_s.arg(m_table)
                                : u"insert into %1 (%2) values (%3)"_s.arg(
                                      m_table, m_columns.join(u','), marks.join(u','));
        Statement st = db.prepare(sql);
        for (qsizetype i = 0; i < m_columns.size(); ++i) {
            // SQLite numbers its parameters from 1, while the lists count from 0.
            const int index = int(i) + 1;
            // The value at position i belongs to the column at position i, because add extends
            // both lists together.
            const Value &v = m_values[size_t(i)];
            // The kind decides which field of the value is meaningful; the other two hold only
            // their defaults.
            switch (v.kind) {
            case Value::Int:
                st.bind(index, v.integer);
                break;
            case Value::Real:
                st.bind(index, v.real);
                break;
            case Value::Text:
                st.bind(index, v.text);
                break;
            }
        }
        st.run();
    }

private:
    // A tagged value: kind says which of the three fields is bound. It lets integers, reals and
    // texts share one list in column order.
    struct Value {
        enum Kind { Int, Real, Text } kind;
        qint64 integer = 0;
        double real = 0;
        QString text;
    };

    // The only place that extends the two lists, which keeps them equally long. It returns the
    // object so that set calls can be chained up to run.
    Insert &add(const QString &column, Value value) {
        m_columns.append(column);
        m_values.push_back(std::move(value));
        return *this;
    }

    QString m_table;
    // Runs parallel to m_values: same length, same order.
    QStringList m_columns;
    std::vector<Value> m_values;
};

} // namespace

// Both arguments are plain values, so both columns are written, even when the name is empty.
CatalogBuilder &CatalogBuilder::supplier(qint64 id, const QString &name) {
    Insert(u"zx_supplier"_s).set(u"ID"_s, id).set(u"NME"_s, name).run(m_db);
    return *this;
}

CatalogBuilder &CatalogBuilder::priceList(const PriceListRow &row) {
    Insert(u"zx_prices"_s)
        .set(u"ID"_s, row.id)
        .set(u"SUPPLIERID"_s, row.supplierId)
        .set(u"INCATALOG"_s, row.inCatalog)
        .set(u"NME"_s, row.name)
        .run(m_db);
    return *this;
}

// The link between a price list and its files: PRICEID points to the list, and a file's PVID
// points back to this ID.
CatalogBuilder &CatalogBuilder::format(const FormatRow &row) {
    Insert(u"zx_pv"_s)
        .set(u"ID"_s, row.id)
        .set(u"PRICEID"_s, row.priceListId)
        .set(u"NME"_s, row.name)
        .set(u"HEADER"_s, row.header)
        .set(u"COLCOUNT"_s, row.colCount)
        .set(u"FIELDWIDTH"_s, row.fieldWidth)
        .set(u"CONVCURSE"_s, row.convCurse)
        .run(m_db);
    return *this;
}

// PRICEDTE is bound as a real, so a time of day survives: 40644.5 is noon of day 40644.
CatalogBuilder &CatalogBuilder::file(const FileRow &row) {
    Insert(u"zx_list"_s)
        .set(u"ID"_s, row.id)
        .set(u"PVID"_s, row.formatId)
        .set(u"PRICEDTE"_s, row.date)
        .set(u"DESCR"_s, row.descr)
        .run(m_db);
    return *this;
}

CatalogBuilder &CatalogBuilder::column(const ColumnRow &row) {
    Insert(u"zx_itver"_s)
        .set(u"ID"_s, row.id)
        .set(u"PRICEID"_s, row.priceListId)
        .set(u"DEFLT"_s, row.deflt)
        .set(u"NME"_s, row.name)
        .run(m_db);
    return *this;
}

// ITEMID, ZXLISTID, ITVERID and VENDORID refer to rows written by item, file, column and vendor.
// Any of them may be left out.
CatalogBuilder &CatalogBuilder::position(const PositionRow &row) {
    Insert(u"zx_pitem"_s)
        .set(u"ID"_s, row.id)
        .set(u"ITEMID"_s, row.itemId)
        .set(u"ZXLISTID"_s, row.fileId)
        .set(u"ITVERID"_s, row.columnId)
        .set(u"PN"_s, row.pn)
        .set(u"DESCR"_s, row.descr)
        .set(u"ORPRICE"_s, row.orPrice)
        .set(u"PRICETYPE"_s, row.priceType)
        .set(u"UNIPRICE"_s, row.price)
        .set(u"STOCK"_s, row.stock)
        .set(u"STATUSID"_s, row.status)
        .set(u"VENDCODE"_s, row.vendCode)
        .set(u"LINK"_s, row.link)
        .set(u"VENDORID"_s, row.vendorId)
        .run(m_db);
    return *this;
}

// One INSERT per row, in list order, so rows without an id are numbered in that order too. An
// empty list writes nothing.
CatalogBuilder &CatalogBuilder::positions(std::initializer_list<PositionRow> rows) {
    for (const PositionRow &row : rows)
        position(row);
    return *this;
}

CatalogBuilder &CatalogBuilder::category(const CategoryRow &row) {
    Insert(u"zx_tree"_s)
        .set(u"ID"_s, row.id)
        .set(u"PID"_s, row.parentId)
        .set(u"NME"_s, row.name)
        .set(u"DETAILLIST"_s, row.detailList)
        .set(u"LEAF_SYN"_s, row.synonym)
        .set(u"ORDERID"_s, row.order)
        .run(m_db);
    return *this;
}

// Parents need not come before their children here, as PID is written just as given.
CatalogBuilder &CatalogBuilder::categories(std::initializer_list<CategoryRow> rows) {
    for (const CategoryRow &row : rows)
        category(row);
    return *this;
}

// With an unset name the row holds only its ID.
CatalogBuilder &CatalogBuilder::vendor(qint64 id, const std::optional<QString> &name) {
    Insert(u"zx_vendor"_s).set(u"ID"_s, id).set(u"NME"_s, name).run(m_db);
    return *this;
}

CatalogBuilder &CatalogBuilder::item(const ItemRow &row) {
    Insert(u"zx_item"_s)
        .set(u"ID"_s, row.id)
        .set(u"TREEID"_s, row.categoryId)
        .set(u"VENDORID"_s, row.vendorId)
        .set(u"PN"_s, row.pn)
        .set(u"DESCR"_s, row.descr)
        .set(u"UNIPRICE"_s, row.price)
        .set(u"SEARCHSTR"_s, row.searchStr)
        .set(u"LINK"_s, row.link)
        .set(u"STOCK"_s, row.stock)
        .run(m_db);
    return *this;
}

CatalogBuilder &CatalogBuilder::items(std::initializer_list<ItemRow> rows) {
    for (const ItemRow &row : rows)
        item(row);
    return *this;
}

// With both texts unset the row is still written, with its ID alone.
CatalogBuilder &CatalogBuilder::itemName(qint64 itemId, const std::optional<QString> &pn,
                                         const std::optional<QString> &descr) {
    Insert(u"user_item"_s).set(u"ID"_s, itemId).set(u"PN"_s, pn).set(u"DESCR"_s, descr).run(m_db);
    return *this;
}

// The row has no id field of its own; PRICEID ties the rule to its price list. If every field is
// unset, run falls back to the default values form.
CatalogBuilder &CatalogBuilder::priceRule(const UserPriceInfoRow &row) {
    Insert(u"user_price_info"_s)
        .set(u"PRICEID"_s, row.priceListId)
        .set(u"MINPRICE"_s, row.minPrice)
        .set(u"ADDCOST"_s, row.addCost)
        .set(u"USERCONV"_s, row.userConv)
        .set(u"CONVCURSE"_s, row.convCurse)
        .set(u"NOTVISIBLE"_s, row.notVisible)
        .set(u"NOTLOAD"_s, row.notLoad)
        .set(u"ITVERID"_s, row.columnId)
        .run(m_db);
    return *this;
}

CatalogBuilder &CatalogBuilder::report(const ReportRow &row) {
    Insert(u"zx_report"_s)
        .set(u"ID"_s, row.id)
        .set(u"USERID"_s, row.userId)
        .set(u"EMAIL"_s, row.email)
        .set(u"REPORT"_s, row.text)
        .run(m_db);
    return *this;
}

// The day is a whole number here, unlike a file's date, which may carry a fraction.
CatalogBuilder &CatalogBuilder::rates(qint64 day, double usd, double eur) {
    Insert(u"mn_curse"_s).set(u"DTE"_s, day).set(u"USD"_s, usd).set(u"EUR"_s, eur).run(m_db);
    return *this;
}

// The value is stored as given, without the conversion or range check that the command line
// applies to a setting.
CatalogBuilder &CatalogBuilder::setting(qint64 id, const QString &value) {
    Insert(u"zx_params"_s).set(u"ID"_s, id).set(u"PVAL"_s, value).run(m_db);
    return *this;
}

// The rowid is the position's ID, which is what links the index row to its zx_pitem row. Writing a
// position does not write its words, so a test that searches by index must call this as well.
CatalogBuilder &CatalogBuilder::positionWords(qint64 positionId, const QString &content) {
    Insert(u"sindex_pitem"_s).set(u"rowid"_s, positionId).set(u"content"_s, content).run(m_db);
    return *this;
}

// Same as positionWords, but the rowid is an item's ID, so the two index tables must not be mixed
// up.
CatalogBuilder &CatalogBuilder::itemWords(qint64 itemId, const QString &content) {
    Insert(u"sindex_item"_s).set(u"rowid"_s, itemId).set(u"content"_s, content).run(m_db);
    return *this;
}

CatalogBuilder &CatalogBuilder::spec(const SpecListRow &row) {
    Insert(u"cfg_list"_s)
        .set(u"ID"_s, row.id)
        .set(u"CFGNAME"_s, row.name)
        .set(u"CREATIONDATE"_s, row.created)
        .run(m_db);
    return *this;
}

// CFGID names the specification the row belongs to, and ORDERNO is written as given; neither is
// derived from the order of the calls.
CatalogBuilder &CatalogBuilder::specItem(const SpecItemRow &row) {
    Insert(u"cfg_item"_s)
        .set(u"ID"_s, row.id)
        .set(u"PITEMID"_s, row.pitemId)
        .set(u"PRICE"_s, row.price)
        .set(u"COUNT"_s, row.count)
        .set(u"COMMENT"_s, row.comment)
        .set(u"ORDERNO"_s, row.orderNo)
        .set(u"CFGID"_s, row.specId)
        .run(m_db);
    return *this;
}

CatalogBuilder &CatalogBuilder::specItems(std::initializer_list<SpecItemRow> rows) {
    for (const SpecItemRow &row : rows)
        specItem(row);
    return *this;
}

} // namespace vexlo::test
