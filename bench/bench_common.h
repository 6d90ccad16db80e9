#pragma once
// What the benchmarks share: the timer, the rows of the printed table, the update server
// process on loopback and HTTP fetches from it.

#include "db/sqlite_connection.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <httplib.h>

#include <cstdio>
#include <memory>
#include <string>
#include <variant>

namespace vexlo::bench {

// The options every data-set benchmark takes: --positions N (default a million) and --work DIR
// (default a temporary folder that lives as long as the returned value).
struct DataSetArgs {
    int positions = 1'000'000;
    QString work;
    std::unique_ptr<QTemporaryDir> temporary;
};

inline DataSetArgs dataSetArgs(const QStringList &args) {
    DataSetArgs out;
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QStringLiteral("--positions"))
            out.positions = args[i + 1].toInt();
        else if (args[i] == QStringLiteral("--work"))
            out.work = args[i + 1];
    }
    if (out.work.isEmpty()) {
        out.temporary = std::make_unique<QTemporaryDir>();
        out.work = out.temporary->path();
    }
    return out;
}

// A row value of the floors' raw inserts, bound by its own type.
using Value = std::variant<std::monostate, qint64, double, QString>;

inline void bindValue(Statement &st, int index, const Value &v) {
    if (const auto *i = std::get_if<qint64>(&v))
        st.bind(index, *i);
    else if (const auto *d = std::get_if<double>(&v))
        st.bind(index, *d);
    else if (const auto *s = std::get_if<QString>(&v))
        st.bind(index, QStringView(*s));
    else
        st.bindNull(index);
}

inline double seconds(const QElapsedTimer &t) {
    return double(t.nsecsElapsed()) / 1e9;
}

// One row of the table: the figure, its measured value, its floor and their ratio. The
// layout is the one of every benchmark, so scripts/bench can gather their rows into one table.
inline void row(const char *what, const QString &value, const QString &floor,
                const QString &ratio) {
    std::printf("| %-44s | %14s | %14s | %10s |\n", what, qPrintable(value), qPrintable(floor),
                qPrintable(ratio));
}

inline void header() {
    row("figure", QStringLiteral("measured"), QStringLiteral("floor"), QStringLiteral("ratio"));
    std::printf("|%s|%s|%s|%s|\n", std::string(46, '-').c_str(), std::string(16, '-').c_str(),
                std::string(16, '-').c_str(), std::string(12, '-').c_str());
}

inline void timeRow(const char *what, double measured, double floor) {
    row(what, QString::asprintf("%.2f s", measured), QString::asprintf("%.2f s", floor),
        QString::asprintf("%.2f", measured / floor));
}

// Starts `serve` on a free loopback port; returns the port, or 0 when it did not start.
inline int startServer(QProcess &process, const QString &program, const QString &dataDir) {
    process.start(program, {QStringLiteral("serve"), QStringLiteral("--data"), dataDir,
                            QStringLiteral("--port"), QStringLiteral("0")});
    if (!process.waitForStarted())
        return 0;
    QString banner;
    QRegularExpressionMatch m;
    static const QRegularExpression address(QStringLiteral("http://127\\.0\\.0\\.1:(\\d+)"));
    for (int i = 0; i < 300 && !m.hasMatch(); ++i) {
        process.waitForReadyRead(100);
        banner += QString::fromUtf8(process.readAllStandardError());
        m = address.match(banner);
    }
    // The server logs one line per request afterwards: a handful, far below a pipe's buffer.
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

inline QByteArray fetch(int port, const QString &pathAndQuery) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(1200, 0);
    std::string body;
    client.Get(pathAndQuery.toStdString().c_str(), [&body](const char *data, size_t len) {
        body.append(data, len);
        return true;
    });
    return QByteArray::fromStdString(body);
}

} // namespace vexlo::bench
