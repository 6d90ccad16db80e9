#pragma once
// A generated data set served by the update server on 127.0.0.1 on a free port, in a thread of
// the test process, with its request log captured; and the HTTP helpers the tests share.

#include "test_support.h"
#include "update_server.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <httplib.h>

#include <memory>
#include <mutex>
#include <thread>

namespace vexlo::test {

struct Reply {
    int status = 0; // 0: no answer at all
    QByteArray body;
};

class ServedDataSet {
public:
    // Generates `positions` positions (seed 7, files of 2011-04-11) and starts serving them.
    explicit ServedDataSet(int positions = 2000, server::ServerOptions options = {});
    ~ServedDataSet();

    QString dataDir() const { return m_folder.file(QStringLiteral("data")); }
    QString file(const QString &name) const { return m_folder.file(name); }
    QString publisherDb() const;
    int port() const { return m_port; }

    Reply get(const QString &pathAndQuery) const;
    Reply postForm(const QString &path, const httplib::Params &fields) const;
    Reply postMultipart(const QString &path, const httplib::MultipartFormDataItems &items) const;
    // The log as it is now; the server writes a request's line after the answer went out.
    QStringList logLines() const;
    // The log once it holds at least `count` lines, or after two seconds.
    QStringList waitForLogLines(qsizetype count) const;

    // The query of an update request: CATBKNO, then BKNO, PRICEID and ITVER from the triples,
    // IGNORE as given.
    struct Held {
        int priceId;
        int packageNo;
        int itver = 0;
    };
    static QString updateQuery(int catalogPackage, const std::vector<Held> &held,
                               const QString &ignore = {});

private:
    TempFolder m_folder;
    std::unique_ptr<server::UpdateServer> m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_logLock;
    QStringList m_log;
};

// Rows of `table` that one file has and the other has not, both ways, over `columns`.
qint64 differingRows(const QString &client, const QString &reference, const QString &table,
                     const QString &columns);

} // namespace vexlo::test
