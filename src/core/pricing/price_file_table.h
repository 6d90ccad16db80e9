#pragma once
// The per-file parameters of the position price recalculation: the user's rule of each price
// list and, for each price file, the rates of its day, the rule's values, the conversion
// percent that applies to it and whether it is the newest file of its price list. Both
// tables are built once per recalculation and live only for it.

#include <QtGlobal>

#include <unordered_map>

namespace vexlo {

class SqliteConnection;

// Marks a missing value: a day without rates, a rule without its own conversion percent.
inline constexpr double kMissingValue = -199;

// One user_price_info row.
struct TPriceRec {
    double MinPrice = 0;              // carried along; the price computation does not use it
    double AddCost = 0;               // fixed amount added to converted prices, internal currency
    double UserConv = 0;              // percent applied to list prices
    double ConvCurse = kMissingValue; // percent for US dollars and euros; -199 when not set
    int NotVisible = 0; // 1: the price list takes no part in catalogue prices and stock
};

// One zx_list row with everything the recalculation needs to price its positions.
struct TZXListRec {
    double USD = kMissingValue; // roubles per dollar on the file's day, -199 without rates
    double EUR = kMissingValue;
    int PriceId = 0; // declared for the record's users; not filled
    double MinPrice = 0;
    double AddCost = 0;
    double UserConv = 0;
    double ConvCurse = 0; // the rule's percent when it has one, else the file format's
    int NotVisible = 0;
    bool Actual = false; // the newest file of its price list
};

// Keyed by user_price_info.PRICEID; rows with a NULL PRICEID are left out (nothing looks
// them up).
using TPriceRecTable = std::unordered_map<qint64, TPriceRec>;
// Keyed by zx_list.ID.
using TZXListRecTable = std::unordered_map<qint64, TZXListRec>;

TPriceRecTable buildPriceRuleTable(SqliteConnection &db);
TZXListRecTable buildPriceFileTable(SqliteConnection &db);

} // namespace vexlo
