// Price search window benchmark on a client file the update benchmark filled and indexed. For
// the three searches of the search benchmark (a part number, two words, the most common word)
// it times the window's own path, from "Поиск" until the rows are in its grid (the search
// worker on its own thread and connection, its rows taken in by the window and the grid
// rebuilt, sorted by price as the window's default layout says), against the worker alone
// started the same way and run to its end. It also gives the longest stretch in which the
// user-interface thread ran no event while a result loads, against the 100 ms a step may
// take. Each time is the best of the runs (nine, or forty for a search of a few milliseconds),
// window and worker alternated after a warm-up.

#include "bench_common.h"
#include "bench_search_texts.h"
#include "bench_ui_watch.h"

#include "db/sqlite_connection.h"
#include "db/tdm.h"
#include "grid/data_grid.h"
#include "search/form_prices_search2.h"
#include "search/search_query.h"
#include "shell/window_services.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace vexlo;
using namespace vexlo::bench;

namespace {

constexpr int kRuns = 9;
// A search of a few milliseconds is run more often: at that scale a single run says more about
// the scheduler than about the search.
constexpr int kShortRuns = 40;

struct Figure {
    double window = 1e9;
    double worker = 1e9;
    double longestBlock = 0;
    int rows = -1;
    qint64 workerRows = -1;
};

// The worker alone: started on its own thread as the window starts it, until it has ended and
// its result is on this thread.
double workerAlone(const QString &file, const QString &text) {
    QEventLoop loop;
    QElapsedTimer timer;
    auto *worker = new TSearchReadData;
    worker->target = TSearchReadData::Target::Positions;
    worker->DatabaseLocation = file;
    worker->SearchString = text;
    worker->SearchMode = 0;
    worker->ShowBlocked = true;
    worker->KeepRows = true; // as the window has it
    double elapsed = 0;
    QObject::connect(worker, &TCustomThreadClass::terminated, &loop, [&] {
        elapsed = seconds(timer);
        loop.quit();
    });
    timer.start();
    worker->start();
    loop.exec();
    return elapsed;
}

// The window's path: the text typed, "Поиск", until the window says the result is shown.
double windowSearch(TFormPricesSearch2 &window, const QString &text, double *longestBlock,
                    int *rows) {
    QEventLoop loop;
    UiWatch watch;
    QElapsedTimer timer;
    double elapsed = 0;
    const QMetaObject::Connection done =
        QObject::connect(&window, &TFormPricesSearch2::searchFinished, &loop, [&] {
            elapsed = seconds(timer);
            loop.quit();
        });
    window.searchBox()->setEditText(text);
    watch.start();
    timer.start();
    window.startSearch();
    loop.exec();
    *longestBlock = watch.stop();
    QObject::disconnect(done);
    *rows = window.grid()->recordCount();
    return elapsed;
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QString file;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--db"_s)
            file = args[i + 1];
    }
    if (file.isEmpty()) {
        std::fprintf(stderr,
                     "usage: vexlo-bench-search-window --db FILE (a client file with an index)\n");
        return 1;
    }
    SearchTexts texts;
    qint64 positions = 0;
    {
        SqliteConnection db(file);
        db.open(SqliteConnection::Access::ReadOnly, SqliteConnection::Threading::SingleThread);
        texts = pickSearchTexts(db);
        Statement st = db.prepare(u"select count(*) from sindex_pitem"_s);
        if (st.step())
            positions = st.columnInt64(0);
    }

    // The data module on the file, as the program opens one; its update check goes to a
    // closed port on this machine.
    TDM::Options options;
    options.databasePathOverride = file;
    options.serverUrlOverride = u"http://127.0.0.1:9"_s;
    options.onMessage = [](TDM::MessageKind, const QString &text) {
        std::fprintf(stderr, "bench-search-window: %s\n", qPrintable(text));
    };
    TDM dm(std::move(options));
    if (!dm.Connection.isOpen())
        return 1;
    if (!dm.UseSearchIndex)
        dm.SetUseSearchIndex(true);
    NoWindowServices services;
    TFormPricesSearch2 window(dm, services);
    // The index search, as the worker alone runs it (a new window starts in the substring
    // mode).
    window.modeList()->setCurrentIndex(TFormPricesSearch2::IndexMode);
    window.resize(1200, 800);
    window.show();
    QApplication::processEvents();

    struct Case {
        const char *what;
        QString text;
    };
    const Case cases[] = {{"search window, part number", texts.partNumber},
                          {"search window, two words", texts.twoWords},
                          {"search window, very common word", texts.commonWord}};
    std::vector<Figure> figures;
    for (const Case &c : cases) {
        std::fprintf(stderr, "bench-search-window: %s \"%s\"\n", c.what, qPrintable(c.text));
        Figure f;
        int runs = kRuns;
        for (int run = 0; run <= runs; ++run) {
            const double worker = workerAlone(file, c.text);
            double block = 0;
            int rows = 0;
            const double shown = windowSearch(window, c.text, &block, &rows);
            if (run == 0) {
                // The warm-up of the file's pages and of the grid.
                if (shown < 0.05)
                    runs = kShortRuns;
                continue;
            }
            f.worker = std::min(f.worker, worker);
            f.window = std::min(f.window, shown);
            f.longestBlock = std::max(f.longestBlock, block);
            f.rows = rows;
        }
        // The rows the worker alone finds, for the check that the window shows them all.
        {
            SqliteConnection db(file);
            db.open(SqliteConnection::Access::ReadOnly, SqliteConnection::Threading::SingleThread);
            SearchRequest request;
            request.SearchString = c.text;
            request.SearchMode = SearchRequest::Index;
            f.workerRows = searchPositions(db, request).size();
        }
        if (f.rows != f.workerRows)
            std::fprintf(stderr,
                         "bench-search-window: the grid shows %d rows, the worker found %lld\n",
                         f.rows, static_cast<long long>(f.workerRows));
        figures.push_back(f);
    }

    std::printf("\nprice search window, %lld indexed positions; floor: the search worker alone, "
                "started and ended the same way\n\n",
                static_cast<long long>(positions));
    header();
    double slowest = 0;
    for (std::size_t i = 0; i < figures.size(); ++i) {
        const Figure &f = figures[i];
        const QString label = QString::fromLatin1(cases[i].what) + u" (%1 rows)"_s.arg(f.rows);
        row(qPrintable(label.left(44)), QString::asprintf("%.2f ms", f.window * 1e3),
            QString::asprintf("%.2f ms", f.worker * 1e3),
            QString::asprintf("%.2f", f.window / f.worker));
        slowest = std::max(slowest, f.longestBlock);
    }
    row("longest UI-thread block, search results", QString::asprintf("%.0f ms", slowest * 1e3),
        u"100 ms"_s, QString::asprintf("%.2f", slowest / 0.1));
    std::printf("\nsearch window texts: \"%s\", \"%s\", \"%s\"\n", qPrintable(texts.partNumber),
                qPrintable(texts.twoWords), qPrintable(texts.commonWord));
    std::printf("targets: part number and two words <= 1.3, very common word <= 1.5, longest "
                "UI-thread block <= 1 (100 ms)\n");
    return 0;
}
