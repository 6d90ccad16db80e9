#include "comma_list.h"

namespace vexlo {

namespace {

constexpr QChar kQuote = u'"';
constexpr QChar kDelimiter = u',';

bool isBlank(QChar c) {
    return c.unicode() >= 1 && c.unicode() <= 32;
}

bool needsQuotes(const QString &item) {
    for (QChar c : item) {
        if (c.unicode() <= 32 || c == kQuote || c == kDelimiter)
            return true;
    }
    return false;
}

} // namespace

QString writeCommaList(const QStringList &items) {
    if (items.size() == 1 && items.front().isEmpty())
        return QStringLiteral("\"\"");
    QString out;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += kDelimiter;
        const QString &item = items[i];
        if (needsQuotes(item)) {
            out += kQuote;
            for (QChar c : item) {
                if (c == kQuote)
                    out += kQuote;
                out += c;
            }
            out += kQuote;
        } else {
            out += item;
        }
    }
    return out;
}

QStringList parseCommaList(QStringView text) {
    // A NUL ends the text, as it does for the C strings these lists were first read from.
    if (const qsizetype nul = text.indexOf(QChar(0)); nul >= 0)
        text = text.left(nul);

    QStringList items;
    const qsizetype n = text.size();
    qsizetype p = 0;
    while (p < n && isBlank(text[p]))
        ++p;
    while (p < n) {
        QString item;
        if (text[p] == kQuote) {
            ++p;
            // Whole runs between quotes at a time: price files and results are mostly quoted
            // texts, and a character at a time made reading them the slow part of a load.
            while (p < n) {
                const qsizetype quote = text.indexOf(kQuote, p);
                if (quote < 0) {
                    item += text.sliced(p);
                    p = n;
                    break;
                }
                item += text.sliced(p, quote - p);
                p = quote + 1;
                if (p < n && text[p] == kQuote) {
                    item += kQuote;
                    ++p;
                    continue;
                }
                break; // closing quote
            }
        } else {
            const qsizetype start = p;
            while (p < n && text[p].unicode() > 32 && text[p] != kDelimiter)
                ++p;
            item = text.mid(start, p - start).toString();
        }
        items.append(item);
        while (p < n && isBlank(text[p]))
            ++p;
        if (p < n && text[p] == kDelimiter) {
            if (p + 1 == n)
                items.append(QString());
            do {
                ++p;
            } while (p < n && isBlank(text[p]));
        }
    }
    return items;
}

} // namespace vexlo
