#include "package_applier.h"

#include "db/parameters.h"
#include "db/settings_store.h"
#include "db/sqlite_connection.h"
#include "package_authorizer.h"
#include "text/comma_list.h"
#include "text/cp1251.h"
#include "text/date_value.h"
#include "text/lenient_number.h"
#include "update/decompress.h"
#include "update_request.h"

#include <QLocale>
#include <QStringList>
#include <QtEndian>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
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

constexpr int kCatalogPackageParam = Param::CatalogPackageNo;
constexpr qint64 kPricePackageParamBase = Param::PriceListPackageNoBase;
// The largest price-list identifier whose package-number setting is still an int.
constexpr qint64 kMaxPriceListId = std::numeric_limits<int>::max() - kPricePackageParamBase;

[[noreturn]] void fail(const QString &message) {
    throw PackageError(message.toStdString());
}

// ---- lines --------------------------------------------------------------------------------

enum class FileEncoding { Cp1251, Utf8, Utf16Le, Utf16Be };

// The lines of an inflated package file, raw, in the file's encoding, after the byte-order
// mark that decides it. CR LF, LF or CR end a line; a final line needs no ending; an odd last
// byte of UTF-16 is dropped.
class PackageLines {
public:
    explicit PackageLines(QByteArrayView file) : m_file(file) {
        const auto *b = reinterpret_cast<const uchar *>(file.data());
        const qsizetype n = file.size();
        if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
            m_encoding = FileEncoding::Utf8;
            m_start = 3;
        } else if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
            m_encoding = FileEncoding::Utf16Le;
            m_start = 2;
        } else if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
            m_encoding = FileEncoding::Utf16Be;
            m_start = 2;
        }
    }

    FileEncoding encoding() const { return m_encoding; }

    // Calls onLine(raw) for every line in order.
    template <typename OnLine> void forEach(OnLine &&onLine) const {
        if (m_encoding == FileEncoding::Utf16Le || m_encoding == FileEncoding::Utf16Be)
            forEachUtf16(onLine);
        else
            forEachSingleByte(onLine);
    }

    qint64 count() const {
        qint64 n = 0;
        forEach([&n](QByteArrayView) { ++n; });
        return n;
    }

private:
    template <typename OnLine> void forEachSingleByte(OnLine &onLine) const {
        const char *const data = m_file.data();
        const char *const end = data + m_file.size();
        const char *lineStart = data + m_start;
        // Lines end at LF nearly always (CR LF, mostly): find it, then look for a lone CR
        // before it.
        while (lineStart < end) {
            const auto *lf = static_cast<const char *>(
                std::memchr(lineStart, '\n', std::size_t(end - lineStart)));
            const char *stop = lf ? lf : end;
            const auto *cr = static_cast<const char *>(
                std::memchr(lineStart, '\r', std::size_t(stop - lineStart)));
            if (cr) {
                onLine(QByteArrayView(lineStart, cr - lineStart));
                lineStart = cr + 1;
                if (lineStart < end && *lineStart == '\n')
                    ++lineStart;
                continue;
            }
            if (!lf) {
                onLine(QByteArrayView(lineStart, end - lineStart));
                return;
            }
            onLine(QByteArrayView(lineStart, lf - lineStart));
            lineStart = lf + 1;
        }
    }

    template <typename OnLine> void forEachUtf16(OnLine &onLine) const {
        const auto *b = reinterpret_cast<const uchar *>(m_file.data());
        const bool little = m_encoding == FileEncoding::Utf16Le;
        auto unitAt = [b, little](qsizetype i) {
            return little ? char16_t(b[i] | (b[i + 1] << 8)) : char16_t((b[i] << 8) | b[i + 1]);
        };
        const qsizetype end = m_start + (m_file.size() - m_start) / 2 * 2;
        qsizetype lineStart = m_start;
        qsizetype i = m_start;
        while (i < end) {
            const char16_t c = unitAt(i);
            if (c != u'\n' && c != u'\r') {
                i += 2;
                continue;
            }
            onLine(QByteArrayView(m_file.data() + lineStart, i - lineStart));
            i += 2;
            if (c == u'\r' && i < end && unitAt(i) == u'\n')
                i += 2;
            lineStart = i;
        }
        if (lineStart < end)
            onLine(QByteArrayView(m_file.data() + lineStart, end - lineStart));
    }

    QByteArrayView m_file;
    FileEncoding m_encoding = FileEncoding::Cp1251;
    qsizetype m_start = 0;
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

bool isAscii(QByteArrayView bytes) {
    const char *p = bytes.data();
    const char *const end = p + bytes.size();
    std::uint64_t high = 0;
    for (; end - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        high |= word;
    }
    for (; p < end; ++p)
        high |= static_cast<uchar>(*p);
    return (high & 0x8080808080808080u) == 0;
}

// A line is blank when every character is a code up to 32. The characters that decide the
// kind of a line are ASCII, which is the same byte in Windows-1251 and UTF-8, while every
// other character of either is made of bytes above 127: the kind can be read from the bytes.
bool isBlankLine(QByteArrayView line) {
    return std::all_of(line.begin(), line.end(),
                       [](char c) { return static_cast<uchar>(c) <= 32; });
}

// The text after a keyword and its two separator characters.
QStringView keywordArgument(QStringView line) {
    constexpr qsizetype kArgumentStart = 13;
    return line.size() > kArgumentStart ? line.sliced(kArgumentStart) : QStringView();
}

// ---- values of a data row -----------------------------------------------------------------

// The UTF-8 form of each Windows-1251 byte from 0x80 up: up to three bytes, and how many.
struct Cp1251Utf8 {
    std::array<std::array<char, 4>, 128> bytes{};
    std::array<uchar, 128> size{};
};

const Cp1251Utf8 &cp1251Utf8() {
    static const Cp1251Utf8 table = [] {
        Cp1251Utf8 t;
        for (int i = 0; i < 128; ++i) {
            const char byte = char(0x80 + i);
            const QByteArray utf8 = fromCp1251(QByteArrayView(&byte, 1)).toUtf8();
            Q_ASSERT(utf8.size() <= 3);
            t.size[std::size_t(i)] = uchar(utf8.size());
            std::memcpy(t.bytes[std::size_t(i)].data(), utf8.constData(), std::size_t(utf8.size()));
        }
        return t;
    }();
    return table;
}

// Bytes that end an unquoted value of a comma list: codes up to 32 and the comma.
constexpr std::array<bool, 256> kEndsUnquoted = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c <= 32; ++c)
        t[std::size_t(c)] = true;
    t[std::size_t(',')] = true;
    return t;
}();

// Plain decimal integers of up to nine digits with an optional minus sign: what nearly every
// int value of a package is, read without a detour through QString. Anything else is left to
// QString::toInt.
bool plainInt(QByteArrayView text, int &value) {
    qsizetype i = 0;
    const bool negative = !text.isEmpty() && text[0] == '-';
    if (negative)
        ++i;
    const qsizetype digits = text.size() - i;
    if (digits < 1 || digits > 9)
        return false;
    int v = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    value = negative ? -v : v;
    return true;
}

// Plain decimal fractions ("12", "12.5", "12,5", "-3.25"), read by the same correctly rounded
// conversion the lenient parse ends in. Anything else, and a zero (whose sign the two could
// write differently), is left to StrToFloatEnh.
bool plainFloat(QByteArrayView text, double &value) {
    constexpr qsizetype kMaxDigits = 17;
    std::array<char, kMaxDigits + 3> buffer;
    qsizetype n = 0;
    qsizetype i = 0;
    if (!text.isEmpty() && text[0] == '-')
        buffer[std::size_t(n++)] = text[i++];
    qsizetype digits = 0;
    bool mark = false;
    bool digitBefore = false;
    bool digitAfter = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            if (++digits > kMaxDigits)
                return false;
            (mark ? digitAfter : digitBefore) = true;
            buffer[std::size_t(n++)] = c;
        } else if ((c == '.' || c == ',') && !mark) {
            mark = true;
            buffer[std::size_t(n++)] = '.';
        } else {
            return false;
        }
    }
    if (!digitBefore || (mark && !digitAfter))
        return false;
    double v = 0;
    const auto [end, ec] = std::from_chars(buffer.data(), buffer.data() + n, v);
    if (ec != std::errc() || end != buffer.data() + n || v == 0)
        return false;
    value = v;
    return true;
}

// The values of one data row, read from the line's bytes (Windows-1251 or UTF-8) by the
// comma-list rules: the delimiters, quotes and blanks are ASCII, so the bytes split exactly
// where the decoded text would. A value points into the line, or, when it held doubled quotes,
// into a buffer of the row's own; the line must outlive the values' use.
class RowValues {
public:
    void parse(QByteArrayView line, FileEncoding encoding) {
        m_encoding = encoding;
        m_values.clear();
        // A NUL ends the text.
        if (const void *nul = std::memchr(line.data(), 0, std::size_t(line.size())))
            line = line.first(static_cast<const char *>(nul) - line.data());
        // Unquoted values never outgrow the line, so the buffer never moves while it fills.
        m_unquoted.clear();
        m_unquoted.reserve(std::size_t(line.size()));
        const char *const text = line.data();
        const qsizetype n = line.size();
        auto at = [text](qsizetype i) { return static_cast<uchar>(text[i]); };
        auto isBlank = [](uchar c) { return c >= 1 && c <= 32; };
        qsizetype p = 0;
        while (p < n && isBlank(at(p)))
            ++p;
        while (p < n) {
            if (at(p) == '"') {
                ++p;
                const qsizetype start = p;
                const void *quote = std::memchr(text + p, '"', std::size_t(n - p));
                p = quote ? static_cast<const char *>(quote) - text : n;
                if (p + 1 < n && at(p + 1) == '"') {
                    // Doubled quotes: the value is copied with each pair made one.
                    const std::size_t from = m_unquoted.size();
                    m_unquoted.append(text + start, std::size_t(p - start));
                    while (p < n) {
                        if (at(p) == '"') {
                            if (p + 1 < n && at(p + 1) == '"') {
                                m_unquoted.push_back('"');
                                p += 2;
                                continue;
                            }
                            break;
                        }
                        m_unquoted.push_back(text[p++]);
                    }
                    m_values.emplace_back(m_unquoted.data() + from,
                                          qsizetype(m_unquoted.size() - from));
                } else {
                    m_values.emplace_back(text + start, p - start);
                }
                if (p < n)
                    ++p; // closing quote
            } else {
                const qsizetype start = p;
                while (p < n && !kEndsUnquoted[at(p)])
                    ++p;
                m_values.emplace_back(text + start, p - start);
            }
            while (p < n && isBlank(at(p)))
                ++p;
            if (p < n && at(p) == ',') {
                if (p + 1 == n)
                    m_values.emplace_back("", 0);
                do {
                    ++p;
                } while (p < n && isBlank(at(p)));
            }
        }
    }

    void clear() { m_values.clear(); }

    qsizetype size() const { return qsizetype(m_values.size()); }

    // Value j in the line's encoding; the empty text past the last value.
    QByteArrayView bytes(qsizetype j) const {
        return j < size() ? m_values[std::size_t(j)] : QByteArrayView("", 0);
    }

    // Value j as UTF-8, written into `out` (replacing what it held).
    void utf8(qsizetype j, std::string &out) const {
        const QByteArrayView raw = bytes(j);
        if (m_encoding != FileEncoding::Cp1251 || isAscii(raw)) {
            out.assign(raw.data(), std::size_t(raw.size()));
            return;
        }
        const Cp1251Utf8 &table = cp1251Utf8();
        // Each byte takes up to three, and a whole table entry is copied each time.
        out.resize(std::size_t(raw.size()) * 3 + 1);
        char *to = out.data();
        for (const char c : raw) {
            const auto b = static_cast<uchar>(c);
            if (b < 0x80) {
                *to++ = c;
            } else {
                const std::size_t k = b - 0x80u;
                std::memcpy(to, table.bytes[k].data(), 4);
                to += table.size[k];
            }
        }
        out.resize(std::size_t(to - out.data()));
    }

    QString text(qsizetype j) const {
        const QByteArrayView raw = bytes(j);
        return m_encoding == FileEncoding::Cp1251 ? fromCp1251(raw) : QString::fromUtf8(raw);
    }

    QStringList texts() const {
        QStringList out;
        out.reserve(size());
        for (qsizetype j = 0; j < size(); ++j)
            out.append(text(j));
        return out;
    }

private:
    FileEncoding m_encoding = FileEncoding::Cp1251;
    std::vector<QByteArrayView> m_values;
    std::string m_unquoted;
};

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
//
// Data rows, nearly all of a file, are read and bound from their bytes. Lines of UTF-16 files,
// and UTF-8 lines that are not plain ASCII, are first written as the UTF-8 of their decoded
// text, which is what binding the decoded text would send to the database.
class PackageFileApplier {
public:
    PackageFileApplier(SqliteConnection &db, const ProgressFn &report, FileEncoding encoding,
                       qint64 lineCount)
        : m_db(db), m_report(report), m_encoding(encoding), m_lineCount(lineCount) {
        m_template = m_db.prepare(kPlaceholder);
        m_templateSql = m_template.sql();
        m_templateParams = m_template.parameterCount();
        m_boundText.resize(std::size_t(m_templateParams) + 1);
    }

    void applyLine(QByteArrayView raw) {
        if (m_report)
            m_report(m_lineIndex, m_lineCount, false, QString());
        ++m_lineIndex;

        QByteArrayView line = raw;
        FileEncoding lineEncoding = FileEncoding::Cp1251;
        bool converted = false;
        if (m_encoding != FileEncoding::Cp1251) {
            lineEncoding = FileEncoding::Utf8;
            if (m_encoding != FileEncoding::Utf8 || !isAscii(raw)) {
                m_lineUtf8 = decodeLine(raw, m_encoding).toUtf8();
                line = m_lineUtf8;
                converted = true;
            }
        }

        if (line.startsWith("####") || isBlankLine(line) || line == "query_endof")
            return;
        if (line.startsWith("query_exact"))
            executeStatement(keywordArgument(decodeLine(raw, m_encoding)));
        else if (line.startsWith("query_templ"))
            prepareTemplate(keywordArgument(decodeLine(raw, m_encoding)));
        else if (line.startsWith("query_types"))
            setTypes(keywordArgument(decodeLine(raw, m_encoding)));
        else if (converted)
            applyConvertedRow(lineEncoding);
        else
            applyRow(line, lineEncoding);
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
            if (m_boundText.size() <= std::size_t(m_templateParams))
                m_boundText.resize(std::size_t(m_templateParams) + 1);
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

    // The row's values point into its line, and error reports read them until the next row:
    // a converted line moves to a buffer of its own, out of the way of the lines after it.
    void applyConvertedRow(FileEncoding encoding) {
        if (!m_template.isValid())
            return;
        m_rowUtf8.swap(m_lineUtf8);
        applyRow(m_rowUtf8, encoding);
    }

    void applyRow(QByteArrayView row, FileEncoding encoding) {
        if (!m_template.isValid())
            return;
        try {
            m_values.parse(row, encoding);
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
        const int index = j + 1;
        if (index > m_templateParams) {
            reportError(kValueNotBound, QString::fromUtf8(sqlite3_errstr(SQLITE_RANGE)));
            return;
        }
        try {
            switch (type) {
            case ParamType::Int: {
                int v = 0;
                if (!plainInt(m_values.bytes(j), v)) {
                    bool ok = false;
                    v = m_values.text(j).toInt(&ok);
                    if (!ok)
                        v = 0;
                }
                m_template.bind(index, v);
                break;
            }
            case ParamType::Str: {
                // Each parameter's text has a buffer of its own that keeps it while it is
                // bound, so SQLite need not copy it, and a parameter the next rows leave alone
                // keeps its text.
                std::string &text = m_boundText[std::size_t(index)];
                m_values.utf8(j, text);
                m_template.bindUtf8(index, QByteArrayView(text.data(), qsizetype(text.size())),
                                    false);
                break;
            }
            case ParamType::Flt: {
                QByteArrayView text = m_values.bytes(j);
                if (text.startsWith('"'))
                    text = text.sliced(1);
                double v = 0;
                if (!plainFloat(text, v)) {
                    const QString value = m_values.text(j);
                    v = StrToFloatEnh(QStringView(value).sliced(value.startsWith(u'"') ? 1 : 0));
                }
                m_template.bind(index, v);
                break;
            }
            case ParamType::Dte: {
                const QString value = m_values.text(j);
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
                             writeCommaList(m_values.texts()) + u"      "_s + m_templateSql +
                             u"     "_s + writeCommaList(m_typeNames);
        m_report(1, 1, true, text);
    }

    // Some failures (a full disk, an I/O error) make SQLite roll the whole transaction back on
    // its own. Going on would commit every following row by itself and record package numbers
    // for rows that are gone, so the answer ends here.
    //
    // A busy or locked database ends it too: a row skipped for a lock would be lost for good,
    // while the whole answer, rolled back, can be applied again once the lock is gone.
    void confirmTransaction(const DbError &e) const {
        if (!m_db.inTransaction())
            fail(u"the database ended the transaction: "_s + e.message());
        if (e.code() == SQLITE_BUSY || e.code() == SQLITE_LOCKED)
            throw e;
    }

    SqliteConnection &m_db;
    const ProgressFn &m_report;
    const FileEncoding m_encoding;
    const qint64 m_lineCount;
    qint64 m_lineIndex = 0;

    // The texts bound to the template, by parameter number; declared before the template, so
    // they outlive it.
    std::vector<std::string> m_boundText;
    Statement m_template;
    QString m_templateSql;
    int m_templateParams = 0;
    QStringList m_typeNames;
    std::vector<ParamType> m_types;
    RowValues m_values;
    QByteArray m_lineUtf8;
    QByteArray m_rowUtf8;
};

// ---- blocks -------------------------------------------------------------------------------

struct BlockHeader {
    QStringList fields;
    QString kind;
    int priceListId = 0;
    // Why a "price" header's identifier cannot name a price list of ours; empty when it can.
    QString badIdentifier;
    int packageNumber = 0;
    double date = 0;
    QString name;
};

int integerField(const QString &text) {
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : 0;
}

// A price-list identifier is a positive whole number, written in decimal digits alone, whose
// package-number setting (50000 + identifier) is still an int. Returns why it is not, or an
// empty text; `id` gets the value when it is.
QString checkPriceListIdentifier(const QString &text, int &id) {
    id = 0;
    const bool digits =
        !text.isEmpty() && text.size() <= 10 &&
        std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    const qint64 value = digits ? text.toLongLong() : 0;
    if (!digits || value < 1 || value > kMaxPriceListId)
        return u"the price-list identifier \"%1\" is not a whole number from 1 to %2"_s.arg(
            text, QString::number(kMaxPriceListId));
    id = int(value);
    return {};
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
    header.fields = fields;
    header.kind = fields[0];
    header.priceListId = integerField(fields[1]);
    if (header.kind == u"price")
        header.badIdentifier = checkPriceListIdentifier(fields[1], header.priceListId);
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

QSet<int> priceListIds(SqliteConnection &db) {
    QSet<int> ids;
    Statement st = db.prepare(u"select ID from zx_prices");
    while (st.step())
        ids.insert(st.columnInt(0));
    return ids;
}

bool priceListExists(SqliteConnection &db, int id) {
    Statement st = db.prepare(u"select 1 from zx_prices where ID = ?");
    st.bind(1, id);
    return st.step();
}

// A block whose header cannot record its package number is refused whole; it is reported the
// way a failed statement is, the header standing in for the data row.
void reportRefusedBlock(const ProgressFn &report, const BlockHeader &header, int blockNumber,
                        const QString &reason) {
    if (!report)
        return;
    report(1, 1, true,
           QString::number(kStatementFailed) + u": block "_s + QString::number(blockNumber) +
               u" refused: "_s + reason + u"   "_s + writeCommaList(header.fields) + u"      "_s +
               u"     "_s);
}

void applyBlocks(SqliteConnection &db, PackageAuthorizer &authorizer, QByteArrayView answer,
                 const ProgressFn &report, const QSet<int> &requested) {
    const std::string_view all(answer.data(), std::size_t(answer.size()));
    std::size_t pos = 0;
    // One buffer for every block: it grows to the largest inflated file of the answer.
    ZlibInflater inflater;
    // The price lists there before the answer: a list the answer creates is not among them.
    const QSet<int> before = priceListIds(db);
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

        if (!header.badIdentifier.isEmpty()) {
            reportRefusedBlock(report, header, blockNumber, header.badIdentifier);
            continue;
        }
        // A list the request did not name is taken only when this answer creates it; the
        // block then runs under a savepoint, to be undone when it does not.
        const bool onTrial = header.kind == u"price" && !requested.contains(header.priceListId);
        if (onTrial) {
            if (before.contains(header.priceListId)) {
                reportRefusedBlock(report, header, blockNumber,
                                   u"price list %1 was not asked for"_s.arg(header.priceListId));
                continue;
            }
            ClientStatementScope own(authorizer);
            db.exec(u"savepoint unrequested_block");
        }

        // The file is inflated once, whole: progress is "line i of n", and a damaged stream
        // ends the answer before any of its lines is applied.
        QByteArrayView inflated;
        try {
            inflated = inflater.inflate(data);
        } catch (const DecompressError &e) {
            fail(QString::fromUtf8(e.what()));
        }
        const PackageLines lines(inflated);
        const qint64 lineCount = lines.count();

        if (report) {
            const QString date = packageDateText(header.date);
            if (header.kind == u"catalog")
                report(0, 1, false, u"Установка общих данных от "_s + date);
            else if (header.kind == u"price")
                report(0, 1, false, u"Установка прайса "_s + header.name + u" от "_s + date);
        }

        {
            PackageFileApplier applier(db, report, lines.encoding(), lineCount);
            lines.forEach([&applier](QByteArrayView raw) { applier.applyLine(raw); });
        }

        ClientStatementScope own(authorizer);
        if (onTrial) {
            if (!priceListExists(db, header.priceListId)) {
                db.exec(u"rollback to unrequested_block; release unrequested_block");
                reportRefusedBlock(
                    report, header, blockNumber,
                    u"price list %1 was neither asked for nor created by this answer"_s.arg(
                        header.priceListId));
                continue;
            }
            db.exec(u"release unrequested_block");
        }
        recordPackageNumber(db, header);
    }
    ClientStatementScope own(authorizer);
    db.exec(u"insert or replace into zx_params (ID,PVAL) values ("_s +
            QString::number(Param::RecomputationPending) + u",1)"_s);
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

QSet<int> wantedPriceLists(SqliteConnection &db) {
    return requestedPriceLists(buildRequestLists(db, SettingsStore(db)));
}

void applyUpdateAnswer(SqliteConnection &db, QByteArrayView answer, const ProgressFn &report) {
    applyUpdateAnswer(db, answer, report, wantedPriceLists(db));
}

void applyUpdateAnswer(SqliteConnection &db, QByteArrayView answer, const ProgressFn &report,
                       const QSet<int> &requestedPriceLists) {
    PackageAuthorizer authorizer(db);
    {
        ClientStatementScope own(authorizer);
        db.exec(u"begin");
    }
    try {
        applyBlocks(db, authorizer, answer, report, requestedPriceLists);
        ClientStatementScope own(authorizer);
        db.exec(u"commit");
    } catch (...) {
        ClientStatementScope own(authorizer);
        rollBackQuietly(db);
        throw;
    }
}

} // namespace vexlo
