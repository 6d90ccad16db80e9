/*
 * Runs one vexlo-cli command line from arguments to exit code. The leading global options are
 * split off first, then the command's own arguments are parsed into a small struct, so a bad
 * command line ends with a UsageError before a TDM is created. The command function then works on
 * that TDM, printing results to one stream and messages to the other. Work that reports back
 * through Qt signals is turned into a blocking call by a local QEventLoop. A watchdog thread, when
 * switched on, covers the whole run including the closing of the data module.
 */
#include "cli_commands.h"

#include "cli_status_sink.h"
#include "db/parameters.h"
#include "db/schema.h"
#include "db/tdm.h"
#include "display/display_texts.h"
#include "export/export_file.h"
#include "export/export_profile_list.h"
#include "export/export_request_builder.h"
#include "export/export_thread.h"
#include "proxy_password_store.h"
#include "search/search_query.h"
#include "text/date_value.h"
#include "text/lenient_number.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include <cstdio>
#include <optional>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace vexlo::cli {

namespace {

// Thrown by the parsing functions and caught in run(), which prints the text followed by the usage
// and returns exit code 2. No command has touched the database by then.
struct UsageError {
    QString text;
};

struct GlobalOptions {
    // Empty when the option was not given, and handed to TDM like that; the parser refuses an
    // explicitly empty name, so the two cases cannot be confused.
    QString dbPath;
    QString serverUrl;
    int timeoutSeconds = 600;
    QStringList rest; // the command and its arguments
};

// Reads options only up to the first argument it does not recognise. For "--db x --timeout 5
// search foo --limit 3" it stops at index 4, and `rest` becomes "search foo --limit 3". Global
// options placed after the command are therefore not seen here and are refused later as unknown. A
// repeated option overwrites the earlier value.
GlobalOptions parseGlobal(const QStringList &args) {
    GlobalOptions g;
    qsizetype i = 0;
    for (; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == u"--db") {
            if (i + 1 >= args.size())
                throw UsageError{u"--db needs a file name"_s};
            // The increment steps onto the value, and the loop's own increment then steps past it.
            // The bounds check above must come first.
            g.dbPath = args[++i];
            if (g.dbPath.isEmpty())
                throw UsageError{u"--db needs a file name, not an empty one"_s};
        } else if (a.startsWith(u"--db=")) {
            g.dbPath = a.mid(5);
            if (g.dbPath.isEmpty())
                throw UsageError{u"--db needs a file name, not an empty one"_s};
        } else if (a == u"--timeout" || a.startsWith(u"--timeout=")) {
            if (a == u"--timeout" && i + 1 >= args.size())
                throw UsageError{u"--timeout needs a number of seconds"_s};
            const QString text = a == u"--timeout" ? args[++i] : a.mid(10);
            bool ok = false;
            // toInt() also fails on a number too large for int, so such a value is refused along
            // with zero, negative numbers and words.
            g.timeoutSeconds = text.toInt(&ok);
            if (!ok || g.timeoutSeconds <= 0)
                throw UsageError{u"--timeout needs a positive number of seconds: "_s + text};
        } else if (a == u"--server" || a.startsWith(u"--server=")) {
            if (a == u"--server" && i + 1 >= args.size())
                throw UsageError{u"--server needs an address"_s};
            g.serverUrl = a == u"--server" ? args[++i] : a.mid(9);
            const QUrl url(g.serverUrl, QUrl::StrictMode);
            if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") ||
                url.host().isEmpty())
                throw UsageError{u"--server needs an http or https address: "_s + g.serverUrl};
            if (url.port() < 0)
                throw UsageError{u"--server needs an address with its port (host:port): "_s +
                                 g.serverUrl};
        } else {
            // An unknown option is not refused here: it becomes the first item of `rest`. That is
            // how "--help" reaches run(), and why a mistyped global option is reported as an
            // unknown command.
            break;
        }
    }
    g.rest = args.mid(i);
    return g;
}

// Takes "--name VALUE" (or --name=VALUE) out of the arguments.
std::optional<QString> takeOption(QStringList &args, const QString &name) {
    // Removes only the first occurrence. With "foo --limit 5" it returns "5" and leaves "foo"; a
    // second --limit would stay in the list and be refused by rejectUnknownOptions(). The next
    // argument is taken as the value whatever it looks like, even if it starts with "--".
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == name) {
            if (i + 1 >= args.size())
                throw UsageError{name + u" needs a value"_s};
            QString v = args[i + 1];
            args.remove(i, 2);
            return v;
        }
        if (args[i].startsWith(name + u'=')) {
            QString v = args[i].mid(name.size() + 1);
            args.remove(i);
            return v;
        }
    }
    return std::nullopt;
}

// Must run after the known options have been taken out, because whatever still starts with two
// dashes counts as unknown. A single dash passes, which is what lets "settings set" receive "-" or
// a negative number.
void rejectUnknownOptions(const QStringList &args) {
    for (const QString &a : args) {
        if (a.startsWith(u"--"))
            throw UsageError{u"unknown option "_s + a};
    }
}

// Opens the data module the way the program does; messages go to stderr. Returns null when
// the database cannot be used.
std::unique_ptr<TDM> openDataModule(const GlobalOptions &g, QTextStream &err) {
    // A path that does not exist passes both checks below and is left to the data module; only an
    // existing directory or unreadable file is refused here.
    const QString &dbPath = g.dbPath;
    if (!dbPath.isEmpty()) {
        const QFileInfo fi(dbPath);
        if (fi.exists() && !fi.isFile()) {
            err << "vexlo-cli: " << dbPath << " is not a file\n";
            return nullptr;
        }
        if (fi.exists() && !fi.isReadable()) {
            err << "vexlo-cli: cannot read " << dbPath << "\n";
            return nullptr;
        }
    }
    // The message handler outlives this function (the data module keeps it): what it
    // touches is shared, not a local of this frame.
    const auto failed = std::make_shared<bool>(false);
    TDM::Options options;
    options.databasePathOverride = dbPath;
    options.serverUrlOverride = g.serverUrl;
    // No one to ask for today's rates: say so and store nothing.
    options.onAskRates = [&err](double &, double &) {
        err << "vexlo-cli: no exchange rates could be fetched for today; nothing stored\n";
        err.flush();
        return false;
    };
    // The callback holds `err` by reference, so the stream must outlive the returned module. run()
    // meets this, since the stream belongs to its caller and the module is a local.
    options.onMessage = [&err, failed](TDM::MessageKind kind, const QString &text) {
        if (kind == TDM::MessageKind::Error)
            *failed = true;
        err << "vexlo-cli: " << text << "\n";
        err.flush();
    };
    auto dm = std::make_unique<TDM>(std::move(options));
    // The flag catches errors reported while the constructor ran, which may have left a connection
    // open all the same. Errors reported later still set it, but nothing reads it after this
    // point.
    if (*failed || !dm->Connection.isOpen())
        return nullptr;
    // A proxy password the desktop program moved to the system keyring is read from there.
    installProxyPasswordProvider(*dm);
    return dm;
}

int commandCheck(TDM &dm, QTextStream &out, QTextStream &err) {
    QEventLoop loop;
    // Both connections are made before the check starts, so the signal cannot be emitted before
    // someone listens.
    QObject::connect(&dm, &TDM::updateCheckFinished, &loop, &QEventLoop::quit);
    // Cleared so that the test after the wait sees only a failure of this check.
    dm.LastCheckFailure.clear();
    bool finished = false;
    QObject::connect(&dm, &TDM::updateCheckFinished, &loop, [&finished] { finished = true; });
    dm.startUpdateCheck();
    // If the signal came during startUpdateCheck() itself, quit() hit a loop that was not running
    // and had no effect. Entering exec() then would wait for a signal already gone, hence the
    // flag.
    if (!finished)
        loop.exec();
    if (!dm.LastCheckFailure.isEmpty()) {
        err << "vexlo-cli: check: " << dm.LastCheckFailure << "\n";
        // The exit code is chosen from the wording: a failure text beginning with "the database"
        // gives 1, any other gives 3. Changing the start of that message in the data module
        // changes the exit code here.
        return dm.LastCheckFailure.startsWith(u"the database"_s) ? Failure : Unreachable;
    }
    out << dm.UpdateHint;
    return Ok;
}

// Success needs two things: both rates above zero after the wait, otherwise exit 3, and a stored
// row for their date, otherwise exit 1. Scripts can thus tell a silent server from a database that
// could not be written.
int commandRates(TDM &dm, QTextStream &out, QTextStream &err) {
    QEventLoop loop;
    QObject::connect(&dm, &TDM::ratesSettled, &loop, &QEventLoop::quit);
    if (dm.RatesCheck() || dm.TodayUSDCurse == 0 || dm.TodayEURCurse == 0)
        loop.exec();
    if (dm.TodayUSDCurse <= 0 || dm.TodayEURCurse <= 0) {
        err << "vexlo-cli: rates: the server gave no exchange rates for today\n";
        return Unreachable;
    }
    // The rates are kept only when today's row could be written.
    Statement st = dm.Connection.prepare(u"select count(*) from mn_curse where DTE = ?");
    // Looks for the day the data module holds as the date of its rates, in the day-number form
    // used by the DTE column.
    st.bind(1, dayNumber(dm.CursesDate));
    st.step();
    if (st.columnInt(0) == 0) {
        err << "vexlo-cli: rates: today's rates could not be stored\n";
        return Failure;
    }
    out << "USD: " << formatFloat(dm.TodayUSDCurse) << " EUR: " << formatFloat(dm.TodayEURCurse)
        << "\n";
    return Ok;
}

// Success is judged by what remains in zx_report, not by the replies. If 5 were started and 2 rows
// remain, it prints "sent 3 of 5 reports; 2 left in the queue" and returns 3.
int commandSendReports(TDM &dm, QTextStream &out, QTextStream &err) {
    QEventLoop loop;
    QObject::connect(&dm, &TDM::reportsSettled, &loop, &QEventLoop::quit);
    const int started = dm.SyncReport();
    // With nothing started there is no wait; the queue is still counted below.
    if (started > 0)
        loop.exec();
    Statement st = dm.Connection.prepare(u"select count(*) from zx_report");
    st.step();
    const int left = st.columnInt(0);
    out << "sent " << started - left << " of " << started << " reports; " << left
        << " left in the queue\n";
    if (left > 0) {
        // Only the answer "saved" takes a report off the queue.
        err << "vexlo-cli: send-reports: the server did not confirm " << left << " reports\n";
        return Unreachable;
    }
    return Ok;
}

// A search, checked in full before any database is opened.
struct SearchCommand {
    SearchRequest request;
    bool catalog = false;
    bool json = false;
    // -1 means no limit. 0 is a valid limit that prints no rows.
    qint64 limit = -1;
};

// Works on its own copy of the arguments. Options and flags are taken out first, so whatever is
// left must be the single search text, wherever it stood among them.
SearchCommand parseSearch(QStringList args) {
    SearchCommand c;
    const auto mode = takeOption(args, u"--mode"_s);
    const auto tree = takeOption(args, u"--tree"_s);
    const auto limit = takeOption(args, u"--limit"_s);
    // Removes every occurrence, so a repeated flag is harmless, whereas a repeated option with a
    // value is refused.
    auto takeFlag = [&args](const QString &flag) { return args.removeAll(flag) > 0; };
    c.catalog = takeFlag(u"--catalog"_s);
    c.request.ShowBlocked = takeFlag(u"--last-files"_s);
    c.json = takeFlag(u"--json"_s);
    rejectUnknownOptions(args);
    if (args.size() != 1)
        throw UsageError{u"search needs exactly one TEXT (quote it when it holds blanks)"_s};
    c.request.SearchString = args.front();
    // Depends on `catalog` being set already, because "id" is accepted only together with
    // --catalog. Without --mode the request keeps its own default mode.
    if (mode) {
        if (*mode == u"index")
            c.request.SearchMode = SearchRequest::Index;
        else if (*mode == u"substring")
            c.request.SearchMode = SearchRequest::Substring;
        else if (*mode == u"id" && c.catalog)
            c.request.SearchMode = SearchRequest::RecordNumber;
        else
            throw UsageError{u"--mode is index, substring or (with --catalog) id, not "_s + *mode};
    }
    if (tree) {
        if (!c.catalog)
            throw UsageError{u"--tree needs --catalog"_s};
        bool ok = false;
        c.request.TreeId = tree->toInt(&ok);
        if (!ok)
            throw UsageError{u"--tree needs a category number: "_s + *tree};
    }
    if (limit) {
        bool ok = false;
        c.limit = limit->toLongLong(&ok);
        if (!ok || c.limit < 0)
            throw UsageError{u"--limit needs a number of rows: "_s + *limit};
    }
    return c;
}

QJsonValue jsonNumber(const QString &raw) {
    // The raw fields are written with the locale's decimal separator.
    double v = 0;
    tryStrToFloatEnh(raw, v);
    return v == double(qint64(v)) && std::fabs(v) < 9e15 ? QJsonValue(qint64(v)) : QJsonValue(v);
}

void commandSearch(TDM &dm, const SearchCommand &c, QTextStream &out) {
    // The search uses a read-only connection of its own to the file the data module has open.
    SqliteConnection db(dm.FDatabaseLocation);
    db.open(SqliteConnection::Access::ReadOnly, SqliteConnection::Threading::SingleThread);
    const SearchResult rows =
        c.catalog ? searchCatalog(db, c.request) : searchPositions(db, c.request);
    // JSON keys by result cell; the numbers among them are written as JSON numbers.
    struct Key {
        int cell;
        const char16_t *name;
        bool number;
    };
    // The order here does not set the order in the output, because QJsonObject keeps its keys
    // sorted. The plain-text columns are listed separately below, so a new field has to be added
    // in both places to appear in both forms.
    static const std::vector<Key> positionKeys = {{PositionCell::Id, u"id", true},
                                                  {PositionCell::File, u"file", false},
                                                  {PositionCell::VendCode, u"vendcode", false},
                                                  {PositionCell::Pn, u"pn", false},
                                                  {PositionCell::Descr, u"descr", false},
                                                  {PositionCell::UniPrice, u"uniprice", true},
                                                  {PositionCell::Stock, u"stock", true},
                                                  {PositionCell::OrPrice, u"orprice", true},
                                                  {PositionCell::PriceType, u"pricetype", true},
                                                  {PositionCell::PriceDate, u"pricedate", true},
                                                  {PositionCell::Status, u"status", true},
                                                  {PositionCell::Link, u"link", false},
                                                  {PositionCell::Vendor, u"vendor", false}};
    static const std::vector<Key> itemKeys = {
        {ItemCell::Id, u"id", true},        {ItemCell::Pn, u"pn", false},
        {ItemCell::Descr, u"descr", false}, {ItemCell::UniPrice, u"uniprice", true},
        {ItemCell::Stock, u"stock", true},  {ItemCell::Vendor, u"vendor", false},
        {ItemCell::Link, u"link", false}};
    const std::vector<Key> &keys = c.catalog ? itemKeys : positionKeys;
    // Only the rows printed are turned into texts.
    const qint64 count = c.limit >= 0 ? std::min<qint64>(c.limit, rows.size()) : rows.size();
    // With 3 rows found, a limit of 5 prints 3, a limit of 2 prints 2, and no limit prints all.
    for (qint64 r = 0; r < count; ++r) {
        auto cell = [&rows, r](int i) { return rows.cell(r, i); };
        if (c.json) {
            QJsonObject o;
            for (const Key &key : keys) {
                o.insert(QString::fromUtf16(key.name),
                         key.number ? jsonNumber(cell(key.cell)) : QJsonValue(cell(key.cell)));
            }
            // Each row is a complete compact object on its own line, not an element of one array,
            // so a reader can parse the output line by line.
            out << QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) << "\n";
            continue;
        }
        auto num = [&cell](int i) { return StrToFloatEnh(cell(i)); };
        QStringList cells;
        // Catalogue rows have 7 tab-separated columns and price positions 11. Scripts may rely on
        // column positions, so a new column is least disruptive at the end.
        if (c.catalog) {
            using C = ItemCell;
            cells << cell(C::Id) << cell(C::Pn) << cell(C::Descr) << cell(C::Vendor)
                  << formatPriceText(num(C::UniPrice)) << availabilityText(qint64(num(C::Stock)))
                  << cell(C::Link);
        } else {
            using C = PositionCell;
            cells << cell(C::Id) << cell(C::Pn) << cell(C::Descr) << cell(C::Vendor)
                  << formatPriceText(num(C::UniPrice))
                  << formatListPrice(num(C::OrPrice), int(num(C::PriceType)), true) << cell(C::File)
                  << formatFileDate(num(C::PriceDate), false)
                  << GetStatusDescription(int(num(C::Status)), false)
                  << availabilityText(qint64(num(C::Stock))) << cell(C::Link);
        }
        out << cells.join(u'\t') << "\n";
    }
}

// Runs one update to its end, printing the status lines as they come.
int commandUpdate(TDM &dm, bool receive, QTextStream &out, QTextStream &err) {
    // string() is null unless the stream writes into a QString, as it can when run() is driven by
    // a test. The sink's second argument is therefore true only for a stream without a string
    // while standard output is a terminal.
    CliStatusSink sink(out, out.string() == nullptr && isatty(STDOUT_FILENO) != 0);
    QObject::connect(&dm, &TDM::updateStatus, &dm,
                     [&sink](int p, const QString &c, bool r) { sink.UpdateStatus(p, c, r); });
    QEventLoop loop;
    QObject::connect(&dm, &TDM::updateRunEnded, &loop, &QEventLoop::quit);
    // A false return means no run was started, so there would be no end signal of ours to wait
    // for; the function leaves before entering the loop.
    if (!dm.UpdateDB2(receive, true, true, true)) {
        err << "vexlo-cli: an update run is already under way\n";
        return Failure;
    }
    loop.exec();
    // A failed step gives exit 1 and a server failure gives exit 3, so a caller can retry only the
    // latter. The return after the switch is reached only if the result is none of the three
    // cases.
    switch (dm.LastRunResult) {
    case TDM::RunResult::Done:
        return Ok;
    case TDM::RunResult::StepFailed:
        err << "vexlo-cli: " << (receive ? "update" : "recalc") << ": " << dm.LastRunFailure
            << "\n";
        return Failure;
    case TDM::RunResult::ServerFailed:
        err << "vexlo-cli: update: " << dm.LastRunFailure << "\n";
        return Unreachable;
    }
    return Failure;
}

int commandInfo(TDM &dm, QTextStream &out, QTextStream &err) {
    // A damaged file may still open and count its rows: its pages are checked first.
    {
        // SQLite answers with the single row "ok" for a sound file and with one row per problem
        // otherwise. Everything but "ok" is collected, and the message shows the first five.
        Statement check = dm.Connection.prepare(u"pragma quick_check");
        QStringList problems;
        while (check.step()) {
            const QString line = check.columnText(0);
            if (line != u"ok")
                problems.append(line);
        }
        if (!problems.isEmpty()) {
            err << "vexlo-cli: the database file " << dm.FDatabaseLocation
                << " is damaged: " << problems.mid(0, 5).join(u"; "_s) << "\n";
            return Failure;
        }
    }
    bool fts = true;
    // Caught here so that a missing full-text module becomes a line of the report. Left alone, the
    // exception would reach run() and end the command with exit 1 before anything was printed.
    try {
        confirmFullTextModule(dm.Connection);
    } catch (const DbError &) {
        fts = false;
    }
    const auto counts = tableRowCounts(dm.Connection);
    dm.CheckDatabase();
    out << "Database: " << dm.FDatabaseLocation << "\n";
    out << "FTS3: " << (fts ? "available" : "not available") << "\n";
    out << "Tables:\n";
    for (const auto &[name, count] : counts)
        out << "  " << qSetFieldWidth(20) << Qt::left << name << qSetFieldWidth(0) << count << "\n";
    return Ok;
}

Param::Type parseType(const QString &text) {
    if (text == u"int")
        return Param::Type::Integer;
    if (text == u"str")
        return Param::Type::Text;
    if (text == u"bool")
        return Param::Type::Boolean;
    if (text == u"float")
        return Param::Type::Real;
    throw UsageError{u"unknown --type "_s + text + u" (int, str, bool or float)"_s};
}

// Zero is accepted. A number beyond the range of int fails in toInt() and gets the same message as
// text or a negative number.
int parseId(const QString &text) {
    bool ok = false;
    const int id = text.toInt(&ok);
    if (!ok || id < 0)
        throw UsageError{u"setting identifier must be a non-negative integer: "_s + text};
    return id;
}

// A settings command, checked in full before any database is opened.
struct SettingsCommand {
    bool set = false;
    int id = 0;
    Param::Type type = Param::Type::Integer;
    // Empty when the identifier is not a known setting; the type then has to come from --type.
    std::optional<Param::Definition> definition;
    // The value to store, converted already.
    qint64 intValue = 0;
    // Only the value field that matches `type` is filled, and only for "set". The others keep
    // their defaults and must not be read.
    bool boolValue = false;
    double floatValue = 0;
    QString textValue;
};

// Resolves the type before the value, since the type decides how the value is converted. An
// explicit --type wins over the setting's own type; without either the command is refused.
SettingsCommand parseSettings(QStringList args, QTextStream *in) {
    SettingsCommand c;
    const std::optional<QString> typeText = takeOption(args, u"--type"_s);
    rejectUnknownOptions(args);
    if (args.isEmpty())
        throw UsageError{u"settings needs get or set"_s};
    const QString verb = args.takeFirst();
    if (verb != u"get" && verb != u"set")
        throw UsageError{u"settings needs get or set, not "_s + verb};
    c.set = verb == u"set";
    if (args.isEmpty())
        throw UsageError{u"settings "_s + verb + u" needs a setting identifier"_s};
    c.id = parseId(args.takeFirst());
    c.definition = Param::definition(c.id);
    if (!typeText && !c.definition)
        throw UsageError{u"setting "_s + QString::number(c.id) + u" is not known: give --type"_s};
    // The check above guarantees that `definition` holds a value whenever --type was not given.
    c.type = typeText ? parseType(*typeText) : c.definition->type;
    if (!c.set) {
        if (!args.isEmpty())
            throw UsageError{u"unexpected argument "_s + args.front()};
        return c;
    }
    if (args.size() != 1)
        throw UsageError{u"settings set needs exactly one value"_s};
    QString value = args.front();
    if (value == u"-") {
        // From standard input, so that a password never shows in the process list: the
        // first line, without its line end.
        QTextStream stdinStream(stdin);
        // Tests pass their own stream as `in`; the program passes none and reads the real standard
        // input. At the end of input readLine() gives an empty string, which is stored for a text
        // setting and refused for the other types.
        QTextStream &source = in ? *in : stdinStream;
        value = source.readLine();
    }
    switch (c.type) {
    case Param::Type::Integer: {
        bool ok = false;
        // Converted with toInt(), though the field is wider, so the value always fits the int that
        // commandSettings() casts it back to.
        c.intValue = value.trimmed().toInt(&ok);
        if (!ok)
            throw UsageError{u"not an integer: "_s + value};
        break;
    }
    case Param::Type::Text:
        // Text is kept exactly as given, blanks included, while integers and booleans are trimmed
        // before they are read.
        c.textValue = value;
        break;
    case Param::Type::Boolean: {
        const QString v = value.trimmed().toLower();
        if (v != u"true" && v != u"1" && v != u"false" && v != u"0")
            throw UsageError{u"not a boolean (true or false): "_s + value};
        c.boolValue = v == u"true" || v == u"1";
        break;
    }
    case Param::Type::Real:
        if (!tryStrToFloatEnh(value, c.floatValue))
            throw UsageError{u"not a number: "_s + value};
        break;
    }
    // A known number setting takes only the values of its range.
    if (c.definition && c.definition->type == c.type &&
        (c.type == Param::Type::Integer || c.type == Param::Type::Real)) {
        // Both number types are compared as double, so one accepts() call serves them. The check
        // applies only when the value was read as the setting's own type: an integer setting given
        // with --type str does not reach it.
        const double v = c.type == Param::Type::Integer ? double(c.intValue) : c.floatValue;
        if (!c.definition->accepts(v))
            throw UsageError{u"setting %1 takes values from %2 to %3, not %4"_s.arg(c.id).arg(
                formatFloat(c.definition->minimum), formatFloat(c.definition->maximum),
                value.trimmed())};
    }
    return c;
}

void commandSettings(TDM &dm, const SettingsCommand &c, QTextStream &out) {
    // The default passed to the reader: the setting's own when its own type was asked for.
    const bool ownDefault = c.definition && c.definition->type == c.type;
    // A known setting keeps the default of its integer, boolean or real type in this one number;
    // for a boolean, nonzero means true. If --type asks for another type, the defaults are 0,
    // false or an empty text instead.
    const double number = ownDefault ? c.definition->number : 0.0;
    const int id = c.id;
    switch (c.type) {
    case Param::Type::Integer:
        if (c.set)
            dm.SetIntParamByID(id, int(c.intValue));
        else
            out << dm.GetIntParamByID(id, int(number)) << "\n";
        break;
    case Param::Type::Text:
        if (c.set)
            dm.SetStrParamByID(id, c.textValue);
        else
            out << dm.GetStrParamByID(id, ownDefault ? QString::fromUtf16(c.definition->text)
                                                     : QString())
                << "\n";
        break;
    case Param::Type::Boolean:
        if (c.set)
            dm.SetBoolParamByID(id, c.boolValue);
        else
            out << (dm.GetBoolParamByID(id, number != 0) ? "true" : "false") << "\n";
        break;
    case Param::Type::Real:
        if (c.set)
            dm.SetFloatParamByID(id, c.floatValue);
        else
            out << formatFloat(dm.GetFloatParamByID(id, number)) << "\n";
        break;
    }
}

// An export, checked in full before any database is opened.
struct ExportCommand {
    TExportFileFormat format = effCsv;
    QString outFile;
    int profile = 0; // 0 the default profile, N the profile at setting 5000 + N
};

// Leaves a command that needs no further checks of form: a known format, an absolute file name and
// a profile number from 0 up. Whether that profile exists can only be told once the database is
// open.
ExportCommand parseExport(QStringList args) {
    ExportCommand c;
    const auto format = takeOption(args, u"--format"_s);
    const auto outFile = takeOption(args, u"--out"_s);
    const auto profile = takeOption(args, u"--profile"_s);
    rejectUnknownOptions(args);
    if (!args.isEmpty())
        throw UsageError{u"unexpected argument "_s + args.front()};
    if (!format)
        throw UsageError{u"export needs --format xls, html or csv"_s};
    if (*format == u"xls")
        c.format = effExcel;
    else if (*format == u"html")
        c.format = effHtml;
    else if (*format == u"csv")
        c.format = effCsv;
    else
        throw UsageError{u"--format is xls, html or csv, not "_s + *format};
    if (!outFile || outFile->isEmpty())
        throw UsageError{u"export needs --out FILE"_s};
    // Made absolute at once, so the database comparison, the worker and the final message all use
    // the same full path.
    c.outFile = QFileInfo(*outFile).absoluteFilePath();
    if (profile) {
        bool ok = false;
        c.profile = profile->toInt(&ok);
        if (!ok || c.profile < 0)
            throw UsageError{u"--profile needs a profile number (0 is the default): "_s + *profile};
        // Profile N is setting 5000 + N, which must stay a setting number.
        if (c.profile > std::numeric_limits<int>::max() - TExportProfileList::kDefaultProfile)
            throw UsageError{u"--profile "_s + *profile + u" is out of range"_s};
    }
    return c;
}

// Exports with a stored profile the way the export window does right after loading it.
int commandExport(TDM &dm, const ExportCommand &c, QTextStream &out, QTextStream &err) {
    // Has to come before the worker starts, since the export would otherwise write over the
    // database it reads from.
    if (exportTargetIsDatabase(c.outFile, dm.FDatabaseLocation)) {
        err << "vexlo-cli: will not export over the database file " << dm.FDatabaseLocation
            << " (--out " << c.outFile << "); nothing was written\n";
        return Failure;
    }
    // Profiles count from 0, so with 3 stored profiles the valid numbers are 0 to 2.
    if (c.profile >= TExportProfileList(dm.Connection).count()) {
        err << "vexlo-cli: there is no export profile " << c.profile << "\n";
        return Failure;
    }
    const int number = TExportProfileList::kDefaultProfile + c.profile;
    const QDate today = QDate::currentDate();
    const TExportControls controls = controlsOfStoredProfile(dm.Connection, number, today);
    // Old or absent rates do not stop the export; they only produce a warning on the error stream,
    // and the exit code stays 0 if the file is written.
    if (!controls.RatesDay.isValid()) {
        err << "vexlo-cli: no exchange rates are stored; prices are converted at 30 roubles per "
               "US dollar and 40 per euro\n";
    } else if (controls.RatesDay != today) {
        err << "vexlo-cli: no exchange rates for today; those of "
            << controls.RatesDay.toString(u"dd.MM.yyyy"_s) << " are used (USD "
            << formatFloat(controls.UsdCurrency) << ", EUR " << formatFloat(controls.EurCurrency)
            << ")\n";
    }
    auto *worker = new TExportPriceThread;
    worker->DatabaseLocation = dm.FDatabaseLocation;
    worker->FileSaveName = c.outFile;
    worker->ExportFileFormat = c.format;
    // The request is completed from the database on this thread before start(), so the worker's
    // fields are not changed here while it runs.
    fillExportRequestFromDatabase(*worker, dm.Connection, controls);

    bool succeeded = false;
    QString error;
    int items = 0;
    QEventLoop loop;
    // With `loop` as the context object, a signal emitted from another thread is queued and the
    // handler runs on this thread inside exec(). The results are copied into locals there, and the
    // worker is not used after the handler returns.
    QObject::connect(worker, &TCustomThreadClass::terminated, &loop, [&](TCustomThreadClass *w) {
        const auto *done = static_cast<TExportPriceThread *>(w);
        succeeded = done->Succeeded;
        error = done->ErrorText;
        items = done->ExportedItemCount;
        loop.quit();
    });
    worker->start();
    loop.exec();
    // `succeeded` starts as false and is set only from the worker's own result, so success is
    // never assumed.
    if (!succeeded) {
        err << "vexlo-cli: export failed: " << error << "\n";
        return Failure;
    }
    out << "exported " << items << " items to " << c.outFile << "\n";
    return Ok;
}

} // namespace

// Printed on request to the result stream, and to the error stream when no command is given or
// after a usage error. The text is written by hand, so a change to an option or default in the
// parsers must be repeated here.
QString usage() {
    return u"Usage: vexlo-cli [--db FILE] [--server URL] [--timeout SECONDS] COMMAND [ARGUMENTS]\n"
           "\n"
           "Commands:\n"
           "  info                                  database path, row counts, FTS3 check\n"
           "  check                                 list the packages waiting on the server\n"
           "  rates                                 fetch and store today's exchange rates\n"
           "  send-reports                          send the queued error reports\n"
           "  update                                download and apply updates, recompute\n"
           "  recalc                                recompute prices, stock and index only\n"
           "  search TEXT [--mode index|substring|id] [--catalog] [--tree ID] [--last-files]\n"
           "              [--limit N] [--json]     price positions (or catalogue items)\n"
           "  settings get ID [--type T]            print a setting (T: int, str, bool, float)\n"
           "  settings set ID VALUE [--type T]      store a setting (VALUE - : standard input)\n"
           "  export --format xls|html|csv --out FILE [--profile N]\n"
           "                                        priced catalogue with export profile N\n"
           "                                        (default: the default profile)\n"
           "\n"
           "Without --db the database is found the way the program finds it (zx.ini);\n"
           "without --server the address is zx.ini [Server] url, else http://127.0.0.1:8765.\n"
           "--timeout (default 600) ends the command with exit 3 when it runs out.\n"
           "Exit: 0 done, 1 database or step failed, 2 bad command line, 3 server not\n"
           "reached or no proper answer.\n"_s;
}

namespace {

// Read once, in the Watchdog constructor: switching it affects later runs, not one already under
// way.
std::atomic<bool> g_enforceTimeout{false};

// Ends the process with Unreachable when the time given runs out before it is destroyed.
// A worker may be stuck in a request that no stop flag reaches, so nothing is waited for.
class Watchdog {
public:
    explicit Watchdog(int seconds) {
        if (!g_enforceTimeout)
            return;
        // The wait ends early only when m_done is true. Because the predicate is tested before
        // sleeping and after each wake-up, neither a run that finishes at once nor a spurious
        // wake-up is taken for a timeout.
        m_thread = std::thread([this, seconds] {
            std::unique_lock lock(m_mutex);
            if (m_cv.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_done; }))
                return;
            std::fprintf(stderr, "vexlo-cli: gave up after %d seconds (--timeout)\n", seconds);
            std::fflush(stderr);
            // _Exit() runs no destructors and does not flush C streams, hence the fflush() before
            // it. Results still buffered in a QTextStream are lost.
            std::_Exit(Unreachable);
        });
    }
    ~Watchdog() {
        // Not joinable means the constructor started no thread because the switch was off.
        if (!m_thread.joinable())
            return;
        {
            // Set under the mutex so that the change cannot fall between the thread's test of the
            // flag and its going to sleep, where the notification would be missed and the join
            // would last until the timeout.
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_cv.notify_all();
        // Required: destroying a joinable std::thread terminates the process, and the thread uses
        // the mutex, condition and flag until it returns.
        m_thread.join();
    }
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

private:
    // Started in the constructor's body, not its initialiser list, so the members declared after
    // it already exist when the thread first uses them.
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
};

} // namespace

void setEnforceTimeout(bool on) {
    g_enforceTimeout = on;
}

int run(const QStringList &args, QTextStream &out, QTextStream &err, QTextStream *in) {
    try {
        GlobalOptions g = parseGlobal(args);
        // Declared before the data module and so destroyed after it: a module that hangs while
        // closing is still cut off by the timeout. The time counts from here, not from the start
        // of the command's own work.
        const Watchdog watchdog(g.timeoutSeconds);
        if (g.rest.isEmpty() || g.rest.front() == u"help" || g.rest.front() == u"--help" ||
            g.rest.front() == u"-h") {
            (g.rest.isEmpty() ? err : out) << usage();
            // Asking for help is a success and prints to `out`; giving no command is a usage error
            // and prints to `err`.
            return g.rest.isEmpty() ? Usage : Ok;
        }
        const QString command = g.rest.takeFirst();
        // At most one of these is filled. All stay empty for the commands without arguments, which
        // are told apart by name further down.
        std::optional<SettingsCommand> settings;
        std::optional<SearchCommand> search;
        std::optional<ExportCommand> exportCommand;
        static const QStringList plain = {u"info"_s,         u"check"_s,  u"rates"_s,
                                          u"send-reports"_s, u"update"_s, u"recalc"_s};
        if (plain.contains(command)) {
            rejectUnknownOptions(g.rest);
            if (!g.rest.isEmpty())
                throw UsageError{command + u" takes no arguments"_s};
        } else if (command == u"settings") {
            settings = parseSettings(g.rest, in);
        } else if (command == u"search") {
            search = parseSearch(g.rest);
        } else if (command == u"export") {
            exportCommand = parseExport(g.rest);
        } else {
            throw UsageError{u"unknown command "_s + command};
        }

        // From here on the command line is known to be well formed, so a typing mistake never
        // opens or creates a database.
        std::unique_ptr<TDM> dm = openDataModule(g, err);
        if (!dm)
            return Failure;
        if (exportCommand)
            return commandExport(*dm, *exportCommand, out, err);
        // Settings and search return no code of their own: they fall through to Ok below, and a
        // database failure in them arrives as a DbError.
        if (settings)
            commandSettings(*dm, *settings, out);
        else if (search)
            commandSearch(*dm, *search, out);
        else if (command == u"check")
            return commandCheck(*dm, out, err);
        else if (command == u"rates")
            return commandRates(*dm, out, err);
        else if (command == u"send-reports")
            return commandSendReports(*dm, out, err);
        else if (command == u"update" || command == u"recalc")
            return commandUpdate(*dm, command == u"update", out, err);
        else
            return commandInfo(*dm, out, err);
        return Ok;
    } catch (const UsageError &e) {
        err << "vexlo-cli: " << e.text << "\n" << usage();
        return Usage;
    } catch (const DbError &e) {
        // Also covers a DbError thrown while the data module is being opened, since that happens
        // inside the same try block.
        err << "vexlo-cli: " << e.message() << "\n";
        return Failure;
    }
}

} // namespace vexlo::cli
