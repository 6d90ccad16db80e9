/*
 * Draws products, prices and availability codes at random from the tables behind productKinds(). A
 * draft chooses a kind and entries in its lists by index, fills the kind's text pattern and
 * derives a price; searchString() and productLink() look the vendor up again through those
 * indices, so a draft is valid only with the tables it was drawn from. Draws advance the
 * RandomSource passed in, so adding, dropping or reordering them changes the values that follow
 * for the same seed.
 */
#include "offer_texts.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace vexlo::server {

namespace {

QString utf8(const char *text) {
    return QString::fromUtf8(text);
}

int pickKind(RandomSource &rng) {
    const auto &kinds = productKinds();
    int total = 0;
    for (const auto &k : kinds)
        total += k.weight;
    // Walks the weights until the draw is used up. With weights 3 and 5, r runs from 0 to 7: r = 2
    // drops to -1 at kind 0, while r = 3 drops to 0, then to -5 at kind 1.
    int r = rng.range(0, total - 1);
    for (int i = 0; i < int(kinds.size()); ++i) {
        r -= kinds[i].weight;
        if (r < 0)
            return i;
    }
    return 0;
}

} // namespace

QString makePartNumber(RandomSource &rng, const char *pattern) {
    QString out;
    for (const char *p = pattern; *p; ++p) {
        if (*p == '#')
            out += QChar(u'0' + rng.range(0, 9));
        else if (*p == '@')
            out += QChar(u'A' + rng.range(0, 25));
        else
            out += QLatin1Char(*p);
    }
    return out;
}

ProductDraft drawProduct(RandomSource &rng, int kind, int axis, int vendor, int attr1) {
    const ProductKind &k = productKinds()[std::size_t(kind)];
    ProductDraft d;
    d.kind = kind;
    d.axis = axis;
    d.vendor = vendor;
    d.attr1 = attr1;
    d.attr2 = rng.range(0, int(k.attr2.size()) - 1);
    d.attr3 = rng.range(0, int(k.attr3.size()) - 1);
    const VendorPattern &v = k.vendors[std::size_t(vendor)];
    d.partNumber = makePartNumber(rng, v.partNumber);
    QString text = utf8(k.pattern);
    text.replace(u"{V}"_s, utf8(v.name));
    text.replace(u"{P}"_s, d.partNumber);
    text.replace(u"{A}"_s, utf8(k.axis[std::size_t(axis)]));
    text.replace(u"{1}"_s, utf8(k.attr1[std::size_t(d.attr1)]));
    text.replace(u"{2}"_s, utf8(k.attr2[std::size_t(d.attr2)]));
    text.replace(u"{3}"_s, utf8(k.attr3[std::size_t(d.attr3)]));
    d.description = text;
    // Dearer with the first attribute (capacity, size, speed), with some spread.
    const double step = k.attr1.size() > 1 ? double(attr1) / double(k.attr1.size() - 1) : 0.5;
    // With minUsd 20, maxUsd 120 and the second of three attr1 values, step is 0.5, and a spread
    // of 0.8 gives 20 + 100 * 0.5 * 0.8 = 60.00. The first of several values has step 0 and so
    // costs minUsd whatever the spread.
    d.baseUsd =
        std::round((k.minUsd + (k.maxUsd - k.minUsd) * step * rng.uniform(0.7, 1.0)) * 100) / 100;
    return d;
}

ProductDraft drawProduct(RandomSource &rng) {
    const int kind = pickKind(rng);
    const ProductKind &k = productKinds()[std::size_t(kind)];
    return drawProduct(rng, kind, rng.range(0, int(k.axis.size()) - 1),
                       rng.range(0, int(k.vendors.size()) - 1),
                       rng.range(0, int(k.attr1.size()) - 1));
}

QString searchString(const ProductDraft &draft) {
    const ProductKind &k = productKinds()[std::size_t(draft.kind)];
    QString bare = draft.partNumber;
    // "AB-12/C" also enters the text as "AB12C", so a search typed without separators can match.
    bare.remove(u'-').remove(u'/').remove(u' ');
    return (draft.partNumber + u' ' + bare + u' ' +
            utf8(k.vendors[std::size_t(draft.vendor)].name) + u' ' + draft.description)
        .toLower();
}

QString productLink(const ProductDraft &draft) {
    const VendorPattern &v =
        productKinds()[std::size_t(draft.kind)].vendors[std::size_t(draft.vendor)];
    if (!*v.site)
        return {};
    QString pn = draft.partNumber;
    pn.replace(u' ', u'-').replace(u'/', u'-').replace(u'"', u'-');
    return u"http://"_s + utf8(v.site) + u"/products/"_s + pn.toLower();
}

QString supplierDescription(RandomSource &rng, const QString &description, int status) {
    static const char *const tails[] = {"",
                                        "",
                                        "",
                                        ", OEM",
                                        " (Retail)",
                                        "; гар. 12 мес.",
                                        ", \"под заказ\"",
                                        " [2 шт. в упаковке]",
                                        "; RTL",
                                        ", рус. документация"};
    QString text = description;
    // Done before the tail is added, so a comma that belongs to the tail stays a comma.
    if (rng.chance(0.2))
        text.replace(u", "_s, u"; "_s);
    text += utf8(tails[rng.range(0, int(std::size(tails)) - 1)]);
    if (status == 2)
        text += u" (повреждена упаковка)"_s;
    else if (status == 3)
        text += u" \"ДЕМО\", б/у"_s;
    return text;
}

int drawStockCode(RandomSource &rng, int cityMask) {
    const double r = rng.uniform();
    if (r < 0.08)
        return 0;
    if (r < 0.15)
        return 44444444;
    int code = 0;
    int scale = 1;
    // The scale grows in the loop header, so a skipped city still moves on one decimal place. Mask
    // 5 with draws 0.1 and 0.9 gives 2 + 4 * 100 = 402.
    for (int k = 0; k < 8; ++k, scale *= 10) {
        if (!(cityMask & (1 << k)))
            continue;
        const double d = rng.uniform();
        const int digit = d < 0.5 ? 2 : d < 0.65 ? 1 : d < 0.85 ? 3 : 4;
        code += digit * scale;
    }
    return code;
}

QString stockCell(int stockCode) {
    int digit = 0;
    // Reads from the lowest digit and skips zeros: 402 stops at 2, 400 goes on to 4. A code of 0
    // leaves digit at 0 and ends as "?".
    for (int code = stockCode; code > 0 && digit == 0; code /= 10)
        digit = code % 10;
    switch (digit) {
    case 1:
        return u"есть, ожидается"_s;
    case 2:
        return u"есть"_s;
    case 3:
        return u"транзит"_s;
    case 4:
        return u"нет"_s;
    default:
        return u"?"_s;
    }
}

QString formatPrice(double value) {
    return QString::number(value, 'f', 2);
}

} // namespace vexlo::server
