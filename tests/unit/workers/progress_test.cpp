/*
 * Follows a progress report from the worker to the status lines: counts become a percentage, a
 * filter decides whether the report passes, the worker hands it to the user-interface thread, and
 * StatusList inserts or replaces a line. The filter rules are tested with tables whose rows build
 * on each other. The worker tests start real threads and end when the worker has deleted itself,
 * with the test's own thread playing the user interface.
 */
#include "test_support.h"

#include "workers/progress.h"
#include "workers/status_list.h"
#include "workers/worker.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>

#include <gtest/gtest.h>

#include <atomic>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

// One row of a filter table: the first four members are offered, delivered is the expected
// decision.
struct Offer {
    qint64 done, total;
    bool replace;
    QString comment;
    bool delivered;
};

template <typename Filter> void runTable(const std::vector<Offer> &table) {
    // One filter serves the whole table because a decision depends on the offers before it; moving
    // or dropping a row changes what later rows should give.
    Filter filter;
    int row = 0;
    for (const Offer &o : table) {
        const auto r = filter.offer(o.done, o.total, o.replace, o.comment);
        EXPECT_EQ(r.has_value(), o.delivered) << "row " << row;
        // A failed expectation does not stop the test, so an empty result must be kept from being
        // read.
        if (r) {
            EXPECT_EQ(r->percent, percentOf(o.done, o.total));
            EXPECT_EQ(r->comment, o.comment);
            EXPECT_EQ(r->replaceComment, o.replace);
        }
        ++row;
    }
}

} // namespace

TEST(Progress, PercentageAndKilobytes) {
    // The percentage is cut, not rounded: 2 of 3 gives 66 and 999 of 1000 gives 99, so 100 is not
    // shown early. A total of zero or less gives 0.
    EXPECT_EQ(percentOf(1, 3), 33);
    EXPECT_EQ(percentOf(2, 3), 66);
    EXPECT_EQ(percentOf(3, 3), 100);
    EXPECT_EQ(percentOf(5, 0), 0);
    EXPECT_EQ(percentOf(5, -1), 0);
    EXPECT_EQ(percentOf(999, 1000), 99);
    // The default locale belongs to the whole process, so it is put back at the end for the tests
    // that follow.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Russian));
    // 1,536,000 / 1024 = 1500; the Russian locale groups digits with a no-break space, not a plain
    // one.
    EXPECT_EQ(kilobyteText(1'536'000), u"1\u00A0500"_s);
    EXPECT_EQ(downloadSizeComment(1'536'000), u"Получение списка обновлений 1\u00A0500 КБ"_s);
    QLocale::setDefault(QLocale(QLocale::English));
    EXPECT_EQ(kilobyteText(1'536'000), u"1,500"_s);
    EXPECT_EQ(kilobyteText(1'535), u"1"_s);
    EXPECT_EQ(kilobyteText(1'536), u"2"_s) << "rounded";
    QLocale::setDefault(saved);
}

TEST(Progress, GeneralRuleDeliversOnNewPercentOrAfterAReplacingReport) {
    runTable<CustomProgressFilter>({
        {0, 0, false, {}, true},              // the first report always passes, even at 0 %
        {0, 0, false, {}, false},             // same percentage
        {0, 10, false, u"new text"_s, false}, // a new comment alone does not pass
        {1, 10, false, {}, true},             // 10 %
        {1, 10, true, u"size"_s, false},      // same percentage, last one did not replace
        {2, 10, true, u"size"_s, true},       // 20 %, replacing
        {2, 10, false, {}, true},             // passes because the last one replaced
        {2, 10, false, {}, false},
    });
}

TEST(Progress, UpdateRuleDeliversOnNewPercentOrNewComment) {
    // The held row with an empty text does not wipe out the remembered one: the row after it
    // repeats the earlier text and is held too.
    runTable<UpdateProgressFilter>({
        {0, 0, false, u"Клиентское приложение ... проверка обновлений"_s, true},
        {0, 0, true, u"Клиентское приложение ... последняя версия"_s, true},   // same %, new text
        {0, 0, false, {}, false},                                              // same %, no text
        {0, 0, false, u"Клиентское приложение ... последняя версия"_s, false}, // text repeated
        {1, 3, false, {}, true},
        {2, 3, false, {}, true},
        {2, 3, false, u"Пересчет цен в каталоге"_s, true},
        {3, 3, false, u"Пересчет цен в каталоге"_s, true}, // new percentage
    });
}

namespace {

// Runs body on the worker thread and makes reportProgress callable from it. The body must be set
// before start(), since calling an empty std::function throws.
class CountingWorker : public TCustomThreadClass {
public:
    std::function<void(CountingWorker &)> body;
    void execute() override { body(*this); }
    using TCustomThreadClass::reportProgress;
};

} // namespace

// Reports run on the user-interface thread while the worker waits; the worker then announces
// its end there and deletes itself.
TEST(Worker, HandsReportsToTheUiThreadAndFreesItself) {
    auto *worker = new CountingWorker;
    QStringList seen;
    bool onUiThread = true;
    const Qt::HANDLE ui = QThread::currentThreadId();
    worker->OnSyncStatus = [&](int percent, const QString &comment, bool) {
        onUiThread = onUiThread && QThread::currentThreadId() == ui;
        seen << QString::number(percent) + u':' + comment;
    };
    worker->body = [](CountingWorker &w) {
        for (int i = 0; i <= 300; ++i)
            w.reportProgress(i, 300, false, QString());
    };
    // Turns null when the worker deletes itself, so the test can watch for its end without
    // touching a freed object.
    QPointer<TCustomThreadClass> alive(worker);
    bool terminated = false;
    QObject::connect(worker, &TCustomThreadClass::terminated, [&] { terminated = true; });
    worker->start();
    ASSERT_TRUE(test::waitUntil([&] { return alive.isNull(); }, 5000));
    EXPECT_TRUE(terminated);
    EXPECT_TRUE(onUiThread);
    // The 301 calls give 0 to 100 percent, for instance 1 for each of 3, 4 and 5 of 300; repeats
    // are held back.
    EXPECT_EQ(seen.size(), 101) << "one report per whole percent";
    EXPECT_EQ(seen.front(), u"0:"_s);
    EXPECT_EQ(seen.back(), u"100:"_s);
}

TEST(Worker, WithoutAProgressEventNothingReachesTheUiThread) {
    auto *worker = new CountingWorker;
    worker->body = [](CountingWorker &w) {
        for (int i = 0; i < 1000; ++i)
            w.reportProgress(i, 1000, true, u"x"_s);
    };
    QPointer<TCustomThreadClass> alive(worker);
    worker->start();
    // The UI thread processes no events here: a report handed over synchronously would block
    // the worker for good, so the worker finishing proves none was attempted.
    bool finished = false;
    for (int i = 0; i < 1000 && !finished; ++i) {
        finished = worker->isFinished();
        QThread::msleep(5);
    }
    EXPECT_TRUE(finished);
    // The thread has finished, but its deletion needs events to be processed, which begins here.
    ASSERT_TRUE(test::waitUntil([&] { return alive.isNull(); }, 5000));
}

TEST(StatusLines, NewestOnTopAndReplacingTheNewest) {
    StatusList list;
    using C = StatusList::Change;
    // The steps share one list. An empty comment adds no line, and a later percentage may be lower
    // than an earlier one.
    const struct {
        int percent;
        QString comment;
        bool replace;
        C change;
    } steps[] = {
        {0, u"Получение списка обновлений ..."_s, true, C::Inserted}, // replace on empty inserts
        {5, u""_s, false, C::None},
        {0, u"Получение списка обновлений 1 500 КБ"_s, true, C::Replaced},
        {0, u"Установка общих данных"_s, false, C::Inserted},
    };
    for (const auto &s : steps)
        EXPECT_EQ(list.apply(s.percent, s.comment, s.replace), s.change);
    EXPECT_EQ(list.lines(), (QStringList{u"Установка общих данных"_s,
                                         u"Получение списка обновлений 1 500 КБ"_s}));
    EXPECT_EQ(list.percent(), 0);
}
