#pragma once
// The price-list viewer's tree: suppliers, their price lists and the price files of each, read
// level by level as the user opens nodes, and the way back from a file to its supplier and
// price list when the viewer is asked to show a file.

#include <QString>

#include <optional>
#include <vector>

namespace vexlo {

class SqliteConnection;

struct PriceTreeNode {
    enum Kind { Supplier = 0, PriceList = 1, PriceFile = 2 };
    Kind kind = Supplier;
    qint64 ID = 0; // zx_supplier.ID, zx_prices.ID or zx_list.ID
    QString caption;
    // Suppliers and price lists that can be opened get a placeholder child; files never.
    bool hasChildren = false;
    // A file's date value (PRICEDTE); none for the other kinds and for a file without a date.
    std::optional<double> date;
};

// The top level: every supplier by name; those with price lists can be opened.
std::vector<PriceTreeNode> supplierNodes(SqliteConnection &db);

// The children of a supplier's node. A supplier with exactly one price list shows that list's
// files directly; with more, its price lists by name, each that has files, with a placeholder.
std::vector<PriceTreeNode> supplierChildren(SqliteConnection &db, qint64 supplierId);

// A price list's files, newest first, captioned with their date and time.
std::vector<PriceTreeNode> priceListFiles(SqliteConnection &db, qint64 priceListId);

// A file's node caption: "dd.mm.yyyy hh:mm:ss".
QString priceFileCaption(double dateValue);

// Where a price file hangs in the tree: its supplier, and the price list to open under it
// (0 when the supplier shows its files directly, having one price list). None when the file,
// its format record, its price list or its supplier has no row.
struct PriceFilePlace {
    qint64 supplierId = 0;
    qint64 priceListId = 0;
};
std::optional<PriceFilePlace> priceFilePlace(SqliteConnection &db, qint64 fileId);

} // namespace vexlo
