#include "package_applier.h"

#include "db/sqlite_connection.h"
#include "package_authorizer.h"
#include "text/comma_list.h"
#include "text/cp1251.h"
#include "text/date_value.h"
#include "text/lenient_number.h"

#include <QLocale>
#include <QStringList>
#include <QtEndian>

#include <sqlite3.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

// Answer layout: a 15-character block opening, the header, "##END DESCR##", a 14-character
// file opening, the zlib data and "##END FILE##".
constexpr std::string_view kHeaderEnd = "##END DESCR##";
constexpr std::string_view kFileEnd = "##END FILE##";
constexpr std::size_t kBlockOpening = 15;
constexpr std::size_t kFileOpening = 14;

// The statement rows run against until a package names its first template: ten parameters,
// and executing it changes nothing.
constexpr auto kPlaceholder = u"select ?,?,?,?,?,?,?,?,?,?";

constexpr int kStatementFailed = 1051;
constexpr int kRowNotSplit = 1052;
constexpr int kValueNotBound = 1054;

constexpr int kCatalogPackageParam = 1102;
constexpr qint64 kPricePackageParamBase = 50000;

[[noreturn]] void fail(const QString &message) {
    throw PackageError(message.toStdString());
}

// ---- inflation ----------------------------------------------------------------------------

// Inflates one block's zlib stream, handing the output to `sink` 1024 bytes at a time. Data
// after the end of the stream is ignored; damaged or truncated data throws PackageError.
template <typename Sink> void inflateBlock(QByteArrayView data, Sink &&sink) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        fail(u"zlib cannot be initialised"_s);
    struct End {
        z_stream &z;
        ~End() { inflateEnd(&z); }
    } end{z};

    const char *next = data.data();
    qsizetype left = data.size();
    std::array<char, 1024> out;
    for (;;) {
        if (z.avail_in == 0 && left > 0) {
            // zlib counts its input in 32 bits.
            const qsizetype piece = std::min<qsizetype>(left, qsizetype(1) << 30);
            z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(next));
            z.avail_in = uInt(piece);
            next += piece;
            left -= piece;
        }
        z.next_out = reinterpret_cast<Bytef *>(out.data());
        z.avail_out = uInt(out.size());
        const int rc = inflate(&z, Z_NO_FLUSH);
        const qsizetype produced = qsizetype(out.size()) - qsizetype(z.avail_out);
        if (produced > 0)
            sink(out.data(), produced);
        if (rc == Z_STREAM_END)
            return;
        if (rc == Z_OK)
            continue;
        if (rc == Z_BUF_ERROR && z.avail_in == 0 && left > 0)
            continue;
        if (rc == Z_BUF_ERROR)
            fail(u"the compressed data ends before the end of its stream"_s);
        fail(u"the compressed data is damaged: "_s +
             QString::fromLatin1(z.msg ? z.msg : "zlib error"));
    }
}

// ---- lines --------------------------------------------------------------------------------

enum class FileEncoding { Cp1251, Utf8, Utf16Le, Utf16Be };

// Splits inflated package data into lines as it arrives (CR LF, LF or CR end a line; a final
// line needs no ending), after reading the byte-order mark that decides the encoding. Lines are
// handed on raw, in the file's encoding; a line is only buffered until it is complete.
template <typename OnLine> class LineReader {
public:
    explicit LineReader(OnLine onLine) : m_onLine(std::move(onLine)) {}

    void feed(const char *data, qsizetype size) {
        m_buffer.append(data, size);
        if (!m_encodingKnown) {
            if (m_buffer.size() < 3)
                return;
            detectEncoding();
        }
        scan(false);
    }

    void finish() {
        if (!m_encodingKnown)
            detectEncoding();
        scan(true);
    }

private:
    void detectEncoding() {
        const auto *b = reinterpret_cast<const uchar *>(m_buffer.constData());
        const qsizetype n = m_buffer.size();
        if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
            m_encoding = FileEncoding::Utf8;
            m_lineStart = 3;
        } else if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
            m_encoding = FileEncoding::Utf16Le;
            m_lineStart = 2;
        } else if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
            m_encoding = FileEncoding::Utf16Be;
            m_lineStart = 2;
        }
        m_unit = m_encoding == FileEncoding::Utf16Le || m_encoding == FileEncoding::Utf16Be ? 2 : 1;
        m_scan = m_lineStart;
        m_encodingKnown = true;
    }

    char16_t unitAt(qsizetype i) const {
        const auto *b = reinterpret_cast<const uchar *>(m_buffer.constData()) + i;
        switch (m_encoding) {
        case FileEncoding::Utf16Le:
            return char16_t(b[0] | (b[1] << 8));
        case FileEncoding::Utf16Be:
            return char16_t((b[0] << 8) | b[1]);
        default:
            return b[0];
        }
    }

    void emitLine(qsizetype from, qsizetype to) {
        m_onLine(QByteArrayView(m_buffer.constData() + from, to - from), m_encoding);
    }

    void scan(bool atEnd) {
        // Whole units only: an odd byte of UTF-16 waits for its partner (or is dropped).
        const qsizetype end = m_lineStart + (m_buffer.size() - m_lineStart) / m_unit * m_unit;
        qsizetype i = m_scan;
        if (m_skipLineFeed && i < end) {
            if (unitAt(i) == u'\n')
                i += m_unit;
            m_lineStart = i;
            m_skipLineFeed = false;
        }
        while (i < end) {
            const char16_t c = unitAt(i);
            if (c != u'\n' && c != u'\r') {
                i += m_unit;
                continue;
            }
            emitLine(m_lineStart, i);
            i += m_unit;
            if (c == u'\r') {
                if (i < end) {
                    if (unitAt(i) == u'\n')
                        i += m_unit;
                } else {
                    m_skipLineFeed = true; // the LF of a CR LF may come with the next chunk
                }
            }
            m_lineStart = i;
        }
        if (atEnd) {
            if (m_lineStart < end)
                emitLine(m_lineStart, end);
            m_buffer.clear();
            m_lineStart = m_scan = 0;
            return;
        }
        m_buffer.remove(0, m_lineStart);
        m_scan = i - m_lineStart;
        m_lineStart = 0;
    }

    OnLine m_onLine;
    QByteArray m_buffer;
    FileEncoding m_encoding = FileEncoding::Cp1251;
    bool m_encodingKnown = false;
    bool m_skipLineFeed = false;
    qsizetype m_unit = 1;
    qsizetype m_lineStart = 0;
    qsizetype m_scan = 0;
};

QString decodeLine(QByteArrayView raw, FileEncoding encoding) {
    switch (encoding) {
    case FileEncoding::Utf8:
        return QString::fromUtf8(raw);
    case FileEncoding::Utf16Le:
    case FileEncoding::Utf16Be: {
        const qsizetype units = raw.size() / 2;
        QString line(units, Qt::Uninitialized);
        if (encoding == FileEncoding::Utf16Le)
            qFromLittleEndian<char16_t>(raw.data(), units, line.data());
        else
            qFromBigEndian<char16_t>(raw.data(), units, line.data());
        return line;
    }
    case FileEncoding::Cp1251:
        break;
    }
    return fromCp1251(raw);
}

bool isBlankLine(QStringView line) {
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c.unicode() <= 32; });
}

// The text after a keyword and its two separator characters.
QStringView keywordArgument(QStringView line) {
    constexpr qsizetype kArgumentStart = 13;
    return line.size() > kArgumentStart ? line.sliced(kArgumentStart) : QStringView();
}

// ---- one package file ---------------------------------------------------------------------

enum class ParamType { Int, Str, Flt, Dte, None };

ParamType paramType(const QString &name) {
    if (name == u"int")
        return ParamType::Int;
    if (name == u"str")
        return ParamType::Str;
    if (name == u"flt")
        return ParamType::Flt;
    if (name == u"dte")
        return ParamType::Dte;
    return ParamType::None;
}

// Applies the lines of one package file in order. The template is prepared once and executed
// once per data row; bindings stay on it from row to row, so a parameter a row could not bind
// keeps the previous row's value.
class PackageFileApplier {
public:
    PackageFileApplier(SqliteConnection &db, const ProgressFn &report, qint64 lineCount)
        : m_db(db), m_report(report), m_lineCount(lineCount) {
        m_template = m_db.prepare(kPlaceholder);
        m_templateSql = m_template.sql();
        m_templateParams = m_template.parameterCount();
    }

    void applyLine(QStringView line) {
        if (m_report)
            m_report(m_lineIndex, m_lineCount, false, QString());
        ++m_lineIndex;

        if (line.startsWith(u"####") || isBlankLine(line) || line == u"query_endof")
            return;
        if (line.startsWith(u"query_exact"))
            executeStatement(keywordArgument(line));
        else if (line.startsWith(u"query_templ"))
            prepareTemplate(keywordArgument(line));
        else if (line.startsWith(u"query_types"))
            setTypes(keywordArgument(line));
        else
            applyRow(line);
    }

private:
    void executeStatement(QStringView sql) {
        // SQLite reads a statement up to a NUL; what follows it is not SQL.
        if (const qsizetype nul = sql.indexOf(QChar(0)); nul >= 0)
            sql = sql.left(nul);
        try {
            m_db.exec(sql);
        } catch (const DbError &e) {
            reportError(kStatementFailed, e.message());
            confirmTransaction(e);
        }
    }

    void prepareTemplate(QStringView text) {
        QString sql = text.toString();
        sql.replace(u"mhn_curse"_s, u"mn_curse"_s, Qt::CaseInsensitive);
        m_template = Statement();
        m_templateSql.clear();
        m_templateParams = 0;
        try {
            m_template = m_db.prepare(sql);
            m_templateSql = m_template.sql();
            m_templateParams = m_template.parameterCount();
        } catch (const DbError &e) {
            // Rows up to the next template are skipped: there is nothing to run them on.
            reportError(kStatementFailed, e.message());
            confirmTransaction(e);
        }
    }

    void setTypes(QStringView list) {
        m_typeNames = parseCommaList(list);
        m_types.clear();
        m_types.reserve(std::size_t(m_typeNames.size()));
        for (const QString &name : std::as_const(m_typeNames))
            m_types.push_back(paramType(name));
    }

    void applyRow(QStringView row) {
        if (!m_template.isValid())
            return;
        try {
            m_values = parseCommaList(row);
        } catch (const std::exception &e) {
            m_values.clear();
            reportError(kRowNotSplit, QString::fromLocal8Bit(e.what()));
            return;
        }
        for (std::size_t j = 0; j < m_types.size(); ++j)
            bindValue(int(j), m_types[j]);
        try {
            m_template.run();
        } catch (const DbError &e) {
            // A row the database refuses (a key that exists already, ...) is skipped unseen.
            confirmTransaction(e);
        }
        m_template.reset();
    }

    void bindValue(int j, ParamType type) {
        if (type == ParamType::None)
            return;
        static const QString empty = u""_s;
        const QString &value = j < m_values.size() ? m_values[j] : empty;
        const int index = j + 1;
        if (index > m_templateParams) {
            reportError(kValueNotBound, QString::fromUtf8(sqlite3_errstr(SQLITE_RANGE)));
            return;
        }
        try {
            switch (type) {
            case ParamType::Int: {
                bool ok = false;
                const int v = value.toInt(&ok);
                m_template.bind(index, ok ? v : 0);
                break;
            }
            case ParamType::Str:
                m_template.bind(index, QStringView(value));
                break;
            case ParamType::Flt: {
                QStringView text(value);
                if (text.startsWith(u'"'))
                    text = text.sliced(1);
                m_template.bind(index, StrToFloatEnh(text));
                break;
            }
            case ParamType::Dte: {
                const std::optional<double> date = parseDateTimeByPosition(value);
                if (!date) {
                    reportError(kValueNotBound, u"'%1' is not a valid date and time"_s.arg(value));
                    return;
                }
                m_template.bind(index, *date);
                break;
            }
            case ParamType::None:
                break;
            }
        } catch (const DbError &e) {
            reportError(kValueNotBound, e.message());
        }
    }

    // The code, the message, the current row, the template's text and the type list.
    void reportError(int code, const QString &message) {
        if (!m_report)
            return;
        const QString text = QString::number(code) + u": "_s + message + u"   "_s +
                             writeCommaList(m_values) + u"      "_s + m_templateSql + u"     "_s +
                             writeCommaList(m_typeNames);
        m_report(1, 1, true, text);
    }

    // Some failures (a full disk, an I/O error) make SQLite roll the whole transaction back on
    // its own. Going on would commit every following row by itself and record package numbers
    // for rows that are gone, so the answer ends here.
    void confirmTransaction(const DbError &e) const {
        if (!m_db.inTransaction())
            fail(u"the database ended the transaction: "_s + e.message());
    }

    SqliteConnection &m_db;
    const ProgressFn &m_report;
    const qint64 m_lineCount;
    qint64 m_lineIndex = 0;

    Statement m_template;
    QString m_templateSql;
    int m_templateParams = 0;
    QStringList m_typeNames;
    std::vector<ParamType> m_types;
    QStringList m_values;
};

// ---- blocks -------------------------------------------------------------------------------

struct BlockHeader {
    QString kind;
    int priceListId = 0;
    int packageNumber = 0;
    double date = 0;
    QString name;
};

int integerField(const QString &text) {
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : 0;
}

BlockHeader readHeader(QByteArrayView bytes, int blockNumber) {
    const QStringList fields = parseCommaList(fromCp1251(bytes));
    BlockHeader header;
    const qsizetype needed = !fields.isEmpty() && fields[0] == u"price" ? 7 : 6;
    if (fields.size() < needed)
        fail(u"block %1: the header holds %2 fields, %3 are needed"_s.arg(blockNumber)
                 .arg(fields.size())
                 .arg(needed));
    const std::optional<double> date = parseDateTimeByPosition(fields[5]);
    if (!date)
        fail(u"block %1: the header date \"%2\" is not a valid date and time"_s.arg(blockNumber)
                 .arg(fields[5]));
    header.kind = fields[0];
    header.priceListId = integerField(fields[1]);
    header.packageNumber = integerField(fields[2]);
    header.date = *date;
    if (fields.size() > 6)
        header.name = fields[6];
    return header;
}

void recordPackageNumber(SqliteConnection &db, const BlockHeader &header) {
    qint64 id = 0;
    if (header.kind == u"catalog")
        id = kCatalogPackageParam;
    else if (header.kind == u"price")
        id = kPricePackageParamBase + header.priceListId;
    else
        return;
    db.exec(u"delete from zx_params where ID = "_s + QString::number(id));
    db.exec(u"insert into zx_params (ID,PVAL) Values("_s + QString::number(id) + u","_s +
            QString::number(header.packageNumber) + u")"_s);
}

QString longTimeFormatWithoutZone(const QLocale &locale) {
    // The locale's long time format names the time zone ("t"); the package time is plain.
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        out += c;
    }
    return out.trimmed();
}

void applyBlocks(SqliteConnection &db, PackageAuthorizer &authorizer, QByteArrayView answer,
                 const ProgressFn &report) {
    const std::string_view all(answer.data(), std::size_t(answer.size()));
    std::size_t pos = 0;
    for (int blockNumber = 1;; ++blockNumber) {
        const std::size_t headerEnd = all.find(kHeaderEnd, pos);
        if (headerEnd == std::string_view::npos)
            break;
        const std::size_t headerStart = pos + kBlockOpening;
        const std::string_view headerBytes = headerStart < headerEnd
                                                 ? all.substr(headerStart, headerEnd - headerStart)
                                                 : std::string_view();
        const BlockHeader header = readHeader(
            QByteArrayView(headerBytes.data(), qsizetype(headerBytes.size())), blockNumber);

        const std::size_t dataStart =
            std::min(all.size(), headerEnd + kHeaderEnd.size() + kFileOpening);
        const std::size_t dataEnd = all.find(kFileEnd, dataStart);
        if (dataEnd == std::string_view::npos)
            fail(u"block %1: the package file has no end marker"_s.arg(blockNumber));
        const QByteArrayView data(all.data() + dataStart, qsizetype(dataEnd - dataStart));
        pos = dataEnd + kFileEnd.size();

        // The first pass only counts lines (progress is "line i of n") and proves the stream
        // whole; the second applies them. Inflating twice keeps no more than one line of the
        // inflated file in memory.
        qint64 lineCount = 0;
        {
            LineReader counter([&lineCount](QByteArrayView, FileEncoding) { ++lineCount; });
            inflateBlock(data, [&counter](const char *d, qsizetype n) { counter.feed(d, n); });
            counter.finish();
        }

        if (report) {
            const QString date = packageDateText(header.date);
            if (header.kind == u"catalog")
                report(0, 1, false, u"Установка общих данных от "_s + date);
            else if (header.kind == u"price")
                report(0, 1, false, u"Установка прайса "_s + header.name + u" от "_s + date);
        }

        {
            PackageFileApplier applier(db, report, lineCount);
            LineReader reader([&applier](QByteArrayView raw, FileEncoding encoding) {
                applier.applyLine(decodeLine(raw, encoding));
            });
            inflateBlock(data, [&reader](const char *d, qsizetype n) { reader.feed(d, n); });
            reader.finish();
        }

        ClientStatementScope own(authorizer);
        recordPackageNumber(db, header);
    }
}

void rollBackQuietly(SqliteConnection &db) {
    if (!db.inTransaction())
        return;
    try {
        db.exec(u"rollback");
    } catch (const DbError &) {
        // The connection reports the first error; the one that brought us here matters more.
    }
}

} // namespace

QString packageDateText(double dateValue) {
    const QLocale locale;
    QString text = locale.toString(dateOfValue(dateValue), QLocale::ShortFormat);
    const QTime time = timeOfValue(dateValue);
    if (time != QTime(0, 0))
        text += u' ' + locale.toString(time, longTimeFormatWithoutZone(locale));
    return text;
}

void applyUpdateAnswer(SqliteConnection &db, QByteArrayView answer, const ProgressFn &report) {
    PackageAuthorizer authorizer(db);
    {
        ClientStatementScope own(authorizer);
        db.exec(u"begin");
    }
    try {
        applyBlocks(db, authorizer, answer, report);
        ClientStatementScope own(authorizer);
        db.exec(u"commit");
    } catch (...) {
        ClientStatementScope own(authorizer);
        rollBackQuietly(db);
        throw;
    }
}

} // namespace vexlo
