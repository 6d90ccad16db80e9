/*
 * Gathers what an export needs into a TExportRequest, either from the window's controls or from a
 * profile stored in the database. For a stored profile, controlsOfStoredProfile makes the controls
 * first and fillExportRequestFromDatabase then adds the category rows and price lists; both ways
 * end in fillExportRequest. That function leaves DatabaseLocation, FileSaveName, ExportFileFormat
 * and Locale untouched, so they remain for the caller to set.
 */
#include "export_request_builder.h"

#include "db/parameters.h"
#include "db/settings_store.h"
#include "db/sqlite_connection.h"
#include "export_categories.h"
#include "export_profile_list.h"
#include "pair_lists.h"
#include "text/date_value.h"
#include "text/lenient_number.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace vexlo {

void fillExportRequest(TExportRequest &r, const TExportControls &c,
                       std::vector<TPriceExpItem> categoryRows,
                       const std::vector<TExportPriceListRow> &priceLists) {
    // Checked before the cast because TExportFormat has values 0 to 3 only; anything else exports
    // without headers.
    r.ExportFormatIndex = TExportFormat(c.HeaderMode >= 0 && c.HeaderMode <= 3 ? c.HeaderMode : 0);
    r.StockLimited = c.StockLimited;
    // The controls keep the flags in the stored order (Moscow, St Petersburg, Yekaterinburg,
    // Novosibirsk, Rostov-on-Don, Samara, Chelyabinsk, Nizhny Novgorod; stock, then transit).
    const auto &f = c.Regions;
    r.MskStockLimit = f[0];
    r.MskTransitLimit = f[1];
    r.SpbStockLimit = f[2];
    r.SpbTransitLimit = f[3];
    r.EkbStockLimit = f[4];
    r.EkbTransitLimit = f[5];
    r.NvsStockLimit = f[6];
    r.NvsTransitLimit = f[7];
    r.RndStockLimit = f[8];
    r.RndTransitLimit = f[9];
    r.SamStockLimit = f[10];
    r.SamTransitLimit = f[11];
    r.ChlStockLimit = f[12];
    r.ChlTransitLimit = f[13];
    r.NnvStockLimit = f[14];
    r.NnvTransitLimit = f[15];
    r.MinExportPrice = StrToFloatEnh(c.MinExportPrice);
    for (size_t s = 0; s < 8; ++s) {
        // Should the controls hold fewer than eight styles, the remaining rows get an empty font
        // name, size 0 and colours 0.
        const TExportRowStyleDef style =
            s < c.RowStyles.size() ? c.RowStyles[s] : TExportRowStyleDef{};
        r.Font[s] = style.Font;
        r.FontSize[s] = style.FontSize;
        r.FontColor[s] = style.FontColor;
        r.BgColor[s] = style.BgColor;
        // The palette repeats the backgrounds in the same order, so style s and palette entry s
        // must stay in step.
        r.ExcelColorPalette[s] = style.BgColor;
    }
    r.PriceExpList = std::move(categoryRows);
    const QSet<int> off(c.DisabledPriceLists.begin(), c.DisabledPriceLists.end());
    QStringList files;
    for (const TExportPriceListRow &p : priceLists) {
        // Lists are switched off by price ID but passed on by file ID: with files 40 and 52 left
        // on, the result is "40,52", and with none left it is empty.
        if (!off.contains(p.PriceId))
            files.append(QString::number(p.FileId));
    }
    r.ZxListIdsList = files.join(u',');
    TParsedColumns columns = parseColumns(c.Columns);
    r.ColList = std::move(columns.ColList);
    r.ColumnWidth = std::move(columns.ColumnWidth);
    r.ColumnsAlignment = std::move(columns.ColumnsAlignment);
    // A copy of its own: the window may go on editing its fixed prices while the export runs.
    r.FixedPrices = std::make_shared<const TDoublePairList>(c.FixedPrices);
    r.SortTypeIndex = c.SortTypeIndex;
    r.ReplaceZeroPrice = c.ReplaceZeroPrice;
    r.ReplaceZeroPriceValue = c.ReplaceZeroPriceValue;
    r.ExportZeroPrice = c.ExportZeroPrice;
    r.UsdCurrency = c.UsdCurrency;
    r.EurCurrency = c.EurCurrency;
    r.InternalCurse = c.InternalCurse;
    r.InternalCurseAddon = c.InternalCurseAddon;
}

TExportRates exportRatesOf(SqliteConnection &db, QDate day) {
    // The first part finds the rates of the day itself, the second the newest stored ones. Just
    // the first row is read, so the second part serves as the fallback, and the returned date
    // tells which day's rates were used.
    Statement st = db.prepare(u"select USD,EUR,DTE from mn_curse where DTE=? union all "
                              "select * from (select USD,EUR,DTE from mn_curse order by DTE desc "
                              "limit 1)");
    st.bind(1, dayNumber(day));
    if (st.step())
        return {st.columnDouble(0), st.columnDouble(1), dateOfValue(st.columnDouble(2))};
    // Reached when no rates are stored.
    return {};
}

TExportControls controlsOfStoredProfile(SqliteConnection &db, int profileNumber, QDate today) {
    TExportControls c = TExportControls::initial();
    const TExportRates rates = exportRatesOf(db, today);
    c.UsdCurrency = rates.Usd;
    c.EurCurrency = rates.Eur;
    c.RatesDay = rates.Day;
    const SettingsStore settings(db);
    c.InternalCurse = settings.GetIntParamByID(Param::InternalCurrency);
    c.InternalCurseAddon = settings.GetFloatParamByID(Param::InternalCurseAddon);
    // Applied last, over the initial state. Profiles hold no rates or internal currency, so the
    // values set above survive.
    applyExportProfile(decodeExportProfile(TExportProfileList(db).profileText(profileNumber)), c);
    return c;
}

void fillExportRequestFromDatabase(TExportRequest &request, SqliteConnection &db,
                                   const TExportControls &controls) {
    TExportCategoryTree tree = TExportCategoryTree::load(db);
    // The stored checks and mark-ups must be in the tree before exportRows() is called, or the
    // rows would not reflect them.
    tree.applyStates(controls.CategoryStates);
    fillExportRequest(request, controls, tree.exportRows(), loadExportPriceLists(db));
}

} // namespace vexlo
