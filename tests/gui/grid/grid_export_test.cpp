// Grid export to files: the selected rows only or all shown rows, in the shown order, with the
// captions first and detail rows left out; the workbook read back with xlrd, the XML parsed,
// the HTML and comma text checked as text; a file that cannot be created reported as such.

#include "grid/data_grid.h"
#include "grid/grid_column_kinds.h"
#include "grid/grid_export.h"
#include "grid/grid_export_command.h"
#include "settings/dialog_test_support.h"
#include "text/cp1251.h"

#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

// The values are column indices, so they must follow the order of the addColumn() calls in
// makeGrid(); a column added in between shifts every later one.
enum Col { Name, Price, Msk, Status };

// Fills four records that the tests' expected texts rely on: prices 1000.5, 2001, 3001.5 and 4002,
// Msk values 1 to 4, and a non-zero Status in record 1 alone.
void makeGrid(DataGrid &grid) {
    grid.addColumn(u"col_Descr"_s, u"Наименование"_s, GridValueType::String);
    makeUnipriceColumn(
        grid.column(grid.addColumn(u"col_Uniprice"_s, u"Цена"_s, GridValueType::Float)));
    makeStockColumn(grid.column(grid.addColumn(u"col_Msk"_s, u"Москва"_s, GridValueType::Word)));
    makeStatusColumn(
        grid.column(grid.addColumn(u"col_Status"_s, u"Статус"_s, GridValueType::Word)));
    grid.applyColumns();
    const QStringList names{u"Кабель \"USB\", 2 м"_s, u"Mouse <optical> & pad"_s, u"Monitor"_s,
                            u"Hub"_s};
    grid.beginUpdate();
    // The records must exist before the loop writes into them by number.
    grid.resetRecords(int(names.size()));
    for (int r = 0; r < names.size(); ++r) {
        grid.data().setText(r, Name, names.at(r));
        grid.data().setNumber(r, Price, 1000.5 * (r + 1));
        // In the expected texts 1 shows as "Склад Транзит", 2 as "Склад" and 3 as "Транзит", so
        // changing a value here changes what several tests compare.
        grid.data().setInteger(r, Msk, r + 1);
        // Status 2 gives record 1 the long text about damaged packaging; 0 gives an empty cell,
        // which lets the tests check that empty cells are still exported.
        grid.data().setInteger(r, Status, r == 1 ? 2 : 0);
    }
    grid.endUpdate();
}

// Every cell of the first sheet as text, through xlrd.
QJsonArray readWorkbook(const QString &fileName) {
    QProcess python;
    // The file name travels as sys.argv[1] instead of being pasted into the script, so quotes or
    // spaces in the path cannot break the Python code. json.dumps writes non-ASCII letters as
    // escapes, so Cyrillic cells survive whatever encoding stdout has.
    python.start(u"/usr/bin/python3"_s,
                 {u"-c"_s,
                  u"import json, sys, xlrd\n"
                  "book = xlrd.open_workbook(sys.argv[1])\n"
                  "sheet = book.sheet_by_index(0)\n"
                  "print(json.dumps([[sheet.cell_value(r, c) for c in range(sheet.ncols)]"
                  " for r in range(sheet.nrows)]))\n"_s,
                  fileName});
    // A Python that does not start, runs past 60 seconds or ends with an exception, such as a
    // missing xlrd, gives an empty array, and its error output goes to the log. Callers therefore
    // check the row count before they look at cells.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning().noquote() << python.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

// Builds an array of JSON strings, so a comparison also checks the cell type: xlrd returns a
// numeric cell as a number, and 2001.0 would not equal the text "2001.00".
QJsonArray row(const QStringList &cells) {
    QJsonArray array;
    for (const QString &cell : cells)
        array.append(cell);
    return array;
}

// A file that cannot be opened reads as empty, so a check that some text is absent means something
// only beside one that other text is present.
QByteArray readFile(const QString &fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Answers the save dialog with `name` typed under the filter entry `filter`; `next` waits for
// the modal widget that follows.
std::shared_ptr<bool> typeInSaveDialog(const QString &name, const QString &filter,
                                       std::function<void()> next) {
    // The handler runs after this function has returned, hence the captures by value. A failed
    // QVERIFY inside it leaves the handler only, not the test, which is why callers also check the
    // returned flag.
    return test::whenModal([=](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        QVERIFY(dialog);
        dialog->selectNameFilter(filter);
        // Typed into the name box: selectFile() leaves a focused box alone.
        auto *nameBox = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
        // The box is found by the object name it has in Qt's own widget dialog; a native system
        // dialog has no such child, and the test stops here.
        QVERIFY(nameBox);
        nameBox->setText(name);
        QCOMPARE(dialog->selectedFiles().value(0), name);
        // Called before the dialog closes, so that the handler for the following modal widget is
        // already waiting when that widget appears.
        next();
        // accept() is public in QDialog and protected in QFileDialog; being virtual, the call
        // through the base still runs the QFileDialog version.
        static_cast<QDialog *>(dialog)->accept(); // QFileDialog hides its override
    });
}

// Answers the next message box with `button`, keeping its text.
std::shared_ptr<bool> answerMessageBox(QMessageBox::StandardButton button, QString *text) {
    // `text` is written when the box appears, long after this call, so the caller's string must
    // live until then.
    return test::whenModal([=](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY2(box, w->metaObject()->className());
        *text = box->text();
        // The box has to offer `button`: QMessageBox::button() returns null for a standard button
        // it does not contain.
        box->button(button)->click();
    });
}

// Returns void because QVERIFY expands to a plain return. The QFile destructor flushes and closes,
// so the bytes are on disk when the caller goes on.
void writeFile(const QString &fileName, const QByteArray &bytes) {
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

// Each test builds its own grid, and the temporary folder is the only state they share. Qt Test
// runs the private slots as tests, with initTestCase() first and each _data slot supplying the
// rows for the test of the same name.
class GridExportTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Expected prices such as "3001.50" are compared literally, so the default locale is
        // pinned instead of being taken from the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // When initTestCase() fails Qt Test runs none of the tests, so they can rely on the folder
        // being there.
        QVERIFY(m_dir.isValid());
    }

    void workbookOfTheSelectedRows() {
        DataGrid grid;
        makeGrid(grid);
        // Makes the shown order 3, 2, 1, 0, the reverse of the record order, so that an export in
        // record order would fail the comparison below.
        grid.columns().setSort(Price, GridSortOrder::Descending);
        grid.refresh();
        // The numbers are record numbers, not shown positions: 0 and 2 mean the cable and the
        // monitor, while positions 0 and 2 in this order would be Hub and the mouse pad.
        grid.selectRecords({0, 2});
        const QString fileName = m_dir.filePath(u"selected.xls"_s);
        // The second argument picks the rows: false exports the selected ones, true all shown
        // ones.
        QCOMPARE(exportGridToFile(grid, false, GridExportFormat::Excel, fileName),
                 GridExportResult::Ok);
        const QJsonArray rows = readWorkbook(fileName);
        QVERIFY2(!rows.isEmpty(), "xlrd could not read the workbook (is python3-xlrd installed?)");
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).toArray(),
                 row({u"Наименование"_s, u"Цена"_s, u"Москва"_s, u"Статус"_s}));
        // Shown order (price descending), cell texts as in text mode, kept as texts.
        QCOMPARE(rows.at(1).toArray(), row({u"Monitor"_s, u"3001.50"_s, u"Транзит"_s, QString()}));
        QCOMPARE(rows.at(2).toArray(),
                 row({u"Кабель \"USB\", 2 м"_s, u"1000.50"_s, u"Склад Транзит"_s, QString()}));
        // The grid must not be left in text mode once the export is done, since the user goes on
        // working with it.
        QVERIFY(!grid.textMode());
    }

    void oneSelectedRow() {
        DataGrid grid;
        makeGrid(grid);
        // Record 1 has markup characters in its name, which a workbook must hold unescaped, and is
        // the one record with a status text.
        grid.selectRecords({1});
        const QString fileName = m_dir.filePath(u"one.xls"_s);
        QCOMPARE(exportGridToFile(grid, false, GridExportFormat::Excel, fileName),
                 GridExportResult::Ok);
        const QJsonArray rows = readWorkbook(fileName);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(1).toArray(), row({u"Mouse <optical> & pad"_s, u"2001.00"_s, u"Склад"_s,
                                            u"Некондиция или повреждена упаковка"_s}));
    }

    void allRowsWithoutDetails() {
        DataGrid grid;
        makeGrid(grid);
        DataGrid *level = grid.detailLevel();
        level->addColumn(u"lev2_Supplier"_s, u"Поставщик"_s, GridValueType::String);
        // Connected before setExpanded(), so that the handler is in place to supply the detail row
        // when record 1 opens.
        connect(&grid, &DataGrid::detailExpanding, this, [](int, DataGrid *detail) {
            detail->resetRecords(1);
            detail->data().setText(0, 0, u"Offer row"_s);
            detail->refresh();
        });
        grid.setExpanded(1, true);
        grid.setColumnFilter(Msk, u"Транзит"_s); // record 2 is filtered out
        const QString fileName = m_dir.filePath(u"all.xls"_s);
        QCOMPARE(exportGridToFile(grid, true, GridExportFormat::Excel, fileName),
                 GridExportResult::Ok);
        // Two rows are expected, the captions and record 2, whose Msk text is exactly "Транзит".
        // Record 0 reads "Склад Транзит" and does not pass, so the filter compares the whole text.
        const QJsonArray rows = readWorkbook(fileName);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(1).toArray().at(0).toString(), u"Monitor"_s);

        grid.clearColumnFilter(Msk);
        // Record 1 is shown again, so this export is the one that can reveal a leaked detail row:
        // captions and four records make five rows, a detail row would make six. It also writes
        // over the file of the first export without asking.
        QCOMPARE(exportGridToFile(grid, true, GridExportFormat::Excel, fileName),
                 GridExportResult::Ok);
        const QJsonArray all = readWorkbook(fileName);
        QCOMPARE(all.size(), 5);
        for (const QJsonValue &r : all)
            QVERIFY(r.toArray().at(0).toString() != u"Offer row"_s);
    }

    void xmlIsWellFormedAndEscaped() {
        DataGrid grid;
        makeGrid(grid);
        // U+0007 is not allowed in XML 1.0 even as a character reference, so the export has to
        // drop it, while the markup characters after it must come back unchanged.
        grid.data().setText(3, Name, u"Bell\x07 <b>&\"quoted\"</b>"_s);
        grid.refresh();
        const QString fileName = m_dir.filePath(u"grid.xml"_s);
        QCOMPARE(exportGridToFile(grid, true, GridExportFormat::Xml, fileName),
                 GridExportResult::Ok);
        const QByteArray bytes = readFile(fileName);
        QXmlStreamReader xml(bytes);
        QStringList columns;
        QList<QStringList> rows;
        // readElementText() leaves the reader on the closing tag, so the next readNext() goes on
        // with the following element. A cell must lie inside a row, because last() needs a
        // non-empty list. atEnd() is also true after an error, hence the hasError() check after
        // the loop.
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"column"_s)
                columns << xml.readElementText();
            else if (xml.isStartElement() && xml.name() == u"row"_s)
                rows.append(QStringList());
            else if (xml.isStartElement() && xml.name() == u"cell"_s)
                rows.last() << xml.readElementText();
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(columns, (QStringList{u"Наименование"_s, u"Цена"_s, u"Москва"_s, u"Статус"_s}));
        // The captions are in the column elements, so the count is four and rows.at(1) is record
        // 1, whereas in a workbook row 0 holds the captions.
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.at(1).at(0), u"Mouse <optical> & pad"_s);
        QCOMPARE(rows.at(3).at(0), u"Bell <b>&\"quoted\"</b>"_s);
    }

    void commaTextAndHtml() {
        DataGrid grid;
        makeGrid(grid);
        grid.selectRecords({0, 1});
        const QString textFile = m_dir.filePath(u"grid.txt"_s);
        QCOMPARE(exportGridToFile(grid, false, GridExportFormat::Text, textFile),
                 GridExportResult::Ok);
        // The comma text is UTF-8 with CRLF line ends. A field with a comma or a quote is wrapped
        // in quotes and its inner quotes are doubled; the empty status of the first record leaves
        // a trailing comma.
        QCOMPARE(QString::fromUtf8(readFile(textFile)),
                 u"Наименование,Цена,Москва,Статус\r\n"
                 "\"Кабель \"\"USB\"\", 2 м\",1000.50,Склад Транзит,\r\n"
                 "Mouse <optical> & pad,2001.00,Склад,Некондиция или повреждена упаковка\r\n"_s);

        const QString htmlFile = m_dir.filePath(u"grid.html"_s);
        QCOMPARE(exportGridToFile(grid, false, GridExportFormat::Html, htmlFile),
                 GridExportResult::Ok);
        // Unlike the comma text, the HTML page is written in code page 1251 and has to be decoded
        // as such.
        const QString html = fromCp1251(readFile(htmlFile));
        QVERIFY(html.contains(u"<TD>Наименование</TD>"_s));
        QVERIFY(html.contains(u"<TD>Mouse &lt;optical&gt; &amp; pad</TD>"_s));
        // The title is the file name without its folder.
        QVERIFY(html.contains(u"<TITLE>grid.html</TITLE>"_s));
        QVERIFY(!html.contains(u"Monitor"_s));
    }

    void fileThatCannotBeCreated() {
        DataGrid grid;
        makeGrid(grid);
        // The parent folder does not exist and opening a file does not create one, so this fails
        // whatever rights the test runs with.
        const QString fileName = m_dir.filePath(u"missing-folder/grid.xls"_s);
        QCOMPARE(exportGridToFile(grid, true, GridExportFormat::Excel, fileName),
                 GridExportResult::CannotCreate);
        QVERIFY(!QFile::exists(fileName));
        QCOMPARE(gridExportBusyMessage(u"/tmp/a.xls"_s),
                 u"Процесс не может получить доступ к файлу \"/tmp/a.xls\", так как этот файл "
                 "занят другим процессом."_s);
        QCOMPARE(gridExportDoneQuestion(u"/tmp/a.xls"_s),
                 u"Экспорт завершен, открыть файл\r\n/tmp/a.xls?"_s);
    }

    void fileNamesAndFormats_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("written");
        QTest::newRow("extension added")
            << u"prices"_s << int(GridExportFormat::Excel) << u"prices.xls"_s;
        // The extension is recognised regardless of case and keeps the typed spelling.
        QTest::newRow("extension kept")
            << u"prices.HTML"_s << int(GridExportFormat::Html) << u"prices.HTML"_s;
        // Here the format is fixed and only its own extension counts, so ".xls" stays as part of
        // the name. In exportTargets() the same extension typed under the text entry switches the
        // format to Excel instead.
        QTest::newRow("other extension kept, format's added")
            << u"prices.xls"_s << int(GridExportFormat::Text) << u"prices.xls.txt"_s;
        QTest::newRow("xml") << u"a.b"_s << int(GridExportFormat::Xml) << u"a.b.xml"_s;
    }
    void fileNamesAndFormats() {
        QFETCH(QString, name);
        QFETCH(int, format);
        QFETCH(QString, written);
        QCOMPARE(gridExportFileName(name, GridExportFormat(format)), written);
        // The way back: the written name alone must lead to the same format again.
        QCOMPARE(int(gridExportFormatOfFile(written)), format);
    }

    // The written name and format from the typed name and the chosen filter entry (-1: none).
    void exportTargets_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("written");
        QTest::addColumn<int>("format");
        const int excel = int(GridExportFormat::Excel);
        const int html = int(GridExportFormat::Html);
        const int xml = int(GridExportFormat::Xml);
        const int text = int(GridExportFormat::Text);
        QTest::newRow("no extension, excel") << u"/d/x"_s << excel << u"/d/x.xls"_s << excel;
        QTest::newRow("no extension, text") << u"/d/x"_s << text << u"/d/x.txt"_s << text;
        QTest::newRow("html typed under excel")
            << u"/d/x.html"_s << excel << u"/d/x.html"_s << html;
        // The typed extension beats the chosen entry, and ".htm" counts as HTML without being
        // lengthened to ".html".
        QTest::newRow("htm typed under xml") << u"/d/x.htm"_s << xml << u"/d/x.htm"_s << html;
        QTest::newRow("upper-case XML under html") << u"/d/x.XML"_s << html << u"/d/x.XML"_s << xml;
        QTest::newRow("csv typed under excel") << u"/d/x.csv"_s << excel << u"/d/x.csv"_s << text;
        QTest::newRow("txt typed under html") << u"/d/x.txt"_s << html << u"/d/x.txt"_s << text;
        QTest::newRow("xls typed under text") << u"/d/x.xls"_s << text << u"/d/x.xls"_s << excel;
        QTest::newRow("foreign extension kept, entry's added")
            << u"/d/prices.2024"_s << html << u"/d/prices.2024.html"_s << html;
        // Only the last part of the path is searched for an extension; the ".html" of the folder
        // must not turn this into an HTML export.
        QTest::newRow("dotted folder, bare name")
            << u"/d.html/x"_s << xml << u"/d.html/x.xml"_s << xml;
        // With neither an entry nor an extension to go by, Excel is the default.
        QTest::newRow("no entry, no extension") << u"/d/x"_s << -1 << u"/d/x.xls"_s << excel;
        QTest::newRow("no entry, html typed") << u"/d/x.html"_s << -1 << u"/d/x.html"_s << html;
    }
    void exportTargets() {
        QFETCH(QString, typed);
        QFETCH(int, filter);
        const GridExportTarget t = gridExportTarget(
            typed, filter >= 0 ? std::optional(GridExportFormat(filter)) : std::nullopt);
        QTEST(t.fileName, "written");
        QTEST(int(t.format), "format");
    }

    // "x" typed under the Excel entry when x.xls exists: the question names x.xls; "No"
    // leaves the file alone and shows the dialog again, which the user then cancels.
    void existingFileIsNotReplacedWithoutAsking() {
        const QString typed = m_dir.filePath(u"kept"_s);
        const QString existing = typed + u".xls"_s;
        writeFile(existing, "old contents");
        QString question;
        auto asked = std::make_shared<bool>(false);
        auto again = std::make_shared<bool>(false);
        // The handlers are nested in the order the windows appear: save dialog, question, save
        // dialog again. Each one sets up the next before it closes its own window.
        auto first = typeInSaveDialog(typed, u"Excel (*.xls)"_s, [&, asked, again] {
            test::whenModal([&, asked, again](QWidget *w) {
                auto *box = qobject_cast<QMessageBox *>(w);
                QVERIFY2(box, w->metaObject()->className());
                question = box->text();
                *asked = true;
                // The dialog shown again after "No" proposes the file that would be written.
                test::whenModal([again, existing](QWidget *w2) {
                    auto *dialog = qobject_cast<QFileDialog *>(w2);
                    QVERIFY(dialog);
                    QCOMPARE(dialog->selectedFiles().value(0), existing);
                    *again = true;
                    dialog->reject();
                });
                box->button(QMessageBox::No)->click();
            });
        });
        // Blocks until the last dialog is closed, so the locals captured by reference above are
        // still alive whenever a handler runs.
        const std::optional<GridExportTarget> target = askGridExportTarget(nullptr);
        QVERIFY(*first);
        QVERIFY(*asked);
        QVERIFY(*again);
        QVERIFY(!target);
        // Compared with the function and then with the literal text, so that a change in the
        // function's wording is noticed too.
        QCOMPARE(question, gridExportOverwriteQuestion(existing));
        QCOMPARE(question, u"Файл \""_s + existing + u"\" уже существует.\r\nЗаменить его?"_s);
        QCOMPARE(readFile(existing), QByteArray("old contents"));
    }

    // "Yes" replaces it: the whole command writes a workbook over the old file, asks whether
    // to open it, and "Cancel" opens nothing.
    void existingFileIsReplacedAfterYes() {
        DataGrid grid;
        makeGrid(grid);
        const QString typed = m_dir.filePath(u"replaced"_s);
        const QString existing = typed + u".xls"_s;
        writeFile(existing, "old contents");
        QString question;
        QString done;
        auto dialog = typeInSaveDialog(typed, u"Excel (*.xls)"_s, [&] {
            test::whenModal([&](QWidget *w) {
                auto *box = qobject_cast<QMessageBox *>(w);
                QVERIFY2(box, w->metaObject()->className());
                question = box->text();
                // Set up before "Yes" is clicked, because the question about opening the finished
                // file is the next modal widget.
                answerMessageBox(QMessageBox::Cancel, &done);
                box->button(QMessageBox::Yes)->click();
            });
        });
        ExportGrid(&grid, true);
        QVERIFY(*dialog);
        QCOMPARE(question, gridExportOverwriteQuestion(existing));
        QCOMPARE(done, gridExportDoneQuestion(existing));
        QVERIFY(readFile(existing).startsWith("\xD0\xCF\x11\xE0")); // a compound document
        // The workbook went to the name with the extension, and nothing was left under the bare
        // typed name.
        QVERIFY(!QFile::exists(typed));
    }

    // "x.html" typed under the Excel entry writes an HTML page named x.html.
    void typedExtensionDecidesTheFormat() {
        DataGrid grid;
        makeGrid(grid);
        const QString typed = m_dir.filePath(u"page.html"_s);
        QString done;
        // page.html does not exist yet, so no replace question comes up and the next message box
        // is already the one about opening the file.
        auto dialog = typeInSaveDialog(typed, u"Excel (*.xls)"_s,
                                       [&] { answerMessageBox(QMessageBox::Cancel, &done); });
        ExportGrid(&grid, true);
        QVERIFY(*dialog);
        QCOMPARE(done, gridExportDoneQuestion(typed));
        QVERIFY(!QFile::exists(typed + u".xls"_s));
        // The content is checked as well as the name, since a workbook merely named page.html
        // would pass the checks above.
        QVERIFY(readFile(typed).contains("<TITLE>page.html</TITLE>"));
    }

private:
    // Removed with its contents when the test object is destroyed. Tests share it, so each needs
    // file names of its own; typedExtensionDecidesTheFormat() depends on page.html not existing
    // beforehand.
    QTemporaryDir m_dir;
};

QTEST_MAIN(GridExportTest)
#include "grid_export_test.moc"
