#pragma once
// A small catalogue in a temporary database file (the loader opens the file itself): a few
// categories with their DETAILLIST, vendors, items, a user correction, price files and the
// positions matched to the items. Each test adds the rows its case needs through the catalogue
// builder.

#include "catalog_builder.h"
#include "db/sqlite_connection.h"
#include "test_support.h"

#include <QString>

#include <gtest/gtest.h>

namespace vexlo::test {

class CatalogTest : public ::testing::Test {
protected:
    void SetUp() override;

    void exec(const QString &sql) { db.exec(sql); }
    CatalogBuilder catalog() { return CatalogBuilder(db); }
    qint64 count(const QString &sql);

    TempFolder folder;
    QString file;
    SqliteConnection db;
};

} // namespace vexlo::test
