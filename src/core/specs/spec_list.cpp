/*
 * Keeps the cfg_list table and reaches into cfg_item for totals and deletion. Creating and
 * renaming are single statements that open no transaction, which lets InsertCfgList run inside one
 * its caller has begun; deletion takes two statements and opens its own.
 */
#include "spec_list.h"

#include "db/sqlite_connection.h"
#include "db/step_transaction.h"
#include "text/date_value.h"

using namespace Qt::StringLiterals;

namespace vexlo {

qint64 InsertCfgList(SqliteConnection &db, const QString &ConfigName, double ConfigDate) {
    Statement st = db.prepare(u"insert into cfg_list (CFGNAME,CREATIONDATE) Values(?,?)");
    st.bind(1, QStringView(ConfigName)).bind(2, ConfigDate).run();
    // The connection remembers only its latest insert, so this must be read before another one
    // runs.
    return db.lastInsertRowId();
}

QString specificationCaption(const QString &name, double created) {
    return name + u" от "_s + dateTimeOfValue(created).toString(u"dd.MM.yyyy hh:mm:ss"_s);
}

QString SelectCfgListName(SqliteConnection &db, qint64 id) {
    Statement st = db.prepare(u"select CFGNAME, CREATIONDATE from cfg_list where ID = ?");
    st.bind(1, id);
    QString caption;
    while (st.step())
        caption = specificationCaption(st.columnText(0), st.columnDouble(1));
    return caption;
}

std::vector<SpecListEntry> listSpecifications(SqliteConnection &db) {
    Statement st = db.prepare(u"select ID,CFGNAME,CREATIONDATE,(select SUM(PRICE * COUNT) from "
                              u"cfg_item where CFGID = cfg_list.ID) from cfg_list "
                              u"order by CREATIONDATE desc, ID desc");
    std::vector<SpecListEntry> list;
    while (st.step()) {
        SpecListEntry e;
        e.id = st.columnInt64(0);
        e.name = st.columnText(1);
        e.created = st.columnDouble(2);
        // SUM over no rows is NULL and leaves the total unset, while rows priced 0 give a total of
        // 0.
        if (!st.isNull(3))
            e.total = st.columnDouble(3);
        list.push_back(std::move(e));
    }
    return list;
}

bool renameSpecification(SqliteConnection &db, qint64 id, const QString &name) {
    Statement st = db.prepare(u"update cfg_list set CFGNAME = ? where ID = ?");
    st.bind(1, QStringView(name)).bind(2, id).run();
    // SQLite counts a matched row even when the name stays the same, so false means that no row
    // has this ID.
    return db.changes() > 0;
}

void deleteSpecification(SqliteConnection &db, qint64 id) {
    StepTransaction transaction(db, u"BEGIN IMMEDIATE");
    Statement rows = db.prepare(u"delete from cfg_item where CFGID = ?");
    rows.bind(1, id).run();
    Statement list = db.prepare(u"delete from cfg_list where ID = ?");
    list.bind(1, id).run();
    // Empties both statements while the transaction is open; as locals they would otherwise
    // outlive the commit.
    rows = Statement();
    list = Statement();
    transaction.commit();
}

} // namespace vexlo
