/*
 * Checks how the offers for one item are read: its price positions together with the price files
 * they came from. loadOffers() orders them by file name, can leave out those without availability,
 * and gives each row a status that follows the rule of offerDisplayStatus(), which combines the
 * stored status with the stock code. Two further lookups find the price file of a position and the
 * item with the most positions. NULL columns and files without a row run through the data, because
 * such positions must still be listed.
 */
#include "catalog/offers.h"
#include "catalog_fixture.h"

using namespace Qt::StringLiterals;
using namespace vexlo;
using vexlo::test::CatalogTest;

namespace {

class OffersTest : public CatalogTest {
protected:
    // Item 7 carries the main cases: position 71 has stock 0, position 72 leaves its numbers NULL,
    // and position 73 points at file 55, which has no row. Position 74 belongs to item 9 and must
    // not appear among item 7's offers. Item 8 has a single offer, with stock 0.
    void SetUp() override {
        CatalogTest::SetUp();
        catalog()
            .file({.id = 1, .formatId = 1, .date = 46000.5, .descr = u"Бета"_s})
            .file({.id = 2, .formatId = 2, .date = 45990.25, .descr = u"Альфа"_s})
            .file({.id = 3, .formatId = 3, .date = 46001, .descr = u"альфа"_s})
            .items({
                {.id = 6,
                 .categoryId = 1,
                 .pn = u"NONE"_s,
                 .descr = u"Без предложений"_s,
                 .price = 0,
                 .stock = 0},
                {.id = 7,
                 .categoryId = 1,
                 .pn = u"ST1000"_s,
                 .descr = u"Диск"_s,
                 .price = 100,
                 .stock = 2},
                {.id = 8,
                 .categoryId = 1,
                 .pn = u"GONE"_s,
                 .descr = u"Нет в наличии"_s,
                 .price = 0,
                 .stock = 0},
            })
            .positions({
                {.id = 70,
                 .itemId = 7,
                 .fileId = 1,
                 .pn = u"ST1000"_s,
                 .descr = u"Диск \"Б\""_s,
                 .orPrice = 3000,
                 .priceType = 1,
                 .price = 100.5,
                 .stock = 20100,
                 .status = 0,
                 .vendCode = u"B-1"_s,
                 .link = u"http://b"_s},
                {.id = 71,
                 .itemId = 7,
                 .fileId = 2,
                 .pn = u"ST1000DM"_s,
                 .descr = u"Диск, А"_s,
                 .orPrice = 99,
                 .priceType = 2,
                 .price = 101,
                 .stock = 0,
                 .status = 2,
                 .vendCode = u"A-1"_s},
                // Every number and the link left NULL.
                {.id = 72,
                 .itemId = 7,
                 .fileId = 3,
                 .pn = u"ST1000"_s,
                 .descr = u"Диск а"_s,
                 .vendCode = u"a-1"_s},
                {.id = 73,
                 .itemId = 7,
                 .fileId = 55,
                 .pn = u"ST1000"_s,
                 .descr = u"Файл удален"_s,
                 .orPrice = 50,
                 .priceType = 3,
                 .price = 60,
                 .stock = 44444444,
                 .status = 6,
                 .vendCode = u"X"_s,
                 .link = u""_s},
                {.id = 74,
                 .itemId = 9,
                 .fileId = 1,
                 .pn = u"OTHER"_s,
                 .descr = u"Другая позиция"_s,
                 .orPrice = 1,
                 .priceType = 1,
                 .price = 1,
                 .stock = 2,
                 .status = 0,
                 .vendCode = u"O"_s,
                 .link = u""_s},
                {.id = 75,
                 .itemId = 8,
                 .fileId = 1,
                 .pn = u"GONE"_s,
                 .descr = u"Нет в наличии"_s,
                 .orPrice = 1,
                 .priceType = 1,
                 .price = 1,
                 .stock = 0,
                 .status = 0,
                 .vendCode = u"G"_s,
                 .link = u""_s},
            });
    }
    // Keeps the loading order, since that order is part of what the tests compare.
    std::vector<qint64> ids(qint64 item, bool showBlocked) {
        std::vector<qint64> out;
        for (const OfferRow &r : loadOffers(db, item, showBlocked))
            out.push_back(r.ID);
        return out;
    }
};

} // namespace

// With a stock code other than 0 the stored status is kept. With code 0, statuses 0 to 4 show as
// 4, and the higher ones tested show as 5 more than stored, so 5 becomes 10, 6 becomes 11 and 9
// becomes 14.
TEST(OfferDisplayStatus, ZeroAvailabilityMarksTheRowAsMissingFromTheNewestFile) {
    const struct {
        int status;
        qint64 stock;
        int expected;
    } cases[] = {
        {0, 2, 0}, {2, 2, 2},  {6, 2, 6},  {9, 20100, 9}, // with availability: as stored
        {0, 0, 4}, {1, 0, 4},  {2, 0, 4},  {3, 0, 4},
        {4, 0, 4}, {5, 0, 10}, {6, 0, 11}, {9, 0, 14},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(offerDisplayStatus(c.status, c.stock), c.expected)
            << "status " << c.status << ", code " << c.stock;
    }
}

// The option drops rows whose code is 0 or NULL: position 71 has 0 and position 72 has NULL, which
// leaves 73 and 70. Item 8 loses its one offer in the same way.
TEST_F(OffersTest, OffersOfOneItemByPriceFileName) {
    const struct {
        const char *name;
        qint64 item;
        bool showBlocked;
        std::vector<qint64> expected;
    } cases[] = {
        // A file that is gone has no name and comes first; names compare by their bytes
        // ("Альфа" < "Бета" < "альфа").
        {"all offers", 7, false, {73, 71, 70, 72}},
        {"only offers with availability", 7, true, {73, 70}},
        {"an item without offers", 6, false, {}},
        {"an item whose offers all lack availability", 8, false, {75}},
        {"the same with the option on", 8, true, {}},
        {"an item that does not exist", 404, false, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ids(c.item, c.showBlocked), c.expected) << c.name;
}

TEST_F(OffersTest, RowFieldsAndNulls) {
    const std::vector<OfferRow> rows = loadOffers(db, 7, false);
    ASSERT_EQ(rows.size(), 4u);

    // The indexes follow the order 73, 71, 70, 72 from the test above, so rows[2] is position 70.
    const OfferRow &b = rows[2];
    EXPECT_EQ(b.ID, 70);
    EXPECT_EQ(b.Supplier, u"Бета"_s);
    EXPECT_EQ(b.Vendcode, u"B-1"_s);
    EXPECT_EQ(b.PN, u"ST1000"_s);
    EXPECT_EQ(b.Descr, u"Диск \"Б\""_s);
    // Comparing floating-point values exactly works here because 100.5, like 46000.5 below, has an
    // exact binary form.
    EXPECT_EQ(b.Uniprice, 100.5);
    EXPECT_EQ(b.Stock, 20100);
    EXPECT_EQ(b.Orprice, 3000.0);
    EXPECT_EQ(b.Pricetype, 1);
    EXPECT_EQ(b.Pricedate, 46000.5);
    EXPECT_EQ(b.Status, 0);
    EXPECT_EQ(b.Link, u"http://b"_s);

    const OfferRow &a = rows[1];
    EXPECT_EQ(a.Status, 4) << "status 2 without availability shows as 4";
    EXPECT_EQ(a.Link, QString());

    // This is position 72. A NULL price stays absent instead of turning into 0, which would read
    // as a real price, while the whole-number fields fall back to 0.
    const OfferRow &nulls = rows[3];
    EXPECT_EQ(nulls.Uniprice, std::nullopt);
    EXPECT_EQ(nulls.Orprice, std::nullopt);
    EXPECT_EQ(nulls.Stock, 0);
    EXPECT_EQ(nulls.Pricetype, 0);
    EXPECT_EQ(nulls.Status, 4) << "a NULL status and code read as 0";

    // Position 73 is kept although file 55 has no row; an inner join with the files would lose it.
    const OfferRow &gone = rows[0];
    EXPECT_EQ(gone.Supplier, QString());
    EXPECT_EQ(gone.Pricedate, std::nullopt);
    EXPECT_EQ(gone.Status, 6) << "a hidden list's position with availability keeps its status";
}

// The number comes from the position itself, so 55 is returned although that file has no row. An
// empty result means that the position does not exist.
TEST_F(OffersTest, PositionPriceFile) {
    EXPECT_EQ(positionPriceFile(db, 71), 2);
    EXPECT_EQ(positionPriceFile(db, 73), 55);
    EXPECT_EQ(positionPriceFile(db, 404), std::nullopt);
}

// The count looks at positions alone: those with stock 0 or NULL count too, and item 9 can win
// without having an item row.
TEST_F(OffersTest, ItemWithMostOffers) {
    // Item 7 has four offers; items 8 and 9 one each.
    EXPECT_EQ(itemWithMostOffers(db), std::optional<qint64>(7));
    // Three more for item 9 make a tie of four: the lower id wins. A fourth makes it 9, and
    // positions of no item (ITEMID 0) never count, however many there are.
    catalog().positions({
        {.id = 90, .itemId = 9, .fileId = 1, .pn = u"X"_s},
        {.id = 91, .itemId = 9, .fileId = 2, .pn = u"Y"_s},
        {.id = 92, .itemId = 9, .fileId = 3, .pn = u"Z"_s},
        {.id = 93, .itemId = 0, .fileId = 1, .pn = u"N1"_s},
        {.id = 94, .itemId = 0, .fileId = 2, .pn = u"N2"_s},
        {.id = 95, .itemId = 0, .fileId = 3, .pn = u"N3"_s},
        {.id = 96, .itemId = 0, .fileId = 1, .pn = u"N4"_s},
        {.id = 97, .itemId = 0, .fileId = 2, .pn = u"N5"_s},
    });
    // Item 9 now has positions 74, 90, 91 and 92, four like item 7. The five positions with ITEMID
    // 0 would win if they were counted.
    EXPECT_EQ(itemWithMostOffers(db), std::optional<qint64>(7));
    catalog().position({.id = 98, .itemId = 9, .fileId = 1, .pn = u"W"_s});
    EXPECT_EQ(itemWithMostOffers(db), std::optional<qint64>(9));
}

TEST_F(OffersTest, ItemWithMostOffersWithoutPositions) {
    exec(u"delete from zx_pitem"_s);
    // Without positions there is no item to name, and the result is empty rather than 0.
    EXPECT_EQ(itemWithMostOffers(db), std::nullopt);
}
