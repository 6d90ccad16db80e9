#pragma once
// The sample catalogue's vocabulary: groups and kinds of computer components in Russian with
// their English names, vendors with the shape of their part numbers, the attribute values a
// description is built from, and the suppliers' names. Plain data, UTF-8.

#include <vector>

namespace vexlo::server {

struct VendorPattern {
    const char *name;
    // Part number shape: '#' a digit, '@' a capital letter, anything else as written.
    const char *partNumber;
    const char *site; // "" when the vendor publishes no product pages
};

// One kind of product and the branch of the category tree it fills:
// group / kind / axis value [/ vendor [/ first attribute]].
struct ProductKind {
    const char *group;
    const char *groupEng;
    const char *name;
    const char *eng;
    std::vector<const char *> axis;
    std::vector<VendorPattern> vendors;
    int depth; // 3, 4 or 5 levels
    std::vector<const char *> attr1, attr2, attr3;
    // Description pattern: {V} vendor, {P} part number, {A} axis value, {1} {2} {3} attributes.
    const char *pattern;
    double minUsd, maxUsd; // list price range in US dollars
    int weight;            // share of the catalogue
};

const std::vector<ProductKind> &productKinds();

// Supplier names (some with quotes) and the names of their price lists.
const std::vector<const char *> &supplierNames();
const std::vector<const char *> &priceListNames();
// Names of price columns; the first is the default column of a one-column list.
const std::vector<const char *> &priceColumnNames();
// Russian cities of the eight availability digits, for the published stock cells.
const std::vector<const char *> &cityNames();

} // namespace vexlo::server
