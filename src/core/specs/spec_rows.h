#pragma once
// The rows of one specification (cfg_item): reading them with the live catalogue data of the
// items and positions they refer to, and every edit the specification window makes. Each edit
// is one transaction: it is stored whole or not at all. Runs on the thread that owns the
// connection; failures throw DbError.
//
// PITEMID tells the kind of a row: > 0 a catalogue item (zx_item.ID), < 0 a supplier position
// (zx_pitem.ID = -PITEMID), 0 a comment whose text is COMMENT. Rows are listed by ORDERNO.

#include <QString>

#include <optional>
#include <vector>

namespace vexlo {

class SqliteConnection;

enum class SpecRowKind { Item, Position, Comment };

SpecRowKind specRowKind(qint64 pitemId);

struct SpecRow {
    qint64 id = 0;      // cfg_item.ID
    qint64 pitemId = 0; // cfg_item.PITEMID
    SpecRowKind kind = SpecRowKind::Comment;
    // The row's place among all rows of the specification in ORDERNO order, from 1. Rows of
    // items or positions that no longer exist are not returned, but use up their number.
    int number = 0;
    int orderNo = 0;
    double price = 0; // sale price, internal currency
    double count = 0;
    QString comment;

    // Catalogue data, read afresh with the rows. For an item row the user's corrected part
    // number and name replace the delivered ones; a position row also has its price file.
    QString vendCode;
    QString pn;
    QString descr;
    double uniPrice = 0;
    qint64 stock = 0;
    QString vendor;
    QString link;
    int statusId = 0;
    double orPrice = 0;
    int priceType = 0;
    double priceDate = 0;      // the price file's PRICEDTE
    QString fileDescr;         // the price file's DESCR, the position row's source
    bool hasPositions = false; // an item row whose item has positions
};

// The rows of the specification that can be shown, in order.
std::vector<SpecRow> loadSpecRows(SqliteConnection &db, qint64 cfgId);

struct SpecTotals {
    double documentTotal = 0; // Σ price × count of item and position rows
    double selfCost = 0;      // Σ unified price × count of the same rows
};
SpecTotals specTotals(const std::vector<SpecRow> &rows);

// The edits. Each names rows by cfg_item.ID; a row that does not exist is left alone.
void setSpecRowPrice(SqliteConnection &db, qint64 rowId, double price);
void setSpecRowCount(SqliteConnection &db, qint64 rowId, double count);
void setSpecComment(SqliteConnection &db, qint64 rowId, const QString &text);
// Several sale prices at once (a mark-up set for a group of rows): all or none.
struct SpecRowPrice {
    qint64 rowId = 0;
    double price = 0;
};
void setSpecRowPrices(SqliteConnection &db, const std::vector<SpecRowPrice> &prices);

// Inserts a comment row just above the row `beforeRowId` (the rows from it on move down by
// one), or at the end when there is none (an empty specification gets it as row 1). Returns
// the new row's ID.
qint64 addSpecComment(SqliteConnection &db, qint64 cfgId, std::optional<qint64> beforeRowId,
                      const QString &text);

// Deletes the rows.
void deleteSpecRows(SqliteConnection &db, const std::vector<qint64> &rowIds);

// Moves the rows, in the order given, just above the row `targetRowId`, or to the end of the
// specification when there is none (a drop on the empty area below the rows). Rows of other
// specifications among them are left alone.
void moveSpecRows(SqliteConnection &db, qint64 cfgId, const std::vector<qint64> &rowIds,
                  std::optional<qint64> targetRowId);

} // namespace vexlo
