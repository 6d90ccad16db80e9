/*
 * Loads the rule of each price list that has a dated file and stores the edited rows back where
 * they differ from the database. Applying rereads the stored state inside its own transaction,
 * compares it list by list with the given rows, and collects the changed lists by what they need:
 * reload, reset or recalculation. Those collections then select the run reported to the caller.
 * Loading and applying resolve a missing price column through the same default, so a column that
 * was merely filled in for display does not count as a change.
 */
#include "price_rules.h"

#include "db/parameters.h"
#include "db/settings_store.h"
#include "db/sqlite_connection.h"
#include "db/step_transaction.h"

#include <algorithm>
#include <map>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

// The grid's rows: the list's newest file by ID gives the date and the format record's
// conversion percent.
constexpr auto kSelectRows =
    u"select p.ID,s.NME,p.NME,(select count(*) from zx_prices as p1 where p1.SUPPLIERID = s.ID) "
    u"as pc,f.PRICEDTE, upi.NOTLOAD, IFNULL(upi.CONVCURSE,v.CONVCURSE), upi.USERCONV, "
    u"upi.ADDCOST, upi.ITVERID, upi.NOTVISIBLE, p.INCATALOG,zx_itver.NME  from zx_prices as p "
    u"left join zx_supplier as s on s.ID = p.SUPPLIERID left join zx_list as f on  f.ID = "
    u"(select f1.ID from zx_list as f1 left join zx_pv as v1 on v1.ID = f1.PVID where "
    u"v1.PRICEID = p.ID order by f1.ID desc limit 1) left join user_price_info as upi on "
    u"upi.PRICEID = p.ID left join zx_pv as v on v.ID=f.PVID  left join zx_itver on "
    u"zx_itver.ID=upi.ITVERID  where f.PRICEDTE > 0";

// The stored state "Применить" compares with: here the conversion percent falls back to the
// format record of the list's file with the latest date. Where that record differs from the
// one the grid shows, the shown value counts as a change and is stored in the rule.
constexpr auto kSelectStored =
    u"select p.ID, upi.NOTLOAD, IFNULL(upi.CONVCURSE,v.CONVCURSE), upi.USERCONV, upi.ADDCOST, "
    u"upi.PRICEID, upi.ITVERID,upi.NOTVISIBLE from zx_prices as p left join zx_list as f on  "
    u"f.ID = (select f1.ID from zx_list as f1 left join zx_pv as v1 on v1.ID = f1.PVID where "
    u"v1.PRICEID = p.ID order by f1.PRICEDTE desc limit 1) left join user_price_info as upi on "
    u"upi.PRICEID = p.ID left join zx_pv as v on v.ID = f.PVID where f.PRICEDTE > 0";

// Keeps NULL apart from 0: columnDouble alone would make an unset percent equal to an entered 0,
// and the change would go unnoticed.
std::optional<double> optionalDouble(const Statement &st, int column) {
    if (st.isNull(column))
        return std::nullopt;
    return st.columnDouble(column);
}

// An empty value goes back as NULL, so the IFNULL in both selects falls through to the format
// record's percent again.
void bindOptional(Statement &st, int index, std::optional<double> value) {
    if (value)
        st.bind(index, *value);
    else
        st.bindNull(index);
}

struct StoredRule {
    qint64 priceId = 0;
    int notLoad = 0;
    std::optional<double> convCurse;
    double userConv = 0;
    double addCost = 0;
    bool hasRule = false;
    qint64 itverId = 0;
    int notVisible = 0;
};

// Reads all rows into memory first, so the cursor over user_price_info is finished before
// applyPriceRules starts changing that table.
std::vector<StoredRule> readStored(SqliteConnection &db) {
    Statement st = db.prepare(kSelectStored);
    std::vector<StoredRule> stored;
    while (st.step()) {
        StoredRule r;
        r.priceId = st.columnInt64(0);
        r.notLoad = st.columnInt(1);
        r.convCurse = optionalDouble(st, 2);
        r.userConv = st.columnDouble(3);
        r.addCost = st.columnDouble(4);
        // PRICEID comes from the left join: it is NULL, read as 0, when the list has no rule row.
        // This decides between update and insert later.
        r.hasRule = st.columnInt64(5) >= 1;
        r.itverId = st.columnInt64(6);
        r.notVisible = st.columnInt(7);
        stored.push_back(r);
    }
    return stored;
}

// Used when a flag changes on a list without a rule. It stores the numbers and both flags at once,
// so later steps for the same list can only be updates.
void insertFullRule(SqliteConnection &db, const PriceRuleRow &row) {
    Statement st = db.prepare(u"insert into user_price_info (PRICEID,CONVCURSE,USERCONV,ADDCOST,"
                              u"NOTLOAD,ITVERID,NOTVISIBLE) Values(?,?,?,?,?,?,?)");
    st.bind(1, row.priceId);
    bindOptional(st, 2, row.convCurse);
    st.bind(3, row.userConv)
        .bind(4, row.addCost)
        .bind(5, row.load ? 0 : 1)
        .bind(6, row.column.id)
        .bind(7, row.participates ? 0 : 1)
        .run();
}

// `column` is NOTLOAD or NOTVISIBLE.
void updateFlag(SqliteConnection &db, const QString &column, int value, qint64 priceId) {
    // A column name cannot be bound as a parameter, so it is joined into the text; the callers
    // pass fixed literals.
    Statement st = db.prepare(u"update user_price_info set "_s + column + u"=? where PRICEID=?"_s);
    st.bind(1, value).bind(2, priceId).run();
}

// Both statements take their parameters in the same order, PRICEID last, so one sequence of binds
// serves either. The insert is reached only when neither flag differed from a list without a rule,
// that is, one that loads and participates, so it leaves the flags out.
void writeNumbers(SqliteConnection &db, const PriceRuleRow &row, bool hasRule) {
    Statement st = db.prepare(
        hasRule ? u"update user_price_info set CONVCURSE=?,USERCONV=?,ADDCOST=?,ITVERID=? "
                  u"where PRICEID = ?"
                : u"insert into user_price_info (CONVCURSE,USERCONV,ADDCOST,ITVERID,PRICEID) "
                  u"Values(?,?,?,?,?)");
    bindOptional(st, 1, row.convCurse);
    st.bind(2, row.userConv).bind(3, row.addCost).bind(4, row.column.id).bind(5, row.priceId).run();
}

// A list can qualify twice in one pass, for example when loading is switched on and the column
// changes too. The first position in the list is kept.
void addOnce(std::vector<qint64> &list, qint64 id) {
    if (std::find(list.begin(), list.end(), id) == list.end())
        list.push_back(id);
}

} // namespace

// Prefers the column marked DEFLT=1, then a sole column. With three columns and none marked the
// choice is ambiguous, and the result is the empty column with ID 0.
PriceColumn defaultPriceColumn(SqliteConnection &db, qint64 priceId) {
    {
        Statement st = db.prepare(u"select ID,NME from zx_itver where PRICEID=? and DEFLT=1");
        st.bind(1, priceId);
        if (st.step())
            return {st.columnInt64(0), st.columnText(1)};
    }
    // An aggregate without GROUP BY returns one row even when nothing matches, so the count has to
    // be tested; ID and NME are meaningful here because they are used only when it is 1.
    Statement st = db.prepare(u"select ID,COUNT(*),NME from zx_itver where PRICEID=?");
    st.bind(1, priceId);
    if (st.step() && st.columnInt(1) == 1)
        return {st.columnInt64(0), st.columnText(2)};
    return {};
}

std::vector<PriceColumn> priceColumnsOf(SqliteConnection &db, qint64 priceId) {
    Statement st = db.prepare(u"select ID,NME from zx_itver where PRICEID=? order by ID");
    st.bind(1, priceId);
    std::vector<PriceColumn> columns;
    while (st.step())
        columns.push_back({st.columnInt64(0), st.columnText(1)});
    return columns;
}

std::vector<PriceRuleRow> loadPriceRules(SqliteConnection &db) {
    std::vector<PriceRuleRow> rows;
    {
        Statement st = db.prepare(kSelectRows);
        while (st.step()) {
            PriceRuleRow r;
            r.priceId = st.columnInt64(0);
            r.name = st.columnText(1);
            // The list's own name is added only where the supplier has several: one list shows as
            // "Supplier", two as "Supplier - List".
            if (st.columnInt(3) > 1)
                r.name += u" - "_s + st.columnText(2);
            r.priceDate = st.columnDouble(4);
            // Without a rule row the flag is NULL and reads as 0, so such a list loads;
            // participation below works the same way.
            r.load = st.columnInt(5) != 1;
            r.convCurse = optionalDouble(st, 6);
            r.userConv = st.columnDouble(7);
            r.addCost = st.columnDouble(8);
            r.column = {st.columnInt64(9), st.columnText(12)};
            r.participates = st.columnInt(10) != 1;
            r.inCatalog = st.columnInt(11) == 1;
            rows.push_back(std::move(r));
        }
    }
    // ID 0 means that there is no rule or that it names no column. The defaults are looked up
    // after the main select has ended.
    for (PriceRuleRow &r : rows) {
        if (r.column.id == 0)
            r.column = defaultPriceColumn(db, r.priceId);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const PriceRuleRow &a, const PriceRuleRow &b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    return rows;
}

// Lists missing from `rows` stay untouched, and rows for lists that the stored query does not
// return are ignored. The map points into `rows`, and for a repeated ID the first row counts.
PriceRulesApplied applyPriceRules(SqliteConnection &db, const std::vector<PriceRuleRow> &rows) {
    std::map<qint64, const PriceRuleRow *> byId;
    for (const PriceRuleRow &r : rows)
        byId.emplace(r.priceId, &r);

    PriceRulesApplied applied;
    // IMMEDIATE takes the write lock before the stored state is read, so no other connection can
    // change the rules between comparison and writing.
    StepTransaction transaction(db, u"BEGIN IMMEDIATE");
    for (const StoredRule &stored : readStored(db)) {
        const auto found = byId.find(stored.priceId);
        if (found == byId.end())
            continue;
        const PriceRuleRow &row = *found->second;
        const qint64 id = stored.priceId;
        bool hasRule = stored.hasRule;
        const qint64 storedColumn =
            stored.itverId != 0 ? stored.itverId : defaultPriceColumn(db, id).id;
        const int notLoad = row.load ? 0 : 1;
        const int notVisible = row.participates ? 0 : 1;
        bool numbersChanged = false;

        // Any stored value other than 1 counts as loading, as in loadPriceRules. Switching a list
        // off gives 1 against 0: its ID goes to toReset and NOTLOAD becomes 1.
        if (notLoad != (stored.notLoad == 1 ? 1 : 0)) {
            addOnce(notLoad == 0 ? applied.toReload : applied.toReset, id);
            if (hasRule)
                updateFlag(db, u"NOTLOAD"_s, notLoad, id);
            else
                insertFullRule(db, row);
            // The row exists from here on; without this a second flag change or writeNumbers would
            // insert another rule for the same list.
            hasRule = true;
        }
        if (notVisible != (stored.notVisible == 1 ? 1 : 0)) {
            addOnce(applied.toRecalculate, id);
            if (hasRule)
                updateFlag(db, u"NOTVISIBLE"_s, notVisible, id);
            else
                insertFullRule(db, row);
            hasRule = true;
        }
        if (row.convCurse != stored.convCurse || row.userConv != stored.userConv ||
            row.addCost != stored.addCost) {
            addOnce(applied.toRecalculate, id);
            numbersChanged = true;
        }
        // Another column means the list must be both reset and reloaded; for a list that is not
        // loaded the choice is just stored.
        if (row.column.id != storedColumn) {
            if (notLoad == 0) {
                addOnce(applied.toReset, id);
                addOnce(applied.toReload, id);
            }
            numbersChanged = true;
        }
        if (numbersChanged)
            writeNumbers(db, row, hasRule);
    }
    // The package numbers are zeroed before the commit, so they take effect together with the rule
    // changes that required it.
    SettingsStore settings(db);
    for (const qint64 id : applied.toReset)
        settings.SetIntParamByID(Param::priceListPackageNo(int(id)), 0);
    transaction.commit();

    // A reload outranks the rest: one list to reload and three to recalculate give FullUpdate. If
    // nothing was collected, run keeps its initial value, even when a column was stored for an
    // unloaded list.
    if (!applied.toReload.empty())
        applied.run = PriceRulesRun::FullUpdate;
    else if (!applied.toRecalculate.empty() || !applied.toReset.empty())
        applied.run = PriceRulesRun::RecalculationOnly;
    return applied;
}

} // namespace vexlo
