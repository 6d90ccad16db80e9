#pragma once
// The price lists an export can draw on: each price list the user loads that has a dated
// file, with its newest file.

#include <QString>

#include <vector>

namespace vexlo {

class SqliteConnection;

struct TExportPriceListRow {
    int PriceId = 0; // zx_prices.ID
    QString Descr;   // the newest file's name
    double PriceDte = 0;
    bool NotVisible = false;
    int FileId = 0; // zx_list.ID of the newest file
};

// Ordered by the file name.
std::vector<TExportPriceListRow> loadExportPriceLists(SqliteConnection &db);

} // namespace vexlo
