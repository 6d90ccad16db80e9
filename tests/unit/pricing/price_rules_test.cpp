/*
 * Checks how price rules are loaded into editable rows and how edited rows are written back, with
 * a fresh in-memory database for each case. A test loads the rows, changes them in place through
 * rowOf and hands the whole vector to applyPriceRules. The outcome is read in two ways: rules()
 * and counters() print the stored tables as one string, and the returned value tells which run is
 * owed and which lists to reload, recalculate or reset.
 */
#include "pricing_fixture.h"
#include "test_support.h"

#include "pricing/price_rules.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using namespace vexlo;
using namespace vexlo::test;

namespace {

// Supplier "Альфа" with lists 1 ("Опт": columns 11 and 12, 12 the default) and 2 ("Розница":
// columns 21 and 22, neither the default); supplier "Бета" with list 3 (its only column 31)
// and a rule; list 4 of "Гамма" without a dated file. Package counters 7, 8, 9.
class PriceRulesDb : public PricingDb {
public:
    // The omissions here are deliberate states for the loader. List 2's format sets no percent, so
    // its row shows none; file 4001 has date 0 and counts as undated; the rule of list 3 sets no
    // CONVCURSE and column 0, so the percent and column shown for it come from format 301 and
    // column 31.
    PriceRulesDb() {
        catalog()
            .supplier(1, u"Альфа"_s)
            .supplier(2, u"Бета"_s)
            .supplier(3, u"Гамма"_s)
            .priceList({.id = 1, .supplierId = 1, .inCatalog = 1, .name = u"Опт"_s})
            .priceList({.id = 2, .supplierId = 1, .inCatalog = 0, .name = u"Розница"_s})
            .priceList({.id = 3, .supplierId = 2, .inCatalog = 0, .name = u"Основной"_s})
            .priceList({.id = 4, .supplierId = 3, .inCatalog = 0, .name = u"Без файла"_s})
            .format({.id = 101, .priceListId = 1, .convCurse = 2.5})
            .format({.id = 201, .priceListId = 2})
            .format({.id = 301, .priceListId = 3, .convCurse = 3})
            .format({.id = 401, .priceListId = 4, .convCurse = 1})
            .file({.id = 1001, .formatId = 101, .date = 45000.5})
            .file({.id = 2001, .formatId = 201, .date = 45001})
            .file({.id = 3001, .formatId = 301, .date = 45002})
            .file({.id = 4001, .formatId = 401, .date = 0})
            .column({.id = 11, .priceListId = 1, .deflt = 0, .name = u"Опт 1"_s})
            .column({.id = 12, .priceListId = 1, .deflt = 1, .name = u"Опт 2"_s})
            .column({.id = 21, .priceListId = 2, .deflt = 0, .name = u"Р1"_s})
            .column({.id = 22, .priceListId = 2, .deflt = 0, .name = u"Р2"_s})
            .column({.id = 31, .priceListId = 3, .deflt = 0, .name = u"Единая"_s})
            .priceRule({.priceListId = 3,
                        .minPrice = 0,
                        .addCost = 5,
                        .userConv = 1,
                        .notVisible = 0,
                        .notLoad = 0,
                        .columnId = 0})
            .setting(50001, u"7"_s)
            .setting(50002, u"8"_s)
            .setting(50003, u"9"_s);
    }

    QString text(const QString &sql) {
        Statement st = db.prepare(sql);
        return st.step() ? st.columnText(0) : QString();
    }
    // PRICEID|CONVCURSE|USERCONV|ADDCOST|NOTLOAD|ITVERID|NOTVISIBLE of every rule.
    QString rules() {
        // The ifnull calls matter: joining NULL with || gives NULL, and group_concat skips NULL,
        // so a rule with one unset field would drop out of the string. Unset fields print as
        // nothing, which keeps NULL distinct from 0: 3||1|5|0|0|0 is list 3 with CONVCURSE NULL,
        // USERCONV 1 and ADDCOST 5.
        return text(u"select group_concat(r, ' ') from (select PRICEID || '|' || "
                    "ifnull(CONVCURSE, '') || '|' || ifnull(USERCONV, '') || '|' || "
                    "ifnull(ADDCOST, '') || '|' || ifnull(NOTLOAD, '') || '|' || "
                    "ifnull(ITVERID, '') || '|' || ifnull(NOTVISIBLE, '') as r "
                    "from user_price_info order by PRICEID)"_s);
    }
    // A counter's ID is 50000 plus the price list's ID, so 50003 belongs to list 3.
    QString counters() {
        return text(u"select group_concat(ID || ':' || PVAL, ' ') from (select ID, PVAL from "
                    "zx_params where ID > 50000 order by ID)"_s);
    }
};

// Returns a reference into the vector, so an edit through it reaches applyPriceRules; it holds
// only until the vector reallocates. An unknown list throws, which fails the test instead of
// editing a wrong row.
PriceRuleRow &rowOf(std::vector<PriceRuleRow> &rows, qint64 priceId) {
    for (PriceRuleRow &r : rows) {
        if (r.priceId == priceId)
            return r;
    }
    throw std::runtime_error("no row for the price list");
}

QString ids(const std::vector<qint64> &list) {
    QStringList l;
    for (const qint64 id : list)
        l.append(QString::number(id));
    return l.join(u',');
}

} // namespace

TEST(PriceRules, RowsShowTheRuleOrTheDefaultsSortedByName) {
    PriceRulesDb d;
    const std::vector<PriceRuleRow> rows = loadPriceRules(d.db);
    // Must be an ASSERT: the lines below index rows 0 to 2 and would read out of range if fewer
    // came back.
    ASSERT_EQ(rows.size(), 3u) << "a list without a dated file is not shown";
    EXPECT_EQ(rows[0].name, u"Альфа - Опт"_s);
    EXPECT_EQ(rows[1].name, u"Альфа - Розница"_s);
    EXPECT_EQ(rows[2].name, u"Бета"_s) << "a supplier's only list is shown by its name";

    EXPECT_EQ(rows[0].priceId, 1);
    EXPECT_TRUE(rows[0].load);
    EXPECT_TRUE(rows[0].participates);
    // List 1 has no rule, so this is the percent of its format record 101.
    EXPECT_EQ(rows[0].convCurse, std::optional<double>(2.5));
    EXPECT_DOUBLE_EQ(rows[0].priceDate, 45000.5);
    EXPECT_EQ(rows[0].column.id, 12) << "the column marked default";
    EXPECT_EQ(rows[0].column.name, u"Опт 2"_s);
    EXPECT_TRUE(rows[0].inCatalog);

    EXPECT_EQ(rows[1].column.id, 0) << "two columns, neither the default: none";
    EXPECT_EQ(rows[1].column.name, QString());
    EXPECT_FALSE(rows[1].convCurse.has_value());

    EXPECT_EQ(rows[2].column.id, 31) << "the only column";
    EXPECT_EQ(rows[2].convCurse, std::optional<double>(3)) << "the format record's percent";
    EXPECT_DOUBLE_EQ(rows[2].addCost, 5);
    EXPECT_DOUBLE_EQ(rows[2].userConv, 1);
    EXPECT_FALSE(rows[2].inCatalog);

    const std::vector<PriceColumn> columns = priceColumnsOf(d.db, 1);
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].id, 11);
    EXPECT_EQ(columns[1].name, u"Опт 2"_s);
}

TEST(PriceRules, ApplyWritesTheChangesAndOwesTheRunTheyNeed) {
    // The rule of list 3 as the fixture stores it. Its row shows percent 3 and column 31, yet
    // unticking load leaves the stored NULL and 0 alone, while editing the additional percent
    // writes 3 and 31 in their place.
    const QString storedRules = u"3||1|5|0|0|0"_s;
    const QString storedCounters = u"50001:7 50002:8 50003:9"_s;
    const struct {
        const char *name;
        std::function<void(PriceRulesDb &)> before; // run before the grid is loaded
        std::function<void(std::vector<PriceRuleRow> &)> edit;
        QString rules;
        QString counters;
        // The run can be owed even when the recalculation list is empty: unticking load only puts
        // list 3 into the reset list and zeroes its counter, and still expects RecalculationOnly.
        PriceRulesRun run;
        const char *reload, *recalculate, *reset;
    } cases[] = {
        {"untick participates without a rule",
         {},
         [](auto &rows) { rowOf(rows, 1).participates = false; },
         u"1|2.5|0|0|0|12|1 "_s + storedRules,
         storedCounters,
         PriceRulesRun::RecalculationOnly,
         "",
         "1",
         ""},
        {"untick load",
         {},
         [](auto &rows) { rowOf(rows, 3).load = false; },
         u"3||1|5|1|0|0"_s,
         u"50001:7 50002:8 50003:0"_s,
         PriceRulesRun::RecalculationOnly,
         "",
         "",
         "3"},
        {"tick load again",
         [](PriceRulesDb &d) {
             // Changed before loading, so the row starts unticked and ticking it is a real edit.
             // The list is then reloaded, but its counter stays at 9.
             d.exec(u"update user_price_info set NOTLOAD = 1 where PRICEID = 3"_s);
         },
         [](auto &rows) { rowOf(rows, 3).load = true; }, storedRules, storedCounters,
         PriceRulesRun::FullUpdate, "3", "", ""},
        {"another price column",
         {},
         [](auto &rows) {
             // Column 12 was only the shown default, so choosing 11 creates a rule. As the list is
             // loaded, it must be both reloaded and reset, which takes counter 50001 from 7 to 0.
             rowOf(rows, 1).column = {11, u"Опт 1"_s};
         },
         u"1|2.5|0|0||11| "_s + storedRules,
         u"50001:0 50002:8 50003:9"_s,
         PriceRulesRun::FullUpdate,
         "1",
         "",
         "1"},
        {"only the additional percent",
         {},
         [](auto &rows) { rowOf(rows, 3).userConv = 2.5; },
         u"3|3|2.5|5|0|31|0"_s,
         storedCounters,
         PriceRulesRun::RecalculationOnly,
         "",
         "3",
         ""},
        {"a fixed amount and a percent on a list without a rule",
         {},
         [](auto &rows) {
             // The new rule stores column 0, since list 2 has two columns and neither is the
             // default. Amounts and percents need no reload, only recalculation.
             rowOf(rows, 2).addCost = 1.5;
             rowOf(rows, 2).convCurse = 4;
         },
         u"2|4|0|1.5||0| "_s + storedRules,
         storedCounters,
         PriceRulesRun::RecalculationOnly,
         "",
         "2",
         ""},
        {"a column chosen while the list is not loaded",
         [](PriceRulesDb &d) { d.catalog().priceRule({.priceListId = 1, .notLoad = 1}); },
         [](auto &rows) {
             // The same edit as in the column case above, but with NOTLOAD 1: the column is
             // stored, while no run is owed and the counter keeps its 7.
             rowOf(rows, 1).column = {11, u"Опт 1"_s};
         },
         u"1|2.5|0|0|1|11| "_s + storedRules, storedCounters, PriceRulesRun::None, "", "", ""},
        {"nothing edited",
         {},
         [](auto &) {},
         storedRules,
         storedCounters,
         PriceRulesRun::None,
         "",
         "",
         ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PriceRulesDb d;
        // Most cases leave this empty, and calling an empty std::function throws.
        if (c.before)
            c.before(d);
        std::vector<PriceRuleRow> rows = loadPriceRules(d.db);
        c.edit(rows);
        const PriceRulesApplied applied = applyPriceRules(d.db, rows);
        EXPECT_EQ(d.rules(), c.rules);
        EXPECT_EQ(d.counters(), c.counters);
        EXPECT_EQ(applied.run, c.run);
        EXPECT_EQ(ids(applied.toReload), QString::fromUtf8(c.reload));
        EXPECT_EQ(ids(applied.toRecalculate), QString::fromUtf8(c.recalculate));
        EXPECT_EQ(ids(applied.toReset), QString::fromUtf8(c.reset));
        EXPECT_FALSE(d.db.inTransaction());

        // The rows as stored now: applying them again writes nothing and owes nothing.
        const qint64 changes = d.totalChanges();
        const PriceRulesApplied again = applyPriceRules(d.db, loadPriceRules(d.db));
        EXPECT_EQ(again.run, PriceRulesRun::None);
        // SQLite counts an updated row even when its values stay the same, so a needless rewrite
        // would show here though rules() would not differ.
        EXPECT_EQ(d.totalChanges(), changes);
    }
}

// The shown conversion percent comes from the newest file by ID, the stored one from the
// newest by date: where their format records differ, the shown value is stored in the rule.
TEST(PriceRules, APercentShownFromAnotherFormatRecordIsStored) {
    PriceRulesDb d;
    // File 1500 beats 1001 by ID, so 6 is shown; by date 45000.5 beats 44000, so the value
    // compared against is 2.5. The rows go to applyPriceRules unedited, and that difference alone
    // creates the rule.
    d.catalog()
        .format({.id = 102, .priceListId = 1, .convCurse = 6})
        .file({.id = 1500, .formatId = 102, .date = 44000});
    std::vector<PriceRuleRow> rows = loadPriceRules(d.db);
    EXPECT_EQ(rowOf(rows, 1).convCurse, std::optional<double>(6));
    const PriceRulesApplied applied = applyPriceRules(d.db, rows);
    EXPECT_EQ(applied.run, PriceRulesRun::RecalculationOnly);
    EXPECT_EQ(d.rules(), u"1|6|0|0||12| 3||1|5|0|0|0"_s);
}

// A failure in the middle of "Применить" leaves every rule and counter as it was.
TEST(PriceRules, AFailedApplyChangesNothing) {
    const struct {
        const char *name;
        const char *table;
    } cases[] = {{"the counter reset fails", "zx_params"},
                 {"the second rule update fails", "user_price_info"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PriceRulesDb d;
        // Gives list 2 a rule, so that unticking load on lists 2 and 3 updates two existing rules
        // as well as two counters. Failing on the second update means one has already gone through
        // and must be undone.
        d.catalog().priceRule({.priceListId = 2, .notLoad = 0});
        const QString rulesBefore = d.rules();
        std::vector<PriceRuleRow> rows = loadPriceRules(d.db);
        rowOf(rows, 2).load = false;
        rowOf(rows, 3).load = false;
        rowOf(rows, 1).participates = false;
        // Installed after loading and just before applying, so the count covers the updates of
        // applyPriceRules.
        d.failOnUpdate(QString::fromUtf8(c.table), 2);
        EXPECT_THROW(applyPriceRules(d.db, rows), DbError);
        // The trigger's abort undoes only the failing statement and leaves the transaction open,
        // so applyPriceRules itself has to roll back.
        EXPECT_FALSE(d.db.inTransaction());
        EXPECT_EQ(d.rules(), rulesBefore);
        EXPECT_EQ(d.counters(), u"50001:7 50002:8 50003:9"_s);
    }
}
