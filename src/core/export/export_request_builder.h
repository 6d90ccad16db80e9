#pragma once
// Turning the export window's controls into an export request, the way the window does it
// when the user starts an export: the parsed columns, the row styles, the filters, the
// category rows and the newest files of the price lists left switched on.

#include "export_price_lists.h"
#include "export_profile.h"
#include "export_request.h"

#include <QDate>

#include <vector>

namespace vexlo {

class SqliteConnection;

// Everything but the file name, format and database location. The request holds a copy of
// `controls.FixedPrices` of its own.
void fillExportRequest(TExportRequest &request, const TExportControls &controls,
                       std::vector<TPriceExpItem> categoryRows,
                       const std::vector<TExportPriceListRow> &priceLists);

// The export's rates in roubles per US dollar and per euro, and the day they belong to.
struct TExportRates {
    double Usd = 0;
    double Eur = 0;
    QDate Day; // invalid when mn_curse is empty
};

// The rates of `day` from mn_curse, else those of the newest day stored, else 0 and 0 (the
// export then takes 30 and 40).
TExportRates exportRatesOf(SqliteConnection &db, QDate day);

// The controls of a stored profile applied to a newly opened window: the profile list's
// text for `profileNumber`, today's rates (or the newest ones, see RatesDay), the internal
// currency and its mark-up from settings 1501 and 1502, and everything else at its initial
// state.
TExportControls controlsOfStoredProfile(SqliteConnection &db, int profileNumber, QDate today);

// A whole request from the database: the category tree with the controls' category states
// and the price lists of the file.
void fillExportRequestFromDatabase(TExportRequest &request, SqliteConnection &db,
                                   const TExportControls &controls);

} // namespace vexlo
