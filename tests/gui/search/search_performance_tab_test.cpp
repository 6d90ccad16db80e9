// The search performance tab: a file of texts run one after another through its price search
// window, each logged with its time and the total at the end in the locale's number format;
// and the main window's "Диагностика" menu that opens it, shown only for diagnostics.

#include "catalog_builder.h"
#include "grid/data_grid.h"
#include "search/form_prices_search2.h"
#include "search/form_search_performance_test.h"
#include "shell/main_test_support.h"
#include "shell/main_window.h"
#include "shell/window_services.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

// Runs the performance tab through its button and its own calls, with lambdas standing in for the
// file chooser and the text prompt, and reads the outcome back from the log list. A search ends
// asynchronously, so a test that starts one creates its signal spy first and waits on it before
// looking at the log or the grid. The last two tests go through the main window instead: they
// trigger a menu action and inspect the tab it adds. Tests that need rows to find share the
// one-item catalogue built here.
void buildCatalogue(SqliteConnection &db) {
    test::CatalogBuilder(db)
        .file({.id = 100, .formatId = 10, .date = 45000.5, .descr = u"Альфа"_s})
        .positions({{.id = 1,
                     .fileId = 100,
                     .pn = u"ST1000"_s,
                     .descr = u"Жесткий диск"_s,
                     .price = 100,
                     .stock = 2,
                     .status = 0,
                     .vendCode = u"A-1"_s}})
        .positionWords(1, u"st1000 жесткий диск a-1"_s);
}

// Copies the rows in order, so a test can compare the whole log with an expected list.
QStringList logLines(const QListWidget &log) {
    QStringList lines;
    for (int i = 0; i < log.count(); ++i)
        lines << log.item(i)->text();
    return lines;
}

} // namespace

class SearchPerformanceTabTest : public QObject {
    Q_OBJECT

private:
    // One folder serves all tests of the object and is deleted with it, so files written by
    // different tests need different names.
    QTemporaryDir m_files;

    // Returns the full path, or an empty string when the file cannot be opened. The bytes go out
    // unchanged, so the encoding is the caller's choice, and the file is closed on return, before
    // the tab reads it.
    QString writeFile(const QString &name, const QByteArray &content) {
        const QString path = m_files.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return {};
        out.write(content);
        return path;
    }

private slots:
    // Default-constructed QLocale objects take this locale, so the decimal comma in the expected
    // texts does not depend on the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    void controls() {
        test::DataModuleFixture f;
        NoWindowServices services;
        TFormSearchPerfomanceTest tab(*f.dm, services);
        QCOMPARE(tab.listButton()->text(), u"Обработка списка"_s);
        QCOMPARE(tab.singleButton()->text(), u"Единичный запрос"_s);
        // The tab is never shown here, so isVisible() would be false for both buttons; isHidden()
        // tells an explicitly hidden one apart.
        QVERIFY(tab.singleButton()->isHidden());
        QVERIFY(!tab.listButton()->isHidden());
        QVERIFY(tab.searchWindow());
        // Qt answers true only when both widgets are within the same window, so this also rules
        // out a separate top-level search window.
        QVERIFY(tab.isAncestorOf(tab.searchWindow()));
        QCOMPARE(tab.formType(), u"TFormSearchPerfomanceTest"_s);
    }

    void anEmptyFileLogsTheZeroTotalAtOnce() {
        test::DataModuleFixture f;
        NoWindowServices services;
        TFormSearchPerfomanceTest tab(*f.dm, services);
        const QString file = writeFile(u"empty.txt"_s, QByteArray());
        QVERIFY(!file.isEmpty());
        int asked = 0;
        tab.chooseFile = [&](QWidget *) -> std::optional<QString> {
            ++asked;
            return file;
        };
        // No event loop is run after the click: with no texts to search, the total must already be
        // logged when the click returns.
        QTest::mouseClick(tab.listButton(), Qt::LeftButton);
        QCOMPARE(asked, 1);
        QCOMPARE(logLines(*tab.log()), QStringList{u"Готово 0,00"_s});
        QVERIFY(!tab.running());
        QVERIFY(!tab.searchWindow()->searchRunning());
        // A cancelled choice runs nothing.
        tab.chooseFile = [](QWidget *) { return std::optional<QString>(); };
        tab.processList();
        // Still the single line of the first run: a cancelled choice neither adds to the log nor
        // clears it.
        QCOMPARE(tab.log()->count(), 1);
    }

    void everySearchIsLoggedFoundOrNot() {
        test::DataModuleFixture f;
        buildCatalogue(f.dm->Connection);
        NoWindowServices services;
        TFormSearchPerfomanceTest tab(*f.dm, services);
        // The mode is set on the embedded window because the run searches through it. "диск" is
        // part of the item's description, while "zzz" occurs in none of its fields.
        tab.searchWindow()->modeList()->setCurrentIndex(TFormPricesSearch2::SubstringMode);
        const QString file = writeFile(u"texts.txt"_s, "zzz\n\xd0\xb4\xd0\xb8\xd1\x81\xd0\xba\n");
        tab.chooseFile = [&](QWidget *) -> std::optional<QString> { return file; };
        // The spy must exist before the run starts, or an early runFinished would be missed.
        QSignalSpy done(&tab, &TFormSearchPerfomanceTest::runFinished);
        tab.processList();
        // processList() returns while the run is still going; the wait below spins the event loop
        // that lets it finish.
        QVERIFY(tab.running());
        QVERIFY(done.wait(10000));
        const QStringList lines = logLines(*tab.log());
        // Two searches and the total: the newline that ends the file does not count as a third,
        // empty text.
        QCOMPARE(lines.size(), 3);
        // The time differs from run to run, so the pattern fixes only its form, digits with a
        // comma and two decimals, and captures the searched text for an exact comparison.
        const QRegularExpression timed(u"^\\d+,\\d\\d c Поиск завершен \"(.*)\"$"_s);
        const auto first = timed.match(lines[0]);
        QVERIFY2(first.hasMatch(), qPrintable(lines[0]));
        QCOMPARE(first.captured(1), u"zzz"_s);
        const auto second = timed.match(lines[1]);
        QVERIFY2(second.hasMatch(), qPrintable(lines[1]));
        QCOMPARE(second.captured(1), u"диск"_s);
        QVERIFY2(QRegularExpression(u"^Готово \\d+,\\d\\d$"_s).match(lines[2]).hasMatch(),
                 qPrintable(lines[2]));
        // The last search's rows stay in the embedded window.
        QCOMPARE(tab.searchWindow()->grid()->recordCount(), 1);
    }

    void singleRequestRunsTheOneText() {
        test::DataModuleFixture f;
        buildCatalogue(f.dm->Connection);
        NoWindowServices services;
        TFormSearchPerfomanceTest tab(*f.dm, services);
        // The inner space does not split the text: it is logged as one search, and finding nothing
        // still counts as finished.
        tab.askText = [](QWidget *) -> std::optional<QString> { return u"нет такого"_s; };
        QSignalSpy done(&tab, &TFormSearchPerfomanceTest::runFinished);
        tab.singleRequest();
        QVERIFY(done.wait(10000));
        const QStringList lines = logLines(*tab.log());
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].endsWith(u" c Поиск завершен \"нет такого\""_s));
        QVERIFY(lines[1].startsWith(u"Готово "_s));
    }

    void thousandsSeparatorsAndTwoDecimals() {
        QCOMPARE(TFormSearchPerfomanceTest::secondsText(0), u"0,00"_s);
        // 1234.567 is rounded to two decimals, 1234,57, and grouped. The separator is read from
        // the locale because the Russian one is a no-break space, easily mistaken for a plain one
        // in source.
        QCOMPARE(TFormSearchPerfomanceTest::secondsText(1234.567),
                 u"1"_s + QLocale().groupSeparator() + u"234,57"_s);
    }

    void diagnosticsMenuIsShownOnlyWhenAsked() {
        test::DataModuleFixture f;
        TVexloFormMain w(*f.dm);
        // A menu widget is visible only while popped up; its menuAction() tells whether the entry
        // is shown in the menu bar.
        QVERIFY(!w.diagnosticsMenu()->menuAction()->isVisible());
        w.setDiagnosticsVisible(true);
        QVERIFY(w.diagnosticsMenu()->menuAction()->isVisible());
        // Looked up by object name, so the lookup does not depend on the caption, which is checked
        // separately.
        auto *command = w.findChild<QAction *>(u"actSearchPerformance"_s);
        QVERIFY(command);
        QCOMPARE(command->text(), u"Производительность поиска по прайсам"_s);
        QVERIFY(command->isEnabled());
        command->trigger();
        QCOMPARE(w.tabs()->count(), 1);
        QCOMPARE(w.tabs()->tabText(0), u"Производительность поиска в прайсах"_s);
        QVERIFY(qobject_cast<TFormSearchPerfomanceTest *>(w.tabs()->widget(0)));
        w.setDiagnosticsVisible(false);
        QVERIFY(!w.diagnosticsMenu()->menuAction()->isVisible());
    }

    void dataMenuOpensThePriceSearchAndAnUpdateRefreshesIt() {
        test::DataModuleFixture f;
        buildCatalogue(f.dm->Connection);
        TVexloFormMain w(*f.dm);
        auto *command = w.findChild<QAction *>(u"actPriceSearch"_s);
        QVERIFY(command);
        QVERIFY(command->isEnabled());
        command->trigger();
        QCOMPARE(w.tabs()->count(), 1);
        QCOMPARE(w.tabs()->tabText(0), u"Поиск в прайс листах"_s);
        auto *search = qobject_cast<TFormPricesSearch2 *>(w.tabs()->widget(0));
        QVERIFY(search);
        // Opening it gives the search box the keyboard.
        QCOMPARE(search->focusProxy(), search->searchBox());
        search->modeList()->setCurrentIndex(TFormPricesSearch2::SubstringMode);
        search->searchBox()->setEditText(u"диск"_s);
        // One spy serves both searches: each wait() needs a new signal, so the second cannot be
        // satisfied by the first search.
        QSignalSpy finished(search, &TFormPricesSearch2::searchFinished);
        search->startSearch();
        QVERIFY(finished.wait(5000));
        QCOMPARE(search->grid()->recordCount(), 1);
        // The reload after an update run searches again.
        f.dm->Connection.exec(u"delete from zx_pitem"_s);
        w.RefreshAllForms();
        // wait() counts only signals emitted during the call, so the refresh has to finish its
        // search after RefreshAllForms() has returned.
        QVERIFY(finished.wait(5000));
        QCOMPARE(search->grid()->recordCount(), 0);
    }
};

QTEST_MAIN(SearchPerformanceTabTest)
#include "search_performance_tab_test.moc"
