#pragma once
// The retail price hint over unified-price cells: the price in the internal currency, up to
// three retail prices with their mark-ups in roubles, dollars or euros at today's rates, and,
// when asked, the list price. Its settings live in setting 3000 as a key-value list.

#include <QLocale>
#include <QString>

namespace vexlo {

struct TPriceHintSettings {
    bool PriceHintEnabled = false;
    bool PriceHintEnabled1 = false;
    bool PriceHintEnabled2 = false;
    bool PriceHintEnabled3 = false;
    double PriceHint1Addon = 0;
    double PriceHint2Addon = 0;
    double PriceHint3Addon = 0;
    int PriceHint1Type = 0;
    int PriceHint2Type = 0;
    int PriceHint3Type = 0;
    QString PriceHint1Descr;
    QString PriceHint2Descr;
    QString PriceHint3Descr;
};

// The setting's value when none is stored.
QString defaultPriceHintText();
// Applies the keys the text holds to `settings`; keys it lacks leave their fields alone.
void loadPriceHintSettings(const QString &text, TPriceHintSettings &settings);
QString savePriceHintSettings(const TPriceHintSettings &settings,
                              const QLocale &locale = QLocale());

// What the hint needs besides its settings: the internal currency (0 dollars, 1 roubles,
// 2 euros), its mark-up in percent and today's rates (0 while unknown).
struct PriceHintRates {
    int InternalCurse = 0;
    double InternalCurseAddon = 4;
    double TodayUSDCurse = 0;
    double TodayEURCurse = 0;
};

// Lines are separated by CR LF. Empty when the hint is off or today's rates are unknown.
QString GetUniPriceHint(const TPriceHintSettings &settings, const PriceHintRates &rates,
                        double UniPrice, double OrPrice, int OrPriceType, bool ShowOrPrice,
                        const QLocale &locale = QLocale());

} // namespace vexlo
