/*
 * Builds the lines of a price export: catalogue items go in from the database, rows of a tag and
 * finished cell texts come out for the writers. Selection reduces the offers of each item to eight
 * city digits and one price and applies the filters, grouping hangs the remaining items under
 * their category rows, and formatting fills the column templates. The price travels unconverted
 * and without mark-ups until a price token is formatted, so the filters and the sorting see the
 * bare amount. The request is only read; grouping marks its own copy of the categories.
 */
#include "export_rows.h"

#include "db/sqlite_connection.h"
#include "export_numbers.h"
#include "pair_lists.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

// Positions count from the right, starting at 0: for code 132, position 0 gives 2, position 1
// gives 3 and position 3 gives 0.
int codeDigit(qint64 code, int position) {
    for (int i = 0; i < position; ++i)
        code /= 10;
    return int(code % 10);
}

} // namespace

// Folds the offers one by one, so their order counts: a city that had 3 and then meets 2 ends as
// 1. A city starts at 4, which stands for no availability, and smaller digits replace larger ones.
// Without offers the result is eight fours and price 0.
TOfferSummary summarizeOffers(std::span<const std::pair<qint64, double>> offers) {
    TOfferSummary s;
    s.Stock.fill(4);
    int best = 4; // B: the best availability class so far
    for (const auto &[code, price] : offers) {
        int cls = 4; // E: the position's class, its best digit from 1 to 3
        for (int k = 0; k < 8; ++k) {
            int d = codeDigit(code, k);
            int &city = s.Stock[size_t(k)];
            // Transit somewhere, then stock: the city has both.
            if (d == 2 && city == 3)
                d = 1;
            // Digit 0 says nothing about the city, and digits of 4 and more can never win against
            // the starting 4.
            if (d > 0 && d < city)
                city = d;
            if (d >= 1 && d <= 3 && d < cls)
                cls = d;
        }
        // An offer without a digit from 1 to 3 stays in class 4, equal to the starting best, so it
        // still supplies a price while nothing better has come.
        const bool sameClass =
            cls == best || (std::min(cls, best) == 1 && std::max(cls, best) == 2);
        if (sameClass && (s.Price == 0 || s.Price > price)) {
            s.Price = price;
        } else if (cls < best) {
            // A better class drops the price gathered so far, even a lower one: transit at 80
            // followed by stock at 100 gives 100.
            best = cls;
            s.Price = price;
        }
    }
    return s;
}

// One matching city is enough. With the limit on but no city flag set, nothing passes.
bool passesStockFilter(const TExportRequest &r, const std::array<int, 8> &stock) {
    if (!r.StockLimited)
        return true;
    // Flags per code position: Moscow, St Petersburg, Yekaterinburg, Novosibirsk, Samara
    // (position 4), Rostov-on-Don (position 5), Chelyabinsk, Nizhny Novgorod.
    const std::array<std::pair<bool, bool>, 8> flags = {{
        {r.MskStockLimit, r.MskTransitLimit},
        {r.SpbStockLimit, r.SpbTransitLimit},
        {r.EkbStockLimit, r.EkbTransitLimit},
        {r.NvsStockLimit, r.NvsTransitLimit},
        {r.SamStockLimit, r.SamTransitLimit},
        {r.RndStockLimit, r.RndTransitLimit},
        {r.ChlStockLimit, r.ChlTransitLimit},
        {r.NnvStockLimit, r.NnvTransitLimit},
    }};
    for (size_t k = 0; k < 8; ++k) {
        const int d = stock[k];
        // Digit 1 means both stock and transit, so it satisfies either flag; 2 satisfies only the
        // stock flag and 3 only the transit flag.
        if (flags[k].first && (d == 1 || d == 2))
            return true;
        if (flags[k].second && (d == 1 || d == 3))
            return true;
    }
    return false;
}

// Spaces around a number are allowed and repeated numbers are kept: "12, x,,7" gives 12 and 7.
std::vector<qint64> parseIdList(QStringView text) {
    std::vector<qint64> ids;
    for (QStringView part : text.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 id = part.trimmed().toLongLong(&ok);
        if (ok)
            ids.push_back(id);
    }
    return ids;
}

// Walks two cursors side by side, items and positions, both sorted by item ID, so one pass over
// each is enough. Changing either sort order would make the walk lose offers.
std::vector<TItemsListItem> selectExportItems(SqliteConnection &db, const TExportRequest &r) {
    std::vector<TItemsListItem> selected;
    const std::vector<qint64> fileIds = parseIdList(r.ZxListIdsList);
    if (fileIds.empty())
        return selected; // no price file chosen: no position matches
    // The list is written from the numbers parsed above, never from the request's text.
    QString idText;
    for (qint64 id : fileIds) {
        if (!idText.isEmpty())
            idText += u',';
        idText += QString::number(id);
    }
    // Left joins keep items that have no vendor or no entry of the user's own.
    Statement items = db.prepare(
        u"select zx_item.ID,zx_item.TREEID,zx_item.PN,zx_item.DESCR,zx_vendor.NME,user_item.ID,"
        "user_item.PN,user_item.Descr from zx_item left join zx_vendor on "
        "zx_vendor.ID=zx_item.VENDORID left join user_item on user_item.ID=zx_item.ID order by "
        "zx_item.ID");
    // The second sort key gives the offers of one item a fixed order, which summarizeOffers
    // depends on.
    Statement positions =
        db.prepare(u"select ITEMID,UNIPRICE,STOCK from zx_pitem where ZXLISTID in ("_s + idText +
                   u") and ITEMID>0 and STATUSID in (1,0,5,6) order by ITEMID, ID"_s);
    // The position cursor runs one row ahead of the items, so its columns may be read only while
    // this flag is true.
    bool havePosition = positions.step();
    std::vector<std::pair<qint64, double>> offers;
    while (items.step()) {
        const qint64 itemId = items.columnInt64(0);
        offers.clear();
        // Positions of items that do not exist are passed over on the way.
        while (havePosition && positions.columnInt64(0) <= itemId) {
            // With positions for items 3 and 5 and catalogue items 4 and 5, the row of item 3 is
            // skipped while item 4 is handled, and the row of item 5 waits for its turn.
            if (positions.columnInt64(0) == itemId)
                offers.emplace_back(positions.columnInt64(2), positions.columnDouble(1));
            havePosition = positions.step();
        }
        if (offers.empty())
            continue;
        const TOfferSummary summary = summarizeOffers(offers);
        if (!(summary.Price > 0 || r.ExportZeroPrice))
            continue;
        if (!passesStockFilter(r, summary.Stock))
            continue;
        // The minimum is compared before mark-ups and currency conversion. A minimum above 0 also
        // removes zero-price items that ExportZeroPrice let through.
        if (summary.Price < r.MinExportPrice)
            continue;
        TItemsListItem item;
        item.ID = int(itemId);
        item.TreeId = items.columnInt(1);
        item.Stock = summary.Stock;
        item.Price = summary.Price;
        item.Vendor = items.columnText(4);
        // The user's own part number and name replace the catalogue's.
        const bool own = items.columnInt64(5) > 0;
        // Both texts switch together, so an own entry with an empty name exports an empty name.
        item.PN = items.columnText(own ? 6 : 2);
        item.Descr = items.columnText(own ? 7 : 3);
        selected.push_back(std::move(item));
    }
    return selected;
}

// Items whose TreeId matches no category row are left out of the result.
std::vector<TPriceExpItem> groupExportItems(std::vector<TItemsListItem> items,
                                            const TExportRequest &r) {
    std::vector<TPriceExpItem> categories = r.PriceExpList;
    // Items per category, in ID order.
    QHash<int, std::vector<size_t>> byTree;
    for (size_t i = 0; i < items.size(); ++i)
        byTree[items[i].TreeId].push_back(i);

    // Item rows are kept beside the categories, not inserted among them, because Parent values are
    // indexes into the category list and would shift.
    std::vector<std::vector<TPriceExpItem>> itemRows(categories.size());
    for (size_t c = 0; c < categories.size(); ++c) {
        TPriceExpItem &cat = categories[c];
        const auto found = byTree.find(cat.ID);
        if (found == byTree.end())
            continue;
        std::vector<TPriceExpItem> &rows = itemRows[c];
        for (size_t i : *found) {
            const TItemsListItem &item = items[i];
            TPriceExpItem row;
            row.IsItem = true;
            row.ID = item.ID;
            // GetValueById answers -1 for an item without a fixed price, and a missing list is
            // treated alike. A fixed price of 0 therefore still counts as fixed.
            const double fixed = r.FixedPrices ? r.FixedPrices->GetValueById(item.ID) : -1.0;
            if (fixed > -1) {
                row.Price = fixed; // only the column mark-ups apply
            } else {
                row.Price = item.Price;
                row.FixedAddon = cat.FixedAddon;
                row.PercentAddon = cat.PercentAddon;
            }
            row.PN = item.PN;
            row.Descr = item.Descr;
            row.Vendor = item.Vendor;
            row.Stock = item.Stock;
            // The item takes over the category's level names so that the level tokens of a column
            // can be filled from the item row alone.
            row.lev = cat.lev;
            row.lev_eng = cat.lev_eng;
            row.Level = cat.Level;
            row.Parent = int(c);
            rows.push_back(std::move(row));
        }
        // Each item goes under one category row at most.
        byTree.erase(found);
        // Climbs from the category to its root so that headers above it are exported too. A Parent
        // outside the list, such as -1, ends the climb.
        for (int at = int(c); at >= 0 && size_t(at) < categories.size();
             at = categories[size_t(at)].Parent) {
            if (categories[size_t(at)].HasItems2)
                break; // its ancestors are marked already
            categories[size_t(at)].HasItems2 = true;
        }
        auto descending = [](const TPriceExpItem &a, const TPriceExpItem &b) {
            return a.Price > b.Price;
        };
        // Both sorts are stable, so equal prices stay in the order the items came in: 5, 9, 5
        // becomes 9, 5, 5, or 5, 5, 9 for sort type 2. Prices are compared before mark-ups.
        std::stable_sort(rows.begin(), rows.end(), descending);
        if (r.SortTypeIndex == 2) {
            std::stable_sort(
                rows.begin(), rows.end(),
                [](const TPriceExpItem &a, const TPriceExpItem &b) { return a.Price < b.Price; });
        }
    }

    std::vector<TPriceExpItem> out;
    // Keeps the category order of the request and puts a category's own items directly after it,
    // which the one-line header mode relies on.
    for (size_t c = 0; c < categories.size(); ++c) {
        if (!categories[c].HasItems2)
            continue;
        out.push_back(categories[c]);
        for (TPriceExpItem &row : itemRows[c])
            out.push_back(std::move(row));
    }
    return out;
}

// Rates must not be zero, since both conversions divide by the dollar rate; formatPriceToken
// replaces zero rates before calling. For example, 3300 roubles at rate 30 with a 10 percent
// mark-up is 3300 / 33 = 100 dollars, and 90 euros at 40 and 30 is 120 dollars.
double unifiedPriceInDollars(double price, int internalCurse, double internalCurseAddon, double usd,
                             double eur) {
    switch (internalCurse) {
    case 1:
        // Roubles carry no rate mark-up; dollar prices carry it in the rate they were made at.
        return price / (usd * (1 + internalCurseAddon / 100));
    case 2:
        // Both euro and dollar prices carry the same mark-up, so it cancels out.
        return price * eur / usd;
    default:
        return price;
    }
}

// The order of steps decides the result: category percent, category fixed amount, conversion to
// dollars, token currency, token percent, token fixed amount. A dollar price of 100 with 10
// percent and 5 gives 115, in roubles at 30 it is 3450, and a token with 2 percent and 1 makes it
// 3520.
QString formatPriceToken(const TPriceItem &token, const TPriceExpItem &row, const TExportRequest &r,
                         bool &wholeCellZero) {
    wholeCellZero = false;
    double s = row.Price;
    // Tested before the mark-ups, so a fixed mark-up cannot turn a missing price into a small one.
    if (s <= 0) {
        if (r.ReplaceZeroPrice)
            return r.ReplaceZeroPriceValue;
        wholeCellZero = true;
        return u"0"_s;
    }
    const double usd = r.UsdCurrency == 0 ? 30.0 : r.UsdCurrency;
    const double eur = r.EurCurrency == 0 ? 40.0 : r.EurCurrency;
    if (row.PercentAddon != 0)
        s = s * (100 + row.PercentAddon) / 100;
    s += row.FixedAddon;
    s = unifiedPriceInDollars(s, r.InternalCurse, r.InternalCurseAddon, usd, eur);
    switch (token.Currency) {
    case 2:
        // The category amount was added in the internal currency, while the token's own amount
        // below is in the currency chosen here.
        s = s * usd / eur;
        break;
    case 3:
        s = s * usd;
        break;
    default:
        break;
    }
    s = s * (1 + token.PercentAddon / 100);
    s += token.FixedAddon;
    return formatExportPrice(s, r.Locale);
}

namespace {

// Starts from the column's template and replaces the tokens whose flags are set, ignoring case;
// other text in the template stays as it is.
QString itemCell(const TColumnItem &col, const TPriceExpItem &row, int no,
                 const TExportRequest &r) {
    QString cell = col.ColDescr;
    auto put = [&cell](QStringView token, const QString &value) {
        cell.replace(token.toString(), value, Qt::CaseInsensitive);
    };
    if (col.IsId)
        put(u"%ID%", QString::number(row.ID));
    // Pads to eight digits: ID 1234 becomes 00001234.
    if (col.IsIdFixed) {
        // The apostrophe keeps a workbook cell a text, leading zeros and all.
        const QString digits = u"%1"_s.arg(row.ID, 8, 10, QChar(u'0'));
        put(u"%IDFIXED%", r.ExportFileFormat == effExcel ? u"'"_s + digits : digits);
    }
    if (col.IsVendor)
        put(u"%VENDOR%", row.Vendor);
    if (col.IsPn)
        put(u"%PN%", row.PN);
    if (col.IsDescr)
        put(u"%DESCR%", row.Descr);
    if (col.IsNo)
        put(u"%NO%", QString::number(no));
    for (int level = 1; level <= 6; ++level) {
        if (col.isLevelRus(level))
            put(u"%LEVEL"_s + QString::number(level) + u"_RUS%"_s, row.lev[size_t(level - 1)]);
    }
    for (int level = 1; level <= 6; ++level) {
        if (col.isLevelEng(level))
            put(u"%LEVEL"_s + QString::number(level) + u"_ENG%"_s, row.lev_eng[size_t(level - 1)]);
    }
    if (col.IsPrice) {
        for (const TPriceItem &token : col.Prices) {
            bool zero = false;
            const QString text = formatPriceToken(token, row, r, zero);
            if (zero)
                return u"0"_s; // a zero price makes the whole cell "0"
            // Each token is found by its own full text, so one cell can show several prices with
            // different currencies and mark-ups.
            put(token.PriceDescr, text);
        }
    }
    return cell;
}

} // namespace

TFormattedRows formatExportRows(const std::vector<TPriceExpItem> &rows, const TExportRequest &r) {
    TFormattedRows out;
    out.reserve(rows.size() + 1);
    // This row comes first even when nothing was selected; the HTML writer takes its column count
    // from it.
    QStringList header{u"h0"_s};
    for (const TColumnItem &col : r.ColList)
        header.append(col.Header);
    out.push_back(header);

    // Numbers item rows only and runs on across categories.
    int no = 1;
    for (size_t i = 0; i < rows.size(); ++i) {
        const TPriceExpItem &row = rows[i];
        if (row.IsItem) {
            QStringList line{u"i"_s};
            for (const TColumnItem &col : r.ColList)
                line.append(itemCell(col, row, no, r));
            out.push_back(std::move(line));
            ++no;
            continue;
        }
        switch (r.ExportFormatIndex) {
        case efmWithoutHeaders:
            break;
        case efmOnLineHeader:
            // A category that is followed directly by another category prints no line here; its
            // name still appears in the paths of the categories below it.
            if (i + 1 < rows.size() && rows[i + 1].IsItem) {
                QString path = row.lev[0];
                for (size_t k = 1; k < 6; ++k) {
                    if (!row.lev[k].isEmpty())
                        path += u" - "_s + row.lev[k];
                }
                out.push_back({u"h1"_s, path});
            }
            break;
        case efmWithHeaders:
        case efmHeadersWithGrouping:
            // The level becomes part of the tag, so level 3 gives "h3", and the line has a single
            // cell whatever the number of columns.
            out.push_back({u"h"_s + QString::number(row.Level), row.Header});
            break;
        }
    }
    return out;
}

TFormattedRows buildExportRows(SqliteConnection &db, const TExportRequest &request) {
    std::vector<TItemsListItem> items = selectExportItems(db, request);
    return formatExportRows(groupExportItems(std::move(items), request), request);
}

// Slot s of the four style arrays describes the same row style, so they must share the order of
// TExportLayout's Styles.
TExportLayout exportLayout(const TExportRequest &r, QDate today) {
    TExportLayout layout;
    for (size_t s = 0; s < 8; ++s) {
        layout.Styles[s].Font = r.Font[s];
        layout.Styles[s].FontSize = r.FontSize[s];
        layout.Styles[s].FontColor = r.FontColor[s];
        layout.Styles[s].BgColor = r.BgColor[s];
    }
    layout.ExcelColorPalette = r.ExcelColorPalette;
    layout.ColumnWidth = r.ColumnWidth;
    layout.ColumnsAlignment = r.ColumnsAlignment;
    layout.ExportFormatIndex = int(r.ExportFormatIndex);
    layout.SheetDate = today;
    layout.Title = QFileInfo(r.FileSaveName).fileName();
    return layout;
}

} // namespace vexlo
