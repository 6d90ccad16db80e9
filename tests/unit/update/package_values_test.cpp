// Data rows are split and bound from their bytes, without decoding them to text first. Rows made
// by a fixed-seed generator from awkward pieces (quotes, blanks, commas, NUL, Cyrillic, numbers
// at the edges of what each type takes, dates that do not exist) must bind exactly what the text
// rules give: the comma list read from the decoded line, QString::toInt, StrToFloatEnh and the
// date read by position, in each of the file encodings. A few rows of the same pieces have
// their bound values written out, so that the text rules themselves are held too.

#include "package_test_support.h"

#include "text/comma_list.h"
#include "text/cp1251.h"
#include "text/date_value.h"
#include "text/lenient_number.h"
#include "update/package_applier.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <vector>

using namespace Qt::StringLiterals;
using namespace vexlo;
using namespace vexlo::test;

namespace {

enum class Encoding { Cp1251, Utf8, Utf16Le };

// ID, then the generated values by these types.
constexpr auto kTypes = u"int,int,str,flt,dte,int,str,flt";
constexpr auto kTemplate = u"insert into zx_pitem (ID, ITEMID, PN, ORPRICE, UNIPRICE, ZXLISTID, "
                           u"VENDCODE, ITVERID) values (?,?,?,?,?,?,?,?)";

class RowGenerator {
public:
    explicit RowGenerator(quint32 seed) : m_rng(seed) {}

    // One data row for row key `id`: the key, then seven values, some of them left out.
    QString row(int id, Encoding encoding) {
        QStringList values;
        values << intValue() << strValue(encoding) << floatValue() << dateValue() << intValue()
               << strValue(encoding) << floatValue();
        values = values.mid(0, chance(8) ? below(8) : 7);
        QString line = QString::number(id);
        if (chance(20))
            line.prepend(u" \t"_s);
        for (const QString &v : values) {
            line += blanks() + u',' + blanks();
            line += written(v);
        }
        if (chance(20))
            line += u',';
        if (chance(30))
            line.insert(1 + below(int(line.size())), QChar(0));
        return line;
    }

private:
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    bool chance(int oneIn) { return below(oneIn) == 0; }
    template <typename T, std::size_t N> const T &pick(const T (&pool)[N]) {
        return pool[std::size_t(below(int(N)))];
    }

    QString blanks() {
        static const QString pool[] = {u""_s, u""_s, u""_s, u" "_s, u"\t"_s, u"  "_s};
        return pick(pool);
    }

    // A value as the row writes it: bare when it can be, quoted (sometimes even then) when it
    // holds a quote, a comma or a blank.
    QString written(const QString &value) {
        bool mustQuote = value.isEmpty() && chance(2);
        for (QChar c : value)
            mustQuote = mustQuote || c == u'"' || c == u',' || c.unicode() <= 32;
        if (!mustQuote && !chance(4))
            return value;
        QString out = u"\""_s;
        for (QChar c : value) {
            if (c == u'"')
                out += u'"';
            out += c;
        }
        if (!chance(40)) // now and then a quote that never closes
            out += u'"';
        return out;
    }

    QString intValue() {
        static const QString pool[] = {
            u"0"_s,          u"7"_s,           u"-7"_s,         u"+8"_s,
            u"007"_s,        u"123456789"_s,   u"-123456789"_s, u"1234567890"_s,
            u"2147483647"_s, u"-2147483648"_s, u"2147483648"_s, u"99999999999"_s,
            u" 5"_s,         u"5 "_s,          u"12abc"_s,      u""_s,
            u"-"_s,          u"--1"_s,         u"0x10"_s,       u"1e3"_s,
            u"2.5"_s,        u"-0"_s,          u"٣"_s,          u"00000000000012"_s,
        };
        return pick(pool);
    }

    QString floatValue() {
        static const QString pool[] = {
            u"1.5"_s,
            u"1,5"_s,
            u"-3.25"_s,
            u"0"_s,
            u"0.0"_s,
            u"-0"_s,
            u"12."_s,
            u".5"_s,
            u"1e3"_s,
            u"1E-2"_s,
            u" 2.5 "_s,
            u"1,234.5"_s,
            u"123456789012345678901"_s,
            u"0.1"_s,
            u"3.14159265358979323846"_s,
            u"9999999999999999"_s,
            u"12345678901234567"_s,
            u"0.30000000000000004"_s,
            u"1.7976931348623157e308"_s,
            u"1e400"_s,
            u"nan"_s,
            u"inf"_s,
            u"abc"_s,
            u"\"2,25"_s,
            u"\"\"1"_s,
            u"+4"_s,
            u"1.2.3"_s,
            u""_s,
            u"45000.999988425926"_s,
            u"2,"_s,
        };
        return pick(pool);
    }

    QString dateValue() {
        static const QString pool[] = {
            u"2024-01-02 12:00:00"_s,
            u"2011-04-12 08:17:59"_s,
            u"2024-02-30 12:00:00"_s,
            u"2024-02-29 23:59:59"_s,
            u"2024-01-02 24:00:00"_s,
            u"2024-01-02"_s,
            u"0000-01-01 00:00:00"_s,
            u"2024/01/02T03:04:05"_s,
            u"2024-01-02 03:04:05 extra"_s,
            u""_s,
            u"yesterday"_s,
        };
        return pick(pool);
    }

    QString strValue(Encoding encoding) {
        static const QString pool[] = {
            u"ACME"_s,
            u"Жёсткий диск 500Gb"_s,
            u"a \"quoted\" word"_s,
            u"comma, inside"_s,
            u"tab\tinside"_s,
            u""_s,
            u"№1 — «тест»"_s,
            u"\u0098"_s,
            u"€"_s,
            u"x\u0001y"_s,
            u"ST3500418AS"_s,
            u"\"\""_s,
            u"ends with space "_s,
        };
        QString v = pick(pool);
        if (chance(3))
            v += pick(pool);
        // Characters Windows-1251 does not have become "?" there; the other encodings keep them.
        if (encoding != Encoding::Cp1251 && chance(5))
            v += u"日本 😀"_s;
        return v;
    }

    std::mt19937 m_rng;
};

QByteArray encoded(const QString &text, Encoding encoding) {
    switch (encoding) {
    case Encoding::Cp1251:
        return toCp1251(text);
    case Encoding::Utf8:
        return "\xEF\xBB\xBF" + text.toUtf8();
    case Encoding::Utf16Le: {
        QByteArray out("\xFF\xFE", 2);
        for (QChar c : text) {
            out += char(c.unicode() & 0xff);
            out += char(c.unicode() >> 8);
        }
        return out;
    }
    }
    return {};
}

QString decoded(const QByteArray &line, Encoding encoding) {
    switch (encoding) {
    case Encoding::Cp1251:
        return fromCp1251(line);
    case Encoding::Utf8:
        return QString::fromUtf8(line);
    case Encoding::Utf16Le:
        return QString(reinterpret_cast<const QChar *>(line.constData()), line.size() / 2);
    }
    return {};
}

// What one generated row must leave in the table, worked out with the text functions.
struct Expected {
    qint64 id = 0;
    qint64 itemId = 0;
    QString pn;
    double orPrice = 0;
    std::optional<double> uniPrice; // kept from the row before when the date is not valid
    qint64 listId = 0;
    QString vendCode;
    double itVer = 0;
};

int intOf(const QString &v) {
    bool ok = false;
    const int i = v.toInt(&ok);
    return ok ? i : 0;
}

double floatOf(const QString &v) {
    return StrToFloatEnh(QStringView(v).sliced(v.startsWith(u'"') ? 1 : 0));
}

class PackageValuesTest : public ::testing::TestWithParam<Encoding> {};

} // namespace

TEST_P(PackageValuesTest, RowsBindWhatTheTextRulesGive) {
    const Encoding encoding = GetParam();
    RowGenerator generator(20240305 + quint32(encoding));
    const QString templateSql = QString::fromUtf16(kTemplate);
    const QString types = QString::fromUtf16(kTypes);

    QByteArray file =
        encoded(u"query_types: "_s + types + u"\r\nquery_templ: "_s + templateSql, encoding);
    std::vector<Expected> expected;
    QStringList errors;
    std::optional<double> lastDate;
    constexpr int kRows = 2500;
    for (int id = 1; id <= kRows; ++id) {
        // Each line is encoded on its own (without a second byte-order mark) and read back the
        // way the text rules read it.
        QByteArray bytes = encoded(generator.row(id, encoding), encoding);
        if (encoding != Encoding::Cp1251)
            bytes.remove(0, encoding == Encoding::Utf8 ? 3 : 2);
        // Bytes that are no UTF-8 at all: read as replacement characters.
        if (encoding == Encoding::Utf8 && id % 97 == 0)
            bytes.insert(1 + id % int(bytes.size()), id % 2 ? "\xFF" : "\xC3");
        file += encoding == Encoding::Utf16Le ? QByteArray("\r\0\n\0", 4) : QByteArray("\r\n");
        file += bytes;

        const QStringList values = parseCommaList(decoded(bytes, encoding));
        auto value = [&values](int j) { return j < values.size() ? values[j] : QString(); };
        Expected e;
        e.id = intOf(value(0));
        e.itemId = intOf(value(1));
        e.pn = value(2);
        e.orPrice = floatOf(value(3));
        if (const std::optional<double> date = parseDateTimeByPosition(value(4))) {
            lastDate = date;
        } else {
            errors.append(u"1054: '"_s + value(4) + u"' is not a valid date and time   "_s +
                          writeCommaList(values) + u"      "_s + templateSql + u"     "_s + types);
        }
        e.uniPrice = lastDate;
        e.listId = intOf(value(5));
        e.vendCode = value(6);
        e.itVer = floatOf(value(7));
        // A NUL can cut the row key short: only rows with their own key are compared.
        if (e.id == id)
            expected.push_back(e);
    }
    ASSERT_GT(expected.size(), std::size_t(kRows) * 3 / 4);
    ASSERT_GT(errors.size(), 100);

    SqliteConnection db;
    openWithSchema(db);
    ReportLog reports;
    applyUpdateAnswer(db, answerBlock(header(u"catalog"_s, 0, 1), file), reports.fn());
    EXPECT_EQ(reports.errors(), errors);

    Statement st = db.prepare(u"select ID, ITEMID, PN, ORPRICE, UNIPRICE, ZXLISTID, VENDCODE, "
                              u"ITVERID from zx_pitem where ID = ?"_s);
    int compared = 0;
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.id);
        st.bind(1, e.id);
        if (!st.step()) {
            ADD_FAILURE() << "row not applied";
            st.reset();
            continue;
        }
        EXPECT_EQ(st.columnInt64(1), e.itemId);
        EXPECT_EQ(st.columnText(2), e.pn);
        EXPECT_EQ(st.columnDouble(3), e.orPrice);
        if (e.uniPrice) {
            EXPECT_EQ(st.columnDouble(4), *e.uniPrice);
        } else {
            EXPECT_TRUE(st.isNull(4));
        }
        EXPECT_EQ(st.columnInt64(5), e.listId);
        EXPECT_EQ(st.columnText(6), e.vendCode);
        EXPECT_EQ(st.columnDouble(7), e.itVer);
        st.reset();
        ++compared;
    }
    EXPECT_EQ(compared, int(expected.size()));
}

// Rows whose bound values are written out here, in every encoding of the file: the edges of
// each type, quoting, blanks around commas, Cyrillic, a date that does not exist and a short
// row, both of which keep the date of the row before.
TEST_P(PackageValuesTest, WrittenOutRowsBindTheirValues) {
    const Encoding encoding = GetParam();
    const QString templateSql = QString::fromUtf16(kTemplate);
    const QString types = QString::fromUtf16(kTypes);
    const QStringList rows = {
        uR"(1,2147483647,"a ""quoted"" word","1,5","2024-01-02 12:00:00",-2147483648,"comma, inside","""2,25")"_s,
        u"2 , 2147483648 ,\"Жёсткий диск 500Gb\",  -3.25\t,\"2024-02-29 23:59:59\",+8,\"\",abc"_s,
        uR"(3,007,"№1 — «тест»",0.1,"2024-02-30 12:00:00",-0,ST3500418AS,-0)"_s,
        uR"(4,-7)"_s,
        uR"(5,12abc,"x,y","1,234.5","2011-04-12 08:17:59",99999999999,"ends with space ","0,30000000000000004")"_s,
    };
    const double feb29 = 45351 + 86399.0 / 86400; // 2024-02-29 23:59:59
    const Expected expected[] = {
        {1, 2147483647, u"a \"quoted\" word"_s, 1.5, 45293.5, -2147483648LL, u"comma, inside"_s,
         2.25},
        {2, 0, u"Жёсткий диск 500Gb"_s, -3.25, feb29, 8, u""_s, 0},
        {3, 7, u"№1 — «тест»"_s, 0.1, feb29, 0, u"ST3500418AS"_s, 0},
        {4, -7, u""_s, 0, feb29, 0, u""_s, 0},
        {5, 0, u"x,y"_s, 0, 40645 + (8 * 3600 + 17 * 60 + 59) / 86400.0, 0, u"ends with space "_s,
         0.30000000000000004},
    };
    const QStringList expectedErrors = {
        u"1054: '2024-02-30 12:00:00' is not a valid date and time   "_s,
        u"1054: '' is not a valid date and time   "_s,
    };

    SqliteConnection db;
    openWithSchema(db);
    ReportLog reports;
    const QString text = u"query_types: "_s + types + u"\r\nquery_templ: "_s + templateSql +
                         u"\r\n"_s + rows.join(u"\r\n"_s);
    applyUpdateAnswer(db, answerBlock(header(u"catalog"_s, 0, 1), encoded(text, encoding)),
                      reports.fn());

    const QStringList errors = reports.errors();
    EXPECT_EQ(errors.size(), expectedErrors.size());
    for (qsizetype i = 0; i < std::min(errors.size(), expectedErrors.size()); ++i)
        EXPECT_TRUE(errors[i].startsWith(expectedErrors[i])) << errors[i].toStdString();

    Statement st = db.prepare(u"select ID, ITEMID, PN, ORPRICE, UNIPRICE, ZXLISTID, VENDCODE, "
                              u"ITVERID from zx_pitem where ID = ?"_s);
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.id);
        st.reset();
        st.bind(1, e.id);
        if (!st.step()) {
            ADD_FAILURE() << "row not applied";
            continue;
        }
        EXPECT_EQ(st.columnInt64(1), e.itemId);
        EXPECT_EQ(st.columnText(2), e.pn);
        EXPECT_DOUBLE_EQ(st.columnDouble(3), e.orPrice);
        EXPECT_DOUBLE_EQ(st.columnDouble(4), *e.uniPrice);
        EXPECT_EQ(st.columnInt64(5), e.listId);
        EXPECT_EQ(st.columnText(6), e.vendCode);
        EXPECT_DOUBLE_EQ(st.columnDouble(7), e.itVer);
    }
}

INSTANTIATE_TEST_SUITE_P(Encodings, PackageValuesTest,
                         ::testing::Values(Encoding::Cp1251, Encoding::Utf8, Encoding::Utf16Le),
                         [](const auto &info) {
                             switch (info.param) {
                             case Encoding::Cp1251:
                                 return std::string("Windows1251");
                             case Encoding::Utf8:
                                 return std::string("Utf8");
                             case Encoding::Utf16Le:
                                 return std::string("Utf16");
                             }
                             return std::string();
                         });
