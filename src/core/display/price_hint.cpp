/*
 * Reads and writes the retail price settings as "key:value" items and builds the multi-line hint
 * from them. Loading changes the caller's settings in place; saving and the hint both view them
 * through retailPrices, as an array of three equal slots. The hint is built in two passes: the
 * first converts the unified price for each enabled slot and finds the widest amount, the second
 * pads the amounts to that width and adds currency, mark-up and caption. The lines are then
 * joined, with the list price last when asked for.
 */
#include "price_hint.h"

#include "db/parameters.h"
#include "display_texts.h"
#include "text/comma_list.h"
#include "text/lenient_number.h"

#include <array>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

struct RetailPrice {
    bool enabled;
    double addon;
    // Target currency: 1 roubles, 2 dollars, 3 euros. This numbering differs from InternalCurse,
    // where 0 is dollars, 1 roubles and 2 euros, so the two must not be compared directly.
    int type;
    QString descr;
};

// Slot n of the array holds the fields numbered n + 1. The values are copies, so changing the
// array does not change the settings.
std::array<RetailPrice, 3> retailPrices(const TPriceHintSettings &s) {
    return {{{s.PriceHintEnabled1, s.PriceHint1Addon, s.PriceHint1Type, s.PriceHint1Descr},
             {s.PriceHintEnabled2, s.PriceHint2Addon, s.PriceHint2Type, s.PriceHint2Descr},
             {s.PriceHintEnabled3, s.PriceHint3Addon, s.PriceHint3Type, s.PriceHint3Descr}}};
}

// Text-to-boolean with default false: "-1" and any other non-zero integer are true.
bool toBool(const QString &value) {
    bool ok = false;
    const qint64 n = value.trimmed().toLongLong(&ok);
    if (ok)
        return n != 0;
    // Text that is not a whole number counts as true only when it is the word "true" in any letter
    // case; empty text is false.
    return value.trimmed().compare(u"true"_s, Qt::CaseInsensitive) == 0;
}

int toInt(const QString &value) {
    bool ok = false;
    const int n = value.trimmed().toInt(&ok);
    // Unreadable text gives 0, which is none of the three currencies, so the hint shows such a
    // price without an amount.
    return ok ? n : 0;
}

} // namespace

QString defaultPriceHintText() {
    // No length is passed, so fromUtf16 reads up to the terminating zero, which the constant must
    // have.
    return QString::fromUtf16(Param::kPriceHintDefault);
}

void loadPriceHintSettings(const QString &text, TPriceHintSettings &s) {
    for (const QString &item : parseCommaList(text)) {
        // Only the first colon separates key from value, so a caption may contain colons itself:
        // "Price1Caption:A:B" gives the caption "A:B". Items without a colon are skipped.
        const qsizetype colon = item.indexOf(u':');
        if (item.isEmpty() || colon < 0)
            continue;
        const QString key = item.left(colon);
        const QString value = item.mid(colon + 1);
        // Keys must match exactly, including case, and unknown ones are ignored. A known flag or
        // currency key with an unreadable value still overwrites its field, with false or 0.
        if (key == u"PriceHintEnabled")
            s.PriceHintEnabled = toBool(value);
        else if (key == u"Price1Enabled")
            s.PriceHintEnabled1 = toBool(value);
        else if (key == u"Price2Enabled")
            s.PriceHintEnabled2 = toBool(value);
        else if (key == u"Price3Enabled")
            s.PriceHintEnabled3 = toBool(value);
        else if (key == u"Price1Caption")
            s.PriceHint1Descr = value;
        else if (key == u"Price2Caption")
            s.PriceHint2Descr = value;
        else if (key == u"Price3Caption")
            s.PriceHint3Descr = value;
        else if (key == u"Price1Margin")
            s.PriceHint1Addon = StrToFloatEnh(value);
        else if (key == u"Price2Margin")
            s.PriceHint2Addon = StrToFloatEnh(value);
        else if (key == u"Price3Margin")
            s.PriceHint3Addon = StrToFloatEnh(value);
        else if (key == u"Price1Currency")
            s.PriceHint1Type = toInt(value);
        else if (key == u"Price2Currency")
            s.PriceHint2Type = toInt(value);
        else if (key == u"Price3Currency")
            s.PriceHint3Type = toInt(value);
    }
}

QString savePriceHintSettings(const TPriceHintSettings &s, const QLocale &locale) {
    auto flag = [](bool b) { return b ? u"-1"_s : u"0"_s; };
    QStringList items{u"PriceHintEnabled:"_s + flag(s.PriceHintEnabled)};
    const auto prices = retailPrices(s);
    for (int n = 0; n < 3; ++n) {
        // The keys are numbered from 1 and must stay the same as those loadPriceHintSettings
        // compares, or a saved value would be ignored on loading.
        const QString p = u"Price"_s + QString::number(n + 1);
        items << p + u"Enabled:"_s + flag(prices[size_t(n)].enabled)
              << p + u"Caption:"_s + prices[size_t(n)].descr
              << p + u"Margin:"_s + formatPlainNumber(prices[size_t(n)].addon, locale)
              << p + u"Currency:"_s + QString::number(prices[size_t(n)].type);
    }
    return writeCommaList(items);
}

QString GetUniPriceHint(const TPriceHintSettings &s, const PriceHintRates &r, double UniPrice,
                        double OrPrice, int OrPriceType, bool ShowOrPrice, const QLocale &locale) {
    // Both rates must be positive even if only one is used; this also keeps the divisions by usd
    // and eur below away from zero.
    if (!s.PriceHintEnabled || r.TodayUSDCurse <= 0 || r.TodayEURCurse <= 0)
        return {};

    QString label;
    switch (r.InternalCurse) {
    case 0:
        label = u"    USD"_s;
        break;
    case 1:
        label = u"    руб"_s;
        break;
    case 2:
        label = u"    EUR"_s;
        break;
    default:
        break;
    }
    // The label names the rate mark-up only for dollars and euros, as the conversions from roubles
    // do not apply it. A negative mark-up brings its own minus sign, and zero adds no text.
    if (r.InternalCurse != 1) {
        if (r.InternalCurseAddon > 0)
            label +=
                u" по курсу ЦБРФ + "_s + formatPlainNumber(r.InternalCurseAddon, locale) + u'%';
        else if (r.InternalCurseAddon < 0)
            label += u" по курсу ЦБРФ "_s + formatPlainNumber(r.InternalCurseAddon, locale) + u'%';
    }

    const QString n0 = formatNumber(UniPrice, 8, locale);
    const auto prices = retailPrices(s);
    // Percent to factor: a mark-up of 4 gives 1.04.
    const double k = 1 + r.InternalCurseAddon / 100;
    const double usd = r.TodayUSDCurse, eur = r.TodayEURCurse;
    std::array<QString, 3> lines;
    qsizetype width = n0.size();
    bool anyEnabled = false;
    for (size_t n = 0; n < 3; ++n) {
        const RetailPrice &p = prices[n];
        if (!p.enabled)
            continue;
        anyEnabled = true;
        const double u = UniPrice, m = 1 + p.addon / 100;
        double v = 0;
        bool known = true;
        // The tens hold the internal currency and the units the target, so 3 is dollars to euros.
        // With price 100, retail mark-up 10, k 1.04 and rates of 90 and 100 roubles, that gives
        // 100 * 1.1 * 90 / 100 * 1.04 = 102.96.
        switch (r.InternalCurse * 10 + p.type) {
        case 1:
            v = u * m * k * usd;
            break; // dollars -> roubles
        case 2:
            v = u * m * k;
            break; // dollars -> dollars
        case 3:
            v = u * m * usd / eur * k;
            break; // dollars -> euros
        case 11:
            v = u * m;
            break; // roubles -> roubles
        case 12:
            v = u * m / usd;
            break; // roubles -> dollars
        case 13:
            v = u * m / eur;
            break; // roubles -> euros
        case 21:
            v = u * m * k * eur;
            break; // euros -> roubles
        case 22:
            v = u * m * eur / usd * k;
            break; // euros -> dollars
        case 23:
            v = u * m * k;
            break; // euros -> euros
        default:
            // Without a conversion the amount stays blank, but the slot's line still appears with
            // its mark-up and caption.
            known = false;
            break;
        }
        if (known)
            lines[n] = formatNumber(v, 8, locale);
        width = std::max(width, lines[n].size());
    }

    // Padding has to wait until the width of all amounts is known. If the widest has 8 characters,
    // one of 6 gets 3 leading spaces and the widest gets 1, so their right ends line up.
    QString line0 = QString(width - n0.size() + 1, u' ') + n0 + label;
    for (size_t n = 0; n < 3; ++n) {
        const RetailPrice &p = prices[n];
        if (!p.enabled)
            continue;
        lines[n] = QString(width - lines[n].size() + 1, u' ') + lines[n];
        const QString currency = p.type == 1   ? u"  RUB + "_s
                                 : p.type == 2 ? u"  USD + "_s
                                 : p.type == 3 ? u"  EUR + "_s
                                               : QString();
        lines[n] += currency + formatPlainNumber(p.addon, locale) + u"% "_s + p.descr;
    }

    QString result = line0;
    // This extra break, together with the one before the next line, leaves an empty line after the
    // internal price. The list price gets the same gap when retail lines precede it.
    if (anyEnabled || ShowOrPrice)
        result += u"\r\n"_s;
    for (size_t n = 0; n < 3; ++n) {
        if (prices[n].enabled && !lines[n].isEmpty())
            result += u"\r\n"_s + lines[n];
    }
    if (ShowOrPrice) {
        const QString p = u"Цена в прайс листе: "_s + formatNumber(OrPrice, 18, locale) +
                          currencySuffix(OrPriceType);
        if (anyEnabled)
            result += u"\r\n"_s;
        result += u"\r\n"_s + p;
    }
    return result;
}

} // namespace vexlo
