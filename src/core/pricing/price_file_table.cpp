/*
 * Builds one in-memory record per price file, so that pricing a position needs a lookup by
 * zx_list.ID and no further query. The rules are read first, keyed by price list; each file then
 * takes its day's rates and the values of its list's rule. Marking the newest files comes last,
 * because it looks up records that must already be in the table.
 */
#include "price_file_table.h"

#include "db/sqlite_connection.h"

using namespace Qt::StringLiterals;

namespace vexlo {

TPriceRecTable buildPriceRuleTable(SqliteConnection &db) {
    TPriceRecTable rules;
    Statement st = db.prepare(u"select PRICEID,MINPRICE,ADDCOST,USERCONV,IFNULL(CONVCURSE,-199),"
                              "NOTVISIBLE from user_price_info"_s);
    while (st.step()) {
        if (st.isNull(0))
            continue;
        TPriceRec rec;
        rec.MinPrice = st.columnDouble(1);
        rec.AddCost = st.columnDouble(2);
        rec.UserConv = st.columnDouble(3);
        // The query turns NULL into -199, so a rule with an explicit 0 percent stays distinct from
        // one without a percent.
        rec.ConvCurse = st.columnDouble(4);
        rec.NotVisible = st.columnInt(5);
        rules.insert_or_assign(st.columnInt64(0), rec);
    }
    return rules;
}

TZXListRecTable buildPriceFileTable(SqliteConnection &db) {
    const TPriceRecTable rules = buildPriceRuleTable(db);
    TZXListRecTable files;
    {
        // The cast drops the time of day: a file dated 45000.75 takes the rates of day 45000. The
        // left joins keep files that lack rates or a format record.
        Statement st =
            db.prepare(u"select zx_list.ID, zx_list.PRICEDTE,IFNULL(mn_curse.USD,-199),"
                       "IFNULL(mn_curse.EUR,-199), zx_pv.CONVCURSE, zx_pv.PRICEID from zx_list  "
                       "left join mn_curse on mn_curse.DTE=CAST(zx_list.PRICEDTE as INTEGER)  "
                       "left join zx_pv on zx_pv.ID=zx_list.PVID  order by zx_list.ID"_s);
        while (st.step()) {
            TZXListRec rec;
            rec.USD = st.columnDouble(2);
            rec.EUR = st.columnDouble(3);
            rec.ConvCurse = st.columnDouble(4); // NULL reads as 0
            // A file without a format record has no price list, hence no rule.
            if (!st.isNull(5)) {
                const auto rule = rules.find(st.columnInt64(5));
                if (rule != rules.end()) {
                    // With 3 in the format record, a rule at -199 leaves 3, while a rule at 0
                    // gives 0.
                    if (rule->second.ConvCurse != kMissingValue)
                        rec.ConvCurse = rule->second.ConvCurse;
                    rec.MinPrice = rule->second.MinPrice;
                    rec.AddCost = rule->second.AddCost;
                    rec.UserConv = rule->second.UserConv;
                    rec.NotVisible = rule->second.NotVisible;
                }
            }
            files.insert_or_assign(st.columnInt64(0), rec);
        }
    }
    // The newest file of every price list; a price list without files yields NULL.
    Statement newest = db.prepare(
        u"select (select zx_list.ID from zx_list left join zx_pv on zx_pv.ID = zx_list.PVID "
        "where zx_pv.PRICEID = zx_prices.ID order by zx_list.PRICEDTE desc limit 1) "
        "from zx_prices"_s);
    // A file not picked here keeps Actual false, and ReculcPItem then zeroes the positive stock
    // codes of its positions.
    while (newest.step()) {
        if (newest.isNull(0))
            continue;
        const auto file = files.find(newest.columnInt64(0));
        if (file != files.end())
            file->second.Actual = true;
    }
    return files;
}

} // namespace vexlo
