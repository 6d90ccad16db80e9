#pragma once
// The user's per-price-list rules (user_price_info) as the price rules window reads and writes
// them: one row per price list that has a dated file, and "Применить", which writes what
// changed and says which run the changes need. Runs on the thread that owns the connection;
// failures throw DbError.

#include <QString>

#include <optional>
#include <vector>

namespace vexlo {

class SqliteConnection;

struct PriceColumn {
    qint64 id = 0; // zx_itver.ID; 0 with an empty name: none
    QString name;
};

// One price list with its rule as the window shows and edits it.
struct PriceRuleRow {
    qint64 priceId = 0;
    bool load = true;         // NOTLOAD is not 1
    bool participates = true; // NOTVISIBLE is not 1
    // The supplier's name; "supplier - price list" when the supplier has several lists.
    QString name;
    double addCost = 0;  // ADDCOST, NULL read as 0
    double userConv = 0; // USERCONV, NULL read as 0
    // The rule's CONVCURSE, else that of the format record of the list's file with the
    // highest ID; none when neither has one.
    std::optional<double> convCurse;
    double priceDate = 0; // PRICEDTE of the list's file with the highest ID
    // The chosen price column, or the list's default one when none is chosen.
    PriceColumn column;
    bool inCatalog = false; // zx_prices.INCATALOG is 1
};

// The rows, sorted by name. Price lists without a dated file are left out.
std::vector<PriceRuleRow> loadPriceRules(SqliteConnection &db);

// The price columns of one price list, for the column drop-down.
std::vector<PriceColumn> priceColumnsOf(SqliteConnection &db, qint64 priceId);
// The column shown when the rule chooses none: the list's column marked default, else its only
// column, else none.
PriceColumn defaultPriceColumn(SqliteConnection &db, qint64 priceId);

// The run the applied changes owe. FullUpdate: download, recalculate positions, rebuild the
// search index, recalculate items. RecalculationOnly: no download; positions and items are
// recalculated (the run first drops the data of lists and columns no longer wanted).
enum class PriceRulesRun { None, RecalculationOnly, FullUpdate };

struct PriceRulesApplied {
    PriceRulesRun run = PriceRulesRun::None;
    std::vector<qint64> toReload;      // lists to download again
    std::vector<qint64> toRecalculate; // lists whose prices or visibility changed
    std::vector<qint64> toReset;       // lists whose package counter went back to 0
};

// "Применить": compares each row with the stored rule of its price list and writes the rule
// inserts and updates and the package-counter resets (setting 50000 + ID := 0) in one
// transaction; a failure leaves every rule and counter as it was and throws. Rows of price
// lists that are no longer listed are ignored. Applying rows equal to the stored ones writes
// nothing and owes no run.
//
// A price column chosen while the list is not loaded is stored with the rule and owes nothing:
// it takes effect when the list is loaded again (loading it again downloads it anew).
PriceRulesApplied applyPriceRules(SqliteConnection &db, const std::vector<PriceRuleRow> &rows);

} // namespace vexlo
