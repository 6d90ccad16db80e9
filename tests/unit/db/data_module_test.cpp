/*
 * Runs the data module TDM against real SQLite files in a temporary folder and checks both its
 * fields and what reaches the file. A test builds its options with optionsFor, constructs a TDM,
 * which opens or creates db.dat at once, and then reads the file again through the test helpers.
 * Where a test needs the effect of closing or of a second start, the TDM lives in an inner block,
 * because its destructor stores settings. The cases cover creation, reloading, failed starts,
 * read-only files, completing half-made files and setters that keep field and row in step.
 */
#include "test_support.h"

#include "catalog_builder.h"

#include "db/parameters.h"
#include "db/schema.h"
#include "db/tdm.h"
#include "text/date_value.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

// Keeps the texts in the order they arrive and drops their kind. The handler captures this
// object's address, so a Messages must be declared before the TDM that reports to it: the TDM may
// still report while it is being destroyed.
struct Messages {
    QStringList texts;
    TDM::MessageHandler handler() {
        return [this](TDM::MessageKind, const QString &t) { texts.append(t); };
    }
};

// The second folder, the per-user one, is only named here and not created. As long as the first is
// writable, db.dat lands directly in the temporary folder.
TDM::Options optionsFor(const test::TempFolder &dir, Messages &messages) {
    TDM::Options o;
    o.folders = {dir.path(), dir.path() + u"/user"_s};
    o.onMessage = messages.handler();
    return o;
}

} // namespace

TEST(DataModule, FirstStartCreatesTheFileWithSchemaAndDefaults) {
    test::TempFolder dir;
    Messages messages;
    {
        // The inner block ends the data module, so the queries below see the file as closing left
        // it.
        TDM dm(optionsFor(dir, messages));
        EXPECT_TRUE(dm.createdAtStart());
        EXPECT_EQ(dm.FDatabaseLocation, dir.file(u"db.dat"_s));
        ASSERT_TRUE(dm.Connection.isOpen());
        // 17 ordinary tables and the two full-text ones, which a start adds; CreateDatabaseAgain
        // alone gives 17.
        EXPECT_EQ(listTables(dm.Connection).size(), 19);
        EXPECT_EQ(listIndexes(dm.Connection).size(), 11);
        EXPECT_EQ(dm.InternalCurse, 0);
        EXPECT_DOUBLE_EQ(dm.InternalCurseAddon, 4);
        EXPECT_FALSE(dm.FOpenSavedWindows);
        EXPECT_TRUE(dm.UseSearchIndex);
        EXPECT_FALSE(dm.FUpdatesAvalaible);
        EXPECT_FALSE(dm.idleUpdateTimer().isActive()) << "period 0: no automatic updates";
    }
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'\n').toStdString();
    // Closing stores the two in-memory settings.
    const QString file = dir.file(u"db.dat"_s);
    EXPECT_EQ(test::queryInt(file, u"select PVAL from zx_params where ID=1503"_s), 0);
    EXPECT_EQ(test::queryInt(file, u"select PVAL from zx_params where ID=1506"_s), 1);

    // A second start finds the file, creates nothing and writes nothing when values are equal.
    const quint32 counter = test::fileChangeCounter(file);
    {
        TDM dm(optionsFor(dir, messages));
        EXPECT_FALSE(dm.createdAtStart());
        EXPECT_TRUE(dm.UseSearchIndex);
    }
    // SQLite raises this number in the file header when a transaction changes the database. An
    // equal value therefore shows that neither the second start nor its closing, which stores the
    // two in-memory settings again, changed anything.
    EXPECT_EQ(test::fileChangeCounter(file), counter);
}

TEST(DataModule, ReadsStoredSettingsAndStoresChangedOnes) {
    test::TempFolder dir;
    Messages messages;
    {
        TDM dm(optionsFor(dir, messages));
        // The first three calls write rows only, while the last two also set fields of the running
        // module. The second TDM below has to find all five in the file.
        dm.SetIntParamByID(Param::InternalCurrency, 1);
        dm.SetFloatParamByID(Param::InternalCurseAddon, 2.5);
        dm.SetIntParamByID(Param::AutoUpdatePeriod, 3);
        dm.SetOpenSavedWindows(true);
        dm.SetUseSearchIndex(false);
    }
    TDM dm(optionsFor(dir, messages));
    EXPECT_EQ(dm.InternalCurse, 1);
    EXPECT_DOUBLE_EQ(dm.InternalCurseAddon, 2.5);
    EXPECT_TRUE(dm.FOpenSavedWindows);
    EXPECT_FALSE(dm.UseSearchIndex);
    EXPECT_TRUE(dm.idleUpdateTimer().isActive());
    // Period 3 gives an interval of 900,000, and period 2 in a later test gives 600,000. The idle
    // timer runs at a shorter interval of its own, 100,000, so nine of its intervals fit into one
    // update interval.
    EXPECT_EQ(dm.AutoUpdateInterval, 900'000);
    EXPECT_EQ(dm.idleUpdateTimer().interval(), 100'000);

    dm.SetIntParamByID(Param::AutoUpdatePeriod, 9); // not a period: nothing changes
    // SetIntParamByID is given just the row; AutoUpdateInit then turns the stored period into
    // timer state. With 9 it leaves the running timer and the 900,000 as they were, and with 0 it
    // stops the timer.
    dm.AutoUpdateInit();
    EXPECT_TRUE(dm.idleUpdateTimer().isActive());
    EXPECT_EQ(dm.AutoUpdateInterval, 900'000);
    dm.SetIntParamByID(Param::AutoUpdatePeriod, 0);
    dm.AutoUpdateInit();
    EXPECT_FALSE(dm.idleUpdateTimer().isActive());
    EXPECT_TRUE(messages.texts.isEmpty());
}

TEST(DataModule, CreateDatabaseAgainReplacesTheFileAndItsStaleJournal) {
    test::TempFolder dir;
    Messages messages;
    TDM dm(optionsFor(dir, messages));
    // This row marks the old file: the count of 0 further down proves that the table was made anew
    // and not kept.
    test::CatalogBuilder(dm.Connection).vendor(1, u"Seagate"_s);
    // Closed before the journal is planted, so that the file written below cannot meet a
    // connection still using the database.
    dm.Connection.close();
    {
        QFile journal(dir.file(u"db.dat-journal"_s));
        ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
        // SQLite looks for a file of this name beside the database and may play it back when it
        // opens. A journal left from the old file must therefore be gone before the new one is
        // used.
        journal.write(QByteArray(4096, '\x5a'));
    }
    dm.CreateDatabaseAgain();
    ASSERT_TRUE(dm.Connection.isOpen());
    EXPECT_FALSE(QFile::exists(dir.file(u"db.dat-journal"_s)));
    Statement st = dm.Connection.prepare(u"select count(*) from zx_vendor");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.columnInt(0), 0);
    EXPECT_EQ(listTables(dm.Connection).size(), 17) << "the full-text tables come only at start";
    EXPECT_TRUE(messages.texts.isEmpty());
}

TEST(DataModule, UncreatableFileIsReportedAndLeavesTheConnectionClosed) {
    test::TempFolder dir;
    Messages messages;
    TDM::Options o = optionsFor(dir, messages);
    // SQLite creates a missing file but not a missing folder, so creation fails here whatever the
    // user's rights are.
    o.databasePathOverride = dir.file(u"missing-folder/db.dat"_s);
    TDM dm(std::move(o));
    EXPECT_FALSE(dm.Connection.isOpen());
    ASSERT_FALSE(messages.texts.isEmpty());
    // Only the start of the text is compared, since the rest depends on the path and the error.
    EXPECT_TRUE(messages.texts.front().startsWith(u"Не удалось создать базу "_s))
        << messages.texts.front().toStdString();
    EXPECT_FALSE(dm.UseSearchIndex) << "settings keep their zero values";
    EXPECT_DOUBLE_EQ(dm.InternalCurseAddon, 0);
    // With the connection closed the getter hands back the caller's default, and the setter below
    // drops its value without an exception, so callers need no check of their own after a failed
    // start.
    EXPECT_EQ(dm.GetIntParamByID(Param::ProxyPort, 3128), 3128);
    EXPECT_NO_THROW(dm.SetIntParamByID(Param::ProxyPort, 1));
}

// A failed start must not write the zeros it holds over the user's stored settings.
TEST(DataModule, FailedStartDoesNotOverwriteStoredSettings) {
    test::TempFolder dir;
    const QString file = dir.file(u"db.dat"_s);
    Messages messages;
    {
        TDM dm(optionsFor(dir, messages));
        // Makes the stored value differ from the zero a failed start holds, so that an overwrite
        // would be a real loss.
        dm.SetOpenSavedWindows(true);
    }
    // A file that SQLite opens but cannot read: the start fails after opening.
    {
        QFile f(file);
        // ReadWrite keeps the rest of the file; WriteOnly alone would truncate it. The 34 bytes
        // written at offset 0 cover the 16-byte signature by which SQLite knows its files.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(0);
        f.write("garbage that is no database header");
    }
    // Taken after the damage and before the failed start, so the comparison at the end covers
    // opening, failing and closing alike.
    const QByteArray damaged = [&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    {
        // Must end before the file is read again: the destructor is the step that normally stores
        // the in-memory settings.
        TDM dm(optionsFor(dir, messages));
        EXPECT_FALSE(messages.texts.isEmpty());
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), damaged) << "nothing was written to the file";
}

TEST(DataModule, WriteProbeWarnsOnceWithTheFullPathOnAReadOnlyFile) {
    test::TempFolder dir;
    const QString file = dir.file(u"db.dat"_s);
    {
        Messages messages;
        TDM dm(optionsFor(dir, messages));
        // The result is false for a writable file too, so the test tells the two situations apart
        // by the message.
        EXPECT_FALSE(dm.CheckDatabase());
        EXPECT_TRUE(messages.texts.isEmpty()) << "a writable file gives no message";
    }
    ASSERT_TRUE(
        QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // Permission bits do not hold back the superuser, so the check has to run as an ordinary user.
    // The lambda gathers what it saw into one string, and the comparison is made outside it.
    const QString result = test::runUnprivileged([&] {
        Messages messages;
        // Named directly: this user may not write the folder, which would otherwise send the
        // location rule to the user's own data folder.
        TDM::Options o = optionsFor(dir, messages);
        o.databasePathOverride = file;
        TDM dm(std::move(o));
        QStringList out;
        out << (dm.Connection.isOpen() ? u"open"_s : u"closed"_s);
        out << QString::number(dm.UseSearchIndex);
        dm.CheckDatabase();
        out << messages.texts;
        return out.join(u'\n');
    });
    // The three lines are the connection state, UseSearchIndex as the first start stored it, and
    // the warning. Since every collected message is joined in, a second warning, or one given
    // during the start, would add a line and fail the comparison.
    EXPECT_EQ(result,
              u"open\n1\nПриложению недостаточно прав для записи в файл базы данных: "_s + file);
}

// A file left by a creation cut short (some of the schema, or none of it in an empty file) is
// completed when it is opened; one that cannot be completed is refused with a message.
TEST(DataModule, OpeningCompletesAFileWhoseCreationWasCutShort) {
    struct Case {
        const char *name;
        QStringList present; // statements the file holds before it is opened
    } cases[] = {
        {"an empty file", {}},
        {"the first three tables",
         {QString::fromUtf8(schemaStatements()[0]), QString::fromUtf8(schemaStatements()[1]),
          QString::fromUtf8(schemaStatements()[2])}},
        {"every table, no index and no full-text table",
         [] {
             // Keeps statements that begin with exactly CREATE TABLE; CREATE INDEX and CREATE
             // VIRTUAL TABLE do not match that prefix.
             QStringList l;
             for (const char *sql : schemaStatements())
                 if (QByteArrayView(sql).startsWith("CREATE TABLE"))
                     l.append(QString::fromUtf8(sql));
             return l;
         }()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder dir;
        {
            // SQLite takes a file of zero length for an empty database. It is made by hand because
            // in the first case no statement runs, and the start must find a file already there.
            QFile empty(dir.file(u"db.dat"_s));
            ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        }
        {
            SqliteConnection db(dir.file(u"db.dat"_s));
            db.open();
            for (const QString &sql : c.present)
                db.exec(sql);
            // A row to recognise the old content by. The empty case has no cfg_item table yet, so
            // there the insert would fail.
            if (!c.present.isEmpty())
                db.exec(u"insert into cfg_item (ID) values (1)"_s);
        }
        Messages messages;
        TDM dm(optionsFor(dir, messages));
        // Completing is not creating: a file that was there counts as found, even with zero bytes.
        EXPECT_FALSE(dm.createdAtStart());
        EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'\n').toStdString();
        ASSERT_TRUE(dm.Connection.isOpen());
        EXPECT_EQ(listTables(dm.Connection).size(), 19);
        EXPECT_EQ(listIndexes(dm.Connection).size(), 11);
        EXPECT_TRUE(missingSchemaObjects(dm.Connection).isEmpty());
        if (!c.present.isEmpty()) {
            EXPECT_EQ(test::queryInt(dm.FDatabaseLocation, u"select count(*) from cfg_item"_s), 1)
                << "what the file held stays";
        }
    }
}

TEST(DataModule, AnIncompleteFileThatCannotBeCompletedIsRefused) {
    test::TempFolder dir;
    const QString file = dir.file(u"db.dat"_s);
    {
        // A name of the schema taken by something else: the table cannot be created.
        SqliteConnection db(file);
        db.open();
        db.exec(QString::fromUtf8(schemaStatements()[0]));
        // Tables and views share one set of names in SQLite, so this view blocks the table
        // zx_vendor.
        db.exec(u"create view zx_vendor as select 1"_s);
    }
    Messages messages;
    TDM dm(optionsFor(dir, messages));
    EXPECT_FALSE(dm.Connection.isOpen());
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].startsWith(
        u"Файл базы данных неполон, и его не удалось дополнить: "_s + file))
        << messages.texts[0].toStdString();
    // The two entries are the table and the view made above. Any table or index left over from the
    // attempt would raise the count, so a failed completion has to be undone as a whole.
    EXPECT_EQ(test::queryInt(file, u"select count(*) from sqlite_master"_s), 2)
        << "nothing of the attempt stays in the file";
}

// A setting kept in memory is stored the moment it changes, together with its field; what is
// read back from the file while the data module still runs is what it holds.
TEST(DataModule, SettersStoreTheSettingAndTheFieldTogether) {
    test::TempFolder dir;
    Messages messages;
    TDM dm(optionsFor(dir, messages));
    const QString file = dm.FDatabaseLocation;
    // Reads by file path and not through dm.Connection, so a value found here has been committed.
    // It comes back as text, which is why numbers are compared with strings.
    const auto stored = [&file](int id) {
        return test::queryText(file, u"select PVAL from zx_params where ID = %1"_s.arg(id));
    };
    dm.SetInternalCurse(2, 1.5);
    EXPECT_EQ(dm.InternalCurse, 2);
    EXPECT_DOUBLE_EQ(dm.InternalCurseAddon, 1.5);
    EXPECT_EQ(stored(Param::InternalCurrency), u"2"_s);
    EXPECT_EQ(stored(Param::InternalCurseAddon), u"1.5"_s);

    dm.SetOpenSavedWindows(true);
    EXPECT_TRUE(dm.FOpenSavedWindows);
    EXPECT_EQ(stored(Param::OpenSavedWindows), u"1"_s);
    dm.SetUseSearchIndex(false);
    EXPECT_FALSE(dm.UseSearchIndex);
    EXPECT_EQ(stored(Param::UseSearchIndex), u"0"_s);

    // Unlike SetIntParamByID, this setter also applies the period: the timer runs without a call
    // to AutoUpdateInit.
    dm.SetAutoUpdatePeriod(2);
    EXPECT_EQ(stored(Param::AutoUpdatePeriod), u"2"_s);
    EXPECT_TRUE(dm.idleUpdateTimer().isActive());
    EXPECT_EQ(dm.AutoUpdateInterval, 600'000);

    TPriceHintSettings hint = dm.PriceHint;
    // The comma separates items in the stored string and the quote encloses them, so this caption
    // tests both. The whole item is put in quotes and the inner quotes are doubled: the caption
    // Опт, "B" is stored as "Price2Caption:Опт, ""B""".
    hint.PriceHint2Descr = u"Опт, \"B\""_s;
    dm.SetPriceHintSettings(hint);
    EXPECT_EQ(dm.PriceHint.PriceHint2Descr, u"Опт, \"B\""_s);
    EXPECT_TRUE(stored(Param::PriceHintSettings).contains(u"\"Price2Caption:Опт, \"\"B\"\"\""_s))
        << stored(Param::PriceHintSettings).toStdString();

    dm.ForgetTodayCurses();
    dm.SetTodayCurses(92.5, 99.75);
    EXPECT_DOUBLE_EQ(dm.TodayUSDCurse, 92.5);
    // The row is keyed by the day number of the current date, and both rates are joined into one
    // text so that one query checks them.
    EXPECT_EQ(test::queryText(file, u"select USD || ' ' || EUR from mn_curse where DTE = %1"_s.arg(
                                        dayNumber(QDate::currentDate()))),
              u"92.5 99.75"_s);
    // Forgetting clears the rate in memory and keeps today's date. The row stored for today stays,
    // as the count of 1 shows.
    dm.ForgetTodayCurses();
    EXPECT_DOUBLE_EQ(dm.TodayUSDCurse, 0);
    EXPECT_EQ(dm.CursesDate, QDate::currentDate());
    EXPECT_EQ(test::queryInt(file, u"select count(*) from mn_curse"_s), 1)
        << "forgetting stores nothing";
    EXPECT_TRUE(messages.texts.isEmpty());
}

// The currency and its mark-up are stored both or neither; a failed store leaves the fields.
TEST(DataModule, AFailedStoreOfTheInternalCurrencyChangesNothing) {
    test::TempFolder dir;
    Messages messages;
    TDM dm(optionsFor(dir, messages));
    // RAISE(ABORT) undoes only the statement that fired it and leaves a surrounding transaction
    // open. If the currency, 1501, was written before the mark-up, 1502, it would survive unless
    // SetInternalCurse rolls back itself. The trigger fires because a mark-up row that is missing
    // gets inserted even for the value 0.
    dm.Connection.exec(u"create trigger no_markup before insert on zx_params when new.ID = 1502 "
                       "begin select raise(abort, 'injected failure'); end"_s);
    EXPECT_THROW(dm.SetInternalCurse(1, 0), DbError);
    EXPECT_FALSE(dm.Connection.inTransaction());
    // Still the defaults 0 and 4: the fields may change only once both rows are stored, or memory
    // and file would disagree.
    EXPECT_EQ(dm.InternalCurse, 0);
    EXPECT_DOUBLE_EQ(dm.InternalCurseAddon, 4);
    EXPECT_EQ(test::queryInt(dm.FDatabaseLocation, u"select count(*) from zx_params where ID "
                                                   "in (1501, 1502)"_s),
              0);
}
