// One catalogue recalculated under each internal currency exports the same prices: the
// export turns roubles and euros back into the dollar terms of the default currency.

#include "cli_commands.h"
#include "db/settings_store.h"
#include "export_fixture.h"
#include "pricing/position_prices.h"
#include "text/cp1251.h"
#include "text/date_value.h"

#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vexlo {
namespace {

// Three items offered in one price file of today, priced in US dollars, roubles and euros;
// today's rates 31.5 and 40, the internal rate mark-up 4 %.
class ExportCurrencyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected lines use a dot as the decimal separator, so the default locale is fixed
        // and the machine's own settings do not matter. It applies to the whole process and is not
        // put back afterwards.
        QLocale::setDefault(QLocale::c());
        const int today = dayNumber(QDate::currentDate());
        fx.addCategory(1, 0, u"Товары"_s);
        fx.addItem(1, 1, u"USD-104"_s, u"В долларах"_s);
        fx.addItem(2, 1, u"RUB-6552"_s, u"В рублях"_s);
        fx.addItem(3, 1, u"EUR-52"_s, u"В евро"_s);
        // Half a day is added to the day number, so the file's date has a time part and still
        // falls on today.
        fx.addPriceList(1, 101, u"Прайс"_s, today + 0.5);
        // The currency codes of positions differ from those of the internal currency: priceType is
        // 1 for roubles, 2 for dollars and 3 for euros, while setting 1501 uses 0 for dollars, 1
        // for roubles and 2 for euros. The unified price is left out here and is filled in by
        // ReculcPItem before an export.
        fx.catalog()
            .positions({
                {.id = 11,
                 .itemId = 1,
                 .fileId = 101,
                 .orPrice = 104,
                 .priceType = 2,
                 .stock = 2,
                 .status = 0},
                {.id = 12,
                 .itemId = 2,
                 .fileId = 101,
                 .orPrice = 6552,
                 .priceType = 1,
                 .stock = 2,
                 .status = 0},
                {.id = 13,
                 .itemId = 3,
                 .fileId = 101,
                 .orPrice = 52,
                 .priceType = 3,
                 .stock = 2,
                 .status = 0},
            })
            .rates(today, 31.5, 40);
        SettingsStore store(fx.db);
        store.SetFloatParamByID(1502, 4);
        // Setting 5001 is profile 1. Its three price columns print one price in three currencies,
        // so a wrong conversion shows up in the row itself.
        store.SetStrParamByID(5001, u"PN:Валюты,c_hd:0,\"CC:-1,ID,%ID%,10,x,-1,USD,%PRICE:USD%,10,"
                                    "x,-1,RUB,%PRICE:RUB%,10,x,-1,EUR,%PRICE:EUR%,10,x\""_s);
    }

    // Stores the internal currency, recalculates the unified prices in it and then exports.
    // Setting and prices have to change together, because the export reads the stored prices in
    // the currency that 1501 names. The 4 passed to the recalculation must equal the mark-up in
    // setting 1502.
    QStringList exportWith(int internalCurrency) {
        SettingsStore(fx.db).SetIntParamByID(1501, internalCurrency);
        ReculcPItem(fx.db, internalCurrency, 4, {});
        const QString file = out.file(u"prices.csv"_s);
        QString o, e;
        QTextStream os(&o), es(&e);
        const int code = cli::run({u"--db"_s, fx.path(), u"export"_s, u"--format"_s, u"csv"_s,
                                   u"--out"_s, file, u"--profile"_s, u"1"_s},
                                  os, es);
        es.flush();
        // These are EXPECT checks because the ASSERT macros return without a value and cannot be
        // used in a function that returns one.
        EXPECT_EQ(code, 0) << e.toStdString();
        EXPECT_EQ(e, QString()) << "today's rates are stored: no note";
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return fromCp1251(f.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts);
    }

    double unifiedPrice(int positionId) {
        return test::queryText(fx.path(), u"select UNIPRICE from zx_pitem where ID="_s +
                                              QString::number(positionId))
            .toDouble();
    }

    test::ExportDb fx;
    test::TempFolder out;
};

TEST_F(ExportCurrencyTest, EveryInternalCurrencyExportsTheSamePricesToTheCent) {
    // 104 USD / 1.04 = 100 USD; 6552 RUB / (31.5 x 1.04) = 200 USD;
    // 52 EUR x 40 / 31.5 / 1.04 = 63.49 USD, 2000 RUB, 50 EUR. Price descending.
    const QStringList expected = {
        u"ID;USD;RUB;EUR"_s,
        u"2;200.00;6300.00;157.50"_s,
        u"1;100.00;3150.00;78.75"_s,
        u"3;63.49;2000.00;50.00"_s,
    };
    // Position 12 costs 6552 roubles with the mark-up included: 6552 / (31.5 x 1.04) = 200
    // dollars, or 6552 / (40 x 1.04) = 157.5 euros. Under roubles it stays 6552, and the export
    // takes the mark-up out to print 6300.00. Dollars come again at the end to show that the
    // earlier runs leave nothing behind.
    struct Case {
        const char *name;
        int internalCurrency;
        double rublePositionPrice; // its unified price, to see that each run recalculated
    } cases[] = {
        {"US dollars", 0, 200},
        {"roubles", 1, 6552},
        {"euros", 2, 157.5},
        {"US dollars again", 0, 200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exportWith(c.internalCurrency), expected);
        EXPECT_NEAR(unifiedPrice(12), c.rublePositionPrice, 1e-9);
    }
}

TEST_F(ExportCurrencyTest, DollarPricesIgnoreTheMarkupSetting) {
    // The mark-up is already in dollar prices: exporting them with another 1502 changes
    // nothing.
    const QStringList before = exportWith(0);
    // The setting changes without a recalculation, so exportWith, which would rewrite the prices,
    // is not used for the second export.
    SettingsStore(fx.db).SetFloatParamByID(1502, 25);
    QString o, e;
    QTextStream os(&o), es(&e);
    ASSERT_EQ(cli::run({u"--db"_s, fx.path(), u"export"_s, u"--format"_s, u"csv"_s, u"--out"_s,
                        out.file(u"again.csv"_s), u"--profile"_s, u"1"_s},
                       os, es),
              0);
    QFile f(out.file(u"again.csv"_s));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(fromCp1251(f.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts), before);
    // Comparing with a literal row as well keeps two equally wrong or empty exports from passing.
    // Index 0 is the header line.
    EXPECT_EQ(before.value(1), u"2;200.00;6300.00;157.50"_s);
}

} // namespace
} // namespace vexlo
