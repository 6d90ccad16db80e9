#pragma once
// Writes the text of one package file: the SQL lines and typed data rows that bring a
// client's copy of one scope (the catalogue or one price list) from package `from` to package
// `to`. From 0 is a full snapshot: it first removes whatever the client holds of the scope.
// The text is Windows-1251 with CR LF line ends, handed to a sink in pieces of a few hundred
// kilobytes so that a package of any size is never held whole.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace vexlo {
class SqliteConnection;
}

namespace vexlo::server {

class PackageWriter {
public:
    using Sink = std::function<void(QByteArrayView)>;
    PackageWriter(SqliteConnection &db, Sink sink);

    void writeCatalog(int from, int to);
    // itver > 0 keeps only the positions of that price column.
    void writePriceList(int priceId, int from, int to, int itver);
    // Hands the rest of the text to the sink.
    void flush();

    qint64 dataRows() const { return m_dataRows; }

private:
    void line(const QString &text);
    void exact(const QString &sql);
    void beginTemplate(const QString &sql, const QString &types);
    void row(const QStringList &values);
    void endTemplate();
    void deleteTombstones(int scope, int from, int to);

    SqliteConnection &m_db;
    Sink m_sink;
    QByteArray m_buffer;
    qint64 m_dataRows = 0;
};

} // namespace vexlo::server
