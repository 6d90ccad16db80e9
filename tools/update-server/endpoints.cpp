/*
 * Answers the update server's HTTP requests with one function per route, which refuses a malformed
 * query before it touches the database. A valid request opens its own connection, reads or writes
 * through it and replies with windows-1251 text, a UTF-8 page or binary data. Update packages are
 * planned and built inside one transaction, then streamed piece by piece after the handler has
 * returned and its connection is closed. An exception thrown by a handler becomes a 500 text
 * answer in the wrapper applied at registration.
 */
#include "endpoints.h"

#include "answer_builder.h"
#include "price_file.h"
#include "publisher_db.h"
#include "report_codec.h"
#include "update_request.h"

#include "db/sqlite_connection.h"
#include "text/cp1251.h"
#include "text/date_value.h"

#include <QDateTime>
#include <QFile>

#include <httplib.h>
#include <sqlite3.h>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace vexlo::server {

namespace {

// The charset named here has to match the conversion in answerText, or Cyrillic text would arrive
// garbled.
const char *const kText = "text/plain; charset=windows-1251";
const char *const kBinary = "application/octet-stream";

// The connection lives inside one handler call and is never shared, so SingleThread mode is
// enough. The generator has to have made the database before, since this access mode, unlike the
// generator's, does not ask for creation.
std::unique_ptr<SqliteConnection> openPublisher(const QString &dataDir) {
    auto db = std::make_unique<SqliteConnection>(publisherDbPath(dataDir));
    db->open(SqliteConnection::Access::ReadWrite, SqliteConnection::Threading::SingleThread);
    // publish-day may hold the write lock for a while; readers are not blocked (WAL), writers
    // of reports wait for it.
    sqlite3_busy_timeout(db->handle(), 15000);
    return db;
}

void answerText(httplib::Response &res, const QString &text, int status = 200) {
    res.status = status;
    const QByteArray bytes = toCp1251(text);
    res.set_content(bytes.constData(), size_t(bytes.size()), kText);
}

// A missing key gives an empty string, so callers that must tell absent from empty ask has_param
// first.
QString param(const httplib::Request &req, const char *key) {
    return QString::fromUtf8(req.get_param_value(key));
}

// A form field of a POST, multipart or url-encoded.
std::optional<QString> formField(const httplib::Request &req, const char *key) {
    // Multipart fields are kept apart from the url-encoded parameters, so both places are
    // searched, multipart first.
    if (req.has_file(key))
        return QString::fromUtf8(req.get_file_value(key).content);
    if (req.has_param(key))
        return param(req, key);
    // An absent field is nullopt, while a field sent empty is an empty string; report() relies on
    // the difference for EMAIL.
    return std::nullopt;
}

std::optional<int> intParam(const httplib::Request &req, const char *key) {
    // The parsed number is checked against the int range before the cast, so an oversized value is
    // refused like bad text instead of wrapping to another ID.
    const auto v = parseNumber(param(req, key));
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*v);
}

// The answer's pieces sent in order; the cached files are opened before the answer starts,
// so a package file replaced meanwhile is still read whole.
struct AnswerStream {
    std::vector<AnswerPiece> pieces;
    // Parallel to pieces: a null entry marks a piece whose bytes are in memory, which keeps one
    // index valid for all three vectors.
    std::vector<std::unique_ptr<QFile>> files;
    // Offset of each piece within the whole answer; sizes 100 and 300 give starts 0 and 100 and a
    // total of 400.
    std::vector<qint64> starts;
    qint64 total = 0;
};

void checkClientVersion(const EndpointContext &ctx, const httplib::Request &req,
                        httplib::Response &res) {
    const auto version = intParam(req, "CLIENTVER");
    // USERID may be left out, but if it is sent it has to be a number.
    if (!version || (req.has_param("USERID") && !intParam(req, "USERID"))) {
        answerText(res, u"Response: error, bad request"_s, 400);
        return;
    }
    // With latestClientVersion 3, CLIENTVER=2 is told about version 3, while 3 and anything higher
    // count as current.
    if (*version < ctx.latestClientVersion)
        answerText(res, u"Response: new client version "_s +
                            QString::number(ctx.latestClientVersion) + u" is available"_s);
    else
        answerText(res, u"Response: current"_s);
}

// The request's query, or a refusal already answered.
std::optional<UpdateRequest> requestOrRefuse(const httplib::Request &req, httplib::Response &res) {
    QString error;
    auto request =
        parseUpdateRequest([&req](const char *k) { return req.get_param_value(k); }, &error);
    // The refusal is already written to res at this point, so a caller that gets nullopt must
    // return without answering again.
    if (!request)
        answerText(res, u"Response: error, "_s + error, 400);
    return request;
}

void checkUpdates(const EndpointContext &ctx, const httplib::Request &req, httplib::Response &res) {
    const auto request = requestOrRefuse(req, res);
    if (!request)
        return;
    auto db = openPublisher(ctx.dataDir);
    // The transaction gives all reads of the plan one snapshot, so a day published meanwhile
    // cannot be seen by half of them.
    db->exec(u"BEGIN"_s);
    const auto plans = planAnswer(*db, *request);
    db->exec(u"COMMIT"_s);
    // One line per planned block, with the word "full" where the block starts from 0. With nothing
    // planned the body is empty and the status stays 200.
    QString text;
    for (const BlockPlan &plan : plans)
        text += u"Response: successfully "_s + (plan.from == 0 ? u"full "_s : QString()) +
                headerRecord(plan) + u"|<br>"_s;
    answerText(res, text);
}

void getUpdates(const EndpointContext &ctx, const httplib::Request &req, httplib::Response &res) {
    const auto request = requestOrRefuse(req, res);
    if (!request)
        return;
    auto db = openPublisher(ctx.dataDir);
    db->exec(u"BEGIN"_s);
    auto stream = std::make_shared<AnswerStream>();
    try {
        // Planning and building share the transaction, so the pieces match the plan even if a new
        // package is published in between.
        stream->pieces = buildAnswer(*db, *ctx.cache, planAnswer(*db, *request));
        db->exec(u"COMMIT"_s);
    } catch (...) {
        db->exec(u"ROLLBACK"_s);
        throw;
    }
    if (stream->pieces.empty()) {
        answerText(res, u"Response: no updates"_s);
        return;
    }
    // Pieces are laid end to end, and every file is opened here, before the content provider is
    // set. A file that cannot be opened therefore still gives a 500 answer rather than a body cut
    // short.
    for (const AnswerPiece &piece : stream->pieces) {
        stream->starts.push_back(stream->total);
        stream->total += piece.size;
        std::unique_ptr<QFile> file;
        if (!piece.file.isEmpty()) {
            file = std::make_unique<QFile>(piece.file);
            if (!file->open(QIODevice::ReadOnly))
                throw std::runtime_error("package file vanished");
        }
        stream->files.push_back(std::move(file));
    }
    // The provider runs after this function has returned, so it holds the stream through a shared
    // pointer. That pointer also keeps the lambda copyable, which the unique file pointers alone
    // would not allow.
    res.set_content_provider(
        size_t(stream->total), kBinary,
        [stream](size_t offset, size_t length, httplib::DataSink &sink) {
            // Finds the last piece starting at or before the offset. With starts 0 and 100, offset
            // 99 is in piece 0 and offset 100 is byte 0 of piece 1.
            std::size_t i = 0;
            while (i + 1 < stream->pieces.size() && stream->starts[i + 1] <= qint64(offset))
                ++i;
            const AnswerPiece &piece = stream->pieces[i];
            const qint64 within = qint64(offset) - stream->starts[i];
            // One call sends no more than the rest of this piece or 256 KiB; the library calls
            // again with the next offset until the total is reached.
            const qint64 n = std::min<qint64>({qint64(length), piece.size - within, 256 * 1024});
            if (piece.file.isEmpty())
                return sink.write(piece.bytes.constData() + within, size_t(n));
            QFile &file = *stream->files[i];
            // The headers are already sent, so a failed seek or short read can only break off the
            // transfer by returning false.
            if (!file.seek(within))
                return false;
            const QByteArray chunk = file.read(n);
            if (chunk.size() != n)
                return false;
            return sink.write(chunk.constData(), size_t(n));
        });
}

void currencies(const EndpointContext &ctx, const httplib::Request &req, httplib::Response &res) {
    const auto d = intParam(req, "d"), m = intParam(req, "m"), y = intParam(req, "y");
    // A missing part or an impossible date such as 31 February leaves the date invalid, and both
    // get the same refusal.
    const QDate date = d && m && y ? QDate(*y, *m, *d) : QDate();
    if (!date.isValid()) {
        answerText(res, u"<error>bad date</error>"_s, 400);
        return;
    }
    auto db = openPublisher(ctx.dataDir);
    // The rate in force on that day: the last one published on or before it (the first one
    // for a day before every rate).
    auto st = db->prepare(
        u"SELECT DTE, USD, EUR FROM pub_rate ORDER BY (DTE > ?), ABS(DTE - ?) LIMIT 1"_s);
    // The day is bound once for each placeholder. With rates for days 10 and 12, day 11 picks 10,
    // because days not after it sort first; day 5 also picks 10, the nearest of the later ones.
    st.bind(1, dayNumber(date)).bind(2, dayNumber(date));
    if (!st.step()) {
        answerText(res, u"<error>no rates</error>"_s, 404);
        return;
    }
    // The date attribute repeats the requested day, even when the rate comes from another one.
    answerText(res, u"<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<CURRENCIES date=\""_s +
                        date.toString(u"dd.MM.yyyy"_s) + u"\"><USD>"_s +
                        QString::number(st.columnDouble(1), 'f', 4) + u"</USD><EUR>"_s +
                        QString::number(st.columnDouble(2), 'f', 4) + u"</EUR></CURRENCIES>"_s);
}

void report(const EndpointContext &ctx, const httplib::Request &req, httplib::Response &res) {
    const auto user = formField(req, "USERID");
    const auto email = formField(req, "EMAIL");
    const auto text = formField(req, "REPORT");
    const auto userId = user ? parseNumber(*user) : std::nullopt;
    // A missing EMAIL is stored as empty text, but one that is sent and fails to decode refuses
    // the report. REPORT and USERID are required.
    const auto emailText = email ? decodeHashText(*email) : std::optional<QString>(QString());
    const auto reportText = text ? decodeHashText(*text) : std::nullopt;
    if (!userId || !emailText || !reportText) {
        answerText(res, u"error"_s, 400);
        return;
    }
    auto db = openPublisher(ctx.dataDir);
    auto st = db->prepare(
        u"INSERT INTO pub_report (RECEIVED, PEER, USERID, EMAIL, REPORT) VALUES (?, ?, ?, ?, ?)"_s);
    st.bind(1, toDateValue(QDateTime::currentDateTime()))
        .bind(2, QStringView(QString::fromStdString(req.remote_addr)));
    st.bind(3, *userId).bind(4, QStringView(*emailText)).bind(5, QStringView(*reportText));
    st.run();
    answerText(res, u"saved"_s);
}

void getPrice(const EndpointContext &ctx, const httplib::Request &req, httplib::Response &res) {
    const auto file = intParam(req, "FILEID");
    if (!file || (req.has_param("USERID") && !intParam(req, "USERID"))) {
        answerText(res, u"bad request"_s, 400);
        return;
    }
    auto db = openPublisher(ctx.dataDir);
    const auto body = priceFileBody(*db, *file);
    if (!body) {
        answerText(res, u"no such file"_s, 404);
        return;
    }
    res.set_content(body->constData(), size_t(body->size()), kBinary);
}

void news(const EndpointContext &ctx, const httplib::Request &, httplib::Response &res) {
    auto db = openPublisher(ctx.dataDir);
    const PackageInfo catalog = latestPackage(*db, kCatalogScope);
    auto counts = db->prepare(
        u"SELECT (SELECT COUNT(*) FROM pub_pricelist), (SELECT COUNT(*) FROM pub_item)"_s);
    // Two scalar subqueries without a table always give exactly one row, so the result of step
    // needs no test.
    counts.step();
    const QString html = u"<!DOCTYPE html>\n<html><head><meta "
                         u"charset=\"utf-8\"><title>Новости</title></head><body>\n"
                         "<h3>Новости</h3>\n<p>Обновление каталога от "_s +
                         dateTimeOfValue(catalog.created).toString(u"dd.MM.yyyy hh:mm"_s) +
                         u" (пакет "_s + QString::number(catalog.number) +
                         u").</p>\n<p>Прайс-листов: "_s + QString::number(counts.columnInt(0)) +
                         u", позиций каталога: "_s + QString::number(counts.columnInt(1)) +
                         u".</p>\n</body></html>\n"_s;
    const QByteArray bytes = html.toUtf8();
    res.set_content(bytes.constData(), size_t(bytes.size()), "text/html; charset=utf-8");
}

} // namespace

void registerEndpoints(httplib::Server &http, const EndpointContext &context) {
    const EndpointContext *ctx = &context;
    // Wraps a handler so that its exceptions end as a text answer with status 500. The context is
    // captured as a pointer, and every request reads through it.
    auto route = [ctx](void (*handler)(const EndpointContext &, const httplib::Request &,
                                       httplib::Response &)) {
        return [ctx, handler](const httplib::Request &req, httplib::Response &res) {
            try {
                handler(*ctx, req, res);
            } catch (const std::exception &e) {
                answerText(res, u"Response: error, "_s + QString::fromUtf8(e.what()), 500);
            }
        };
    };
    http.Get("/zx2/check_client_ver3.php", route(checkClientVersion));
    http.Get("/zx2/checkupdates.php", route(checkUpdates));
    http.Get("/zx2/getupdates.php", route(getUpdates));
    http.Get("/1/currencies.php", route(currencies));
    http.Post("/it_zx/report.php", route(report));
    http.Get("/zx3/getprice.php", route(getPrice));
    http.Get("/news.php", route(news));
}

} // namespace vexlo::server
