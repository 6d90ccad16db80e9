// The price-list viewer against a loopback server that serves zlib bodies: the tree with one
// and two price lists, a file's lines in the columns of its format, a position opened in
// another file and in the file shown, the widths kept per format, failed and stopped
// downloads, grey lines, the context menu, the find rule, setting 2600 and the lists the saved
// windows keep.

#include "catalog_builder.h"
#include "db/parameters.h"
#include "db/tdm.h"
#include "grid/data_grid.h"
#include "grid/grid_model.h"
#include "gui_test_support.h"
#include "pricelist/form_prices.h"
#include "pricelist/price_format.h"
#include "pricelist/price_list_tree.h"
#include "settings/dialog_test_support.h"
#include "shell/ini_section.h"
#include "shell/main_window.h"
#include "shell/window_registry.h"
#include "shell/window_services.h"
#include "specs/spec_menus.h"
#include "test_http_server.h"
#include "text/cp1251.h"
#include "text/ini_file.h"

#include <httplib.h>

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <atomic>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;
using namespace vexlo;
using vexlo::test::CatalogBuilder;
using vexlo::test::TestHttpServer;

namespace {

// A zlib stream (RFC 1950): qCompress puts the inflated size in front of one.
std::string zlibBody(const QByteArray &data) {
    // The size in front takes four bytes; what follows them is the plain stream that the viewer
    // has to inflate.
    return qCompress(data).mid(4).toStdString();
}

// Supplier 1 "Альфа" has one price list (10) with two files of one format; supplier 2 "Бета"
// has two (20 "Опт", 21 "Розница"); supplier 3 "Гамма" none.
void buildPriceLists(SqliteConnection &db) {
    // The dates do not follow the ids: file 202 has the highest id of format 20 but the oldest
    // date, so ordering by id would show up in the tree test. Format 20 declares four columns but
    // only three captions, the middle one empty, and has no widths.
    CatalogBuilder(db)
        .supplier(1, u"Альфа"_s)
        .supplier(2, u"Бета"_s)
        .supplier(3, u"Гамма"_s)
        .priceList({.id = 10, .supplierId = 1, .name = u"Альфа опт"_s})
        .priceList({.id = 20, .supplierId = 2, .name = u"Опт"_s})
        .priceList({.id = 21, .supplierId = 2, .name = u"Розница"_s})
        .format({.id = 10,
                 .priceListId = 10,
                 .header = u"Код,Наименование,Цена"_s,
                 .colCount = 3,
                 .fieldWidth = u"50,200,70"_s})
        .format({.id = 20, .priceListId = 20, .header = u"Артикул,,Цена"_s, .colCount = 4})
        .format({.id = 21, .priceListId = 21, .header = u"Товар"_s, .colCount = 1})
        .file({.id = 100, .formatId = 10, .date = 45000.0, .descr = u"Альфа опт"_s})
        .file({.id = 101, .formatId = 10, .date = 45001.5, .descr = u"Альфа опт"_s})
        .file({.id = 200, .formatId = 20, .date = 45002.0, .descr = u"Бета опт"_s})
        .file({.id = 201, .formatId = 20, .date = 45003.0, .descr = u"Бета опт"_s})
        .file({.id = 202, .formatId = 20, .date = 45001.0, .descr = u"Бета опт"_s})
        .file({.id = 210, .formatId = 21, .date = 45004.0, .descr = u"Бета розница"_s})
        .positions({
            {.id = 501, .fileId = 100, .pn = u"DDR4"_s, .price = 15},
            {.id = 502, .fileId = 100, .pn = u"DDR5"_s, .price = 25},
            {.id = 601, .fileId = 101, .pn = u"SSD1"_s, .price = 70},
            {.id = 602, .fileId = 101, .pn = u"SSD2"_s, .price = 90},
        });
}

QStringList childCaptions(const QTreeWidgetItem *node) {
    QStringList texts;
    for (int i = 0; i < node->childCount(); ++i)
        texts << node->child(i)->text(0);
    return texts;
}

// The kind is checked because a supplier's node may hold price lists or files, and also a
// placeholder before it is opened. Children of another kind are skipped, not reported.
QList<qint64> childIds(const QTreeWidgetItem *node, int kind) {
    QList<qint64> ids;
    for (int i = 0; i < node->childCount(); ++i) {
        if (node->child(i)->data(0, TFormPrices::KindRole).toInt() == kind)
            ids << node->child(i)->data(0, TFormPrices::IdRole).toLongLong();
    }
    return ids;
}

// Gives -1 when the position is not in the file. Use it for real positions only: several title
// lines may share the value 0, and only the first would be found.
int recordOfPosition(const DataGrid &grid, qint64 position) {
    return test::recordWith(grid.data(), TFormPrices::col_PST, position);
}

} // namespace

class FormPricesTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestHttpServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    QStringList m_messages;
    std::unique_ptr<TDM> m_dm;
    // The viewers receive this object by reference. As a plain member it outlives the ones that
    // cleanup() destroys.
    NoWindowServices m_services;
    std::unique_ptr<QTabWidget> m_tabs;
    // Not owned here: the tab widget is the viewer's parent and deletes it. Whoever resets m_tabs
    // must clear this pointer too.
    TFormPrices *m_window = nullptr;
    // FILEID -> the body served for it; a missing one is answered with a 500.
    std::map<std::string, std::string> m_bodies;
    // Set by the server's handler while the test thread polls it, hence atomic.
    std::atomic<bool> m_slowAborted{false};

    TDM &dm() { return *m_dm; }
    TFormPrices &window() { return *m_window; }
    DataGrid &grid() { return *m_window->grid(); }

    // A viewer in a tab of its own, as the main window holds it, shown.
    TFormPrices *openWindow(int openFileId = 0, bool show = true) {
        // No owner until the next line, where addTab makes the viewer a child of the tab widget.
        auto *w = new TFormPrices(dm(), m_services, openFileId);
        m_tabs->addTab(w, u"Прайсы"_s);
        m_tabs->setCurrentWidget(w);
        // With `show` false only the showing of the tab widget itself is skipped. If the tabs are
        // already on screen, making the new tab current above brings the viewer up anyway.
        if (show) {
            m_tabs->show();
            if (!QTest::qWaitForWindowExposed(m_tabs.get()))
                return nullptr;
        }
        return w;
    }
    QString caption(QWidget *w) const { return m_tabs->tabText(m_tabs->indexOf(w)); }
    // Counts requests, not downloads: a second try after a failure adds one more. It is how the
    // tests prove that something was, or was not, fetched.
    int requestsFor(const std::string &fileId) const {
        int n = 0;
        for (const auto &r : m_server->requests())
            n += r.params.count("FILEID") && r.params.at("FILEID") == fileId;
        return n;
    }
    // Selects a file as the tree would and waits for its lines.
    bool showFile(TFormPrices &w, int fileId) {
        // The spy exists before the selection, so the signal cannot slip by unseen.
        QSignalSpy shown(&w, &TFormPrices::fileShown);
        w.SelectPriceList(fileId);
        // wait() is satisfied only by a signal arriving while it runs, so this helper is meant for
        // a file that has to be downloaded. It gives false on a timeout and also when another file
        // was the last one shown.
        return shown.wait(20000) && shown.last().at(0).toInt() == fileId;
    }
    // Drops the test's own viewer and tabs, for a test that uses the main window.
    void cleanupWindows() {
        m_tabs.reset();
        m_window = nullptr;
    }
    QString storedWidths(qint64 formatId) {
        Statement st = dm().Connection.prepare(u"select FIELDWIDTH from zx_pv where ID = ?"_s);
        st.bind(1, formatId);
        return st.step() ? st.columnText(0) : u"<none>"_s;
    }

private slots:
    void initTestCase() { test::useEnglishNumbers(); }

    // The order matters: the bodies are ready before the server can be asked, the server gives the
    // data module its address, and the price lists are in the database before a viewer reads them.
    void init() {
        m_bodies.clear();
        // Each line is a line number, a position id and then the cells. This body has two comment
        // lines to drop, a section title with position 0, and a last line with one cell for three
        // columns.
        m_bodies["100"] = zlibBody(toCp1251(u"##### Альфа опт\r\n"
                                            "1,0,ПАМЯТЬ\r\n"
                                            "2,501,DDR4,\"Память 8 ГБ\",1500\r\n"
                                            "##### середина файла\r\n"
                                            "3,502,DDR5\r\n"_s));
        m_bodies["101"] = zlibBody(toCp1251(u"1,0,НАКОПИТЕЛИ\r\n2,601,SSD1,\"Диск 1 ТБ\",70\r\n"
                                            "3,602,SSD2,\"Диск 2 ТБ\",90\r\n"_s));
        // The counterpart of file 100: UTF-8 behind a byte order mark instead of Windows-1251,
        // bare line feeds, and positions -1, 0 and 7, of which just the last is a real one.
        m_bodies["200"] =
            zlibBody("\xEF\xBB\xBF" + u"1,-1,Заголовок\n2,0,\n3,7,A1,Ёлка,10,x\n"_s.toUtf8());
        // Sent with a successful status, so the transfer works and only the inflating can fail.
        m_bodies["201"] = "this is no zlib stream";
        m_slowAborted = false;
        m_server = std::make_unique<TestHttpServer>();
        m_server->setHandler([this](const httplib::Request &req, httplib::Response &res, int) {
            // A request without FILEID gets an empty id, which matches no body and so ends as a
            // 500.
            const std::string id = req.has_param("FILEID") ? req.get_param_value("FILEID") : "";
            if (id == "202") {
                // A transfer that only a stop ends.
                res.set_chunked_content_provider(
                    "application/octet-stream", [this](size_t, httplib::DataSink &sink) {
                        // Paces the endless transfer, so that it trickles instead of flooding the
                        // connection until the stop.
                        m_server->pause(20);
                        const bool written = sink.write(std::string(256, 'x').data(), 256);
                        // A write fails once the client has closed its end. That makes the flag
                        // proof that the viewer really dropped the connection and did not merely
                        // ignore the result.
                        if (!written)
                            m_slowAborted = true;
                        return written;
                    });
                return;
            }
            // File 210 is in the catalogue but has no body here, which is how the tests get a
            // failing download.
            const auto it = m_bodies.find(id);
            if (it == m_bodies.end()) {
                res.status = 500;
                return;
            }
            res.set_content(it->second, "application/octet-stream");
        });
        m_dir = std::make_unique<QTemporaryDir>();
        m_messages.clear();
        // The data module collects its messages in m_messages, so no box can block a test.
        m_dm = std::make_unique<TDM>(
            test::tempFolderOptions(m_dir->path(), m_server->baseUrl(), &m_messages));
        buildPriceLists(dm().Connection);
        // The value has to turn up again as USERID in the download request.
        dm().SetIntParamByID(Param::AccountId, 4242);
        m_tabs = std::make_unique<QTabWidget>();
        m_tabs->resize(1000, 600);
        // Left unshown, because several tests prepare something before the first showing; those
        // that need the viewer on screen call show() themselves.
        m_window = openWindow(0, false);
    }

    void cleanup() {
        // The viewers go first because they hold a reference to the data module. The temporary
        // folder goes last, after the data module that keeps its files there.
        m_tabs.reset();
        m_window = nullptr;
        m_dm.reset();
        m_server.reset();
        m_dir.reset();
    }

    void treeWithOneAndTwoPriceLists() {
        m_tabs->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_tabs.get()));
        QTreeWidget *tree = window().tree();
        QCOMPARE(tree->topLevelItemCount(), 3);
        QCOMPARE(tree->topLevelItem(0)->text(0), u"Альфа"_s);
        QCOMPARE(tree->topLevelItem(2)->text(0), u"Гамма"_s);
        QCOMPARE(tree->topLevelItem(2)->childCount(), 0); // no price list: nothing to open
        QCOMPARE(tree->topLevelItem(0)->childCount(), 1); // the placeholder until it opens

        // One price list: its files hang under the supplier, newest first.
        QTreeWidgetItem *alpha = tree->topLevelItem(0);
        // The children are compared right after this call, so opening a node has to fill it before
        // setExpanded returns.
        alpha->setExpanded(true);
        QCOMPARE(childIds(alpha, PriceTreeNode::PriceFile), (QList<qint64>{101, 100}));
        QCOMPARE(alpha->child(0)->text(0), priceFileCaption(45001.5));
        QCOMPARE(alpha->child(0)->childCount(), 0);

        // Two price lists: the lists by name, each with its files newest first.
        QTreeWidgetItem *beta = tree->topLevelItem(1);
        beta->setExpanded(true);
        QCOMPARE(childCaptions(beta), (QStringList{u"Опт"_s, u"Розница"_s}));
        QCOMPARE(childIds(beta, PriceTreeNode::PriceList), (QList<qint64>{20, 21}));
        beta->child(0)->setExpanded(true);
        // Newest first by date: 45003 (201), 45002 (200), 45001 (202). By descending id it would
        // be 202, 201, 200.
        QCOMPARE(childIds(beta->child(0), PriceTreeNode::PriceFile),
                 (QList<qint64>{201, 200, 202}));
        QCOMPARE(requestsFor("100") + requestsFor("201"), 0); // opening nodes loads no file
    }

    // Opening a node again reads its children anew: a file published meanwhile shows, and the
    // file shown stays chosen without being downloaded again.
    void openingANodeAgainReadsItsFiles() {
        m_tabs->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_tabs.get()));
        // Showing the file also opens its supplier, which is why the children can be compared
        // below without expanding the node first.
        QVERIFY(showFile(window(), 100));
        QTreeWidgetItem *alpha = window().tree()->topLevelItem(0);
        QCOMPARE(childIds(alpha, PriceTreeNode::PriceFile), (QList<qint64>{101, 100}));
        // Copying PVID from file 100 puts the new file under the same format and so under the same
        // supplier. Its date, 45009.5, is later than the others', so it must come first.
        dm().Connection.exec(u"insert into zx_list (ID, PVID, PRICEDTE, DESCR) select 103, PVID, "
                             "45009.5, 'Новый' from zx_list where ID = 100"_s);
        alpha->setExpanded(false);
        alpha->setExpanded(true);
        QCOMPARE(childIds(alpha, PriceTreeNode::PriceFile), (QList<qint64>{103, 101, 100}));
        // Looked up after the reopening and compared by file id, since the children were read anew
        // and an item pointer taken earlier might no longer be valid.
        QTreeWidgetItem *current = window().tree()->currentItem();
        QVERIFY(current);
        QCOMPARE(current->data(0, TFormPrices::IdRole).toLongLong(), qint64(100));
        QCOMPARE(window().shownFileId(), 100);
        // Leaves time for an unwanted second request to reach the server before the count is
        // taken.
        QTest::qWait(50);
        QCOMPARE(requestsFor("100"), 1);
    }

    void fileLinesInTheFormatsColumns() {
        QSignalSpy failed(&window(), &TFormPrices::fileFailed);
        m_tabs->show();
        QVERIFY(showFile(window(), 100));
        QCOMPARE(failed.count(), 0);
        QCOMPARE(window().shownFileId(), 100);
        QCOMPARE(caption(&window()), u"Прайс: Альфа опт от "_s + priceFileDateText(45000.0));
        QVERIFY(!window().statusLine()->isVisible());
        QVERIFY(!window().progressBar()->isVisible());
        // The request names the account and the file.
        const auto requests = m_server->requests();
        // A single entry: the file came at the first try, and neither the tree nor the viewer's
        // construction asked the server for anything.
        QCOMPARE(requests.size(), size_t(1));
        QCOMPARE(requests[0].path, std::string("/zx3/getprice.php"));
        QCOMPARE(requests[0].params.at("USERID"), std::string("4242"));

        const GridColumns &cols = grid().columns();
        // Two leading columns for the line number and the position, then the format's three.
        // Format column n is therefore grid column n + 2, an offset the checks below rely on.
        QCOMPARE(cols.count(), 5);
        QCOMPARE(cols[0].name, u"ID"_s);
        QCOMPARE(cols[1].name, u"PST"_s);
        // Being hidden is not enough: the user must not be able to bring these two up by
        // customizing the columns either.
        QVERIFY(!cols[0].visible && !cols[0].customizable);
        QVERIFY(!cols[1].visible && !cols[1].customizable);
        QCOMPARE(cols[2].name, u"f0"_s);
        QCOMPARE(cols[2].caption, u"Код"_s);
        QCOMPARE(cols[3].caption, u"Наименование"_s);
        QCOMPARE(cols[4].name, u"f2"_s);
        // The widths come from the format's FIELDWIDTH, "50,200,70", which covers the visible
        // columns only.
        QCOMPARE(cols[2].width, 50);
        QCOMPARE(cols[3].width, 200);
        QCOMPARE(cols[4].width, 70);

        // Both "#####" lines are gone, Windows-1251 is read, the short line has empty cells.
        QCOMPARE(grid().recordCount(), 3);
        // Five lines less the two starting with "#####" leave three records. The line numbers are
        // read from the file, not counted, so the dropped lines leave no trace in them.
        QCOMPARE(grid().data().integer(0, TFormPrices::col_ID), 1);
        QCOMPARE(grid().data().integer(0, TFormPrices::col_PST), 0);
        QCOMPARE(grid().displayText(0, 2, false), u"ПАМЯТЬ"_s);
        QCOMPARE(grid().displayText(1, 3, false), u"Память 8 ГБ"_s);
        QCOMPARE(grid().data().integer(2, TFormPrices::col_PST), 502);
        QCOMPARE(grid().displayText(2, 2, false), u"DDR5"_s);
        QCOMPARE(grid().displayText(2, 3, false), QString());
        QCOMPARE(grid().displayText(2, 4, false), QString());
        QCOMPARE(grid().focusedRecord(), 0); // no position asked for: the first line
    }

    void byteOrderMarkAndCaptions() {
        m_tabs->show();
        QVERIFY(showFile(window(), 200));
        const GridColumns &cols = grid().columns();
        // The two hidden columns and the format's four, though its header names just three.
        QCOMPARE(cols.count(), 6);
        QCOMPARE(cols[2].caption, u"Артикул"_s);
        QCOMPARE(cols[3].caption, u" "_s); // an empty caption is one space
        QCOMPARE(cols[4].caption, u"Цена"_s);
        QCOMPARE(cols[5].caption, QString()); // beyond the header: no caption
        QCOMPARE(grid().recordCount(), 3);
        QCOMPARE(grid().displayText(0, 2, false), u"Заголовок"_s); // the mark is no text
        QCOMPARE(grid().displayText(2, 3, false), u"Ёлка"_s);
        QCOMPARE(grid().displayText(2, 5, false), u"x"_s);
        // Caption and name alternate for the visible columns. The caption of one space is quoted
        // so that reading the list back does not lose it, while the missing caption of the last
        // column is simply empty between two commas.
        QCOMPARE(window().GetColumnsList(), u"Артикул,f0,\" \",f1,Цена,f2,,f3"_s);
    }

    void greyLinesAreNoPositions() {
        m_tabs->show();
        QVERIFY(showFile(window(), 200)); // positions -1, 0 and 7
        const GridRowStyleHook &hook = grid().rowStyleHook();
        QVERIFY(hook);
        for (int r = 0; r < 3; ++r) {
            // Anything not above zero is no position, so the lines with -1 and 0 are grey and the
            // line with 7 is plain.
            const bool position = grid().data().integer(r, TFormPrices::col_PST) > 0;
            // The hook is called directly with a record number and its three state flags off, so
            // the colours are tested without painting anything.
            const GridRowStyle plain = hook({grid().data(), r, false, false, false});
            QCOMPARE(plain.background.has_value(), !position);
            if (!position) {
                QCOMPARE(*plain.background, QColor(230, 230, 230));
                QCOMPARE(*plain.foreground, QColor(128, 128, 128));
            }
            // With the flags on the hook sets no colours at all, not even for a grey line, so
            // nothing overrides the look of a selected row.
            const GridRowStyle selected = hook({grid().data(), r, true, true, true});
            QVERIFY(!selected.background && !selected.foreground);
        }
    }

    void positionInAnotherFileAndInTheSameFile() {
        m_tabs->show();
        QVERIFY(showFile(window(), 100));
        // Created after file 100 is up, so its count starts at zero and covers only what the
        // position requests cause.
        QSignalSpy shown(&window(), &TFormPrices::fileShown);
        window().FindAndSelectItem(101, 602);
        QVERIFY(shown.wait(20000));
        QCOMPARE(shown.last().at(0).toInt(), 101);
        QCOMPARE(window().shownFileId(), 101);
        QCOMPARE(grid().focusedRecord(), recordOfPosition(grid(), 602));
        // The selection moves along with the focus: exactly one record, nothing left over from the
        // previous file.
        QCOMPARE(grid().selectedRecords(), std::vector<int>{recordOfPosition(grid(), 602)});
        QCOMPARE(window().tree()->currentItem()->data(0, TFormPrices::IdRole).toInt(), 101);
        QCOMPARE(requestsFor("101"), 1);

        // The same file: the focus moves, nothing is downloaded.
        window().FindAndSelectItem(101, 601);
        // Checked without waiting: inside the file already shown, the focus has to move during the
        // call itself.
        QCOMPARE(grid().focusedRecord(), recordOfPosition(grid(), 601));
        QVERIFY(!window().isDownloading());
        QCOMPARE(requestsFor("101"), 1);
        QCOMPARE(shown.count(), 1);

        // A file under a supplier with two price lists opens its price list's node.
        window().FindAndSelectItem(200, 7);
        QVERIFY(shown.wait(20000));
        QCOMPARE(window().shownFileId(), 200);
        // Position 7 is on the last of the three lines, so finding it focused cannot be the
        // default of the first line.
        QCOMPARE(grid().data().integer(grid().focusedRecord(), TFormPrices::col_PST), 7);
    }

    void focusedLineIsScrolledIntoView() {
        QByteArray text;
        for (int i = 1; i <= 600; ++i)
            text += QByteArray::number(i) + ',' + QByteArray::number(i == 500 ? 602 : 0) + ",line" +
                    QByteArray::number(i) + "\r\n";
        // Replaced before file 101 is asked for; the handler reads the map only when the request
        // comes.
        m_bodies["101"] = zlibBody(text);
        m_tabs->show();
        QVERIFY(showFile(window(), 100));
        QSignalSpy shown(&window(), &TFormPrices::fileShown);
        window().FindAndSelectItem(101, 602);
        QVERIFY(shown.wait(20000));
        // Line numbers start at 1 and records at 0.
        QCOMPARE(grid().focusedRecord(), 499);
        // Intersecting is enough: a line partly cut off at the edge still counts as scrolled into
        // view.
        const QRect line = grid().visualRect(grid().currentIndex());
        QVERIFY2(grid().viewport()->rect().intersects(line), "the focused line is out of view");
    }

    void newViewerOpenedAtAPosition() {
        // As the main window opens one for a file: built for it, then asked for the position,
        // before it was ever shown.
        TFormPrices *w = openWindow(101, false);
        QSignalSpy shown(w, &TFormPrices::fileShown);
        // Asked for while there are no lines yet, so the viewer has to remember the position until
        // the download has filled the grid.
        w->locate(602);
        m_tabs->show();
        QVERIFY(shown.wait(20000));
        QCOMPARE(w->shownFileId(), 101);
        QCOMPARE(w->windowKey().toInt(), 101);
        QCOMPARE(w->grid()->data().integer(w->grid()->focusedRecord(), TFormPrices::col_PST), 602);
        // The tree was filled once, not twice, by the first showing after it.
        QCOMPARE(w->tree()->topLevelItemCount(), 3);
    }

    void widthsGoBackToTheFormat() {
        m_tabs->show();
        QVERIFY(showFile(window(), 100));
        // Section 3 is the format's second column, because the two hidden columns take sections 0
        // and 1.
        grid().horizontalHeader()->resizeSection(3, 333);
        QCOMPARE(grid().columns()[3].width, 333);
        QCOMPARE(storedWidths(10), u"50,200,70"_s); // nothing written before another file

        // Another file of the same format: the widths are written and kept on screen.
        QVERIFY(showFile(window(), 101));
        // Leaving file 100 is what stores the widths. File 101 has the same format, so the new
        // width must also survive the switch on screen.
        QCOMPARE(storedWidths(10), u"50,333,70"_s);
        QCOMPARE(grid().columns()[3].width, 333);
        grid().horizontalHeader()->resizeSection(4, 111);

        // Another format: written again, and the next file of that price list opens with them.
        QVERIFY(showFile(window(), 200));
        // The 111 set while file 101 was shown is written when that file is left, next to the
        // earlier 333.
        QCOMPARE(storedWidths(10), u"50,333,111"_s);
        QCOMPARE(grid().columns()[2].width, 80); // format 20 has no widths stored
        QVERIFY(showFile(window(), 100));
        // Nobody resized the columns of file 200, yet leaving it stores the default 80 for each of
        // its four columns.
        QCOMPARE(storedWidths(20), u"80,80,80,80"_s);
        // Format 20 was on screen in between, so these widths were set up again for format 10 and
        // are not simply left over.
        QCOMPARE(grid().columns()[3].width, 333);
        QCOMPARE(grid().columns()[4].width, 111);
    }

    void failedDownloadSaysSo() {
        m_tabs->show();
        QVERIFY(showFile(window(), 100));
        QSignalSpy failed(&window(), &TFormPrices::fileFailed);
        // The click and the signals run through the event loop, so the failure is waited for and
        // not read at once.
        window().SelectPriceList(210); // the server answers 500
        QVERIFY(failed.wait(20000));
        const QString text = window().statusLine()->text();
        QVERIFY2(text.startsWith(u"Не удалось загрузить прайс лист: Связи нет ("_s),
                 qPrintable(text));
        QVERIFY2(text.contains(u"500"_s), qPrintable(text));
        // The signal's second argument is the very text of the status line, so a listener needs no
        // wording of its own.
        QCOMPARE(failed.last().at(1).toString(), text);
        QVERIFY(window().statusLine()->isVisible());
        QVERIFY(!window().progressBar()->isVisible());
        QCOMPARE(caption(&window()), u"Прайсы"_s);
        QCOMPARE(grid().recordCount(), 0);
        // No file counts as shown after a failure. Were 210 recorded here, asking for it again
        // could be taken for a request for the file already on screen.
        QCOMPARE(window().shownFileId(), 0);
        QCOMPARE(requestsFor("210"), 2); // two tries

        // The same file asked for again is downloaded again.
        window().SelectPriceList(210);
        QVERIFY(failed.wait(20000));
        // Two tries for each of the two requests make four; the click further down brings the
        // total to six.
        QCOMPARE(requestsFor("210"), 4);
        // And so is a click on its node, which stays the tree's current one.
        QTreeWidget *tree = window().tree();
        QTreeWidgetItem *node = tree->currentItem();
        QCOMPARE(node->data(0, TFormPrices::IdRole).toInt(), 210);
        // The node is already the current one, so this click changes no selection. The viewer has
        // to react to the click itself, or the user could not retry.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          tree->visualItemRect(node).center());
        QVERIFY(failed.wait(20000));
        QCOMPARE(requestsFor("210"), 6);
    }

    void dataThatDoesNotInflateSaysSo() {
        m_tabs->show();
        QSignalSpy failed(&window(), &TFormPrices::fileFailed);
        window().SelectPriceList(201);
        QVERIFY(failed.wait(20000));
        // The server answered properly, so the reason given is damaged data and not the missing
        // connection of the previous test.
        QCOMPARE(window().statusLine()->text(),
                 u"Не удалось загрузить прайс лист: данные прайс листа повреждены"_s);
        QVERIFY(window().statusLine()->isVisible());
        QCOMPARE(grid().recordCount(), 0);
        QCOMPARE(grid().columns().count(), 6); // the format's columns are built all the same
        // Unlike after a failed transfer, the caption names the file here.
        QCOMPARE(caption(&window()), u"Прайс: Бета опт от "_s + priceFileDateText(45003.0));
    }

    void stoppedDownloadIsSilent() {
        m_tabs->show();
        QSignalSpy failed(&window(), &TFormPrices::fileFailed);
        QSignalSpy shown(&window(), &TFormPrices::fileShown);
        // The body of file 202 never ends by itself, so the loading state below can be checked
        // without racing against its completion.
        window().SelectPriceList(202);
        QVERIFY(window().isDownloading());
        QVERIFY(window().statusLine()->isVisible());
        QCOMPARE(window().statusLine()->text(),
                 u" Загрузка прайс листа Бета опт от "_s + priceFileDateText(45001.0));
        QCOMPARE(caption(&window()), u"Прайс: загрузка..."_s);
        // The request must have reached the server before the download is replaced. Stopped any
        // earlier, it might never be sent, and the cut-off awaited below would not occur.
        QVERIFY(QTest::qWaitFor([this] { return requestsFor("202") == 1; }, 20000));

        // Choosing another file is the stop: it replaces the download still running.
        window().SelectPriceList(100);
        QVERIFY(shown.wait(20000));
        QCOMPARE(shown.last().at(0).toInt(), 100);
        // The slow transfer is cut off; whatever its worker ends with, nobody hears it.
        QVERIFY(QTest::qWaitFor([this] { return m_slowAborted.load(); }, 20000));
        // Gives a late signal from the stopped worker the chance to arrive, so that the zero below
        // means something.
        QTest::qWait(50);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(window().shownFileId(), 100);
        QCOMPARE(grid().recordCount(), 3);
        QVERIFY(!window().statusLine()->isVisible());
        QCOMPARE(requestsFor("202"), 1); // no second try after the stop
    }

    void specificationMenusFollowTheFocusedLine() {
        m_tabs->show();
        QVERIFY(showFile(window(), 100));
        const QStringList captions = [this] {
            QStringList texts;
            // Separators are left out, so the comparison fixes the entries and their order but not
            // their grouping.
            for (const QAction *a : window().gridMenu()->actions()) {
                if (!a->isSeparator())
                    texts << a->text();
            }
            return texts;
        }();
        QCOMPARE(captions,
                 (QStringList{u"Копировать строчку"_s, u"Копировать значение ячейки"_s, u"Поиск"_s,
                              u"Экспортировать ..."_s, u"Фиксированная высота строчек"_s,
                              u"Добавить в спецификацию и открыть ее ..."_s,
                              u"Добавить в спецификацию ..."_s}));
        // Fixed row height is the default while no setting is stored.
        QVERIFY(window().fixedHeightAction()->isChecked());

        grid().setFocusedRecord(0); // the section title
        // Moving the focus is followed by this call each time, because it is what brings the
        // menu's enabled state up to date, as opening the menu would.
        window().prepareGridMenu();
        QVERIFY(!window().specMenus()->addMenu()->isEnabled());
        QVERIFY(!window().specMenus()->addAndOpenMenu()->isEnabled());
        grid().setFocusedRecord(1); // position 501
        window().prepareGridMenu();
        QVERIFY(window().specMenus()->addMenu()->isEnabled());
        QVERIFY(window().specMenus()->addAndOpenMenu()->isEnabled());

        // The line copied: its visible cells, tab-separated.
        QCOMPARE(window().focusedLineText(), u"DDR4\tПамять 8 ГБ\t1500"_s);
    }

    void selectedPositionsGoToASpecification() {
        // Added when the viewer already exists, hence the explicit rebuild() before the menu is
        // searched.
        CatalogBuilder(dm().Connection).spec({.id = 7, .name = u"Офис"_s, .created = 45000});
        m_tabs->show();
        QVERIFY(showFile(window(), 100));
        grid().selectRecords({0, 1, 2}); // the section title and positions 501, 502
        window().specMenus()->rebuild();
        QAction *entry = nullptr;
        // The entry is recognised by the specification id in its data and not by its caption, so
        // the wording of the menu is free to change.
        for (QAction *a : window().specMenus()->addMenu()->actions()) {
            if (a->data().toLongLong() == 7)
                entry = a;
        }
        QVERIFY(entry);
        entry->trigger();
        Statement st = dm().Connection.prepare(
            u"select PITEMID from cfg_item where CFGID = 7 order by ORDERNO"_s);
        QList<qint64> rows;
        while (st.step())
            rows << st.columnInt64(0);
        // The section title was selected too but has position 0, so it adds no row. The two others
        // keep the order of the file.
        QCOMPARE(rows, (QList<qint64>{-501, -502})); // positions are stored negated
    }

    void wholeWordAtTheStartOfACell() {
        m_tabs->show();
        QVERIFY(showFile(window(), 100));
        grid().setFocusedRecord(0);
        // The texts are in lower case while the cells are not, so each match also shows that case
        // is ignored. "ddr4 память" matches only if neighbouring cells are searched as one text
        // with a space between them.
        const struct {
            const char *name;
            QString text;
            bool wholeWord;
            int expected; // record, or -1 for no match
        } cases[] = {
            {"a word starting the second cell", u"память"_s, true, 1},
            {"a word starting the first cell", u"ddr5"_s, true, 2},
            {"part of a word is no whole word", u"амять"_s, true, -1},
            {"part of a word without the option", u"амять"_s, false, 1},
            {"across two cells", u"ddr4 память"_s, true, 1},
        };
        for (const auto &c : cases) {
            // A match moves the focus, so each case starts again from the title. That line,
            // "ПАМЯТЬ", would match "память" as well; expecting record 1 shows that the search
            // begins behind the focused record.
            grid().setFocusedRecord(0);
            GridFindOptions o;
            o.text = c.text;
            o.wholeWord = c.wholeWord;
            const bool found = grid().findNext(o);
            QVERIFY2(found == (c.expected >= 0), c.name);
            if (found)
                QVERIFY2(grid().focusedRecord() == c.expected, c.name);
        }
    }

    void setting2600RoundTrip() {
        // Fixed row height at start.
        QCOMPARE(window().SaveAllSettings(false).section(u',', 1), u"WW:-1"_s);
        // Stored before the viewer is created, since the stored text must already be there when
        // the new one takes up its settings.
        dm().SetStrParamByID(Param::PriceListViewerSettings, u"W:321,WW:0"_s);
        TFormPrices *w = openWindow(0, true);
        QVERIFY(!w->fixedHeightAction()->isChecked());
        QVERIFY(!w->grid()->fixedRowHeight());
        // W is the width of the splitter's left part, and WW is the fixed row height: -1 for on, 0
        // for off.
        QCOMPARE(w->splitter()->sizes().value(0), 321);
        QCOMPARE(w->SaveAllSettings(false), u"W:321,WW:0"_s);
        w->fixedHeightAction()->trigger();
        QVERIFY(w->grid()->fixedRowHeight());
        w->splitter()->setSizes({222, 700});
        // With true the text is stored as well as returned, as the next line confirms.
        QCOMPARE(w->SaveAllSettings(true), u"W:222,WW:-1"_s);
        QCOMPARE(dm().GetStrParamByID(Param::PriceListViewerSettings), u"W:222,WW:-1"_s);
        w->saveWindowSettings();
        QCOMPARE(dm().GetStrParamByID(Param::PriceListViewerSettings), u"W:222,WW:-1"_s);
    }

    void columnsAndExpandedListsRoundTrip() {
        m_tabs->show();
        QVERIFY(showFile(window(), 200)); // opens "Бета" and its "Опт"
        window().tree()->topLevelItem(0)->setExpanded(true);
        // Supplier 2 was opened by showing file 200 and supplier 1 by hand. The list follows the
        // tree, not the order of opening.
        QCOMPARE(window().GetExpandedSupplierTreeList(), u"1,2"_s);
        QCOMPARE(window().GetExpandedPricesTreeList(), u"20"_s);
        const QString columns = window().GetColumnsList();

        // A new viewer given the lists before its first showing opens those nodes then.
        TFormPrices *w = openWindow(0, false);
        w->SetExpandedSupplierTreeList(u"2"_s);
        // There is no price list 999. An id that has vanished since the lists were saved must be
        // passed over without disturbing the others.
        w->SetExpandedPricesTreeList(u"21,999"_s);
        w->SetColumnsList(columns);
        m_tabs->setCurrentWidget(w);
        // The tree may be filled a little after the tab comes up, so its three suppliers are
        // waited for.
        QVERIFY(QTest::qWaitFor([w] { return w->tree()->topLevelItemCount() == 3; }, 5000));
        QVERIFY(!w->tree()->topLevelItem(0)->isExpanded());
        QVERIFY(w->tree()->topLevelItem(1)->isExpanded());
        QCOMPARE(w->GetExpandedPricesTreeList(), u"21"_s);
        QCOMPARE(w->GetColumnsList(), columns);
        const GridColumns &cols = w->grid()->columns();
        // The list named just the four visible columns; the viewer adds the two hidden ones in
        // front by itself, or every index would be off by two.
        QCOMPARE(cols.count(), 6);
        QVERIFY(!cols[0].visible && !cols[1].visible);
        QCOMPARE(cols[3].caption, u" "_s);
        QCOMPARE(requestsFor("210"), 0); // opening nodes downloads nothing
    }

    void savedWindowComesBackWithoutADownload() {
        m_tabs->show();
        QVERIFY(showFile(window(), 200));
        grid().setFocusedRecord(2);
        IniFile file;
        IniSection section(file, u"Form0"_s);
        window().saveState(section);
        QCOMPARE(section.intValue(u"FormTag"), 200);
        QCOMPARE(section.intValue(u"SelectedTreeType"), int(PriceTreeNode::PriceFile));
        QCOMPARE(section.intValue(u"SelectedTreeId"), 200);
        QCOMPARE(section.value(u"Tree_ExpandedSuppliers"), u"2"_s);
        QCOMPARE(section.value(u"Tree_ExpandedPrices"), u"20"_s);
        QCOMPARE(section.value(u"Grid_Cols"), window().GetColumnsList());
        // This is the record's index, not the number read from the file: the last line carries
        // number 3 but is record 2.
        QCOMPARE(section.intValue(u"Grid_FocusedId"), 2);

        TFormPrices *w = openWindow(0, false);
        // Reading goes through a const view of the file, which shows that restoring needs no write
        // access to it.
        QVERIFY(w->restoreState(IniSection(std::as_const(file), u"Form0"_s)));
        m_tabs->setCurrentWidget(w);
        QVERIFY(QTest::qWaitFor([w] { return w->tree()->topLevelItemCount() == 3; }, 5000));
        QCOMPARE(w->shownFileId(), 200);
        QCOMPARE(w->windowKey().toInt(), 200);
        QCOMPARE(w->tree()->currentItem()->data(0, TFormPrices::IdRole).toInt(), 200);
        // The rows come out of the saved section: the request count below stays at the one
        // download made before saving.
        QCOMPARE(w->grid()->recordCount(), 3);
        QCOMPARE(w->grid()->displayText(2, 3, false), u"Ёлка"_s);
        QCOMPARE(w->grid()->focusedRecord(), 2);
        QCOMPARE(w->grid()->columns()[3].caption, u" "_s);
        QVERIFY(!w->isDownloading());
        QCOMPARE(requestsFor("200"), 1);
    }

    void mainWindowOpensTheViewerAtAPosition() {
        // Removes the viewer made by init(), leaving those opened by the main window as the only
        // ones.
        cleanupWindows();
        TVexloFormMain w(dm());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QAction *command = w.findChild<QAction *>(u"actPrices"_s);
        QVERIFY(command && command->isEnabled());
        command->trigger();
        QCOMPARE(w.tabs()->count(), 1);
        QVERIFY(qobject_cast<TFormPrices *>(w.tabs()->widget(0)));
        QCOMPARE(w.tabs()->tabText(0), u"Прайсы"_s);

        // No viewer shows file 100: a new one opens, downloads it and focuses the position.
        auto *viewer = qobject_cast<TFormPrices *>(w.OpenPriceForm(100, 502));
        // The viewer opened by the command shows no file and is not taken over for file 100, so a
        // second tab appears.
        QVERIFY(viewer);
        QCOMPARE(w.tabs()->count(), 2);
        // Attaching the spy after the opening is early enough, because the downloaded file is only
        // shown once the event loop runs.
        QSignalSpy shown(viewer, &TFormPrices::fileShown);
        QVERIFY(shown.wait(20000));
        QCOMPARE(
            viewer->grid()->data().integer(viewer->grid()->focusedRecord(), TFormPrices::col_PST),
            502);
        QCOMPARE(w.tabs()->tabText(w.tabs()->indexOf(viewer)),
                 u"Прайс: Альфа опт от "_s + priceFileDateText(45000.0));

        // The viewer of file 100 is found again: only the focus moves.
        w.tabs()->setCurrentIndex(0);
        // The other tab was made current first, so this also proves that the viewer found is
        // brought to the front.
        QCOMPARE(w.OpenPriceForm(100, 501), viewer);
        QCOMPARE(w.tabs()->currentWidget(), viewer);
        QCOMPARE(w.tabs()->count(), 2);
        QCOMPARE(
            viewer->grid()->data().integer(viewer->grid()->focusedRecord(), TFormPrices::col_PST),
            501);
        QCOMPARE(requestsFor("100"), 1);
    }

    void registeredAsAProgramWindow() {
        WindowRegistry kinds = programWindowKinds(dm(), &m_services);
        const WindowKind *kind = kinds.find(FormType::Prices);
        QVERIFY(kind && kind->available());
        QCOMPARE(kind->caption, u"Прайсы"_s);
        // The window is created without a parent, so the test owns it and the pointer deletes it
        // at the end.
        std::unique_ptr<QWidget> w(kind->create(WindowArgs::forKey(100)));
        auto *viewer = qobject_cast<TFormPrices *>(w.get());
        QVERIFY(viewer);
        QCOMPARE(viewer->formType(), u"TFormPrices"_s);
        QVERIFY(viewer->stampsActivation());
        QVERIFY(!viewer->windowKey().isValid()); // no file shown yet
    }
};

QTEST_MAIN(FormPricesTest)
#include "form_prices_test.moc"
