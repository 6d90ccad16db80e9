#pragma once
// A small catalogue in a fresh database file: categories, vendors, items, price lists with
// their files, and positions offering items.

#include "catalog_builder.h"
#include "db/sqlite_connection.h"
#include "test_support.h"

#include <QString>

namespace vexlo::test {

class ExportDb {
public:
    ExportDb();

    QString path() const { return m_file; }
    void exec(const QString &sql) { db.exec(sql); }
    // For rows the helpers below do not cover.
    CatalogBuilder catalog() { return CatalogBuilder(db); }

    void addCategory(int id, int pid, const QString &name, const QString &syn = {}, int order = 0);
    void addVendor(int id, const QString &name);
    void addItem(int id, int treeId, const QString &pn, const QString &descr, int vendorId = 0);
    // A price list (zx_prices) with one file format record and one dated file.
    void addPriceList(int priceId, int fileId, const QString &fileName, double priceDate = 45000);
    void addPosition(int itemId, int fileId, double price, qint64 stock, int status = 0);

    SqliteConnection db;

private:
    TempFolder m_folder;
    QString m_file;
};

} // namespace vexlo::test
