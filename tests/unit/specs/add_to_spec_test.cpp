/*
 * Checks how rows are added to an existing or a new specification, and how position IDs are turned
 * into such rows. The changes go through the fixture's connection and the results are read back
 * from the file, so an add that stayed uncommitted would show up as missing. A positive PITEMID
 * names an item, and a negative one names a position by its negated ID.
 */
#include "spec_fixture.h"

#include "specs/add_to_spec.h"
#include "specs/spec_list.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vexlo;
using namespace vexlo::test;

namespace {

// "PITEMID/COUNT/ORDERNO/PRICE" of the specification's rows in ORDERNO order, from the file.
QString rowsOf(const SpecDb &s, qint64 cfgId) {
    // The sorting is done in the inner select because group_concat joins the rows as they reach
    // it; the ID settles equal order numbers.
    return s.fileText(u"select group_concat(r, ' ') from (select PITEMID || '/' || COUNT || '/' || "
                      "ORDERNO || '/' || PRICE as r from cfg_item where CFGID = %1 "
                      "order by ORDERNO, ID)"_s.arg(cfgId));
}

} // namespace

TEST(AddToSpec, RowsFollowTheHighestOrderNumber) {
    // The next number follows the highest ORDERNO, not the count of rows: two rows with 3 and 7
    // are followed by 8 and 9. An empty specification starts at 1.
    const struct {
        const char *name;
        QList<QPair<qint64, int>> existing;
        QString expected;
    } cases[] = {
        {"empty specification", {}, u"10/1/1/49.9 -100/1/2/51.5"_s},
        {"highest number 7", {{20, 3}, {0, 7}}, u"20/1/3/10 0/1/7/10 10/1/8/49.9 -100/1/9/51.5"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SpecDb s;
        const qint64 id = s.addSpec(u"a"_s, 45000, c.existing);
        appendToSpecification(s.db, id, {{10, 49.9}, {-100, 51.5}});
        EXPECT_EQ(rowsOf(s, id), c.expected);
    }
}

TEST(AddToSpec, ANewSpecificationGetsItsRowsFromZero) {
    SpecDb s;
    // Rows of a new specification are numbered from 0, and they keep the order given instead of
    // being sorted by ID.
    const qint64 id = addToNewSpecification(s.db, u"Новая \"спец\""_s, 45356.25,
                                            {{-101, 52}, {20, 300}, {-100, 51.5}});
    EXPECT_EQ(
        s.fileText(u"select CFGNAME || '|' || CREATIONDATE from cfg_list where ID = %1"_s.arg(id)),
        u"Новая \"спец\"|45356.25"_s);
    EXPECT_EQ(rowsOf(s, id), u"-101/1/0/52 20/1/1/300 -100/1/2/51.5"_s);
}

// A failure in the middle leaves neither the new specification nor any of its rows.
TEST(AddToSpec, AFailedAddLeavesNothingBehind) {
    SpecDb s;
    const qint64 existing = s.addSpec(u"a"_s, 45000, {{10, 1}});
    // Must come after addSpec, whose own insert would otherwise be counted. The first new row then
    // goes in and the second fails, so both the cfg_list entry and a stored row have to be rolled
    // back.
    s.failOn(u"insert"_s, u"cfg_item"_s, 2);
    EXPECT_THROW(addToNewSpecification(s.db, u"b"_s, 45001, {{10, 1}, {20, 2}}), DbError);
    EXPECT_EQ(s.fileInt(u"select count(*) from cfg_list"_s), 1);
    // Starts the count again, so that the append also fails at its second row and not at its
    // first.
    s.db.exec(u"update fail_counter set n = 0"_s);
    EXPECT_THROW(appendToSpecification(s.db, existing, {{10, 1}, {20, 2}}), DbError);
    EXPECT_FALSE(s.db.inTransaction());
    EXPECT_EQ(rowsOf(s, existing), u"10/1/1/10"_s);
}

TEST(AddToSpec, PositionRowsTakeTheStoredPriceAndSkipRemovedPositions) {
    SpecDb s;
    s.addCatalogue();
    const struct {
        const char *name;
        PositionRowOrder order;
        const char *expected;
    } cases[] = {
        {"selection order", PositionRowOrder::SelectionOrder, "-102:4.25 -100:51.5"},
        {"ID order", PositionRowOrder::IdOrder, "-100:51.5 -102:4.25"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int skipped = -1;
        // Position 555 does not exist and is the one skipped. ID order goes by the position's own
        // ID, so 100 comes before 102 although -102 is the smaller number.
        const std::vector<SpecAddRow> rows = positionRows(s.db, {102, 555, 100}, c.order, &skipped);
        QStringList texts;
        for (const SpecAddRow &r : rows)
            texts.append(QString::number(r.pitemId) + u':' + QString::number(r.price));
        EXPECT_EQ(texts.join(u' '), QString::fromUtf8(c.expected));
        EXPECT_EQ(skipped, 1);
    }
}

TEST(AddToSpec, FirstOrderNumberIsOneMoreThanTheHighest) {
    SpecDb s;
    const qint64 empty = s.addSpec(u"a"_s, 45000, {});
    const qint64 filled = s.addSpec(u"b"_s, 45000, {{10, 4}, {20, 2}});
    EXPECT_EQ(firstOrderNoOf(s.db, empty), 1);
    EXPECT_EQ(firstOrderNoOf(s.db, filled), 5);
    // The first order number is taken as given: 0 is stored here, although firstOrderNoOf has just
    // returned 1 for this specification.
    addToSpecification(s.db, empty, 0, {{10, 1}});
    EXPECT_EQ(rowsOf(s, empty), u"10/1/0/1"_s);
}
