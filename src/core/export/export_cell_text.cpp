#include "export_cell_text.h"

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

// Every CR LF pair becomes a space, then every LF CR pair of what is left; a lone CR or LF
// stays as it is.
QString joinLineBreaks(QStringView cell) {
    QString text = cell.toString();
    text.replace(u"\r\n"_s, u" "_s);
    text.replace(u"\n\r"_s, u" "_s);
    return text;
}

QString squeezeSpaces(const QString &text) {
    QString result;
    result.reserve(text.size());
    bool previousSpace = false;
    for (const QChar ch : text) {
        const bool space = ch == u' ';
        if (space && previousSpace)
            continue;
        result.append(ch);
        previousSpace = space;
    }
    return result;
}

// Most cells hold none of the characters either format rewrites: they pass unchanged
// without the replacement passes.
bool needsRewriting(QStringView cell, bool html) {
    QChar previous;
    for (const QChar ch : cell) {
        switch (ch.unicode()) {
        case u'\r':
        case u'\n':
        case u'"':
            return true;
        case u'&':
        case u'<':
        case u'>':
            if (html)
                return true;
            break;
        case u';':
            if (!html)
                return true;
            break;
        case u' ':
            if (previous == u' ')
                return true;
            break;
        default:
            break;
        }
        previous = ch;
    }
    return false;
}

} // namespace

QString escapeHtmlCell(QStringView cell) {
    if (cell.isEmpty())
        return u"&nbsp;"_s;
    if (!needsRewriting(cell, true))
        return cell.toString();
    QString text = joinLineBreaks(cell);
    text.replace(u"&"_s, u"&amp;"_s);
    text.replace(u"\""_s, u"&quot;"_s);
    text.replace(u"<"_s, u"&lt;"_s);
    text.replace(u">"_s, u"&gt;"_s);
    text = squeezeSpaces(text);
    if (text.isEmpty())
        return u"&nbsp;"_s;
    return text;
}

QString escapeCsvCell(QStringView cell) {
    if (!needsRewriting(cell, false))
        return cell.toString();
    QString text = joinLineBreaks(cell);
    text.replace(u"\""_s, u"\"\""_s);
    text = squeezeSpaces(text);
    if (text.contains(u';'))
        return u"\""_s + text + u"\""_s;
    return text;
}

} // namespace vexlo
