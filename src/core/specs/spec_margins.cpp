/*
 * Arithmetic between prices, markups in percent and sums; a divisor that is not above zero gives
 * 0, no value or no percentage line instead of a division.
 */
#include "spec_margins.h"

#include "display/display_texts.h"

using namespace Qt::StringLiterals;

namespace vexlo {

double specMarkup(double price, double uniPrice) {
    // The negated test also turns away NaN, which uniPrice <= 0 would let through.
    if (!(uniPrice > 0))
        return 0;
    return (price / uniPrice - 1) * 100;
}

double specPriceForMarkup(double markup, double uniPrice) {
    return (1 + markup / 100) * uniPrice;
}

std::optional<double> specPriceForSum(double sum, double count) {
    if (!(count > 0))
        return std::nullopt;
    return sum / count;
}

double specFitMarkup(const std::vector<SpecFitRow> &rows, double wanted) {
    double base = 0;
    for (const SpecFitRow &r : rows)
        base += r.uniPrice * r.count;
    if (!(base > 0))
        return 0;
    // Rows of 100 × 2 and 50 × 4 make a base of 400; 500 wanted gives 25, and specPriceForMarkup
    // with 25 on each row sums to 500 again.
    return (wanted / base - 1) * 100;
}

QStringList specTotalsLines(double documentTotal, double selfCost) {
    QStringList lines{u"Сумма по документу: "_s + formatPrice(documentTotal),
                      u"Входная стоимость: "_s + formatPrice(selfCost),
                      u"Маржа в абсолютном выражении: "_s + formatPrice(documentTotal - selfCost)};
    if (selfCost > 0)
        lines.append(u"Маржа в процентном выражении: "_s +
                     formatPrice((documentTotal - selfCost) * 100 / selfCost) + u" %"_s);
    return lines;
}

} // namespace vexlo
