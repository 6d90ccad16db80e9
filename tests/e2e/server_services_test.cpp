// The server's other answers over HTTP: version check, rates, error reports, price files and
// the news page; the request log and the two fault flags.

#include "package_reader.h"
#include "server_fixture.h"

#include "day_publisher.h"

#include "db/sqlite_connection.h"
#include "text/comma_list.h"
#include "text/cp1251.h"

#include <QElapsedTimer>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>

using namespace vexlo;
using namespace vexlo::test;

namespace {

// The field encoding as a client writes it: every UTF-16 unit as "#" and its decimal value.
std::string hashEncode(const QString &text) {
    // A1 becomes #65#49. A character beyond U+FFFF gives two groups, one for each surrogate.
    std::string out;
    for (QChar c : text)
        out += "#" + std::to_string(c.unicode());
    return out;
}

// The rate reading rule of the client: the number after the tag, up to the next "<".
double rateAfter(const QString &text, const QString &tag, qsizetype &from) {
    // Moves from on to the "<" that ends the number, so that the next call searches behind it.
    // From <USD>28,50</USD> it returns 28.5. A missing tag gives 0 and leaves from alone.
    const qsizetype at = text.indexOf(tag, from);
    if (at < 0)
        return 0;
    const qsizetype start = at + tag.size();
    const qsizetype end = text.indexOf(u'<', start);
    from = end;
    return text.mid(start, end - start).replace(u',', u'.').toDouble();
}

} // namespace

// The cases put the limit at version 3: 1 and 2 are told of a newer client, 3 and 4 are not. A
// version that is missing or no number, or a user id such as 1e3, must give 400.
TEST(ServerServices, VersionCheckTellsOlderClientsOnly) {
    ServedDataSet data(1000);
    struct Case {
        const char *query;
        int status;
        bool newer;
    };
    const Case cases[] = {
        {"?USERID=5&CLIENTVER=1", 200, true},    {"?USERID=5&CLIENTVER=2", 200, true},
        {"?USERID=5&CLIENTVER=3", 200, false},   {"?USERID=0&CLIENTVER=4", 200, false},
        {"?USERID=5&CLIENTVER=x", 400, false},   {"?USERID=5", 400, false},
        {"?USERID=1e3&CLIENTVER=3", 400, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        const Reply r =
            data.get(QStringLiteral("/zx2/check_client_ver3.php") + QString::fromLatin1(c.query));
        EXPECT_EQ(r.status, c.status);
        // The prefix is exactly 14 bytes long. Since newer is false for the refused queries too,
        // an error answer must not begin with it either.
        EXPECT_EQ(r.body.left(14) == "Response: new ", c.newer);
    }
}

// Asks for rates over HTTP and compares them with the row read straight from the publisher
// database. Dates outside the sixty published days must fall back to the nearest end.
TEST(ServerServices, RatesAreThePublishedOnesOfTheDay) {
    ServedDataSet data(1000);
    SqliteConnection db(data.publisherDb());
    db.open(SqliteConnection::Access::ReadOnly, SqliteConnection::Threading::SingleThread);
    struct Case {
        QDate asked;
        QDate published; // the day whose rates must come back
    };
    const Case cases[] = {
        {QDate(2011, 4, 11), QDate(2011, 4, 11)}, // the newest day
        {QDate(2011, 3, 5), QDate(2011, 3, 5)},
        {QDate(2011, 2, 11), QDate(2011, 2, 11)}, // the oldest of the sixty days
        {QDate(2011, 4, 20), QDate(2011, 4, 11)}, // after the last day: the last rates
        {QDate(2010, 1, 1), QDate(2011, 2, 11)},  // before the first: the first rates
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.asked.toString(Qt::ISODate).toStdString());
        const Reply r = data.get(QStringLiteral("/1/currencies.php?d=%1&m=%2&y=%3")
                                     .arg(c.asked.day())
                                     .arg(c.asked.month())
                                     .arg(c.asked.year()));
        EXPECT_EQ(r.status, 200);
        auto st = db.prepare(QStringLiteral("SELECT USD, EUR FROM pub_rate WHERE DTE = ?"));
        // DTE holds days counted from 1899-12-30, so 2011-04-11 is 40644.
        st.bind(1, int(QDate(1899, 12, 30).daysTo(c.published)));
        // Without a row there are no columns to compare; the case is marked failed and the others
        // still run.
        if (!st.step()) {
            ADD_FAILURE() << "no published rates of that day";
            continue;
        }
        const QString text = fromCp1251(r.body);
        // Shared by both calls, so the EUR rate is looked for only after the USD one and the
        // answer has to list them in that order.
        qsizetype at = 0;
        const double usd = rateAfter(text, QStringLiteral("<USD>"), at);
        const double eur = rateAfter(text, QStringLiteral("<EUR>"), at);
        EXPECT_NEAR(usd, st.columnDouble(0), 1e-9);
        EXPECT_NEAR(eur, st.columnDouble(1), 1e-9);
        // A tag that is not found reads as 0, so this makes sure that a real rate was parsed.
        EXPECT_GT(usd, 5);
    }
    // A date that does not exist, a missing year and a day that is no number are refused, not
    // moved to the nearest published day.
    for (const char *bad : {"?d=31&m=2&y=2011", "?d=1&m=1", "?d=a&m=1&y=2011"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(data.get(QStringLiteral("/1/currencies.php") + QString::fromLatin1(bad)).status,
                  400);
    }
}

// Posts reports in both form encodings and reads them back from the publisher database, then
// checks that malformed fields leave no trace there.
TEST(ServerServices, ReportsAreDecodedAndStoredBeforeSaved) {
    ServedDataSet data(1000);
    // The third cell holds a comma, quotes, a semicolon and Cyrillic, so the text has to survive
    // both the quoting of the comma list and the field encoding to compare equal later.
    const QString report =
        writeCommaList({QStringLiteral("12345"), QStringLiteral("ST3500418AS"),
                        QStringLiteral("Цена «неверна», см. \"прайс\"; ошибка")});
    const QString email = QStringLiteral("user@example.org");
    // Url-encoded and multipart forms both carry the three fields.
    Reply form = data.postForm(
        QStringLiteral("/it_zx/report.php"),
        {{"USERID", "77"}, {"EMAIL", hashEncode(email)}, {"REPORT", hashEncode(report)}});
    EXPECT_EQ(form.status, 200);
    EXPECT_EQ(form.body, QByteArray("saved"));
    Reply multipart =
        data.postMultipart(QStringLiteral("/it_zx/report.php"),
                           {{"USERID", "78", "", ""},
                            {"EMAIL", "", "", ""},
                            {"REPORT", hashEncode(QStringLiteral("Ошибка")), "", ""}});
    EXPECT_EQ(multipart.body, QByteArray("saved"));
    // Pins the test's own encoder to a written-out value; if it were wrong, the stored texts could
    // not be judged by it.
    EXPECT_EQ(hashEncode(QStringLiteral("Ошибка")), "#1054#1096#1080#1073#1082#1072");

    EXPECT_EQ(queryText(data.publisherDb(),
                        QStringLiteral("SELECT REPORT FROM pub_report WHERE USERID = 77")),
              report);
    EXPECT_EQ(queryText(data.publisherDb(),
                        QStringLiteral("SELECT EMAIL FROM pub_report WHERE USERID = 77")),
              email);
    EXPECT_EQ(queryText(data.publisherDb(),
                        QStringLiteral("SELECT REPORT FROM pub_report WHERE USERID = 78")),
              QStringLiteral("Ошибка"));
    EXPECT_EQ(queryInt(data.publisherDb(),
                       QStringLiteral(
                           "SELECT COUNT(*) FROM pub_report WHERE USERID = 78 AND EMAIL = ''")),
              1);

    // Nothing is stored, and "saved" is not said, for fields that are not what a client sends.
    const httplib::Params bad[] = {
        {{"USERID", "x"}, {"EMAIL", ""}, {"REPORT", "#65"}},
        {{"USERID", "1"}, {"EMAIL", ""}, {"REPORT", "#65#"}},
        {{"USERID", "1"}, {"EMAIL", "plain"}, {"REPORT", "#65"}},
        {{"USERID", "1"}, {"EMAIL", ""}, {"REPORT", "#99999999"}},
        {{"USERID", "1"}, {"EMAIL", ""}},
    };
    // In order: a user id that is no number, a # without digits, an email that is not encoded, a
    // value above 65535 and thus no UTF-16 unit, and a missing REPORT.
    for (const auto &fields : bad) {
        const Reply r = data.postForm(QStringLiteral("/it_zx/report.php"), fields);
        EXPECT_NE(r.body, QByteArray("saved"));
    }
    // The two rows are the accepted posts from above, so none of the five refused ones was stored.
    EXPECT_EQ(queryInt(data.publisherDb(), QStringLiteral("SELECT COUNT(*) FROM pub_report")), 2);
}

// Fetches every price file listed in the publisher database and checks its lines one by one:
// numbering, number of cells, and agreement with the stored lines and positions.
TEST(ServerServices, PriceFilesHoldTheirPublishedLines) {
    ServedDataSet data(2000);
    server::PublishDayOptions options;
    options.dataDir = data.dataDir();
    // Publishes a further day while the server is already running, so the list below holds both
    // current and superseded files.
    server::publishDay(options);
    SqliteConnection db(data.publisherDb());
    db.open(SqliteConnection::Access::ReadOnly, SqliteConnection::Threading::SingleThread);
    // Every file, the superseded ones of the first day too.
    auto files =
        db.prepare(QStringLiteral("SELECT f.ID, f.PRICEID, f.CURRENT, v.COLCOUNT FROM "
                                  "pub_pricefile f JOIN pub_format v ON v.ID = f.FORMATID"));
    int checked = 0;
    while (files.step()) {
        const int fileId = files.columnInt(0);
        SCOPED_TRACE(fileId);
        const Reply r =
            data.get(QStringLiteral("/zx3/getprice.php?USERID=42&FILEID=%1").arg(fileId));
        EXPECT_EQ(r.status, 200);
        QByteArray text;
        // The skip also leaves checked as it is, so a file that does not inflate counts towards
        // nothing at the end.
        if (!inflateZlib(r.body, text)) {
            ADD_FAILURE() << "the price file does not inflate";
            continue;
        }
        // The text must end with a line end, which makes the last piece empty: a and b, each with
        // CR LF, split into a, b and an empty string. That piece is taken off before the loop.
        QStringList lines = fromCp1251(text).split(QStringLiteral("\r\n"));
        EXPECT_TRUE(lines.takeLast().isEmpty());
        int comments = 0;
        int commentsAmidLines = 0;
        int shortTitles = 0;
        bool cyrillic = false;
        QSet<int> positions;
        // The number that the next line other than a comment must carry in its first cell.
        int expectedLine = 1;
        for (const QString &line : lines) {
            for (QChar c : line)
                cyrillic = cyrillic || (c >= QChar(0x0410) && c <= QChar(0x044F));
            if (line.startsWith(QStringLiteral("#####"))) {
                ++comments;
                // Adds 1 only once a numbered line has been seen, so comments at the head of the
                // file do not count.
                commentsAmidLines += expectedLine > 1;
                continue;
            }
            const QStringList cells = parseCommaList(line);
            // A full line has two leading cells and then COLCOUNT columns. With COLCOUNT 5 that
            // makes 7, so a title of 4 cells counts as short.
            if (cells.value(1).toInt() <= 0 && cells.size() < 2 + files.columnInt(3))
                ++shortTitles;
            // Numbers must run from 1 without gaps or repeats. Comment lines take no number, as
            // they have left the loop body above.
            EXPECT_EQ(cells.value(0).toInt(), expectedLine++);
            // Position lines fill every column; section titles may stop early.
            const qsizetype columns = 2 + files.columnInt(3);
            // The second cell holds the position's id; zero, a negative number or text that is no
            // number marks a section title.
            const bool position = cells.value(1).toInt() > 0;
            if (position)
                positions.insert(cells[1].toInt());
            // The minimum of three cells holds for both kinds; beyond it a position needs the
            // exact width, while a title may have fewer cells but not more.
            const bool fits =
                cells.size() >= 3 && (position ? cells.size() == columns : cells.size() <= columns);
            EXPECT_TRUE(fits) << cells.size() << " cells for " << columns
                              << " columns: " << line.toStdString();
            if (!fits)
                break; // one bad line of a file is enough to see the fault
        }
        EXPECT_GE(comments, 1);
        // What the viewer must cope with is all there: notes between the lines, section titles
        // that are no position and stop before the last column, Cyrillic in Windows-1251.
        if (expectedLine > 1) {
            EXPECT_GE(commentsAmidLines, 1);
            EXPECT_GE(shortTitles, 1);
            EXPECT_TRUE(cyrillic);
        }
        // The counter stands one past the last line, so 40 numbered lines leave it at 41. Comments
        // are in neither count.
        EXPECT_EQ(
            expectedLine - 1,
            queryInt(
                data.publisherDb(),
                QStringLiteral("SELECT COUNT(*) FROM pub_fileline WHERE FILEID = %1").arg(fileId)));
        if (files.columnInt(2) == 1) {
            // Every offer of the current file is one line, named by its default column's position.
            EXPECT_EQ(qint64(positions.size()),
                      queryInt(data.publisherDb(),
                               QStringLiteral("SELECT COUNT(DISTINCT LINEKEY) FROM pub_position "
                                              "WHERE PRICEID = %1")
                                   .arg(files.columnInt(1))));
            QList<int> unnamed;
            // Each id must belong to exactly one position of this file in a column marked as
            // default. Misses are collected, so a systematic fault gives one message with a count
            // and not one for each line.
            for (int id : positions) {
                if (queryInt(data.publisherDb(),
                             QStringLiteral("SELECT COUNT(*) FROM pub_position p JOIN pub_pricecol "
                                            "c ON c.ID = p.ITVERID "
                                            "WHERE p.ID = %1 AND c.DEFLT = 1 AND p.FILEID = %2")
                                 .arg(id)
                                 .arg(fileId)) != 1)
                    unnamed.append(id);
            }
            EXPECT_TRUE(unnamed.isEmpty())
                << unnamed.size() << " lines not named by one offer of the default column, "
                << "the first: " << unnamed.value(0);
        }
        ++checked;
    }
    // Without this the test would pass on an empty list, because all the checks sit inside the
    // loop.
    EXPECT_GE(checked, 8); // two days of files
    EXPECT_EQ(data.get(QStringLiteral("/zx3/getprice.php?USERID=42&FILEID=99999")).status, 404);
    // The id decodes to "1 or 1". It must be refused as no number, with 400, and not be looked up
    // like the unknown id before it, which gives 404.
    EXPECT_EQ(data.get(QStringLiteral("/zx3/getprice.php?USERID=42&FILEID=1%20or%201")).status,
              400);
}

// Sends four different requests and the news page once more, then expects five log lines, each
// with the status of its answer.
TEST(ServerServices, EveryRequestLeavesOneLogLine) {
    ServedDataSet data(1000);
    const QStringList paths = {
        QStringLiteral("/news.php"), QStringLiteral("/1/currencies.php?d=1&m=4&y=2011"),
        QStringLiteral("/zx3/getprice.php?USERID=1&FILEID=1"), QStringLiteral("/nothing-here")};
    for (const QString &p : paths)
        data.get(p);
    const Reply news = data.get(QStringLiteral("/news.php"));
    EXPECT_TRUE(
        QString::fromUtf8(news.body).contains(QStringLiteral("Обновление каталога от 11.04.2011")));
    // The wait may give up early with fewer lines, so the size is asserted before the lines are
    // searched.
    const QStringList log = data.waitForLogLines(paths.size() + 1);
    ASSERT_EQ(log.size(), paths.size() + 1);
    // A line is written once its answer has gone out, so a slower answer may log after the
    // next request's: each request is looked for among the lines, not at its position.
    for (qsizetype i = 0; i < paths.size(); ++i) {
        // Index 3 is the path that the server does not know; it must be logged like the others,
        // but with 404.
        const QString status = i == 3 ? QStringLiteral(" 404 ") : QStringLiteral(" 200 ");
        // The space after the path makes the match end there, so a longer path or query that
        // begins the same way is not counted.
        const QStringList lines = log.filter(QStringLiteral(" GET ") + paths[i] + u' ');
        const qsizetype expected = i == 0 ? 2 : 1; // the news page was asked twice
        EXPECT_EQ(lines.size(), expected) << paths[i].toStdString();
        for (const QString &line : lines)
            EXPECT_TRUE(line.contains(status)) << line.toStdString();
    }
}

// Checks the fail rate by exact counts and the delay by a lower bound on the time one answer
// takes.
TEST(ServerServices, FaultFlagsFailAShareOfRequestsAndSlowAnswers) {
    struct Case {
        double failRate;
        int requests;
        int failures;
    };
    for (const Case &c : {Case{1.0, 4, 4}, Case{0.25, 8, 2}, Case{0.5, 6, 3}, Case{0.0, 4, 0}}) {
        SCOPED_TRACE(c.failRate);
        server::ServerOptions options;
        options.failRate = c.failRate;
        // Each case gets a server of its own, so no earlier requests affect its count. The
        // expected numbers are exact: a rate of 0.25 must fail 2 requests of 8, which a random
        // draw would not guarantee.
        ServedDataSet data(1000, options);
        int failed = 0;
        for (int i = 0; i < c.requests; ++i) {
            const Reply r = data.get(QStringLiteral("/1/currencies.php?d=1&m=4&y=2011"));
            if (r.status == 503)
                ++failed;
            else
                EXPECT_EQ(r.status, 200);
        }
        EXPECT_EQ(failed, c.failures);
        // Requests failed on purpose must be logged as well, with the status that the client saw.
        EXPECT_EQ(data.waitForLogLines(c.requests).filter(QStringLiteral(" 503 ")).size(),
                  c.failures);
    }

    server::ServerOptions slow;
    slow.delayMs = 300;
    ServedDataSet data(1000, slow);
    QElapsedTimer timer;
    // Started after the fixture is up, so that generating the data does not count as delay.
    timer.start();
    const Reply r = data.get(QStringLiteral("/zx2/check_client_ver3.php?USERID=1&CLIENTVER=3"));
    EXPECT_EQ(r.status, 200);
    // Only the lower bound is checked, since a busy machine may take any amount of time longer.
    EXPECT_GE(timer.elapsed(), 300);
}
