// The number fields of the settings dialogs under the C, English, Russian and German number
// forms: the same typed text gives the same value in each, through the fields of the
// internal rate, price hint and exchange rate dialogs ("4,125" is never four thousand).

#include "settings/dialog_test_support.h"

#include "settings/dlg_curses.h"
#include "settings/dlg_internal_curse.h"
#include "settings/dlg_price_hint.h"

#include "db/parameters.h"

#include <QComboBox>
#include <QLineEdit>

#include <optional>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

// One typed text with its expected readings. An empty optional means that the field must refuse
// the text.
struct TypedNumber {
    const char *name;
    QString text;
    std::optional<double> value;  // what the rate and price hint fields read
    std::optional<double> markup; // what the internal mark-up field reads (its range ends at 1000)
};

} // namespace

// Needed for the optional columns of the test table, and placed at global scope because it
// specialises a Qt template.
Q_DECLARE_METATYPE(std::optional<double>)

class NumberFieldsLocaleTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this after each table row, even a failed one, so the default locale set by one
    // row does not carry over to the next.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void sameValueInEveryLocale_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<double>>("value");
        QTest::addColumn<std::optional<double>>("markup");
        const std::pair<const char *, QLocale> locales[] = {
            {"C", QLocale::c()},
            {"en_US", QLocale(QLocale::English, QLocale::UnitedStates)},
            {"ru_RU", QLocale(QLocale::Russian, QLocale::Russia)},
            {"de_DE", QLocale(QLocale::German, QLocale::Germany)},
        };
        const std::optional<double> none;
        const TypedNumber texts[] = {
            {"comma, three decimals", u"4,125"_s, 4.125, 4.125},
            {"point, three decimals", u"4.125"_s, 4.125, 4.125},
            {"comma, two decimals", u"92,75"_s, 92.75, 92.75},
            {"no mark", u"4125"_s, 4125.0, none},
            {"space thousands, comma", u"1 234,5"_s, 1234.5, none},
            {"no-break space thousands, point", u"1\u00A0234.5"_s, 1234.5, none},
            {"comma thousands, point", u"1,234.5"_s, 1234.5, none},
            {"point thousands, comma", u"1.234,5"_s, 1234.5, none},
            {"repeated comma", u"1,234,567"_s, 1234567.0, none},
            {"bad groups", u"4,1,25"_s, none, none},
            {"two decimal marks", u"4,12.5,1"_s, none, none},
        };
        // Pairs each locale with each text, 4 times 11 rows, with the same expectation in all four
        // locales. A row name such as "de_DE, no mark" tells both parts when one fails.
        for (const auto &[localeName, locale] : locales)
            for (const TypedNumber &t : texts)
                QTest::addRow("%s, %s", localeName, t.name)
                    << locale << t.text << t.value << t.markup;
    }
    void sameValueInEveryLocale() {
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        QFETCH(std::optional<double>, value);
        QFETCH(std::optional<double>, markup);
        // The dialogs are given no locale, so the default has to be set before they are built and
        // filled.
        QLocale::setDefault(locale);
        // A new database for each row, so the mark-up setting checked below is absent unless this
        // row saved it.
        test::TempDataModule db;
        TDM &dm = db.dm();

        TDlgInternalCurse internal;
        internal.loadFrom(dm);
        internal.markupEdit()->setText(text);
        QCOMPARE(internal.markup(), markup);
        // Saving succeeds exactly when the field reads as a value: "4125" is a number but lies
        // above the mark-up's limit of 1000, so it is refused here while the other dialogs accept
        // it.
        QCOMPARE(internal.saveTo(dm), markup.has_value());
        // The fallback of -1 equals none of the expected values, so a setting that was not written
        // cannot pass for a saved one. After a refusal the raw setting must not exist at all.
        if (markup)
            QCOMPARE(dm.GetFloatParamByID(Param::InternalCurseAddon, -1), *markup);
        else
            QVERIFY(!db.rawSetting(Param::InternalCurseAddon));

        TDlgPriceHint hint;
        hint.loadFrom(dm.PriceHint);
        // The index counts from 0, so 1 is the field behind PriceHint2Addon. One unreadable margin
        // makes settings() as a whole come back empty.
        hint.marginEdit(1)->setText(text);
        const std::optional<TPriceHintSettings> settings = hint.settings();
        QCOMPARE(settings.has_value(), value.has_value());
        if (value)
            QCOMPARE(settings->PriceHint2Addon, *value);

        TDlgCurses rates;
        rates.Edit_USD()->setText(text);
        rates.Edit_EUR()->setText(text);
        // Comparing the optionals covers both sides: the same number when one is expected, and no
        // number when the text is bad.
        QCOMPARE(rates.usd(), value);
        QCOMPARE(rates.eur(), value);
    }
};

QTEST_MAIN(NumberFieldsLocaleTest)
#include "number_fields_locale_test.moc"
