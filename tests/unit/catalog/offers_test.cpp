#include "catalog/offers.h"
#include "catalog_fixture.h"

using namespace Qt::StringLiterals;
using namespace vexlo;
using vexlo::test::CatalogTest;

namespace {

class OffersTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        exec(uR"(
            insert into zx_list (ID, PVID, PRICEDTE, DESCR) values
              (1, 1, 46000.5, 'Бета'), (2, 2, 45990.25, 'Альфа'), (3, 3, 46001, 'альфа');
            insert into zx_item (ID, TREEID, PN, DESCR, UNIPRICE, STOCK) values
              (6, 1, 'NONE', 'Без предложений', 0, 0), (7, 1, 'ST1000', 'Диск', 100, 2),
              (8, 1, 'GONE', 'Нет в наличии', 0, 0);
            insert into zx_pitem (ID, ITEMID, ZXLISTID, PN, DESCR, VENDCODE, ORPRICE, PRICETYPE,
                                  UNIPRICE, STOCK, STATUSID, LINK) values
              (70, 7, 1, 'ST1000', 'Диск "Б"', 'B-1', 3000, 1, 100.5, 20100, 0, 'http://b'),
              (71, 7, 2, 'ST1000DM', 'Диск, А', 'A-1', 99, 2, 101, 0, 2, NULL),
              (72, 7, 3, 'ST1000', 'Диск а', 'a-1', NULL, NULL, NULL, NULL, NULL, NULL),
              (73, 7, 55, 'ST1000', 'Файл удален', 'X', 50, 3, 60, 44444444, 6, ''),
              (74, 9, 1, 'OTHER', 'Другая позиция', 'O', 1, 1, 1, 2, 0, ''),
              (75, 8, 1, 'GONE', 'Нет в наличии', 'G', 1, 1, 1, 0, 0, '');
        )"_s);
    }
    std::vector<qint64> ids(qint64 item, bool showBlocked) {
        std::vector<qint64> out;
        for (const OfferRow &r : loadOffers(db, item, showBlocked))
            out.push_back(r.ID);
        return out;
    }
};

} // namespace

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

    const OfferRow &b = rows[2];
    EXPECT_EQ(b.ID, 70);
    EXPECT_EQ(b.Supplier, u"Бета"_s);
    EXPECT_EQ(b.Vendcode, u"B-1"_s);
    EXPECT_EQ(b.PN, u"ST1000"_s);
    EXPECT_EQ(b.Descr, u"Диск \"Б\""_s);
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

    const OfferRow &nulls = rows[3];
    EXPECT_EQ(nulls.Uniprice, std::nullopt);
    EXPECT_EQ(nulls.Orprice, std::nullopt);
    EXPECT_EQ(nulls.Stock, 0);
    EXPECT_EQ(nulls.Pricetype, 0);
    EXPECT_EQ(nulls.Status, 4) << "a NULL status and code read as 0";

    const OfferRow &gone = rows[0];
    EXPECT_EQ(gone.Supplier, QString());
    EXPECT_EQ(gone.Pricedate, std::nullopt);
    EXPECT_EQ(gone.Status, 6) << "a hidden list's position with availability keeps its status";
}

TEST_F(OffersTest, PositionPriceFile) {
    EXPECT_EQ(positionPriceFile(db, 71), 2);
    EXPECT_EQ(positionPriceFile(db, 73), 55);
    EXPECT_EQ(positionPriceFile(db, 404), std::nullopt);
}
