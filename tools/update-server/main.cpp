// vexlo-update-server: generate a sample data set, publish the next day, serve it, or dump the
// publisher's current tables in the client's schema.

#include "client_dump.h"
#include "day_publisher.h"
#include "generator.h"
#include "update_request.h"
#include "update_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <thread>

using namespace Qt::StringLiterals;
using namespace vexlo::server;

namespace {

const char *const kUsage =
    "usage:\n"
    "  vexlo-update-server generate --out DIR --positions N [--seed S] [--date YYYY-MM-DD]\n"
    "  vexlo-update-server publish-day --data DIR [--changes PERCENT]\n"
    "  vexlo-update-server serve --data DIR [--host 127.0.0.1] [--port 8765]\n"
    "                            [--latest-client-version 3] [--fail-rate R] [--delay-ms D]\n"
    "  vexlo-update-server dump --data DIR --out FILE\n";

void say(const QString &text) {
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

// An empty problem prints the usage text alone, as for a call without a command. The 2 becomes the
// exit code for bad arguments, while failures at run time end with 1, so a calling script can tell
// the two apart.
int usage(const QString &problem = {}) {
    if (!problem.isEmpty())
        say(u"vexlo-update-server: "_s + problem);
    std::fputs(kUsage, stderr);
    return 2;
}

// "--key value" pairs after the command; every key must be one the command knows.
std::optional<QHash<QString, QString>> readOptions(const QStringList &args,
                                                   const QStringList &known, QString *error) {
    // Keys are stored without their dashes: "--port 9000" becomes port = 9000. insert()
    // overwrites, so the last of two equal options wins.
    QHash<QString, QString> out;
    for (qsizetype i = 0; i < args.size(); i += 2) {
        const QString key = args[i];
        if (!key.startsWith(u"--"_s) || !known.contains(key.mid(2))) {
            *error = u"unknown option "_s + key;
            return std::nullopt;
        }
        // Runs after the key has been accepted, so a misspelt last option is reported as unknown
        // and not as lacking a value. The next argument is taken as it stands: in "--data --port"
        // the folder becomes "--port".
        if (i + 1 >= args.size()) {
            *error = u"option "_s + key + u" needs a value"_s;
            return std::nullopt;
        }
        out.insert(key.mid(2), args[i + 1]);
    }
    return out;
}

// An absent key gives the fallback, a present one whatever parseNumber makes of its text. Callers
// test the optional before they read it, so a bad number is reported instead of silently turning
// into the fallback.
std::optional<qint64> number(const QHash<QString, QString> &o, const QString &key,
                             qint64 fallback) {
    if (!o.contains(key))
        return fallback;
    return parseNumber(o.value(key));
}

int generate(const QHash<QString, QString> &o) {
    // The fallback 0 lies below the lower limit of 1000, so a missing --positions fails the same
    // check as one that is too small.
    const auto positions = number(o, u"positions"_s, 0);
    const auto seed = number(o, u"seed"_s, 1);
    if (!o.contains(u"out"_s) || !positions || *positions < 1000 || *positions > 2'000'000 ||
        !seed || *seed < 0)
        return usage(u"generate needs --out DIR and --positions from 1000 to 2000000"_s);
    GenerateOptions options;
    options.dataDir = o.value(u"out"_s);
    options.positions = int(*positions);
    options.seed = std::uint64_t(*seed);
    // Without --date the field stays a null QDate and reaches generateDataSet like that.
    if (o.contains(u"date"_s)) {
        options.date = QDate::fromString(o.value(u"date"_s), Qt::ISODate);
        if (!options.date.isValid())
            return usage(u"--date must be YYYY-MM-DD"_s);
    }
    QElapsedTimer timer;
    timer.start();
    const GenerateSummary s = generateDataSet(options);
    say(QString::asprintf("generated in %.1f s: %d categories, %d vendors, %d items, %d suppliers, "
                          "%d price lists, %d positions, %d file lines, %d days of rates",
                          double(timer.elapsed()) / 1000.0, s.categories, s.vendors, s.items,
                          s.suppliers, s.priceLists, s.positions, s.fileLines, s.rateDays));
    return 0;
}

int publish(const QHash<QString, QString> &o) {
    if (!o.contains(u"data"_s))
        return usage(u"publish-day needs --data DIR"_s);
    PublishDayOptions options;
    options.dataDir = o.value(u"data"_s);
    if (o.contains(u"changes"_s)) {
        bool ok = false;
        options.changesPercent = o.value(u"changes"_s).toDouble(&ok);
        if (!ok || options.changesPercent < 0 || options.changesPercent > 100)
            return usage(u"--changes must be a percentage"_s);
    }
    const PublishDaySummary s = publishDay(options);
    say(QString::asprintf(
        "published %s: catalogue package %d (%d new, %d renamed items), %d price lists, "
        "%d positions changed, %d added, %d removed",
        qPrintable(s.day.toString(Qt::ISODate)), s.catalogPackage, s.newItems, s.renamedItems,
        s.priceLists, s.changedPositions, s.addedPositions, s.removedPositions));
    return 0;
}

int serve(const QHash<QString, QString> &o) {
    ServerOptions options;
    if (!o.contains(u"data"_s))
        return usage(u"serve needs --data DIR"_s);
    options.dataDir = o.value(u"data"_s);
    options.host = o.value(u"host"_s, options.host);
    const auto port = number(o, u"port"_s, options.port);
    const auto version = number(o, u"latest-client-version"_s, options.latestClientVersion);
    const auto delay = number(o, u"delay-ms"_s, 0);
    bool rateOk = true;
    options.failRate = o.contains(u"fail-rate"_s) ? o.value(u"fail-rate"_s).toDouble(&rateOk) : 0;
    // Each emptiness test must stay to the left of the comparison that dereferences the same
    // optional. Port 0 passes, and the delay may be at most 600000 ms, which is ten minutes.
    if (!port || *port < 0 || *port > 65535 || !version || !delay || *delay < 0 ||
        *delay > 600000 || !rateOk || options.failRate < 0 || options.failRate > 1)
        return usage(u"bad serve option"_s);
    options.port = int(*port);
    options.latestClientVersion = int(*version);
    options.delayMs = int(*delay);

    // SIGINT and SIGTERM end the server cleanly: a thread of its own waits for them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Must come before the server and the waiter are created: a new thread inherits the mask of
    // its creator, and a thread that left these signals open could take one and end the process by
    // the default action before sigwait sees it.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    UpdateServer server(options);
    const int bound = server.bind();
    if (bound < 0) {
        say(u"vexlo-update-server: cannot listen on "_s + options.host + u':' +
            QString::number(options.port));
        return 1;
    }
    // Shows the port that bind() returned, not the requested one, since the two can differ when
    // port 0 is asked for.
    say(u"vexlo-update-server: serving "_s + options.dataDir + u" on http://"_s + options.host +
        u':' + QString::number(bound));
    // The lambda holds the server by reference, so this thread must be joined before serve()
    // returns; the signal set is copied.
    std::thread waiter([&server, stopSignals] {
        int received = 0;
        sigwait(&stopSignals, &received);
        server.stop();
    });
    server.run();
    // Wake the waiter if the server ended by itself.
    if (waiter.joinable()) {
        // The signal is blocked in the waiter, so it stays pending until sigwait takes it and does
        // not kill the process. The waiter then calls stop() although run() has already returned,
        // so stop() must allow for that.
        pthread_kill(waiter.native_handle(), SIGTERM);
        waiter.join();
    }
    return 0;
}

int dump(const QHash<QString, QString> &o) {
    if (!o.contains(u"data"_s) || !o.contains(u"out"_s))
        return usage(u"dump needs --data DIR and --out FILE"_s);
    dumpClientTables(o.value(u"data"_s), o.value(u"out"_s));
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.first();
    // Serves both as the list of commands and as the options each one accepts. A new command needs
    // an entry here and a branch below: without the branch it would end in dump(), which takes
    // whatever is left over.
    static const QHash<QString, QStringList> known = {
        {u"generate"_s, {u"out"_s, u"positions"_s, u"seed"_s, u"date"_s}},
        {u"publish-day"_s, {u"data"_s, u"changes"_s}},
        {u"serve"_s,
         {u"data"_s, u"host"_s, u"port"_s, u"latest-client-version"_s, u"fail-rate"_s,
          u"delay-ms"_s}},
        {u"dump"_s, {u"data"_s, u"out"_s}},
    };
    if (!known.contains(command))
        return usage(u"unknown command "_s + command);
    QString error;
    const auto options = readOptions(args.mid(1), known.value(command), &error);
    if (!options)
        return usage(error);
    try {
        if (command == u"generate"_s)
            return generate(*options);
        if (command == u"publish-day"_s)
            return publish(*options);
        if (command == u"serve"_s)
            return serve(*options);
        return dump(*options);
    } catch (const std::exception &e) {
        say(u"vexlo-update-server: "_s + QString::fromUtf8(e.what()));
        return 1;
    }
}
