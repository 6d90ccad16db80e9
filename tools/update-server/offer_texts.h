#pragma once
// The texts of the sample data: catalogue items drawn from a product kind, the way suppliers
// restate them in their price files, availability codes and the published cells.

#include "catalog_names.h"
#include "random_source.h"

#include <QString>
#include <QStringList>

namespace vexlo::server {

// One product as drawn: which kind, axis value, vendor and attributes, and its texts.
struct ProductDraft {
    int kind = 0;
    int axis = 0;
    int vendor = 0; // index into the kind's vendors
    int attr1 = 0, attr2 = 0, attr3 = 0;
    QString partNumber;
    QString description;
    double baseUsd = 0;
};

ProductDraft drawProduct(RandomSource &rng, int kind, int axis, int vendor, int attr1);
ProductDraft drawProduct(RandomSource &rng); // any kind, weighted by the kinds' shares

QString makePartNumber(RandomSource &rng, const char *pattern);
// The catalogue's search text: lower-case words of the part number, its form without
// separators, the vendor and the description.
QString searchString(const ProductDraft &draft);
// The vendor's product page for a part number, or "" when the vendor has no pages.
QString productLink(const ProductDraft &draft);

// A supplier's description of the product, with the tails price files carry (packaging,
// warranty, quotes, semicolons) and the marks of damaged (2) and demo (3) goods.
QString supplierDescription(RandomSource &rng, const QString &description, int status);

// An eight-digit availability code for a supplier present in the cities of `cityMask`
// (bit k: digit k): mostly in stock or in transit, some 0 and some 44444444.
int drawStockCode(RandomSource &rng, int cityMask);
// The published stock cell: the word for the first city the code has a digit for.
QString stockCell(int stockCode);

// Price as written in files and packages: two decimals, "." as mark.
QString formatPrice(double value);

} // namespace vexlo::server
