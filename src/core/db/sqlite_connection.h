#pragma once
// RAII wrappers over an SQLite connection and its prepared statements. Every statement step
// that meets a busy or locked database is retried here, and only here: 8 more tries, 10 ms
// apart. Failures are thrown as DbError carrying SQLite's result code and message.

#include "db_error.h"

#include <QByteArrayView>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace vexlo {

class Statement;

class SqliteConnection {
public:
    enum class Threading {
        Serialized,  // shared by threads: the main connection
        SingleThread // owned by one worker at a time
    };
    enum class Access { ReadWriteCreate, ReadWrite, ReadOnly };

    SqliteConnection() = default;
    explicit SqliteConnection(const QString &fileName) : m_fileName(fileName) {}
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    void setFileName(const QString &fileName) { m_fileName = fileName; }
    QString fileName() const { return m_fileName; }

    // Opens the file; a no-op when already open. Throws DbError when it cannot.
    void open(Access access = Access::ReadWriteCreate, Threading threading = Threading::Serialized);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    sqlite3 *handle() const { return m_db; }

    // Runs every statement of the text in turn, discarding rows.
    void exec(QStringView sql);
    Statement prepare(QStringView sql);

    qint64 lastInsertRowId() const;
    int changes() const;
    bool inTransaction() const;

private:
    sqlite3 *m_db = nullptr;
    QString m_fileName;
};

// A prepared statement; it must not outlive its connection. Parameters are numbered from 1,
// columns from 0.
class Statement {
public:
    Statement() = default;
    Statement(sqlite3 *db, sqlite3_stmt *stmt) : m_db(db), m_stmt(stmt) {}
    ~Statement();
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool isValid() const { return m_stmt != nullptr; }
    // The engine's statement, for readers that take column values without conversions.
    sqlite3_stmt *handle() const { return m_stmt; }
    int parameterCount() const;

    Statement &bind(int index, int value);
    Statement &bind(int index, qint64 value);
    Statement &bind(int index, double value);
    Statement &bind(int index, QStringView value); // UTF-8 text
    // Text that is UTF-8 already, bound as it stands; never NULL. SQLite copies it, unless
    // `copy` is false: then the bytes must stay where and as they are while they are bound.
    Statement &bindUtf8(int index, QByteArrayView utf8, bool copy = true);
    Statement &bindNull(int index);

    // Steps once: true when a row is ready, false when the statement is done.
    bool step();
    // Steps to the end, discarding rows.
    void run();
    void reset();
    void clearBindings();

    int columnCount() const;
    QString columnName(int column) const;
    int columnType(int column) const; // SQLITE_INTEGER ... SQLITE_NULL
    bool isNull(int column) const;
    // SQLite's own conversions: the leading number of a text, 0 for NULL.
    int columnInt(int column) const;
    qint64 columnInt64(int column) const;
    double columnDouble(int column) const;
    QString columnText(int column) const;
    // The column's text as SQLite holds it in UTF-8 (empty for NULL); valid until the next
    // step, reset or conversion of the same column.
    QByteArrayView columnUtf8(int column) const;

    QString sql() const;

private:
    void check(int rc) const;
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    bool m_rowsSinceReset = false;
};

} // namespace vexlo
