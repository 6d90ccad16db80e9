#include "item_prices.h"

#include "db/sqlite_connection.h"
#include "db/step_transaction.h"
#include "pricing/id_list_update.h"

#include <algorithm>
#include <array>
#include <vector>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

constexpr int kCityCount = 8;
// A digit 0 ("no information") counts as 5, worse than "not available".
constexpr int kNoInformation = 5;
// Above any digit of a code: the starting point of the minima.
constexpr int kNoDigit = 10;
// A best price above this is stored as no price (0).
constexpr double kMaxItemPrice = 1000000;
// Prices of 0.1 and below do not count as offers.
constexpr double kMinOfferPrice = 0.1;

// One counted position of the item being aggregated: its eight city digits, in the order of
// their positions in the code (units first: MSK, SPB, EKB, NVS, SAM, RND, CHL, NNV), each 0
// replaced by 5, and its unified price.
struct TPriceItemRec {
    std::array<int, kCityCount> digits{};
    double Price = 0;
};

TPriceItemRec positionRecord(qint64 stock, double price) {
    TPriceItemRec rec;
    for (int k = 0; k < kCityCount; ++k) {
        const int digit = int(stock % 10);
        rec.digits[size_t(k)] = digit == 0 ? kNoInformation : digit;
        stock /= 10;
    }
    rec.Price = price;
    return rec;
}

struct ItemValues {
    qint64 stock = 0;
    double price = 0;
};

ItemValues aggregate(const std::vector<TPriceItemRec> &group) {
    std::array<int, kCityCount> cityMin;
    cityMin.fill(kNoDigit);
    // Lowest price per class: A in stock (1 or 2), B in transit (3), C not available (4),
    // D no information (5); 0 is an empty class.
    double classA = 0, classB = 0, classC = 0, classD = 0;
    const auto offer = [](double &cls, double price) {
        if (cls == 0 || price < cls)
            cls = price;
    };
    for (const TPriceItemRec &rec : group) {
        for (int k = 0; k < kCityCount; ++k)
            cityMin[size_t(k)] = std::min(cityMin[size_t(k)], rec.digits[size_t(k)]);
        if (rec.Price > kMinOfferPrice) {
            const int best = *std::min_element(rec.digits.begin(), rec.digits.end());
            switch (best) {
            case 1:
            case 2:
                offer(classA, rec.Price);
                break;
            case 3:
                offer(classB, rec.Price);
                break;
            case 4:
                offer(classC, rec.Price);
                break;
            case 5:
                offer(classD, rec.Price);
                break;
            default:
                break;
            }
        }
    }

    const int bestClass = std::min(kNoDigit, *std::min_element(cityMin.begin(), cityMin.end()));
    ItemValues v;
    // The best class decides even when it holds no usable price and a worse class does.
    switch (bestClass) {
    case 1:
    case 2:
        v.price = classA;
        break;
    case 3:
        v.price = classB;
        break;
    case 4:
        v.price = classC;
        break;
    case 5:
        v.price = classD;
        break;
    default:
        v.price = 0;
        break;
    }
    if (v.price > kMaxItemPrice)
        v.price = 0;

    qint64 power = 1;
    for (int k = 0; k < kCityCount; ++k) {
        if (cityMin[size_t(k)] <= 4)
            v.stock += cityMin[size_t(k)] * power;
        power *= 10;
    }
    return v;
}

} // namespace

void ReculcItem(SqliteConnection &db, const ProgressFn &report) {
    StepTransaction transaction(db, u"BEGIN TRANSACTION");
    std::vector<qint64> toZero;
    {
        Statement updateItem = db.prepare(u"update zx_item set STOCK=?,UNIPRICE=? where ID=?"_s);

        qint64 total = 0;
        {
            // "+ITEMID": a plain scan of the table. Without statistics the planner would walk
            // the ITEMID index and fetch every row at random, many times slower than reading
            // the table once, and this count is only the progress total.
            Statement count = db.prepare(
                u"select count(*) from zx_pitem where +ITEMID>0 and STATUSID<2 and STOCK>0"_s);
            if (count.step())
                total = count.columnInt64(0);
        }

        Statement items = db.prepare(
            u"select ID,IFNULL(UNIPRICE,-2),IFNULL(STOCK,-2) from zx_item order by ID"_s);
        Statement positions = db.prepare(
            u"select zx_pitem.ITEMID,zx_pitem.UNIPRICE,zx_pitem.STOCK from zx_pitem where "
            "(zx_pitem.ITEMID > 0) and (zx_pitem.STATUSID < 2) and (zx_pitem.stock > 0) and "
            "(zx_pitem.ITVERID in (select zx_itver.ID from zx_itver left join zx_prices on "
            "zx_prices.ID = zx_itver.PRICEID)) order by zx_pitem.ITEMID"_s);

        // An item without counted positions is zeroed unless it is at 0 and 0 already
        // (NULL reads as -2, so it is zeroed too).
        const auto queueIfNotZero = [&] {
            if (items.columnDouble(1) != 0 || items.columnInt64(2) != 0)
                toZero.push_back(items.columnInt64(0));
        };

        bool hasItem = items.step();
        bool hasPosition = positions.step();
        qint64 read = 0;
        std::vector<TPriceItemRec> group;
        while (hasPosition) {
            const qint64 itemId = positions.columnInt64(0);
            group.clear();
            while (hasPosition && positions.columnInt64(0) == itemId) {
                group.push_back(
                    positionRecord(positions.columnInt64(2), positions.columnDouble(1)));
                ++read;
                if (report)
                    report(read, total, false, QString());
                hasPosition = positions.step();
            }

            while (hasItem && items.columnInt64(0) < itemId) {
                queueIfNotZero();
                hasItem = items.step();
            }
            // A group whose item row is missing has nothing to update.
            if (!hasItem || items.columnInt64(0) != itemId)
                continue;

            const ItemValues values = aggregate(group);
            if (values.stock != items.columnInt64(2) || values.price != items.columnDouble(1)) {
                updateItem.reset();
                updateItem.bind(1, values.stock).bind(2, values.price).bind(3, itemId);
                updateItem.run();
            }
            hasItem = items.step();
        }
        while (hasItem) {
            queueIfNotZero();
            hasItem = items.step();
        }
    }

    updateWhereIdIn(db, u"update zx_item set STOCK=0,UNIPRICE=0 where ID in (", toZero);
    transaction.commit();
}

} // namespace vexlo
