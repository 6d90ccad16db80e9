// The formatted number fields of the settings dialogs: how values are shown in English and
// Russian number forms, and which typed texts read back as numbers.

#include "widgets/number_field.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace vexlo;

// Lets the test table hold the format in a QVariant for addColumn and QFETCH. The macro
// specialises a Qt template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(NumberFieldFormat)

namespace {

// Groups thousands with a comma and marks decimals with a point; the German form below swaps the
// two, which makes the pair a good test for guessing a mark's role.
QLocale english() {
    return QLocale(QLocale::English, QLocale::UnitedStates);
}
// Groups thousands with a no-break space, U+00A0, and marks decimals with a comma.
QLocale russian() {
    return QLocale(QLocale::Russian, QLocale::Russia);
}
QLocale german() {
    return QLocale(QLocale::German, QLocale::Germany);
}

} // namespace

class NumberFieldTest : public QObject {
    Q_OBJECT
private slots:
    void format_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<NumberFieldFormat>("format");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        // The percent formats have two decimals, a sign and a percent character, and the spaced
        // one puts a space after the sign. The rate format has four decimals and no plus.
        const auto pct = NumberFieldFormat::percentSigned();
        const auto spaced = NumberFieldFormat::percentSignedSpaced();
        const auto rate = NumberFieldFormat::rate();
        QTest::newRow("plus") << 4.0 << pct << english() << u"+4.00%"_s;
        QTest::newRow("zero has the plus") << 0.0 << pct << english() << u"+0.00%"_s;
        QTest::newRow("minus") << -2.0 << pct << english() << u"-2.00%"_s;
        // The sign is that of the rounded number: -0.001 becomes 0.00 at two decimals and so takes
        // the plus of zero, not "-0.00%".
        QTest::newRow("tiny negative shows as zero") << -0.001 << pct << english() << u"+0.00%"_s;
        QTest::newRow("spaced") << 5.0 << spaced << english() << u"+ 5.00%"_s;
        QTest::newRow("spaced minus") << -12.5 << spaced << english() << u"- 12.50%"_s;
        QTest::newRow("thousands") << 1234.5 << pct << english() << u"+1,234.50%"_s;
        QTest::newRow("russian") << 1234.5 << pct << russian() << u"+1\u00A0234,50%"_s;
        QTest::newRow("rate") << 92.5 << rate << english() << u"92.5000"_s;
        QTest::newRow("rate russian") << 0.0 << rate << russian() << u"0,0000"_s;
    }
    void format() {
        QFETCH(double, value);
        QFETCH(NumberFieldFormat, format);
        QFETCH(QLocale, locale);
        // QTEST compares with the "text" column of the current row, so that column needs no
        // QFETCH.
        QTEST(formatNumberField(value, format, locale), "text");
    }

    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("value");
        QTest::newRow("as shown") << u"+4.00%"_s << english() << true << 4.0;
        QTest::newRow("as shown, spaced") << u"- 12.50%"_s << english() << true << -12.5;
        QTest::newRow("bare") << u"7"_s << english() << true << 7.0;
        // A single comma is read as the decimal mark although English uses it for thousands.
        QTest::newRow("comma in english") << u"4,5"_s << english() << true << 4.5;
        // With two different marks the last one is the decimal mark, so the comma here groups
        // thousands.
        QTest::newRow("thousands english") << u"+1,234.50%"_s << english() << true << 1234.5;
        QTest::newRow("russian as shown") << u"+1\u00A0234,50%"_s << russian() << true << 1234.5;
        QTest::newRow("point in russian") << u"1.5"_s << russian() << true << 1.5;
        QTest::newRow("leading point") << u".5"_s << english() << true << 0.5;
        // The value in rows marked invalid is a filler; parse() compares it just for valid ones.
        QTest::newRow("empty") << QString() << english() << false << 0.0;
        QTest::newRow("sign only") << u"-"_s << english() << false << 0.0;
        QTest::newRow("letters") << u"x1"_s << english() << false << 0.0;
        // Refused although general number parsers accept it as 1000.
        QTest::newRow("exponent") << u"1e3"_s << english() << false << 0.0;
        QTest::newRow("inner minus") << u"1-2"_s << english() << false << 0.0;
        // A repeated mark could only separate thousands, and "2" and "3" are not groups of three
        // digits.
        QTest::newRow("two marks") << u"1.2.3"_s << english() << false << 0.0;
        QTest::newRow("infinity") << u"inf"_s << english() << false << 0.0;
        // One mark is the decimal mark in every locale, three decimals included.
        QTest::newRow("comma, three decimals, english") << u"4,125"_s << english() << true << 4.125;
        QTest::newRow("comma, three decimals, C") << u"4,125"_s << QLocale::c() << true << 4.125;
        QTest::newRow("point, three decimals, german") << u"4.125"_s << german() << true << 4.125;
        QTest::newRow("point, three decimals, russian") << u"4.125"_s << russian() << true << 4.125;
        // Digits may be missing after the mark, or before it as in ".5", but not on both sides, as
        // the next row shows.
        QTest::newRow("trailing mark") << u"4,"_s << english() << true << 4.0;
        QTest::newRow("mark only") << u","_s << english() << false << 0.0;
        // Thousands only where the mark cannot be the decimal mark.
        QTest::newRow("german as shown") << u"+1.234,50%"_s << german() << true << 1234.5;
        // The order of the marks decides, not the locale: the comma is last, so it is the decimal
        // mark and the point groups thousands.
        QTest::newRow("german form in english") << u"1.234,5"_s << english() << true << 1234.5;
        QTest::newRow("english form in german") << u"1,234.5"_s << german() << true << 1234.5;
        QTest::newRow("space groups") << u"1 234,5"_s << english() << true << 1234.5;
        // A number has one decimal mark at most, so a mark that occurs twice must be grouping: 1,
        // 234 and 567 make 1234567, even in Russian.
        QTest::newRow("repeated comma") << u"1,234,567"_s << russian() << true << 1234567.0;
        QTest::newRow("repeated point") << u"1.234.567,25"_s << QLocale::c() << true << 1234567.25;
        QTest::newRow("short group") << u"1,23.5"_s << english() << false << 0.0;
        // The first group may have one to three digits; four in front of a grouping mark make the
        // text invalid.
        QTest::newRow("long first group") << u"1234,567.5"_s << english() << false << 0.0;
        // The comma comes last and would be the decimal mark, which leaves "5" as a thousands
        // group of one digit.
        QTest::newRow("mark after the decimal") << u"1.5,234"_s << english() << false << 0.0;
        QTest::newRow("two decimal marks") << u"1,234.5.6"_s << english() << false << 0.0;
        QTest::newRow("repeated, bad group") << u"1,2345,678"_s << english() << false << 0.0;
    }
    void parse() {
        QFETCH(QString, text);
        QFETCH(QLocale, locale);
        QFETCH(bool, valid);
        // The format is fixed here, so bare and unsigned texts are also read through the signed
        // percent format.
        const std::optional<double> v =
            parseNumberField(text, NumberFieldFormat::percentSigned(), locale);
        QCOMPARE(v.has_value(), valid);
        // An empty optional must not be dereferenced, so the value is compared just where one is
        // expected.
        if (valid)
            QTEST(*v, "value");
    }

    // What the field shows reads back as the value shown, in both number forms.
    void shownTextReadsBack_data() {
        // The values have at most two decimals, so no format rounds them and the number read back
        // can equal the original. 1234567.5 brings in repeated grouping, and -2.25 the minus with
        // and without the space.
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("english") << english();
        QTest::newRow("russian") << russian();
        QTest::newRow("german") << german();
        QTest::newRow("C") << QLocale::c();
    }
    void shownTextReadsBack() {
        QFETCH(QLocale, locale);
        for (const auto &format :
             {NumberFieldFormat::percentSigned(), NumberFieldFormat::percentSignedSpaced(),
              NumberFieldFormat::rate()})
            for (double v : {0.0, 4.0, -2.25, 1234567.5, 0.01}) {
                const QString shown = formatNumberField(v, format, locale);
                const std::optional<double> back = parseNumberField(shown, format, locale);
                // Checked before the dereference below; on failure it prints the shown text, which
                // tells which format and value were refused.
                QVERIFY2(back.has_value(), qPrintable(shown));
                QCOMPARE(*back, v);
            }
    }
};

QTEST_MAIN(NumberFieldTest)
#include "number_field_test.moc"
