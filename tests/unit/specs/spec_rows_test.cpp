/*
 * Checks how the rows of a specification are loaded, edited, ordered and deleted. Loading joins
 * the stored rows with the catalogue, so those tests call addCatalogue first; the editing tests do
 * without it and compare what the file holds. Functions that edit rows take row IDs, which the
 * tests know in advance because a new file numbers them from 1. Where several rows change
 * together, an injected failure checks that none of them keeps its new value.
 */
#include "spec_fixture.h"

#include "catalog_builder.h"

#include "specs/spec_rows.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vexlo;
using namespace vexlo::test;

namespace {

// Gives "number:id" for the loaded rows, so one comparison covers which rows came back, their
// order and the number shown for them.
QString numbersOf(const std::vector<SpecRow> &rows) {
    QStringList l;
    for (const SpecRow &r : rows)
        l.append(QString::number(r.number) + u':' + QString::number(r.id));
    return l.join(u' ');
}

} // namespace

TEST(SpecRows, EveryKindOfRowWithItsCatalogueData) {
    SpecDb s;
    s.addCatalogue();
    // Item 10, position 100, a comment, corrected item 20.
    const qint64 id = s.addSpec(u"a"_s, 45000, {{10, 1}, {-100, 2}, {0, 3}, {20, 4}});
    const std::vector<SpecRow> rows = loadSpecRows(s.db, id);
    ASSERT_EQ(rows.size(), 4u);

    const SpecRow &item = rows[0];
    // The kind follows from the sign of PITEMID: above zero an item, below zero a position, zero a
    // comment.
    EXPECT_EQ(item.kind, SpecRowKind::Item);
    EXPECT_EQ(item.pn, u"ST1000"_s);
    EXPECT_EQ(item.descr, u"Диск 1 ТБ"_s);
    EXPECT_DOUBLE_EQ(item.uniPrice, 50);
    EXPECT_EQ(item.stock, 22222222);
    EXPECT_EQ(item.vendor, u"Seagate"_s);
    EXPECT_EQ(item.link, u"http://item/10"_s);
    // Positions 100 and 101 refer to item 10. Item 20 has none, which is why the last row expects
    // false.
    EXPECT_TRUE(item.hasPositions);

    const SpecRow &position = rows[1];
    EXPECT_EQ(position.kind, SpecRowKind::Position);
    EXPECT_EQ(position.pitemId, -100);
    EXPECT_EQ(position.vendCode, u"A-100"_s);
    EXPECT_EQ(position.pn, u"ST1000-A"_s);
    EXPECT_EQ(position.descr, u"Диск у А"_s);
    EXPECT_DOUBLE_EQ(position.uniPrice, 51.5);
    EXPECT_EQ(position.stock, 21000000);
    EXPECT_EQ(position.vendor, u"Seagate"_s);
    EXPECT_EQ(position.statusId, 1);
    EXPECT_DOUBLE_EQ(position.orPrice, 1550);
    EXPECT_EQ(position.priceType, 1);
    // The date and the file's description are not fields of the position; they come from price
    // file 5, to which it refers.
    EXPECT_DOUBLE_EQ(position.priceDate, 45356.5);
    EXPECT_EQ(position.fileDescr, u"Поставщик А"_s);
    EXPECT_FALSE(position.hasPositions);

    EXPECT_EQ(rows[2].kind, SpecRowKind::Comment);
    EXPECT_EQ(rows[2].comment, u"комментарий 3"_s);

    EXPECT_EQ(rows[3].pn, u"I7-X"_s) << "the user's correction replaces the delivered texts";
    EXPECT_EQ(rows[3].descr, u"Процессор исправленный"_s);
    EXPECT_FALSE(rows[3].hasPositions);
}

// Rows of items and positions that no longer exist are not returned; their numbers stay used.
TEST(SpecRows, RemovedItemsAndPositionsKeepTheirNumbers) {
    SpecDb s;
    s.addCatalogue();
    const qint64 id =
        s.addSpec(u"a"_s, 45000, {{-100, 1}, {-555, 2}, {0, 5}, {77, 6}, {-102, 9}, {10, 12}});
    const std::vector<SpecRow> rows = loadSpecRows(s.db, id);
    // Position 555 and item 77 are not in the catalogue, so row IDs 2 and 4 are absent. The number
    // is a row's place among all stored rows, not its ORDERNO: the last row has ORDERNO 12 and
    // number 6.
    EXPECT_EQ(numbersOf(rows), u"1:1 3:3 5:5 6:6"_s);
    // The comment row also has price 10 and count 1 in the file, but it adds nothing to the total,
    // which would otherwise be 40.
    const SpecTotals totals = specTotals(rows);
    // Sale price 10 × 1 for the three shown item and position rows; cost 51.5 + 4.25 + 50.
    EXPECT_DOUBLE_EQ(totals.documentTotal, 30);
    EXPECT_DOUBLE_EQ(totals.selfCost, 105.75);
}

TEST(SpecRows, EditsAreStoredInTheFile) {
    SpecDb s;
    const qint64 id = s.addSpec(u"a"_s, 45000, {{10, 1}, {0, 2}, {-100, 3}});
    setSpecRowPrice(s.db, 1, 33.333333);
    setSpecRowCount(s.db, 3, 4);
    setSpecComment(s.db, 2, u"Доставка \"срочно\", 2 дня"_s);
    // Replaces the price that row 1 was given above, so the file must end with 60.5, while the
    // count 4 set on row 3 stays.
    setSpecRowPrices(s.db, {{3, 120}, {1, 60.5}});
    EXPECT_EQ(s.fileText(u"select group_concat(ID || '/' || PRICE || '/' || COUNT || '/' || "
                         "COMMENT, ' ') from cfg_item where CFGID = %1"_s.arg(id)),
              u"1/60.5/1/ 2/10/1/Доставка \"срочно\", 2 дня 3/120/4/"_s);
}

// A group of prices is all or nothing.
TEST(SpecRows, AFailedGroupOfPricesStoresNone) {
    SpecDb s;
    const qint64 id = s.addSpec(u"a"_s, 45000, {{10, 1}, {20, 2}, {-100, 3}});
    // The first two prices are written before the third fails, so the old value 10 in all three
    // rows proves the rollback.
    s.failOn(u"update"_s, u"cfg_item"_s, 3);
    EXPECT_THROW(setSpecRowPrices(s.db, {{1, 11}, {2, 12}, {3, 13}}), DbError);
    EXPECT_FALSE(s.db.inTransaction());
    EXPECT_EQ(
        s.fileText(u"select group_concat(PRICE, ' ') from cfg_item where CFGID = %1"_s.arg(id)),
        u"10 10 10"_s);
}

TEST(SpecRows, CommentsGoAboveTheFocusedRowOrAtTheEnd) {
    // The comment takes the order number of the focused row, and that row and those after it move
    // up by one: above row 2 it gets 2, while rows 2 and 3 go to 3 and 4. Without a focused row it
    // gets the highest number plus one, 4 + 1 = 5. A focused row of another specification is
    // treated like none.
    const struct {
        const char *name;
        QList<QPair<qint64, int>> rows;
        std::optional<qint64> before;
        QString expected; // ID:ORDERNO in order; the new row is ID 100
    } cases[] = {
        {"above the second row", {{10, 1}, {20, 2}, {-100, 3}}, 2, u"1:1 100:2 2:3 3:4"_s},
        {"above the first row", {{10, 1}, {20, 2}}, 1, u"100:1 1:2 2:3"_s},
        {"empty specification", {}, std::nullopt, u"100:1"_s},
        {"no focused row", {{10, 1}, {20, 4}}, std::nullopt, u"1:1 2:4 100:5"_s},
        {"a row of another specification", {{10, 1}}, 99, u"1:1 100:2"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SpecDb s;
        const qint64 id = s.addSpec(u"a"_s, 45000, c.rows);
        // A row of another specification; the next row ID is 100.
        CatalogBuilder(s.db).specItem({.id = 99, .orderNo = 1, .specId = 555});
        const qint64 added = addSpecComment(s.db, id, c.before, u"Новый, \"важный\""_s);
        // SQLite gives a new row the largest ID plus one, and the row of specification 555 has 99.
        EXPECT_EQ(added, 100);
        EXPECT_EQ(s.orderOf(id), c.expected);
        EXPECT_EQ(s.orderOf(555), u"99:1"_s);
        EXPECT_EQ(s.fileText(u"select PITEMID || '|' || COMMENT from cfg_item where ID = 100"_s),
                  u"0|Новый, \"важный\""_s);
    }
}

TEST(SpecRows, DraggedRowsMoveAboveTheTargetOrToTheEnd) {
    // Dragged rows land in the order they are listed, not in their former order: {4, 3} onto row 1
    // take 1 and 2, and rows 1 and 2 move on to 3 and 4. Gaps are left open, so moving row 1 onto
    // row 4 leaves number 1 unused. Without a target they follow the highest number, as 5 and 6. A
    // target in another specification changes nothing, whereas addSpecComment still adds its row
    // at the end.
    const struct {
        const char *name;
        std::vector<qint64> dragged;
        std::optional<qint64> target;
        QString expected;
    } cases[] = {
        // Rows 1..4 at ORDERNO 1..4.
        {"two rows onto the first row", {4, 3}, 1, u"4:1 3:2 1:3 2:4"_s},
        {"one row down onto the last", {1}, 4, u"2:2 3:3 1:4 4:5"_s},
        {"two rows to the empty area", {2, 1}, std::nullopt, u"3:3 4:4 2:5 1:6"_s},
        {"a target of another specification", {1}, 99, u"1:1 2:2 3:3 4:4"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SpecDb s;
        const qint64 id = s.addSpec(u"a"_s, 45000, {{10, 1}, {20, 2}, {-100, 3}, {0, 4}});
        CatalogBuilder(s.db).specItem({.id = 99, .orderNo = 1, .specId = 555});
        moveSpecRows(s.db, id, c.dragged, c.target);
        EXPECT_EQ(s.orderOf(id), c.expected);
        EXPECT_EQ(s.orderOf(555), u"99:1"_s) << "other specifications keep their order";
    }
}

TEST(SpecRows, AFailedMoveChangesNoNumber) {
    SpecDb s;
    const qint64 id = s.addSpec(u"a"_s, 45000, {{10, 1}, {20, 2}, {-100, 3}});
    // Two rows are renumbered before the failure, so a move without a transaction would leave a
    // half-changed order behind.
    s.failOn(u"update"_s, u"cfg_item"_s, 3);
    EXPECT_THROW(moveSpecRows(s.db, id, {3, 2}, 1), DbError);
    EXPECT_FALSE(s.db.inTransaction());
    EXPECT_EQ(s.orderOf(id), u"1:1 2:2 3:3"_s);
}

TEST(SpecRows, DeleteRemovesOnlyTheNamedRows) {
    SpecDb s;
    const qint64 id = s.addSpec(u"a"_s, 45000, {{10, 1}, {20, 2}, {-100, 3}, {0, 4}});
    // The IDs may come in any order. The rows that remain keep their numbers 2 and 4; nothing is
    // renumbered to close the gaps.
    deleteSpecRows(s.db, {3, 1});
    EXPECT_EQ(s.orderOf(id), u"2:2 4:4"_s);
}
