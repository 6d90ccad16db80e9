#pragma once
// The error every database operation throws: SQLite's result code and message. Kept apart
// from the connection so that code which only catches it (windows, dialogs) needs no more.

#include <QString>

#include <stdexcept>

namespace vexlo {

class DbError : public std::runtime_error {
public:
    DbError(int extendedCode, const QString &message)
        : std::runtime_error(message.toStdString()), m_extendedCode(extendedCode),
          m_message(message) {}
    // The primary result code (SQLITE_READONLY is 8, whatever the extended code says).
    int code() const { return m_extendedCode & 0xff; }
    int extendedCode() const { return m_extendedCode; }
    QString message() const { return m_message; }

private:
    int m_extendedCode;
    QString m_message;
};

} // namespace vexlo
