// Export benchmark on a client file the update benchmark filled: the whole catalogue exported
// with the default profile to each format by a real vexlo-cli process, with its time and peak
// memory. The floor of the workbook is the text file of the same rows.

#include "bench_common.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;
using namespace vexlo::bench;

namespace {

struct Run {
    double seconds = 0;
    long peakKb = 0;
    qint64 bytes = 0;
    bool ok = false;
};

// One export in a child process; wall time and the child's own peak resident memory.
Run exportTo(const QString &db, const QString &format, const QString &out) {
    const QByteArray cli = QByteArrayLiteral(VEXLO_CLI_BIN);
    const QByteArray dbArg = db.toUtf8(), formatArg = format.toUtf8(), outArg = out.toUtf8();
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = fork();
    if (pid == 0) {
        const char *argv[] = {
            cli.constData(),       "--db",  dbArg.constData(),  "export", "--format",
            formatArg.constData(), "--out", outArg.constData(), nullptr};
        // The CLI's summary line stays out of the table this benchmark prints.
        if (const int devNull = open("/dev/null", O_WRONLY); devNull >= 0)
            dup2(devNull, STDOUT_FILENO);
        execv(argv[0], const_cast<char *const *>(argv));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Run r;
    r.seconds = seconds(timer);
    r.peakKb = usage.ru_maxrss;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    r.bytes = QFileInfo(out).size();
    return r;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype dbAt = args.indexOf(u"--db"_s);
    const qsizetype workAt = args.indexOf(u"--work"_s);
    if (dbAt < 0 || dbAt + 1 >= args.size() || workAt < 0 || workAt + 1 >= args.size()) {
        std::fprintf(stderr, "usage: vexlo-bench-export --db CLIENT_DB --work DIR\n");
        return 2;
    }
    const QString db = args[dbAt + 1], work = args[workAt + 1];

    std::vector<std::pair<QString, Run>> runs;
    for (const QString &format : {u"csv"_s, u"html"_s, u"xls"_s}) {
        std::fprintf(stderr, "export: %s ...\n", qPrintable(format));
        const Run r = exportTo(db, format, work + u"/catalogue."_s + format);
        if (!r.ok) {
            std::fprintf(stderr, "export to %s failed\n", qPrintable(format));
            return 1;
        }
        runs.emplace_back(format, r);
    }
    const Run &csv = runs[0].second;
    header();
    for (const auto &[format, r] : runs) {
        const QByteArray what = "export whole catalogue to ." + format.toUtf8() + " vs .csv";
        timeRow(what.constData(), r.seconds, csv.seconds);
    }
    for (const auto &[format, r] : runs) {
        const QByteArray what = "export peak memory, ." + format.toUtf8() + " vs .csv";
        row(what.constData(), QString::asprintf("%ld MB", r.peakKb / 1024),
            QString::asprintf("%ld MB", csv.peakKb / 1024),
            QString::asprintf("%.2f", double(r.peakKb) / double(csv.peakKb)));
    }
    std::printf("\nexport: %lld / %lld / %lld bytes (csv / html / xls); target: the .xls export "
                "within 2 x the .csv export of the same rows\n",
                runs[0].second.bytes, runs[1].second.bytes, runs[2].second.bytes);
    return 0;
}
