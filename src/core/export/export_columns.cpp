/*
 * Translates between the text of a column's field template and the structures an export fills its
 * cells from. Each column marked for export is searched for the fixed tokens, and its price tokens
 * are then cut out and split into currency, percent and fixed mark-up. The token builder at the
 * end writes the same price syntax that the parser reads, so a change to one needs the matching
 * change in the other.
 */
#include "export_columns.h"

#include "export_numbers.h"
#include "text/lenient_number.h"

using namespace Qt::StringLiterals;

namespace vexlo {

bool TColumnItem::isLevelRus(int level) const {
    switch (level) {
    case 1:
        return IsLvl1Rus;
    case 2:
        return IsLvl2Rus;
    case 3:
        return IsLvl3Rus;
    case 4:
        return IsLvl4Rus;
    case 5:
        return IsLvl5Rus;
    case 6:
        return IsLvl6Rus;
    default:
        return false;
    }
}

bool TColumnItem::isLevelEng(int level) const {
    switch (level) {
    case 1:
        return IsLvl1Eng;
    case 2:
        return IsLvl2Eng;
    case 3:
        return IsLvl3Eng;
    case 4:
        return IsLvl4Eng;
    case 5:
        return IsLvl5Eng;
    case 6:
        return IsLvl6Eng;
    default:
        return false;
    }
}

// Works on a shrinking copy of the template, cutting off everything up to the end of each token.
// For "%PRICE:USD:+5PCNT:-2%" the spec is "USD:+5PCNT:-2": the currency is 1, "+5" is read as the
// percent and "-2" as the fixed mark-up.
std::vector<TPriceItem> parsePriceTokens(const QString &fieldTemplate) {
    static const QString marker = u"%PRICE"_s;
    std::vector<TPriceItem> prices;
    QString rest = fieldTemplate;
    qsizetype at = 0;
    while ((at = rest.indexOf(marker)) >= 0) {
        // Drop "%PRICE" and the character after it (the colon of a proper token).
        rest.remove(0, at + marker.size() + 1);
        const qsizetype close = rest.indexOf(u'%');
        QString spec;
        if (close >= 0) {
            spec = rest.left(close);
            rest.remove(0, close + 1);
        } else {
            // No closing "%": the token runs to the end and can never be found again.
            spec = rest;
            rest.clear();
        }
        TPriceItem p;
        p.PriceDescr = u"%PRICE:"_s + spec + u'%';
        const QString cur = spec.left(3);
        p.Currency = cur == u"USD" ? 1 : cur == u"EUR" ? 2 : cur == u"RUB" ? 3 : 0;
        // Drops the currency and the colon after it. For a bare "USD" nothing is left and both
        // mark-ups stay 0.
        spec.remove(0, 4);
        // Without "PCNT" the whole remainder is the fixed mark-up, as in "USD:3".
        const qsizetype pcnt = spec.indexOf(u"PCNT");
        if (pcnt >= 0) {
            p.PercentAddon = StrToFloatEnh(spec.left(pcnt));
            spec.remove(0, pcnt + 4);
        }
        if (spec.startsWith(u':'))
            spec.remove(0, 1);
        if (!spec.isEmpty())
            p.FixedAddon = StrToFloatEnh(spec);
        prices.push_back(p);
    }
    return prices;
}

TColumnItem parseColumn(const QString &caption, const QString &fieldTemplate) {
    TColumnItem c;
    c.Header = caption;
    c.ColDescr = fieldTemplate;
    // Tokens are matched with both percent signs, so "%ID%" is not found inside "%IDFIXED%".
    auto has = [&fieldTemplate](QStringView token) { return fieldTemplate.contains(token); };
    c.IsId = has(u"%ID%");
    c.IsIdFixed = has(u"%IDFIXED%");
    c.IsNo = has(u"%NO%");
    c.IsPn = has(u"%PN%");
    c.IsDescr = has(u"%DESCR%");
    c.IsVendor = has(u"%VENDOR%");
    c.IsLvl1Rus = has(u"%LEVEL1_RUS%");
    c.IsLvl2Rus = has(u"%LEVEL2_RUS%");
    c.IsLvl3Rus = has(u"%LEVEL3_RUS%");
    c.IsLvl4Rus = has(u"%LEVEL4_RUS%");
    c.IsLvl5Rus = has(u"%LEVEL5_RUS%");
    c.IsLvl6Rus = has(u"%LEVEL6_RUS%");
    c.IsLvl1Eng = has(u"%LEVEL1_ENG%");
    c.IsLvl2Eng = has(u"%LEVEL2_ENG%");
    c.IsLvl3Eng = has(u"%LEVEL3_ENG%");
    c.IsLvl4Eng = has(u"%LEVEL4_ENG%");
    c.IsLvl5Eng = has(u"%LEVEL5_ENG%");
    c.IsLvl6Eng = has(u"%LEVEL6_ENG%");
    // Has no closing percent sign because the currency and mark-ups follow. It is the same marker
    // parsePriceTokens looks for, so the flag is set exactly when Prices is not empty.
    c.IsPrice = has(u"%PRICE");
    c.Prices = parsePriceTokens(fieldTemplate);
    return c;
}

TParsedColumns parseColumns(const std::vector<TColumnDefinition> &columns) {
    TParsedColumns parsed;
    for (const TColumnDefinition &def : columns) {
        if (!def.Export)
            continue;
        // The three lists grow together, so one index means the same column in each; a skipped
        // column takes no index in them.
        parsed.ColList.push_back(parseColumn(def.Caption, def.Template));
        parsed.ColumnWidth.append(QString::number(def.Width));
        parsed.ColumnsAlignment.append(def.Alignment);
    }
    return parsed;
}

// Percent comes before fixed, as the parser expects: "RUB", 5 and -2 give "%PRICE:RUB:+5PCNT:-2%".
// Only the plus is added here, since formatProfileNumber writes the minus itself.
QString buildPriceToken(const QString &currency, double percent, double fixed) {
    QString token = u"%PRICE:"_s + currency;
    // The shortest plain form with "." whatever the locale, never an exponent.
    if (percent != 0)
        token +=
            u':' + (percent > 0 ? u"+"_s : QString()) + formatProfileNumber(percent) + u"PCNT"_s;
    if (fixed != 0)
        token += u':' + (fixed > 0 ? u"+"_s : QString()) + formatProfileNumber(fixed);
    return token + u'%';
}

} // namespace vexlo
