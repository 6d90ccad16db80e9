/*
 * Sets up a small database for the export tests and fills it on request. The constructor creates
 * the file and its schema, so the helpers can insert rows at once; each of them passes its
 * arguments to a CatalogBuilder on the same connection.
 */
#include "export_fixture.h"

#include "db/schema.h"

using namespace Qt::StringLiterals;

namespace vexlo::test {

// m_file is built from m_folder, which therefore has to stay declared before it in the class.
ExportDb::ExportDb() : m_file(m_folder.file(u"db.dat"_s)) {
    db.setFileName(m_file);
    db.open();
    // Gives up durability after a crash for speed, which costs nothing in a temporary database.
    db.exec(u"PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY;");
    createSchema(db);
}

void ExportDb::addCategory(int id, int pid, const QString &name, const QString &syn, int order) {
    catalog().category({.id = id, .parentId = pid, .name = name, .synonym = syn, .order = order});
}

void ExportDb::addVendor(int id, const QString &name) {
    catalog().vendor(id, name);
}

void ExportDb::addItem(int id, int treeId, const QString &pn, const QString &descr, int vendorId) {
    catalog().item({.id = id,
                    .categoryId = treeId,
                    .vendorId = vendorId,
                    .pn = pn,
                    .descr = descr,
                    .stock = 1});
}

// The format record reuses priceId as its own ID, and the file refers to that record. fileName
// serves both as the name of the list and as the description of the file.
void ExportDb::addPriceList(int priceId, int fileId, const QString &fileName, double priceDate) {
    catalog()
        .priceList({.id = priceId, .name = fileName})
        .format({.id = priceId, .priceListId = priceId})
        .file({.id = fileId, .formatId = priceId, .date = priceDate, .descr = fileName});
}

void ExportDb::addPosition(int itemId, int fileId, double price, qint64 stock, int status) {
    catalog().position(
        {.itemId = itemId, .fileId = fileId, .price = price, .stock = stock, .status = status});
}

} // namespace vexlo::test
