/*
 * Opens an SQLite database, compiles SQL text into statements and turns failing result codes into
 * DbError. SQL enters through exec, which compiles and runs one statement after another, or
 * through prepare, which hands the caller a Statement to bind, step and read. Both compile through
 * one helper that waits out locks, and stepping has its own retry loop. A compiled statement has
 * one owning Statement, which finalizes it; the connection pointer beside it is only borrowed, for
 * error texts.
 */
#include "sqlite_connection.h"

#include <sqlite3.h>

#include <QByteArray>

#include <chrono>
#include <thread>
#include <utility>

namespace vexlo {

namespace {

// Attempts count from 0, so a call is made at most nine times, with eight pauses: a lasting lock
// holds the calling thread for at least 80 ms before it becomes an error.
constexpr int kBusyRetries = 8;
constexpr auto kBusyPause = std::chrono::milliseconds(10);

// With a connection, code and text come from its most recent error and `rc` is not used, so no
// other call on that connection may come between the failure and this one.
[[noreturn]] void throwFor(sqlite3 *db, int rc) {
    const QString msg =
        db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    throw DbError(db ? sqlite3_extended_errcode(db) : rc, msg);
}

// Extended codes keep the primary code in their low byte: SQLITE_BUSY_SNAPSHOT is 517 (0x205), and
// masking leaves 5, SQLITE_BUSY.
bool isBusy(int rc) {
    rc &= 0xff;
    return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

// Preparing reads the schema, which can meet a lock as well: retried like a step.
int prepareRetrying(sqlite3 *db, const char *sql, int len, sqlite3_stmt **stmt, const char **tail) {
    for (int attempt = 0;; ++attempt) {
        const int rc = sqlite3_prepare_v2(db, sql, len, stmt, tail);
        // A failed prepare leaves `*stmt` null, so there is nothing to finalize before the next
        // try.
        if (!isBusy(rc) || attempt >= kBusyRetries)
            return rc;
        std::this_thread::sleep_for(kBusyPause);
    }
}

} // namespace

// ---- SqliteConnection ------------------------------------------------------------------

SqliteConnection::~SqliteConnection() {
    close();
}

void SqliteConnection::open(Access access, Threading threading) {
    // An open connection keeps its file and mode, whatever is asked for now; close it first to
    // change either.
    if (m_db)
        return;
    int flags = threading == Threading::Serialized ? SQLITE_OPEN_FULLMUTEX : SQLITE_OPEN_NOMUTEX;
    switch (access) {
    case Access::ReadWriteCreate:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    case Access::ReadWrite:
        // Without the create flag a missing file is an error instead of a new empty database.
        flags |= SQLITE_OPEN_READWRITE;
        break;
    case Access::ReadOnly:
        flags |= SQLITE_OPEN_READONLY;
        break;
    }
    sqlite3 *db = nullptr;
    const QByteArray name = m_fileName.toUtf8();
    const int rc = sqlite3_open_v2(name.constData(), &db, flags, nullptr);
    // SQLite usually hands back a handle even when opening fails, and the handle holds the error:
    // code and text are read before it is closed. m_db stays null, so open can be tried again.
    if (rc != SQLITE_OK) {
        const QString msg =
            db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        sqlite3_close_v2(db);
        throw DbError(code, msg);
    }
    // From here on result codes may carry extended detail, which is why comparisons with primary
    // codes mask them first.
    sqlite3_extended_result_codes(db, 1);
    m_db = db;
}

void SqliteConnection::close() {
    if (!m_db)
        return;
    // close_v2 defers the close until statements still alive are finalized.
    sqlite3_close_v2(m_db);
    // Makes a second close, such as the destructor's after an explicit one, do nothing, and lets
    // open work again.
    m_db = nullptr;
}

// Stops at the first failing statement; those before it keep their effect unless the text runs
// inside a transaction.
void SqliteConnection::exec(QStringView sql) {
    if (!m_db)
        throw DbError(SQLITE_MISUSE, QStringLiteral("database connection is not open"));
    const QByteArray text = sql.toUtf8();
    const char *tail = text.constData();
    const char *end = tail + text.size();
    while (tail < end) {
        sqlite3_stmt *raw = nullptr;
        const char *next = nullptr;
        // For "BEGIN; COMMIT" the first pass compiles "BEGIN;" and leaves `next` at " COMMIT",
        // where the second pass starts.
        const int rc = prepareRetrying(m_db, tail, int(end - tail), &raw, &next);
        if (rc != SQLITE_OK)
            throwFor(m_db, rc);
        if (!raw) {
            // Only blanks or comments were left; a NUL byte also ends the text here, since
            // SQLite reads no further than it.
            if (next == tail)
                break;
            tail = next;
            continue;
        }
        tail = next;
        // The temporary owns the statement, so it is finalized before the next one is compiled,
        // and also when run throws.
        Statement(m_db, raw).run();
    }
}

Statement SqliteConnection::prepare(QStringView sql) {
    if (!m_db)
        throw DbError(SQLITE_MISUSE, QStringLiteral("database connection is not open"));
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *raw = nullptr;
    // With no tail requested, only the first statement of the text is compiled and anything after
    // it is ignored.
    const int rc = prepareRetrying(m_db, text.constData(), int(text.size()), &raw, nullptr);
    if (rc != SQLITE_OK)
        throwFor(m_db, rc);
    // Blank or comment-only text compiles without an error but yields no statement.
    if (!raw)
        throw DbError(SQLITE_MISUSE, QStringLiteral("empty statement"));
    return Statement(m_db, raw);
}

qint64 SqliteConnection::lastInsertRowId() const {
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

int SqliteConnection::changes() const {
    return m_db ? sqlite3_changes(m_db) : 0;
}

// Autocommit is off between BEGIN and its end. SQLite can roll back by itself after some errors,
// so StepTransaction asks here before sending ROLLBACK.
bool SqliteConnection::inTransaction() const {
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

// ---- Statement ---------------------------------------------------------------------------

Statement::~Statement() {
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

// The source is left without a statement, so its destructor finalizes nothing.
Statement::Statement(Statement &&other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_stmt(std::exchange(other.m_stmt, nullptr)),
      m_rowsSinceReset(other.m_rowsSinceReset) {}

Statement &Statement::operator=(Statement &&other) noexcept {
    if (this != &other) {
        if (m_stmt)
            sqlite3_finalize(m_stmt);
        m_db = std::exchange(other.m_db, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_rowsSinceReset = other.m_rowsSinceReset;
    }
    return *this;
}

// Typical failures are an index outside 1 to parameterCount() and binding to a statement that was
// stepped but not reset.
void Statement::check(int rc) const {
    if (rc != SQLITE_OK)
        throwFor(m_db, rc);
}

int Statement::parameterCount() const {
    return sqlite3_bind_parameter_count(m_stmt);
}

Statement &Statement::bind(int index, int value) {
    check(sqlite3_bind_int(m_stmt, index, value));
    return *this;
}

Statement &Statement::bind(int index, qint64 value) {
    check(sqlite3_bind_int64(m_stmt, index, value));
    return *this;
}

Statement &Statement::bind(int index, double value) {
    check(sqlite3_bind_double(m_stmt, index, value));
    return *this;
}

// The UTF-8 buffer dies on return, hence SQLITE_TRANSIENT, which makes SQLite take its own copy.
Statement &Statement::bind(int index, QStringView value) {
    const QByteArray utf8 = value.toUtf8();
    // A null QString would bind NULL; the text bound is always a text, possibly empty.
    check(sqlite3_bind_text(m_stmt, index, utf8.isNull() ? "" : utf8.constData(), int(utf8.size()),
                            SQLITE_TRANSIENT));
    return *this;
}

Statement &Statement::bindUtf8(int index, QByteArrayView utf8, bool copy) {
    check(sqlite3_bind_text(m_stmt, index, utf8.data() ? utf8.data() : "", int(utf8.size()),
                            copy ? SQLITE_TRANSIENT : SQLITE_STATIC));
    return *this;
}

Statement &Statement::bindNull(int index) {
    check(sqlite3_bind_null(m_stmt, index));
    return *this;
}

bool Statement::step() {
    for (int attempt = 0;; ++attempt) {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) {
            // From now on a reset would deliver the rows already returned a second time, so a
            // retry must continue in place.
            m_rowsSinceReset = true;
            return true;
        }
        if (rc == SQLITE_DONE)
            return false;
        // A statement that has not returned rows yet starts over cleanly after a reset; one in
        // the middle of its rows can only be stepped again where it stands, which SQLite
        // allows after SQLITE_BUSY but not after SQLITE_LOCKED.
        const bool retryable = isBusy(rc) && (!m_rowsSinceReset || (rc & 0xff) == SQLITE_BUSY);
        if (retryable && attempt < kBusyRetries) {
            std::this_thread::sleep_for(kBusyPause);
            if (!m_rowsSinceReset)
                sqlite3_reset(m_stmt);
            continue;
        }
        // sqlite3_reset makes the error code and message of the failed step current.
        sqlite3_reset(m_stmt);
        m_rowsSinceReset = false;
        throwFor(m_db, rc);
    }
}

void Statement::run() {
    while (step()) {
    }
}

// The result is ignored because it only repeats the error of the last step. Bound values survive a
// reset; clearBindings sets them to NULL.
void Statement::reset() {
    sqlite3_reset(m_stmt);
    m_rowsSinceReset = false;
}

void Statement::clearBindings() {
    sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const {
    return sqlite3_column_count(m_stmt);
}

QString Statement::columnName(int column) const {
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

// Ask for the type before reading the value: after a conversion SQLite no longer defines what this
// returns.
int Statement::columnType(int column) const {
    return sqlite3_column_type(m_stmt, column);
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

int Statement::columnInt(int column) const {
    return sqlite3_column_int(m_stmt, column);
}

qint64 Statement::columnInt64(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

double Statement::columnDouble(int column) const {
    return sqlite3_column_double(m_stmt, column);
}

QString Statement::columnText(int column) const {
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    // Asked after the text, since fetching it may convert the value and the length must be that of
    // the UTF-8 form. The explicit length also keeps embedded NUL characters.
    const int len = sqlite3_column_bytes(m_stmt, column);
    return text ? QString::fromUtf8(text, len) : QString();
}

QByteArrayView Statement::columnUtf8(int column) const {
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    const int len = sqlite3_column_bytes(m_stmt, column);
    return text ? QByteArrayView(text, len) : QByteArrayView();
}

// The text as it was compiled, with its placeholders, not the bound values.
QString Statement::sql() const {
    return m_stmt ? QString::fromUtf8(sqlite3_sql(m_stmt)) : QString();
}

} // namespace vexlo
