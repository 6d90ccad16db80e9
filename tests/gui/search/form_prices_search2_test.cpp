// The price search window on a small catalogue, through the real worker: its columns and
// stock digits, setting 2001, the forced substring mode without the index, the notice for
// nothing found and for searches that could not run, the highlight words, the date option,
// one finish per result, opening a position in its price file and adding to a specification.

#include "catalog_builder.h"
#include "db/parameters.h"
#include "db/sqlite_connection.h"
#include "grid/data_grid.h"
#include "gui_test_support.h"
#include "search/form_prices_search2.h"
#include "settings/dialog_test_support.h"
#include "shell/ini_section.h"
#include "shell/window_services.h"
#include "specs/spec_menus.h"
#include "test_support.h"
#include "text/ini_file.h"
#include "widgets/search_box_parts.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

using F = TFormPricesSearch2;

// Two files; every position's words are in the index. Position 4 has the stock code whose
// digits 4 and 5 differ, position 5 no stock anywhere (so "only from the latest price lists",
// on by default, leaves it out), position 3 a special status.
void buildCatalogue(SqliteConnection &db) {
    // Most tests rest on which words lie in which row: "диск" is in positions 1 and 2, "кабель" in
    // 3 and 5, "плата" in 4. A new position holding one of these words changes their expected ids.
    // Index words are given for positions 1 to 4; the test that expects position 5 searches in
    // substring mode.
    test::CatalogBuilder(db)
        .vendor(1, u"Seagate"_s)
        .file({.id = 100, .formatId = 10, .date = 45000.5, .descr = u"Альфа опт"_s})
        .file({.id = 200, .formatId = 20, .date = 45001.25, .descr = u"Бета"_s})
        .positions({
            {.id = 1,
             .fileId = 100,
             .pn = u"ST1000"_s,
             .descr = u"Жесткий диск SATA"_s,
             .orPrice = 3000,
             .priceType = 1,
             .price = 100,
             .stock = 2,
             .status = 0,
             .vendCode = u"A-1"_s,
             .vendorId = 1},
            {.id = 2,
             .fileId = 200,
             .pn = u"ST2000"_s,
             .descr = u"Жесткий диск 2 ТБ"_s,
             .orPrice = 150,
             .priceType = 2,
             .price = 150,
             .stock = 3,
             .status = 0,
             .vendCode = u"B-2"_s,
             .vendorId = 1},
            {.id = 3,
             .fileId = 200,
             .pn = u"CBL"_s,
             .descr = u"Кабель"_s,
             .price = 5,
             .stock = 4,
             .status = 2,
             .vendCode = u"B-3"_s},
            {.id = 4,
             .fileId = 100,
             .pn = u"MB1"_s,
             .descr = u"Плата материнская"_s,
             .price = 80,
             .stock = 12345678,
             .status = 0,
             .vendCode = u"A-4"_s},
        })
        .position({.id = 5,
                   .fileId = 200,
                   .pn = u"CBL2"_s,
                   .descr = u"Кабель старый"_s,
                   .price = 3,
                   .stock = 0,
                   .status = 0,
                   .vendCode = u"B-5"_s})
        .positionWords(1, u"st1000 жесткий диск sata a-1"_s)
        .positionWords(2, u"st2000 жесткий диск 2 тб b-2"_s)
        .positionWords(3, u"cbl кабель b-3"_s)
        .positionWords(4, u"mb1 плата материнская a-4"_s);
}

// Opens nothing: the calls that matter are written down as text, which the tests compare with
// strings such as "OpenPriceForm 200 2". The two methods that hand out a dialog or a parent return
// null and leave no entry.
class RecordingServices : public WindowServices {
public:
    // Lives as long as the test object and init() does not empty it, so entries add up from test
    // to test. A test that compares the whole list depends on no earlier test having recorded a
    // call.
    QStringList calls;
    TDlgSearchItemForm2 *searchItemDialog() override { return nullptr; }
    // The price file comes first and the position second, the order in which the recorded text
    // shows them.
    QWidget *OpenPriceForm(int FPListID, int PitemId) override {
        calls << u"OpenPriceForm %1 %2"_s.arg(FPListID).arg(PitemId);
        return nullptr;
    }
    QWidget *ShowConfig(int ID) override {
        calls << u"ShowConfig %1"_s.arg(ID);
        return nullptr;
    }
    void RefreshConfigForm(int ID) override { calls << u"RefreshConfigForm %1"_s.arg(ID); }
    QWidget *dialogParent() override { return nullptr; }
    void showStatusNote(const QString &text) override { calls << u"note: "_s + text; }
};

// The ids come back sorted, so the tests compare them as sets and do not depend on the order of
// the grid's rows.
std::vector<qint64> ids(const DataGrid &grid) {
    return test::sortedIntegers(grid.data(), F::col_Id);
}

// Rows are looked up by id because the tests make no promise about row order; the result is a
// record index for the grid and its data, and it must be looked up again after a new search.
int recordOf(const DataGrid &grid, qint64 id) {
    return test::recordWith(grid.data(), F::col_Id, id);
}

} // namespace

// Each test gets a new temporary database and a new window over it. Searches run for real and
// finish through the event loop, so a test starts one, waits for searchFinished and then reads the
// grid.
class FormPricesSearch2Test : public QObject {
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so the window declared last goes before the services
    // and the data module it was built with.
    std::unique_ptr<test::TempDataModule> m_module;
    RecordingServices m_services;
    std::unique_ptr<TFormPricesSearch2> m_window;

    TDM &dm() { return m_module->dm(); }
    TFormPricesSearch2 &window() { return *m_window; }
    // The new window is built before the old one is destroyed, and it reads its settings while
    // being built. Whatever a test wants it to pick up has to be stored before this call.
    void makeWindow() { m_window = std::make_unique<TFormPricesSearch2>(dm(), m_services); }

    // Runs one search as a user would and waits up to five seconds for its end. True means that it
    // finished, not that it found anything: a search that fails on a locked database also returns
    // true.
    bool search(const QString &text, int mode) {
        window().modeList()->setCurrentIndex(mode);
        window().searchBox()->setEditText(text);
        // The spy has to exist before the click, or it would not see the signal. wait() counts
        // signals that arrive while it runs the event loop, which is where the worker's result is
        // delivered.
        QSignalSpy finished(&window(), &TFormPricesSearch2::searchFinished);
        QTest::mouseClick(window().searchButton(), Qt::LeftButton);
        return finished.wait(5000);
    }

private slots:
    void initTestCase() { test::useEnglishNumbers(); }

    void init() {
        // The order matters: dm() needs the module, and the catalogue is filled before a window
        // exists that could search it.
        m_module = std::make_unique<test::TempDataModule>();
        buildCatalogue(dm().Connection);
        makeWindow();
    }

    void cleanup() {
        // The window holds on to the data module it was given, so it goes first.
        m_window.reset();
        m_module.reset();
    }

    // The table is in the order of the column constants, since index c is used for both. The names
    // are also the keys of the settings string ("N:col_Descr,W:300"), so renaming a column would
    // lose its saved width and visibility.
    void columnsAsDeclared() {
        const struct {
            const char16_t *name;
            const char16_t *caption;
            GridValueType type;
        } expected[] = {
            {u"col_Id", u"ID", GridValueType::Integer},
            {u"col_Supplier", u"Поставщик", GridValueType::String},
            {u"col_Vendcode", u"Код поставщика", GridValueType::String},
            {u"col_Pn", u"Парт номер", GridValueType::String},
            {u"col_Descr", u"Наименование", GridValueType::String},
            {u"col_Uniprice", u"Цена", GridValueType::Float},
            {u"col_Msk", u"Москва", GridValueType::Word},
            {u"col_Spb", u"С.Петербург", GridValueType::Word},
            {u"col_Ekb", u"Екатеринбург", GridValueType::Word},
            {u"col_Nvs", u"Новосибирск", GridValueType::Word},
            {u"col_Rnd", u"Ростов на Дону", GridValueType::Word},
            {u"col_Sam", u"Самара", GridValueType::Word},
            {u"col_Chl", u"Челябинск", GridValueType::Word},
            {u"col_Nnv", u"Н.Новгород", GridValueType::Word},
            {u"col_Orprice", u"Цена из прайса", GridValueType::Float},
            {u"col_Pricetype", u"PRICETYPE", GridValueType::Word},
            {u"col_Pricedate", u"Дата", GridValueType::DateTime},
            {u"col_Status", u"Статус", GridValueType::Word},
            {u"col_Link", u"Ссылка", GridValueType::String},
        };
        DataGrid &g = *window().grid();
        // Checked before the loop, because a failed QCOMPARE leaves the test and so keeps the loop
        // from indexing past the grid's last column.
        QCOMPARE(g.columns().count(), int(std::size(expected)));
        for (int c = 0; c < int(std::size(expected)); ++c) {
            const GridColumn &col = g.columns()[c];
            QCOMPARE(col.name, QString::fromUtf16(expected[c].name));
            QCOMPARE(col.caption, QString::fromUtf16(expected[c].caption));
            QCOMPARE(col.type, expected[c].type);
        }
        // These columns still carry data while invisible: ids() and recordOf() read col_Id.
        for (int c : {int(F::col_Id), int(F::col_Pricetype)}) {
            QVERIFY(!g.columns()[c].visible);
            QVERIFY(!g.columns()[c].customizable);
        }
        // Relies on the eight city columns being consecutive, from col_Msk at 6 to col_Nnv at 13.
        for (int c = F::col_Msk; c <= F::col_Nnv; ++c) {
            QCOMPARE(g.columns()[c].width, 22);
            QVERIFY(!g.columns()[c].resizable);
        }
        for (int c : {int(F::col_Status), int(F::col_Link)}) {
            QCOMPARE(g.columns()[c].width, 22);
            QVERIFY(!g.columns()[c].resizable);
        }
        // Tests the one flag, so a vertical alignment set beside it does not matter.
        for (int c : {int(F::col_Uniprice), int(F::col_Orprice), int(F::col_Pricedate)})
            QVERIFY(g.columns()[c].alignment & Qt::AlignRight);
        // Compares in both directions: the three text columns must be marked and the other sixteen
        // must not.
        for (int c = 0; c < g.columns().count(); ++c) {
            const bool marked = c == F::col_Vendcode || c == F::col_Pn || c == F::col_Descr;
            QCOMPARE(g.columns()[c].highlighted, marked);
        }
    }

    void rowsTakeTheirCellsAndStockDigits() {
        // Position 4 is the single match for this word, so the checks below can read row 0
        // directly.
        QVERIFY(search(u"плата"_s, F::IndexMode));
        DataGrid &g = *window().grid();
        QCOMPARE(ids(g), std::vector<qint64>{4});
        // 12345678: digit k is code / 10^k mod 10; digit 4 is Самара, digit 5 Ростов на Дону.
        const struct {
            int column;
            int digit;
        } cities[] = {{F::col_Msk, 8}, {F::col_Spb, 7}, {F::col_Ekb, 6}, {F::col_Nvs, 5},
                      {F::col_Sam, 4}, {F::col_Rnd, 3}, {F::col_Chl, 2}, {F::col_Nnv, 1}};
        // For six cities the digit's place equals the column's offset from col_Msk; Ростов на Дону
        // and Самара are crossed. col_Rnd has offset 4 but shows place 5, 12345678 / 100000 mod 10
        // = 3, and col_Sam has offset 5 but shows place 4, which is 4. As all eight digits differ,
        // any swap fails.
        for (const auto &city : cities)
            QCOMPARE(g.data().integer(0, city.column), qint64(city.digit));
        QCOMPARE(g.data().text(0, F::col_Supplier), u"Альфа опт"_s);
        QCOMPARE(g.data().text(0, F::col_Vendcode), u"A-4"_s);
        QCOMPARE(g.data().text(0, F::col_Pn), u"MB1"_s);
        QCOMPARE(g.data().number(0, F::col_Uniprice), 80.0);
        // Dates are day numbers with the time as a fraction, so 45000.5 is noon of day 45000.
        QCOMPARE(g.data().number(0, F::col_Pricedate), 45000.5);
        QVERIFY(!window().progressVisible());
        QVERIFY(!window().searchRunning());
    }

    // A result far larger than one batch of rows: the rows the search hands over while it
    // reads and the rest it returns all reach the grid, each once, in both modes.
    void aLargeResultArrivesWhole() {
        // Must equal the limit written inside the SQL below, which cannot see this constant.
        constexpr int extra = 20'000;
        SqliteConnection &db = dm().Connection;
        db.exec(u"begin"_s);
        // Counts i from 1 to 20000 and makes ids 1001 to 21000, clear of the catalogue's own 1 to
        // 5. Odd i goes to file 200 and even i to file 100. The stock code is 2 rather than 0, so
        // the default "latest price lists" option keeps the rows.
        db.exec(u"with recursive n(i) as (select 1 union all select i + 1 from n where i < 20000) "
                "insert into zx_pitem (ID, ZXLISTID, PN, DESCR, UNIPRICE, STOCK, STATUSID, "
                "VENDCODE) select 1000 + i, 100 + 100 * (i % 2), 'DIMM' || i, "
                "'Модуль памяти DDR3 ' || i, i * 0.5, 2, 0, 'M-' || i from n"_s);
        // The index row takes the position's ID as its rowid, which ties a hit to its position.
        // The condition leaves out the catalogue's rows, whose words are already entered.
        db.exec(u"insert into sindex_pitem (rowid, content) select ID, lower(PN || ' ' || DESCR) "
                "from zx_pitem where ID > 1000"_s);
        db.exec(u"commit"_s);
        // The second pass starts with the first result still in the grid, so an exact count there
        // also shows that old rows are replaced and not added to.
        for (int mode : {int(F::IndexMode), int(F::SubstringMode)}) {
            QVERIFY(search(u"модуль памяти"_s, mode));
            const std::vector<qint64> found = ids(*window().grid());
            // Comes first because front() and back() need a list that is not empty.
            QCOMPARE(int(found.size()), extra);
            QCOMPARE(found.front(), qint64(1001));
            QCOMPARE(found.back(), qint64(1000 + extra));
            // In a sorted list equal ids are neighbours. With 20000 distinct ids between 1001 and
            // 21000, every id in that range must be present exactly once.
            QVERIFY(std::adjacent_find(found.begin(), found.end()) == found.end());
            // Spot check of one row deep in the result: i = 12345 is odd, so its file is 100 + 100
            // * 1 = 200, "Бета", and its price is 12345 * 0.5 = 6172.5.
            const int r = recordOf(*window().grid(), 1000 + 12345);
            QCOMPARE(window().grid()->data().text(r, F::col_Pn), u"DIMM12345"_s);
            QCOMPARE(window().grid()->data().text(r, F::col_Supplier), u"Бета"_s);
            QCOMPARE(window().grid()->data().number(r, F::col_Uniprice), 6172.5);
        }
    }

    void defaultSettingsWithoutSetting2001() {
        // Makes sure the values below are the window's own defaults and not something read from
        // the database.
        QVERIFY(!m_module->rawSetting(Param::PriceSearchWindowSettings));
        QCOMPARE(window().modeList()->currentIndex(), int(F::SubstringMode));
        QVERIFY(window().fixedRowsAction()->isChecked());
        QVERIFY(window().grid()->fixedRowHeight());
        QVERIFY(window().showBlockedAction()->isChecked());
        QVERIFY(!window().extendedDateAction()->isChecked());
        const GridColumns &cols = window().grid()->columns();
        QVERIFY(!cols[F::col_Orprice].visible);
        QCOMPARE(cols[F::col_Supplier].width, 115);
        QCOMPARE(cols[F::col_Descr].width, 767);
        QCOMPARE(cols[F::col_Uniprice].sortOrder, GridSortOrder::Descending);
        // The string repeats the state checked above: ST is the index in the mode list, and the
        // flags use -1 for on and 0 for off. WW is the fixed row height, SB the latest price lists
        // option and ED the extended date.
        QVERIFY(window().defaultSettings().startsWith(u"ST:1,WW:-1,SB:-1,ED:0,N:col_Supplier,"_s));
        // col_Link is the last of nineteen columns, hence index 18.
        QVERIFY(window().defaultSettings().endsWith(u"N:col_Link,GI:-1,I:18,SI:-1,SO:0,V:-1"_s));
    }

    void settingsRoundTripThroughSetting2001() {
        // Each value is the opposite of, or differs from, the default: mode 1 to 0, three flags
        // flipped, col_Descr from 767 to 300 wide and col_Orprice from hidden to visible. A part
        // of the string that was ignored would therefore show up below.
        window().SetAllSettings(true, u"ST:0,WW:0,SB:0,ED:-1,N:col_Descr,W:300,V:-1,"
                                      "N:col_Orprice,V:-1,W:90"_s);
        QCOMPARE(window().modeList()->currentIndex(), int(F::IndexMode));
        QVERIFY(!window().fixedRowsAction()->isChecked());
        QVERIFY(!window().grid()->fixedRowHeight());
        QVERIFY(!window().showBlockedAction()->isChecked());
        QVERIFY(window().extendedDateAction()->isChecked());
        QCOMPARE(window().grid()->columns()[F::col_Descr].width, 300);
        QVERIFY(window().grid()->columns()[F::col_Orprice].visible);
        const QString saved = window().SaveAllSettings(true);
        QVERIFY(saved.startsWith(u"ST:0,WW:0,SB:0,ED:-1,"_s));
        // What is returned and what is stored must be the same text.
        QCOMPARE(m_module->rawSetting(Param::PriceSearchWindowSettings), saved);
        // Without storing, nothing is written.
        window().modeList()->setCurrentIndex(F::SubstringMode);
        // The returned text follows the changed mode, while the stored one below must still hold
        // the earlier state.
        QVERIFY(window().SaveAllSettings(false).startsWith(u"ST:1,"_s));
        QCOMPARE(m_module->rawSetting(Param::PriceSearchWindowSettings), saved);
        // A new window reads what was stored.
        makeWindow();
        QCOMPARE(window().modeList()->currentIndex(), int(F::IndexMode));
        QVERIFY(!window().grid()->fixedRowHeight());
        QVERIFY(window().extendedDateAction()->isChecked());
        QCOMPARE(window().grid()->columns()[F::col_Descr].width, 300);
        // Writing again right after reading gives the identical text, so nothing is lost or
        // altered on the way through the database.
        QCOMPARE(window().SaveAllSettings(false), saved);
    }

    void withoutTheIndexTheSubstringModeIsForced() {
        // Index mode is stored on purpose: it differs from the default, so the first window shows
        // that the setting is read and the second that the missing index overrides it.
        dm().SetStrParamByID(Param::PriceSearchWindowSettings, u"ST:0"_s);
        makeWindow();
        QCOMPARE(window().modeList()->currentIndex(), int(F::IndexMode));
        // isHidden() tells whether the list itself was hidden. isVisible() would be no use, as it
        // is false for any child of a window that is not shown.
        QVERIFY(!window().modeList()->isHidden());
        // The window takes this into account while it is built, so a new one is made after the
        // change.
        dm().SetUseSearchIndex(false);
        makeWindow();
        QCOMPARE(window().modeList()->currentIndex(), int(F::SubstringMode));
        QVERIFY(window().modeList()->isHidden());
        // A settings string applied later (a saved window) still sets its own mode.
        window().SetAllSettings(true, u"ST:0,WW:-1"_s);
        QCOMPARE(window().modeList()->currentIndex(), int(F::IndexMode));
        QVERIFY(window().modeList()->isHidden());
    }

    // A search can end without rows in two ways, and each needs its own text: it ran and matched
    // nothing, or it could not run. Empty text belongs to the first kind and does not list the
    // whole catalogue.
    void noticeTellsNothingFoundFromAFailedSearch_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("notice");
        QTest::newRow("nothing found") << u"zzz"_s << int(F::IndexMode) << false
                                       << u"  По запросу: \"zzz\" ничего не надено"_s;
        QTest::newRow("empty text") << QString() << int(F::SubstringMode) << false
                                    << u"  По запросу: \"\" ничего не надено"_s;
        QTest::newRow("locked file") << u"диск"_s << int(F::SubstringMode) << true
                                     << u"Поиск не выполнен: база данных занята обновлением"_s;
        // The engine's own reason follows the prefix.
        QTest::newRow("unreadable query")
            << u"AND"_s << int(F::IndexMode) << false << u"Поиск не выполнен: "_s;
    }
    void noticeTellsNothingFoundFromAFailedSearch() {
        QFETCH(QString, text);
        QFETCH(int, mode);
        QFETCH(bool, locked);
        QFETCH(QString, notice);
        std::unique_ptr<SqliteConnection> writer;
        if (locked) {
            // A second connection to the same file takes an exclusive lock, which keeps the search
            // from reading. The search has to give up within the five seconds that search() waits.
            writer = std::make_unique<SqliteConnection>(m_module->databaseFile());
            writer->open();
            writer->exec(u"BEGIN EXCLUSIVE"_s);
        }
        QVERIFY(search(text, mode));
        // The lock is released before the checks, since the search at the end of this test must be
        // able to read the same file.
        if (writer)
            writer->exec(u"ROLLBACK"_s);
        QCOMPARE(window().grid()->recordCount(), 0);
        QVERIFY(!window().statusPanel()->isHidden());
        // A notice ending in a colon and a space is just a prefix, because the rest is the
        // engine's wording. There the test asks that some reason follows and that it is not the
        // one for a busy database.
        if (notice.endsWith(u": "_s)) {
            QVERIFY(window().statusPanel()->text().startsWith(notice));
            QVERIFY(window().statusPanel()->text().size() > notice.size());
            QVERIFY(!window().statusPanel()->text().contains(u"занята"_s));
        } else {
            QCOMPARE(window().statusPanel()->text(), notice);
        }
        QVERIFY(window().statusPanel()->timer().isActive());
        QCOMPARE(window().statusPanel()->timer().interval(), 3000);
        // A search with rows hides it at once.
        QVERIFY(search(u"диск"_s, F::SubstringMode));
        QCOMPARE(ids(*window().grid()), (std::vector<qint64>{1, 2}));
        QVERIFY(window().statusPanel()->isHidden());
    }

    // A single word comes out in lower case, while several keep the case they were typed in:
    // "Диск" gives "диск", but " Жесткий-диск (SATA) " gives "Жесткий", "диск" and "SATA". Spaces,
    // dashes, brackets, slashes and commas separate words and leave no empty ones.
    void highlightWordsComeFromTheText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("one word is lowered") << u"Диск"_s << QStringList{u"диск"_s};
        QTest::newRow("separators and dashes")
            << u" Жесткий-диск (SATA) "_s << QStringList{u"Жесткий"_s, u"диск"_s, u"SATA"_s};
        QTest::newRow("slash") << u"a/b,c"_s << QStringList{u"a"_s, u"b"_s, u"c"_s};
    }
    void highlightWordsComeFromTheText() {
        QFETCH(QString, text);
        QFETCH(QStringList, words);
        QVERIFY(search(text, F::SubstringMode));
        // The words come from the typed text and not from the hits, so no row count is checked.
        // The grid must hold the same list as the window, since it does the marking.
        QCOMPARE(window().highlightWordList(), words);
        QCOMPARE(window().grid()->highlightWords(), words);
    }

    void extendedDateChangesTextsWithoutASearch() {
        QVERIFY(search(u"ST1000"_s, F::SubstringMode));
        DataGrid &g = *window().grid();
        const int record = recordOf(g, 1);
        QVERIFY(record >= 0);
        // Position 1 is in file 100, dated 45000.5: day 45000 is 15.03.2023 and the half day is
        // 12:00:00, which shows up only in the extended format.
        QCOMPARE(g.displayText(record, F::col_Pricedate, false), u"15.03.2023"_s);
        // Created after the first search, so it counts only what the option itself sets off.
        QSignalSpy finished(&window(), &TFormPricesSearch2::searchFinished);
        window().extendedDateAction()->trigger();
        // Needed beside the signal count at the end: a search started here would finish through
        // the event loop, which this test does not run again, so the count alone would stay 0.
        QVERIFY(!window().searchRunning());
        QCOMPARE(g.recordCount(), 1);
        QCOMPARE(g.displayText(record, F::col_Pricedate, false), u"15.03.2023 12:00:00"_s);
        window().extendedDateAction()->trigger();
        QCOMPARE(g.displayText(record, F::col_Pricedate, false), u"15.03.2023"_s);
        QCOMPARE(finished.count(), 0);
    }

    void onlyTheLastSearchReachesTheWindowOnce() {
        int finishedCalls = 0;
        // A failed QCOMPARE in here returns from the lambda and not from the test; the failure is
        // still recorded.
        window().OnSearchFinished = [&](TFormPricesSearch2 *sender) {
            QCOMPARE(sender, &window());
            ++finishedCalls;
        };
        QSignalSpy finished(&window(), &TFormPricesSearch2::searchFinished);
        window().modeList()->setCurrentIndex(F::SubstringMode);
        window().searchBox()->setEditText(u"диск"_s);
        // Both searches start without a return to the event loop in between, so the first cannot
        // deliver its rows before the second replaces it.
        window().startSearch();
        window().searchBox()->setEditText(u"кабель"_s);
        window().startSearch();
        QVERIFY(finished.wait(5000));
        QCOMPARE(ids(*window().grid()), std::vector<qint64>{3});
        QCOMPARE(finishedCalls, 1);
        // A later search counts once more and the replaced one never shows.
        QVERIFY(search(u"плата"_s, F::SubstringMode));
        QCOMPARE(finishedCalls, 2);
        QCOMPARE(finished.count(), 2);
        QCOMPARE(ids(*window().grid()), std::vector<qint64>{4});
        // The history holds each text once; letter case makes another entry.
        QVERIFY(search(u"кабель"_s, F::SubstringMode));
        QVERIFY(search(u"Кабель"_s, F::SubstringMode));
        // "диск" is in the history although its search was replaced, so a text is entered without
        // waiting for its result. Sorting goes by character code, which puts the capital "Кабель"
        // before the small letters.
        QStringList history;
        for (int i = 0; i < window().searchBox()->count(); ++i)
            history << window().searchBox()->itemText(i);
        history.sort();
        QCOMPARE(history, (QStringList{u"Кабель"_s, u"диск"_s, u"кабель"_s, u"плата"_s}));
    }

    void enterSearchesAndDownMovesToTheGrid() {
        // Keyboard focus needs a window that is really on screen, unlike the other tests, which
        // work on a hidden one.
        window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
        window().modeList()->setCurrentIndex(F::SubstringMode);
        window().searchBox()->setEditText(u"кабель"_s);
        window().searchBox()->setFocus();
        QSignalSpy finished(&window(), &TFormPricesSearch2::searchFinished);
        QTest::keyClick(window().searchBox()->lineEdit(), Qt::Key_Return);
        QVERIFY(finished.wait(5000));
        QCOMPARE(ids(*window().grid()), std::vector<qint64>{3});
        // Focus goes back to the box first, so that the grid can have it below only because of the
        // Down key.
        window().searchBox()->setFocus();
        QTest::keyClick(window().searchBox()->lineEdit(), Qt::Key_Down);
        QVERIFY(window().grid()->hasFocus());
        // In an editable combo box Down would normally step to another entry; the unchanged text
        // shows that the window took the key for itself.
        QCOMPARE(window().searchBox()->currentText(), u"кабель"_s);
    }

    void refreshDataSearchesAgain() {
        QVERIFY(search(u"кабель"_s, F::SubstringMode));
        QSignalSpy finished(&window(), &TFormPricesSearch2::searchFinished);
        // Changes the row behind the window's back, so the new text can reach the grid only
        // through a second search. The new description still contains the searched word.
        dm().Connection.exec(u"update zx_pitem set DESCR = 'Кабель длинный' where ID = 3"_s);
        window().RefreshForm();
        QVERIFY(window().searchRunning());
        QVERIFY(finished.wait(5000));
        QCOMPARE(window().grid()->data().text(0, F::col_Descr), u"Кабель длинный"_s);
        // The type name has no 2 at the end, unlike the class name.
        QCOMPARE(window().formType(), u"TFormPricesSearch"_s);
        QVERIFY(window().stampsActivation());
    }

    void findPositionOpensItsPriceFile() {
        QVERIFY(search(u"диск"_s, F::SubstringMode));
        DataGrid &g = *window().grid();
        g.setFocusedRecord(recordOf(g, 2));
        window().prepareMenu();
        QVERIFY(window().findInPriceListAction()->isEnabled());
        window().findInPriceListAction()->trigger();
        QCOMPARE(m_services.calls, QStringList{u"OpenPriceForm 200 2"_s});
        // The menu is not prepared again here: the command reads the focused row when it is
        // triggered, not when the menu was set up.
        g.setFocusedRecord(recordOf(g, 1));
        window().findInPriceListAction()->trigger();
        QCOMPARE(m_services.calls,
                 (QStringList{u"OpenPriceForm 200 2"_s, u"OpenPriceForm 100 1"_s}));
    }

    void specificationMenusAddTheSelectedPositionsWithTheirPrices() {
        // The specification is added while the window already exists, which is why the menus are
        // rebuilt below before one is looked up.
        test::CatalogBuilder(dm().Connection).spec({.id = 7, .name = u"Офис"_s, .created = 45000});
        QVERIFY(search(u"диск"_s, F::SubstringMode));
        DataGrid &g = *window().grid();
        g.selectRecords({recordOf(g, 2), recordOf(g, 1)});
        window().prepareMenu();
        window().specMenus()->rebuild();
        QMenu *add = window().specMenus()->addMenu();
        QVERIFY(add->isEnabled());
        QAction *office = nullptr;
        // Entries are told apart by the specification id in their data, so the lookup does not
        // depend on captions or on other entries in the menu.
        for (QAction *a : add->actions()) {
            if (a->data().toLongLong() == 7)
                office = a;
        }
        QVERIFY(office);
        // The query sorts by the stored id, so -2 comes before -1 although position 1 has the
        // lower number. Position 1 has 3000 as its price in the file and 100 as its unified price,
        // so the 100 shows which one is taken.
        office->trigger();
        // Positions are stored under their negated ids, each at its unified price.
        QCOMPARE(test::queryText(m_module->databaseFile(),
                                 u"select group_concat(r, ';') from (select PITEMID || '/' || "
                                 "PRICE as r from cfg_item where CFGID = 7 order by PITEMID)"_s),
                 u"-2/150;-1/100"_s);
        QVERIFY(m_services.calls.contains(u"RefreshConfigForm 7"_s));
    }

    void savedWindowKeepsLayoutRowsAndText() {
        QVERIFY(search(u"диск"_s, F::SubstringMode));
        window().extendedDateAction()->setChecked(true);
        window().grid()->column(F::col_Descr).width = 222;
        // Writing to the column changes its description; this call makes the grid take it over.
        window().grid()->applyColumns();
        IniFile ini;
        {
            // The block ends the writing section before the same ini data is opened for reading.
            IniSection section(ini, u"Form0"_s);
            window().saveState(section);
        }
        makeWindow();
        const IniSection section(std::as_const(ini), u"Form0"_s);
        QCOMPARE(section.value(u"Search_String"_s), u"диск"_s);
        QVERIFY(window().restoreState(section));
        // The rows are there although no search runs, so they come from the saved state and not
        // from a new query.
        QVERIFY(!window().searchRunning());
        QCOMPARE(window().searchBox()->currentText(), u"диск"_s);
        QCOMPARE(ids(*window().grid()), (std::vector<qint64>{1, 2}));
        QVERIFY(window().extendedDateAction()->isChecked());
        QCOMPARE(window().grid()->columns()[F::col_Descr].width, 222);
        QCOMPARE(window().grid()->data().text(recordOf(*window().grid(), 2), F::col_Supplier),
                 u"Бета"_s);
    }

    void menuHoldsTheCommands() {
        QStringList captions;
        for (QAction *a : window().gridMenu()->actions()) {
            if (!a->isSeparator())
                captions << a->text();
        }
        QCOMPARE(captions, (QStringList{u"Копировать строчку"_s, u"Копировать ячейку"_s,
                                        u"Поиск по таблице"_s, u"Найти позицию в прайс листе"_s,
                                        u"Только позиции из последних прайс листов"_s,
                                        u"Фиксированная высота строчек"_s,
                                        u"Расширенный формат даты"_s, u"Экспортировать ..."_s,
                                        u"Добавить в спецификацию и открыть ее ..."_s,
                                        u"Добавить в спецификацию ..."_s}));
        // The menu's state is worked out here and not kept up to date by itself, so the tests call
        // it after each change of rows or selection. With no rows, neither command has anything to
        // act on.
        window().prepareMenu();
        QVERIFY(!window().findInPriceListAction()->isEnabled());
        QVERIFY(!window().specMenus()->addMenu()->isEnabled());
        QVERIFY(search(u"диск"_s, F::SubstringMode));
        DataGrid &g = *window().grid();
        // The first entry is one action whose caption follows the selection: two rows give
        // "Копировать выделение", one gives "Копировать строчку" again.
        g.selectRecords({0, 1});
        window().prepareMenu();
        QCOMPARE(window().gridMenu()->actions().first()->text(), u"Копировать выделение"_s);
        g.selectRecords({0});
        window().prepareMenu();
        QCOMPARE(window().gridMenu()->actions().first()->text(), u"Копировать строчку"_s);
        window().fixedRowsAction()->trigger();
        QVERIFY(!g.fixedRowHeight());
        window().fixedRowsAction()->trigger();
        QVERIFY(g.fixedRowHeight());
    }

    void onlyLatestOptionSearchesAgainAndGreysRowsWithoutStock() {
        QVERIFY(search(u"кабель"_s, F::SubstringMode));
        QCOMPARE(ids(*window().grid()), std::vector<qint64>{3});
        QSignalSpy finished(&window(), &TFormPricesSearch2::searchFinished);
        // The trigger unchecks the option, which is on by default, and that alone starts the new
        // search; nobody presses the button. Position 5, with stock 0, then joins position 3.
        window().showBlockedAction()->trigger();
        QVERIFY(!window().showBlockedAction()->isChecked());
        QVERIFY(window().searchRunning());
        QVERIFY(finished.wait(5000));
        DataGrid &g = *window().grid();
        QCOMPARE(ids(g), (std::vector<qint64>{3, 5}));
        const QColor grey(230, 230, 230);
        // The hook is called directly with the row's data and its flags off, so the colours come
        // from the position itself and nothing has to be painted.
        const GridRowStyle none = g.rowStyleHook()({g.data(), recordOf(g, 5), false, false, false});
        QCOMPARE(none.background, std::optional<QColor>(grey));
        QVERIFY(none.foreground.has_value());
        // A special status greys the text only.
        const GridRowStyle damaged =
            g.rowStyleHook()({g.data(), recordOf(g, 3), false, false, false});
        // Position 3 has stock 4 and status 2, so it gets the text colour without the grey
        // background that marks missing stock.
        QVERIFY(!damaged.background.has_value());
        QVERIFY(damaged.foreground.has_value());
    }

    void f3RepeatsTheLastFind() {
        QVERIFY(search(u"диск"_s, F::SubstringMode));
        DataGrid &g = *window().grid();
        g.setFocusedRecord(recordOf(g, 1));
        // No find yet: F3 does nothing.
        QTest::keyClick(&g, Qt::Key_F3);
        QCOMPARE(g.focusedRecord(), recordOf(g, 1));
        g.showFindDialog();
        g.findDialog()->setOptions({u"ST2000"_s, true, false, false});
        // The dialog is closed before the key press, so F3 has to work from the remembered
        // options. "ST2000" is the part number of position 2, and the focus starts on position 1.
        g.findDialog()->hide();
        QTest::keyClick(&g, Qt::Key_F3);
        QCOMPARE(g.focusedRecord(), recordOf(g, 2));
    }

    void closingDropsTheRunningSearch() {
        QSignalSpy finished(&window(), &TFormPricesSearch2::searchFinished);
        window().searchBox()->setEditText(u"диск"_s);
        window().startSearch();
        QVERIFY(window().progressVisible());
        // canClose() does more than answer: it drops the running search, so the progress display
        // and the running flag are down as soon as it returns.
        QVERIFY(window().canClose());
        QVERIFY(!window().progressVisible());
        QVERIFY(!window().searchRunning());
        // A search after it still works; the dropped one never arrived.
        QVERIFY(search(u"кабель"_s, F::SubstringMode));
        // This spy has been listening since before the dropped search, so a late result from that
        // one would make the count 2.
        QCOMPARE(finished.count(), 1);
    }
};

// Creates the application object that widgets need and runs the private slots as tests. The moc
// file is included because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(FormPricesSearch2Test)
#include "form_prices_search2_test.moc"
