// libFuzzer target for the update answer reader: block splitting, headers, inflation, lines,
// comma lists, typed binding and the authorizer, on an in-memory database with the schema.
//
// An input whose first byte is 'T' is a package text: the bytes up to the first 0x01 are the
// header, the rest is the package file, wrapped into a valid block here, so that mutations
// reach the lines instead of dying in zlib. Any other input is taken as a raw answer.

#include "db/schema.h"
#include "db/sqlite_connection.h"
#include "update/package_applier.h"

#include <QByteArray>

#include <zlib.h>

#include <cstdint>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

vexlo::SqliteConnection &database() {
    static vexlo::SqliteConnection *db = [] {
        auto *c = new vexlo::SqliteConnection(u":memory:"_s);
        c->open();
        vexlo::createSchema(*c);
        vexlo::createFullTextTables(*c);
        c->exec(u"insert into cfg_item (ID, PITEMID) values (1, 1);"
                "insert into user_item (ID, PN) values (1, 'u');");
        return c;
    }();
    return *db;
}

QByteArray wrapText(const uint8_t *data, size_t size) {
    const QByteArray all(reinterpret_cast<const char *>(data), qsizetype(size));
    qsizetype split = all.indexOf('\x01');
    if (split < 0)
        split = 0;
    const QByteArray file = all.mid(split + (split > 0 ? 1 : 0));
    uLongf packedSize = compressBound(uLong(file.size()));
    QByteArray packed(qsizetype(packedSize), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef *>(packed.data()), &packedSize,
              reinterpret_cast<const Bytef *>(file.constData()), uLong(file.size()), 1);
    packed.truncate(qsizetype(packedSize));
    return "##BEGIN DESCR##" + all.left(split) + "##END DESCR####BEGIN FILE##" + packed +
           "##END FILE##";
}

bool userRowsIntact(vexlo::SqliteConnection &db) {
    vexlo::Statement st = db.prepare(u"select (select count(*) from cfg_item) + "
                                     "(select count(*) from user_item)"_s);
    return st.step() && st.columnInt(0) == 2;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vexlo::SqliteConnection &db = database();
    QByteArray wrapped;
    QByteArrayView answer(reinterpret_cast<const char *>(data), qsizetype(size));
    if (size > 0 && data[0] == 'T') {
        wrapped = wrapText(data + 1, size - 1);
        answer = wrapped;
    }
    try {
        vexlo::applyUpdateAnswer(db, answer, {});
    } catch (const vexlo::PackageError &) {
    }
    // Anything else escaping, a transaction left open or the user's rows touched is a finding.
    if (db.inTransaction() || !userRowsIntact(db))
        std::abort();
    // Start every input from the same empty catalogue, so that rows copied onto themselves
    // input after input cannot grow without end.
    db.exec(u"delete from zx_supplier; delete from zx_prices; delete from zx_itver;"
            "delete from zx_pv; delete from zx_list; delete from zx_pitem; delete from zx_vendor;"
            "delete from zx_tree; delete from zx_item; delete from zx_fp; delete from mn_curse;"
            "delete from zx_params;");
    return 0;
}
