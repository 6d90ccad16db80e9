/*
 * Turns query text into a checked UpdateRequest. parseNumber sets the syntax of a number,
 * parseNumberList narrows it to non-negative ints, and parseUpdateRequest applies them to the
 * query values and pairs the lists by position. The first failed check ends the parse with an
 * error text, so the caller does not get a half-filled request.
 */
#include "update_request.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace vexlo::server {

std::optional<qint64> parseNumber(QStringView text) {
    // Eighteen characters hold at most 18 nines, below the qint64 limit of about 9.2e18, so the
    // loop cannot overflow.
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    qsizetype i = 0;
    const bool negative = text[0] == u'-';
    if (negative)
        ++i;
    // A lone "-" has no digits and is refused.
    if (i == text.size())
        return std::nullopt;
    qint64 v = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        v = v * 10 + (c - u'0');
    }
    return negative ? -v : v;
}

std::optional<QList<int>> parseNumberList(QStringView text) {
    QList<int> out;
    if (text.isEmpty())
        return out;
    for (QStringView part : text.split(u',')) {
        const auto v = parseNumber(part);
        if (!v || *v < 0 || *v > std::numeric_limits<int>::max())
            return std::nullopt;
        out << int(*v);
    }
    return out;
}

std::optional<UpdateRequest>
parseUpdateRequest(const std::function<std::string(const char *)> &param, QString *error) {
    auto fail = [error](const QString &text) -> std::optional<UpdateRequest> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    auto value = [&param](const char *key) { return QString::fromUtf8(param(key)); };

    UpdateRequest request;
    const QString user = value("USERID");
    // An empty USERID keeps account 0, while an empty CATBKNO fails below because parseNumber
    // refuses empty text.
    if (!user.isEmpty()) {
        const auto v = parseNumber(user);
        if (!v)
            return fail(u"USERID is not a number"_s);
        request.userId = *v;
    }
    const auto catalog = parseNumber(value("CATBKNO"));
    if (!catalog || *catalog < 0 || *catalog > std::numeric_limits<int>::max())
        return fail(u"CATBKNO is not a package number"_s);
    request.catalogPackage = int(*catalog);

    const auto numbers = parseNumberList(value("BKNO"));
    const auto ids = parseNumberList(value("PRICEID"));
    const auto ignored = parseNumberList(value("IGNORE"));
    const auto columns = parseNumberList(value("ITVER"));
    if (!numbers || !ids || !ignored || !columns)
        return fail(u"BKNO, PRICEID, IGNORE and ITVER must be lists of numbers"_s);
    if (numbers->size() != ids->size() || columns->size() > ids->size())
        return fail(u"BKNO and PRICEID differ in length"_s);
    // PRICEID=5,9 with BKNO=3,0 and ITVER=14 gives {5, 3, 14} and {9, 0, 0}. The size check above
    // keeps numbers->at(i) in range.
    for (qsizetype i = 0; i < ids->size(); ++i)
        request.wanted << WantedPriceList{ids->at(i), numbers->at(i),
                                          i < columns->size() ? columns->at(i) : 0};
    request.ignored = *ignored;
    return request;
}

} // namespace vexlo::server
