#pragma once
// What the correction and report dialog tests share: a small HTTP server on 127.0.0.1 that
// records every report POST (its multipart fields) and answers it, a data module on a
// temporary database that sends to it, and the queue and user_item as stored.

#include "catalog_builder.h"
#include "gui_test_support.h"

#include "db/sqlite_connection.h"
#include "db/tdm.h"
#include "text/comma_list.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <vector>

namespace vexlo::test {

// Answers report posts on the test's own thread (the uploads run on worker threads, so the
// test's event loop serves them while it waits). With hold on, answers wait for release().
class ReportServer : public QObject {
public:
    struct Post {
        QByteArray path;
        QMap<QByteArray, QByteArray> fields; // multipart form fields as sent
    };

    ReportServer() {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                s->setParent(this);
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { read(s); });
            }
        });
    }
    QString baseUrl() const {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
    }
    const QList<Post> &posts() const { return m_posts; }
    QByteArray answer = "saved";
    bool hold = false;
    // Answers every held request.
    void release() {
        hold = false;
        const QList<QTcpSocket *> waiting = std::exchange(m_held, {});
        for (QTcpSocket *s : waiting)
            respond(s);
    }

private:
    void read(QTcpSocket *s) {
        QByteArray &buffer = m_buffers[s];
        buffer += s->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> headerLines = buffer.left(headerEnd).split('\n');
        QMap<QByteArray, QByteArray> headers;
        for (qsizetype i = 1; i < headerLines.size(); ++i) {
            const QByteArray line = headerLines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                headers[line.left(colon).toLower()] = line.mid(colon + 1).trimmed();
        }
        if (headers.value("expect").toLower() == "100-continue" && !m_continued.contains(s)) {
            m_continued.append(s);
            s->write("HTTP/1.1 100 Continue\r\n\r\n");
        }
        const QByteArray body = buffer.mid(headerEnd + 4);
        if (body.size() < headers.value("content-length").toLongLong())
            return;
        Post post;
        post.path = headerLines[0].split(' ').value(1);
        const QByteArray type = headers.value("content-type");
        const QByteArray boundary = "--" + type.mid(type.indexOf("boundary=") + 9);
        qsizetype at = body.indexOf(boundary);
        while (at >= 0) {
            const qsizetype next = body.indexOf(boundary, at + boundary.size());
            if (next < 0)
                break;
            const QByteArray part = body.mid(at + boundary.size(), next - at - boundary.size());
            const qsizetype partHeaderEnd = part.indexOf("\r\n\r\n");
            const qsizetype nameAt = part.indexOf("name=\"");
            if (partHeaderEnd > 0 && nameAt > 0) {
                const qsizetype nameEnd = part.indexOf('"', nameAt + 6);
                // The value runs up to the line break before the next boundary.
                post.fields[part.mid(nameAt + 6, nameEnd - nameAt - 6)] =
                    part.mid(partHeaderEnd + 4, part.size() - partHeaderEnd - 4 - 2);
            }
            at = next;
        }
        m_posts.append(post);
        m_buffers.remove(s);
        if (hold)
            m_held.append(s);
        else
            respond(s);
    }
    void respond(QTcpSocket *s) {
        s->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n"
                 "Content-Length: " +
                 QByteArray::number(answer.size()) + "\r\n\r\n" + answer);
        s->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<QTcpSocket *> m_continued;
    QList<QTcpSocket *> m_held;
    QList<Post> m_posts;
};

// A posted field back to text: every UTF-16 unit is sent as "#" and its decimal value.
inline QString decodeReportField(const QByteArray &field) {
    QString text;
    for (const QByteArray &unit : field.split('#'))
        if (!unit.isEmpty())
            text += QChar(char16_t(unit.toUShort()));
    return text;
}

// A data module on a database of its own that sends reports to `server`, with a small
// catalogue: categories 1 "Компьютеры" (12 "Диски", 13 "Память" under it) and 2
// "Периферия"; item 7 "ST1000" / "Жесткий диск" by Seagate in category 12; its offer,
// position 70 of the price file "Прайс Бета"; account 5123.
class ReportsData {
public:
    explicit ReportsData(const ReportServer &server) {
        m_dm = std::make_unique<TDM>(tempFolderOptions(m_dir.path(), server.baseUrl(), &messages));
        CatalogBuilder(m_dm->Connection)
            .categories({
                {.id = 1, .parentId = 0, .name = QStringLiteral("Компьютеры"), .order = 1},
                {.id = 12, .parentId = 1, .name = QStringLiteral("Диски"), .order = 1},
                {.id = 13, .parentId = 1, .name = QStringLiteral("Память"), .order = 2},
                {.id = 2, .parentId = 0, .name = QStringLiteral("Периферия"), .order = 2},
            })
            .vendor(1, QStringLiteral("Seagate"))
            .item({.id = 7,
                   .categoryId = 12,
                   .vendorId = 1,
                   .pn = QStringLiteral("ST1000"),
                   .descr = QStringLiteral("Жесткий диск")})
            .file({.id = 3, .formatId = 1, .date = 46000, .descr = QStringLiteral("Прайс Бета")})
            .position({.id = 70,
                       .itemId = 7,
                       .fileId = 3,
                       .pn = QStringLiteral("ST1000DM"),
                       .descr = QStringLiteral("Диск 1Tb"),
                       .vendCode = QStringLiteral("B-1")})
            .setting(1100, QStringLiteral("5123"));
    }
    TDM &dm() { return *m_dm; }

    struct Queued {
        qint64 id;
        int userId;
        QString email;
        QStringList items; // REPORT read back with the comma-list reader
    };
    std::vector<Queued> queue() {
        std::vector<Queued> out;
        Statement st = m_dm->Connection.prepare(
            QStringLiteral("select ID, USERID, EMAIL, REPORT from zx_report order by ID"));
        while (st.step())
            out.push_back({st.columnInt64(0), st.columnInt(1), st.columnText(2),
                           parseCommaList(st.columnText(3))});
        return out;
    }
    // user_item of item `id` as "PN|DESCR", or nothing.
    std::optional<QString> userItem(qint64 id) {
        Statement st = m_dm->Connection.prepare(
            QStringLiteral("select PN || '|' || DESCR from user_item where ID = ?"));
        st.bind(1, id);
        if (!st.step())
            return std::nullopt;
        return st.columnText(0);
    }
    int count(const QString &sql) {
        Statement st = m_dm->Connection.prepare(sql);
        st.step();
        return st.columnInt(0);
    }
    void exec(const QString &sql) { m_dm->Connection.exec(sql); }

    QStringList messages;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TDM> m_dm;
};

} // namespace vexlo::test
