#include "catalog_fixture.h"

#include "db/schema.h"

using namespace Qt::StringLiterals;

namespace vexlo::test {

void CatalogTest::SetUp() {
    file = folder.file(u"catalog.db"_s);
    db.setFileName(file);
    db.open();
    // A test file need not survive a power cut; without a sync per statement the schema takes
    // milliseconds instead of most of a second.
    db.exec(u"PRAGMA synchronous=OFF"_s);
    createSchemaInOneTransaction(db);
    createFullTextTables(db);
}

qint64 CatalogTest::count(const QString &sql) {
    Statement st = db.prepare(sql);
    return st.step() ? st.columnInt64(0) : -1;
}

} // namespace vexlo::test
