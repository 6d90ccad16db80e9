/*
 * Checks the data formats of the network code: zlib decompression, the encoding of report fields,
 * and the currency request and its answer. Everything runs on data in memory, without a
 * connection.
 */
#include "test_support.h"

#include "update/decompress.h"
#include "update/network_workers.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <zlib.h>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

// compressBound gives the largest size the result can have; compress2 then stores the real size,
// and the buffer is cut to it.
QByteArray deflate(const QByteArray &data) {
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &size,
              reinterpret_cast<const Bytef *>(data.constData()), uLong(data.size()), 6);
    out.resize(qsizetype(size));
    return out;
}

} // namespace

TEST(DecompressStream, InflatesFromTheCurrentPositionAndRejectsDamage) {
    QByteArray text;
    for (int i = 0; i < 20000; ++i)
        text += "line " + QByteArray::number(i) + "\r\n";
    QByteArray source = "HEAD" + deflate(text);
    QBuffer in(&source), out;
    in.open(QIODevice::ReadOnly);
    // Skips the four bytes of HEAD, which are not zlib data, so the call passes only if it starts
    // at the device's current position.
    in.seek(4);
    out.open(QIODevice::WriteOnly);
    DecompressStream(in, out);
    EXPECT_EQ(out.data(), text);
    EXPECT_EQ(inflateZlib(deflate(text)), text);

    QByteArray damaged = deflate(text);
    // Flips bits in the middle of the stream, so its start still looks valid and the damage shows
    // up only while inflating.
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x5a);
    EXPECT_THROW(inflateZlib(damaged), DecompressError);
    EXPECT_THROW(inflateZlib(deflate(text).left(100)), DecompressError) << "truncated";
    EXPECT_THROW(inflateZlib(QByteArray("not zlib at all")), DecompressError);
    // Empty input is an error, not an empty result.
    EXPECT_THROW(inflateZlib(QByteArray()), DecompressError);
}

// A character beyond U+FFFF gives two numbers, one for each surrogate: U+1F600 becomes 55357 and
// 56832.
TEST(ReportField, EveryUnitAsHashAndDecimal) {
    EXPECT_EQ(encodeReportField(u"Ab"_s), u"#65#98"_s);
    EXPECT_EQ(encodeReportField(u"Ошибка"_s), u"#1054#1096#1080#1073#1082#1072"_s);
    EXPECT_EQ(encodeReportField(u""_s), u""_s);
    EXPECT_EQ(encodeReportField(u"a\U0001F600"_s), u"#97#55357#56832"_s) << "UTF-16 units";
}

// Both decimal marks are accepted, and a missing tag or an unreadable number gives 0. With the
// euro placed first, nothing is left to find after the dollar, so it stays 0.
TEST(CurrencyAnswer, RatesReadFromTheirTags) {
    const struct {
        QString response;
        double usd, eur;
    } cases[] = {
        {u"<rates><USD>31.2574</USD><EUR>44,1234</EUR></rates>"_s, 31.2574, 44.1234},
        {u"<USD>3</USD><EUR>40</EUR>"_s, 3, 40},
        {u"<EUR>40</EUR><USD>31</USD>"_s, 31, 0}, // the euro is looked for after the dollar
        {u""_s, 0, 0},
        {u"<html>Server error</html>"_s, 0, 0},
        {u"<USD>abc</USD><EUR>1.2.3</EUR>"_s, 0, 0},
    };
    for (const auto &c : cases) {
        const auto [usd, eur] = TCurseUpdateThread::parseRates(c.response);
        EXPECT_DOUBLE_EQ(usd, c.usd) << c.response.toStdString();
        EXPECT_DOUBLE_EQ(eur, c.eur) << c.response.toStdString();
    }
    // Day and month are written without leading zeros.
    EXPECT_EQ(TCurseUpdateThread::requestQuery(QDate(2011, 3, 5)), u"?d=5&m=3&y=2011"_s);
}
