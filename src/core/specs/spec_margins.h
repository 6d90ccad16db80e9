#pragma once
// The arithmetic of a specification's sale prices: the mark-up over the unified price, the
// price a mark-up or a row sum gives, the mark-up that brings a group of rows to a wanted
// total, and the totals below the rows. Pure functions: no database, no widgets.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vexlo {

// (price / uniPrice − 1) × 100; 0 when the unified price is not positive.
double specMarkup(double price, double uniPrice);
// (1 + markup / 100) × uniPrice.
double specPriceForMarkup(double markup, double uniPrice);
// The sale price that makes the row sum `sum`: sum / count; none when the count is not
// positive (nothing is to be stored then).
std::optional<double> specPriceForSum(double sum, double count);
// A mark-up below this is drawn red: a row sold under its cost.
inline constexpr double kSpecNegativeMarkup = -0.000001;

// One row of a group the fit works on; comment rows are left out by the caller.
struct SpecFitRow {
    double uniPrice = 0;
    double count = 0;
};
// The mark-up in percent that brings the group's sale total to `wanted`:
// (wanted / B − 1) × 100 with B = Σ uniPrice × count, or 0 when B is not positive.
double specFitMarkup(const std::vector<SpecFitRow> &rows, double wanted);

// The lines shown below the rows: the document total, the cost, the margin, and the margin in
// percent only when the cost is positive. Numbers with thousands separators and two decimals.
QStringList specTotalsLines(double documentTotal, double selfCost);

} // namespace vexlo
