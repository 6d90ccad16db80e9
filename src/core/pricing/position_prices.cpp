#include "position_prices.h"

#include "db/sqlite_connection.h"
#include "db/step_transaction.h"
#include "pricing/id_list_update.h"
#include "pricing/price_file_table.h"

#include <vector>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

// Stored instead of a negative unified price.
constexpr double kNegativePriceSubstitute = 5;

// Conversion factors from each list currency into the internal currency: k1 roubles,
// k2 US dollars, k3 euros.
struct Factors {
    double k1 = 0;
    double k2 = 0;
    double k3 = 0;
};

// Parameters of one price file as the position loop uses them.
struct FileParams {
    double USD = 30;
    double EUR = 40;
    double AddCost = 0;
    double UserConv = 0;
    double ConvCurse = 0;
    bool newest = false;
    bool hidden = false;
};

FileParams fileParams(const TZXListRecTable &files, qint64 fileId) {
    FileParams p;
    const auto it = files.find(fileId);
    if (it == files.end())
        return p; // a position without a file: default rates, no rule, not newest, visible
    const TZXListRec &rec = it->second;
    p.USD = rec.USD;
    p.EUR = rec.EUR;
    p.AddCost = rec.AddCost;
    p.UserConv = rec.UserConv;
    p.ConvCurse = rec.ConvCurse;
    p.newest = rec.Actual;
    p.hidden = rec.NotVisible == 1;
    return p;
}

// Returns false for an internal currency index it does not know; the caller then keeps the
// factors it had.
bool computeFactors(const FileParams &p, int currencyIndex, double currencyAddon, Factors &f) {
    const double u = 1 + p.UserConv / 100;
    const double c = 1 + p.ConvCurse / 100;
    const double a = 1 + currencyAddon / 100;
    switch (currencyIndex) {
    case 0: // US dollars
        f.k1 = u / (a * p.USD);
        f.k2 = c * u / a;
        f.k3 = c * u * (p.EUR / p.USD) / a;
        return true;
    case 1: // roubles: the central-bank rate as it is
        f.k1 = u;
        f.k2 = c * u * p.USD;
        f.k3 = c * u * p.EUR;
        return true;
    case 2: // euros
        f.k1 = u / (a * p.EUR);
        f.k2 = c * u * (p.USD / p.EUR) / a;
        f.k3 = c * u / a;
        return true;
    default:
        return false;
    }
}

} // namespace

void ReculcPItem(SqliteConnection &db, int CurrencyIndex, double CurrencyIndexAddon,
                 const ProgressFn &report) {
    const TZXListRecTable files = buildPriceFileTable(db);

    qint64 total = 0;
    {
        Statement count = db.prepare(u"select count(*) from zx_pitem"_s);
        if (count.step())
            total = count.columnInt64(0);
    }

    StepTransaction transaction(db, u"BEGIN");
    std::vector<qint64> toZeroPrice, toZeroStock, toFillStock, toHide, toShow;
    {
        Statement updatePrice = db.prepare(u"update zx_pitem set UNIPRICE = ? where ID = ?"_s);
        Statement positions =
            db.prepare(u"select ID,ZXLISTID,IFNULL(UNIPRICE,-199),ORPRICE,STOCK,PRICETYPE,"
                       "STATUSID from zx_pitem order by ZXLISTID"_s);

        qint64 done = 0;
        bool first = true;
        qint64 fileId = 0;
        FileParams file;
        Factors factors;
        while (positions.step()) {
            if (report)
                report(done, total, false, QString());
            ++done;

            const qint64 id = positions.columnInt64(0);
            const qint64 rowFileId = positions.columnInt64(1);
            const double storedPrice = positions.columnDouble(2);
            const double listPrice = positions.columnDouble(3); // NULL reads as 0
            const qint64 stock = positions.columnInt64(4);
            const int priceType = positions.columnInt(5);
            const int status = positions.columnInt(6);

            // Positions come in file order: parameters and factors once per file.
            if (first || rowFileId != fileId) {
                first = false;
                fileId = rowFileId;
                file = fileParams(files, fileId);
                computeFactors(file, CurrencyIndex, CurrencyIndexAddon, factors);
            }

            if (listPrice > 0) {
                double price = kMissingValue;
                switch (priceType) {
                case 1:
                    price = file.AddCost + listPrice * factors.k1;
                    break;
                case 2:
                    price = file.AddCost + listPrice * factors.k2;
                    break;
                case 3:
                    price = file.AddCost + listPrice * factors.k3;
                    break;
                default:
                    break; // a currency that cannot be converted: the price stays as it is
                }
                if (price != kMissingValue) {
                    // Substituted before the comparison, so that a position that keeps a
                    // negative result is not written again at every run.
                    if (price < 0)
                        price = kNegativePriceSubstitute;
                    if (price != storedPrice) {
                        updatePrice.reset();
                        updatePrice.bind(1, price).bind(2, id);
                        updatePrice.run();
                    }
                }
            } else if (storedPrice == kMissingValue) {
                toZeroPrice.push_back(id);
            }

            if (!file.newest && stock > 0)
                toZeroStock.push_back(id);
            else if (file.newest && stock == 0)
                toFillStock.push_back(id);
            // Statuses 5 to 9 are 0 to 4 of a hidden price list.
            if (!file.hidden && status > 4)
                toShow.push_back(id);
            else if (file.hidden && status < 5)
                toHide.push_back(id);
        }
    }

    updateWhereIdIn(db, u"update zx_pitem set UNIPRICE=0 where ID in (", toZeroPrice);
    updateWhereIdIn(db, u"update zx_pitem set STOCK=0 where ID in (", toZeroStock);
    // 44444444: not available in any of the eight cities.
    updateWhereIdIn(db, u"update zx_pitem set STOCK=44444444 where ID in (", toFillStock);
    updateWhereIdIn(db, u"update zx_pitem set STATUSID=STATUSID+5 where ID in (", toHide);
    updateWhereIdIn(db, u"update zx_pitem set STATUSID=STATUSID-5 where ID in (", toShow);
    transaction.commit();
}

} // namespace vexlo
