#pragma once
// The exported columns of a price export: a column definition as the profile stores it, its
// field template parsed into the token flags and price tokens the export worker substitutes,
// and the price token text the price column dialog builds.

#include <QString>
#include <QStringList>

#include <vector>

namespace vexlo {

// One column as the column grid holds it and a profile stores it.
struct TColumnDefinition {
    bool Export = true;
    QString Caption;
    QString Template; // the field template with its %TOKENS%
    int Width = 20;   // characters
    QString Alignment; // "По левому краю", "По центру" or "По правому краю"
};

// A price token of a template: %PRICE:CUR[:PERCENTPCNT][:FIXED]%.
struct TPriceItem {
    QString PriceDescr; // the token as it is searched for in the template
    int Currency = 0;   // 1 USD, 2 EUR, 3 RUB, 0 unknown (priced without conversion)
    double PercentAddon = 0;
    double FixedAddon = 0;
};

// A column the export worker fills: its caption, template, which tokens the template uses
// (found case-sensitively) and its price tokens in template order.
struct TColumnItem {
    QString Header;
    QString ColDescr;
    bool IsId = false;
    bool IsIdFixed = false;
    bool IsNo = false;
    bool IsPn = false;
    bool IsDescr = false;
    bool IsVendor = false;
    bool IsPrice = false;
    bool IsLvl1Rus = false, IsLvl2Rus = false, IsLvl3Rus = false;
    bool IsLvl4Rus = false, IsLvl5Rus = false, IsLvl6Rus = false;
    bool IsLvl1Eng = false, IsLvl2Eng = false, IsLvl3Eng = false;
    bool IsLvl4Eng = false, IsLvl5Eng = false, IsLvl6Eng = false;
    std::vector<TPriceItem> Prices;

    // Level 1 to 6.
    bool isLevelRus(int level) const;
    bool isLevelEng(int level) const;
};

// The exported columns with their widths and alignment texts, one entry per exported column.
struct TParsedColumns {
    std::vector<TColumnItem> ColList;
    QStringList ColumnWidth;
    QStringList ColumnsAlignment;
};

// Parses the columns whose export flag is set, in order.
TParsedColumns parseColumns(const std::vector<TColumnDefinition> &columns);
TColumnItem parseColumn(const QString &caption, const QString &fieldTemplate);
// The price tokens of a template in template order. Text between "%PRICE" and the next "%" is
// taken as a token whatever it holds.
std::vector<TPriceItem> parsePriceTokens(const QString &fieldTemplate);

// The token for a currency text ("RUB", "USD" or "EUR") and the two mark-ups; a mark-up of 0
// is left out, a positive one gets a "+".
QString buildPriceToken(const QString &currency, double percent, double fixed);

} // namespace vexlo
