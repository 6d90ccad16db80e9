/*
 * Runs an update server inside the test process over freshly generated data and turns its HTTP
 * answers into plain replies. Construction generates the data, binds the port and only then starts
 * the serving thread; destruction stops the server and joins that thread. Log lines reach the
 * fixture through a sink called by the server and are read by the tests, so a mutex guards the
 * list. Apart from the server, a helper counts the rows in which a table differs between two
 * database files.
 */
#include "server_fixture.h"

#include "generator.h"
#include "publisher_db.h"

#include "db/sqlite_connection.h"

#include <chrono>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace vexlo::test {

ServedDataSet::ServedDataSet(int positions, server::ServerOptions options) {
    server::GenerateOptions generate;
    generate.dataDir = dataDir();
    generate.positions = positions;
    generate.seed = 7;
    generate.date = QDate(2011, 4, 11);
    server::generateDataSet(generate);

    // Folder, host and port always come from the fixture; the caller's other options, such as the
    // fail rate or the delay, are kept.
    options.dataDir = dataDir();
    options.host = QStringLiteral("127.0.0.1");
    options.port = 0;
    m_server = std::make_unique<server::UpdateServer>(options);
    m_server->setLogSink([this](const QString &line) {
        std::lock_guard lock(m_logLock);
        m_log << line;
    });
    // Binding happens before the thread starts, so the port is known to every later request, and a
    // failure can throw while there is no running thread to join.
    m_port = m_server->bind();
    if (m_port <= 0)
        throw std::runtime_error("cannot bind the test server");
    m_thread = std::thread([this] { m_server->run(); });
}

ServedDataSet::~ServedDataSet() {
    // The log list and its mutex are destroyed before the thread member, so the thread has to end
    // here; the sink would otherwise write to dead members.
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

QString ServedDataSet::publisherDb() const {
    return server::publisherDbPath(dataDir());
}

Reply ServedDataSet::get(const QString &pathAndQuery) const {
    httplib::Client client("127.0.0.1", m_port);
    client.set_read_timeout(60, 0);
    const auto res = client.Get(pathAndQuery.toStdString());
    // Without an HTTP answer the default Reply goes back, with status 0.
    if (!res)
        return {};
    return {res->status, QByteArray::fromStdString(res->body)};
}

Reply ServedDataSet::postForm(const QString &path, const httplib::Params &fields) const {
    httplib::Client client("127.0.0.1", m_port);
    const auto res = client.Post(path.toStdString(), fields);
    if (!res)
        return {};
    return {res->status, QByteArray::fromStdString(res->body)};
}

Reply ServedDataSet::postMultipart(const QString &path,
                                   const httplib::MultipartFormDataItems &items) const {
    httplib::Client client("127.0.0.1", m_port);
    const auto res = client.Post(path.toStdString(), items);
    if (!res)
        return {};
    return {res->status, QByteArray::fromStdString(res->body)};
}

QStringList ServedDataSet::logLines() const {
    std::lock_guard lock(m_logLock);
    return m_log;
}

// Polls 200 times at 10 ms. The lock is held only inside logLines, so the sink can write during
// the sleep. The result may be shorter than count, and the caller has to check.
QStringList ServedDataSet::waitForLogLines(qsizetype count) const {
    for (int i = 0; i < 200 && logLines().size() < count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return logLines();
}

// Entries at the same place in the three lists belong together: {5, 12} and {7, 13, 3} give
// BKNO=12,13, PRICEID=5,7 and ITVER=0,3.
QString ServedDataSet::updateQuery(int catalogPackage, const std::vector<Held> &held,
                                   const QString &ignore) {
    QStringList numbers, ids, columns;
    for (const Held &h : held) {
        numbers << QString::number(h.packageNo);
        ids << QString::number(h.priceId);
        columns << QString::number(h.itver);
    }
    // The four texts are filled in by one arg call, so a percent sign in ignore is not taken for a
    // placeholder. None of them is URL-encoded here.
    return QStringLiteral(
               "?USERID=42&CATBKNO=%1&BKNO=%2&PRICEID=%3&IGNORE=%4&ITVER=%5&OPKEY=a1B2c3")
        .arg(catalogPackage)
        .arg(numbers.join(u','), ids.join(u','), ignore, columns.join(u','));
}

// A row whose value changed counts twice, once from each side. Table and column names cannot be
// bound as parameters and are pasted into the SQL, so pass only names fixed in the test.
qint64 differingRows(const QString &client, const QString &reference, const QString &table,
                     const QString &columns) {
    SqliteConnection db(client);
    db.open(SqliteConnection::Access::ReadOnly, SqliteConnection::Threading::SingleThread);
    Statement attach = db.prepare(u"attach database ? as ref");
    attach.bind(1, reference);
    attach.run();
    Statement st =
        db.prepare(u"select (select count(*) from (select "_s + columns + u" from main."_s + table +
                   u" except select "_s + columns + u" from ref."_s + table +
                   u")) + (select count(*) from (select "_s + columns + u" from ref."_s + table +
                   u" except select "_s + columns + u" from main."_s + table + u"))"_s);
    st.step();
    return st.columnInt64(0);
}

} // namespace vexlo::test
