// Highlighted columns of the data grid: the search words red on yellow where they stand in
// the text, the cell's ground by the rule (white, or the ground the row hook gives, the
// selection colour), one clipped line for fixed rows and lines broken at blanks for growing
// rows, and the words reaching detail views. Pixels are read from the grid's own picture.

#include "grid/data_grid.h"
#include "grid/grid_highlight.h"
#include "grid/grid_model.h"

#include <QFontMetrics>
#include <QImage>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

enum Col { Descr, Plain, Stock };

const QColor kYellow(255, 255, 0);
const QColor kTooltip(255, 255, 225);

// Two text columns with the same texts, the first highlighted, and a stock code the row hook
// reads: 0 greys the row, 9 gives it a tooltip ground.
void declare(DataGrid &grid) {
    grid.addColumn(u"lev1_Descr"_s, u"Наименование"_s, GridValueType::String);
    grid.addColumn(u"lev1_Plain"_s, u"Текст"_s, GridValueType::String);
    grid.addColumn(u"lev1_Stock"_s, u"Склад"_s, GridValueType::Integer);
    grid.column(Descr).highlighted = true;
    grid.column(Descr).width = 260;
    grid.column(Plain).width = 260;
    grid.applyColumns();
    grid.setRowStyleHook([](const GridRowState &row) {
        GridRowStyle style;
        const qint64 stock = row.data.integer(row.record, Stock);
        if (stock == 0 && !row.selected) {
            style.background = QColor(230, 230, 230);
            style.foreground = QColor(Qt::gray);
        } else if (stock == 9 && !row.selected) {
            style.background = kTooltip;
        }
        return style;
    });
}

void fill(DataGrid &grid, const std::vector<std::pair<QString, int>> &rows) {
    grid.beginUpdate();
    grid.resetRecords(int(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r) {
        grid.data().setText(int(r), Descr, rows[r].first);
        grid.data().setText(int(r), Plain, rows[r].first);
        grid.data().setInteger(int(r), Stock, rows[r].second);
    }
    grid.endUpdate();
}

QRect cellRect(DataGrid &grid, int record, int column) {
    return grid.visualRect(grid.gridModel()->index(grid.gridModel()->rowOfRecord(record), column));
}

// The columns of `rect` (in image coordinates) holding a pixel of `colour`.
std::vector<int> columnsWith(const QImage &image, const QRect &rect, const QColor &colour) {
    std::vector<int> xs;
    for (int x = rect.left(); x <= rect.right(); ++x) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            if (image.pixelColor(x, y) == colour) {
                xs.push_back(x);
                break;
            }
        }
    }
    return xs;
}

int rowsWith(const QImage &image, const QRect &rect, const QColor &colour) {
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (image.pixelColor(x, y) == colour) {
                ++count;
                break;
            }
        }
    }
    return count;
}

// Pixels clearly red: the marked text (antialiased edges aside).
int redPixels(const QImage &image, const QRect &rect) {
    int count = 0;
    for (int x = rect.left(); x <= rect.right(); ++x) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 120 && c.blue() < 120)
                ++count;
        }
    }
    return count;
}

QImage picture(DataGrid &grid) {
    return grid.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class GridHighlightTest : public QObject {
    Q_OBJECT
private slots:
    void breakingAtBlanks() {
        // Ten pixels a character, so the widths are the lengths written out.
        const TextAdvance advance = [](QStringView s) { return int(s.size()) * 10; };
        const struct {
            const char *name;
            QString text;
            int width;
            QStringList lines;
        } cases[] = {
            {"fits on one line", u"ab cd"_s, 50, {u"ab cd"_s}},
            {"exactly the width fits", u"ab cd ef"_s, 50, {u"ab cd"_s, u"ef"_s}},
            {"one pixel less breaks", u"ab cd"_s, 49, {u"ab"_s, u"cd"_s}},
            {"as many words as fit", u"a b c d e"_s, 30, {u"a b"_s, u"c d"_s, u"e"_s}},
            {"a long word stands alone",
             u"ab abcdefgh cd"_s,
             50,
             {u"ab"_s, u"abcdefgh"_s, u"cd"_s}},
            {"a line break in the text ends a line", u"ab\ncd"_s, 100, {u"ab"_s, u"cd"_s}},
            {"empty text is one empty line", u""_s, 50, {u""_s}},
        };
        for (const auto &c : cases)
            QVERIFY2(breakAtSpaces(c.text, c.width, advance) == c.lines, c.name);
    }

    void wordsAreMarkedWhereTheyStand() {
        DataGrid grid;
        declare(grid);
        fill(grid, {{u"диск SATA и sata"_s, 2}});
        grid.setHighlightWords({u"Sata"_s});
        grid.resize(700, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        const QImage image = picture(grid);
        const QRect cell = cellRect(grid, 0, Descr);
        const QFontMetrics metrics(grid.font());

        // Two yellow runs, each as wide as the word, starting where the word does.
        const std::vector<int> yellow = columnsWith(image, cell, kYellow);
        QVERIFY(!yellow.empty());
        std::vector<std::pair<int, int>> runs;
        for (int x : yellow) {
            if (runs.empty() || x != runs.back().second + 1)
                runs.push_back({x, x});
            else
                runs.back().second = x;
        }
        QCOMPARE(int(runs.size()), 2);
        const int left = cell.left() + kHighlightInset;
        const int firstAt = left + metrics.horizontalAdvance(u"диск "_s);
        const int secondAt = left + metrics.horizontalAdvance(u"диск SATA и "_s);
        QVERIFY2(std::abs(runs[0].first - firstAt) <= 1, "first word where it stands");
        QVERIFY2(std::abs(runs[1].first - secondAt) <= 1, "second word where it stands");
        QVERIFY(std::abs(runs[0].second - runs[0].first + 1 -
                         metrics.horizontalAdvance(u"SATA"_s)) <= 1);
        QVERIFY(redPixels(image, cell) > 0);
        // The same text in a column without the flag is not marked.
        QVERIFY(columnsWith(image, cellRect(grid, 0, Plain), kYellow).empty());
        QCOMPARE(redPixels(image, cellRect(grid, 0, Plain)), 0);

        // Without words nothing is marked.
        grid.setHighlightWords({});
        QVERIFY(columnsWith(picture(grid), cell, kYellow).empty());
    }

    void groundByTheRule() {
        DataGrid grid;
        declare(grid);
        fill(grid, {{u"ordinary"_s, 2},
                    {u"without stock"_s, 0},
                    {u"best price"_s, 9},
                    {u"selected"_s, 2}});
        grid.setHighlightWords({u"zzz"_s});
        grid.resize(700, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.selectRecords({3});
        const QImage image = picture(grid);
        const struct {
            const char *name;
            int record;
            QColor ground;      // of the highlighted cell
            QColor plainGround; // of the column without the flag, for comparison
        } cases[] = {
            {"ordinary row: white", 0, Qt::white, QColor()},
            {"row the hook greys: grey", 1, QColor(230, 230, 230), QColor(230, 230, 230)},
            // The best-price offers of the catalogue grids keep their colour under the words.
            {"row the hook colours otherwise: that colour", 2, kTooltip, kTooltip},
            {"selected row: the selection colour", 3,
             grid.palette().color(QPalette::Active, QPalette::Highlight), QColor()},
        };
        for (const auto &c : cases) {
            const QRect cell = cellRect(grid, c.record, Descr);
            // Inside the cell, left of where the text starts.
            QVERIFY2(image.pixelColor(cell.left() + 1, cell.center().y()) == c.ground, c.name);
            if (c.plainGround.isValid()) {
                const QRect plain = cellRect(grid, c.record, Plain);
                QVERIFY2(image.pixelColor(plain.right() - 2, plain.center().y()) == c.plainGround,
                         c.name);
            }
        }
        // Selected text is white: the selected cell has white pixels over its blue ground.
        const QRect selected = cellRect(grid, 3, Descr);
        QVERIFY(!columnsWith(image, selected, Qt::white).empty());
    }

    void fixedRowsCutOneLineGrowingRowsBreakAtBlanks() {
        DataGrid grid;
        declare(grid);
        grid.column(Descr).width = 120;
        grid.applyColumns();
        const QString text = u"alpha beta gamma delta epsilon zeta eta theta sata"_s;
        fill(grid, {{text, 2}, {u"short"_s, 2}});
        grid.setHighlightWords({u"sata"_s});
        grid.resize(700, 400);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));

        // Fixed rows: one line, and the word beyond the cell's edge is not drawn at all, in
        // this cell or past it.
        QImage image = picture(grid);
        QRect cell = cellRect(grid, 0, Descr);
        QVERIFY(columnsWith(image, cell, kYellow).empty());
        QVERIFY(columnsWith(image, QRect(cell.right() + 1, cell.top(), 20, cell.height()), kYellow)
                    .empty());

        // Growing rows: the text broken at blanks into as many lines as the width less the
        // insets gives; the word on the last line is marked there.
        grid.setFixedRowHeight(false);
        QTest::qWait(20);
        const QFontMetrics metrics(grid.font());
        const int lines =
            int(breakAtSpaces(text, 120 - 2 * kHighlightInset, [&metrics](QStringView s) {
                    return metrics.horizontalAdvance(s.toString());
                }).size());
        QVERIFY(lines >= 3);
        cell = cellRect(grid, 0, Descr);
        QVERIFY2(cell.height() >= lines * metrics.lineSpacing(), "the row grew to its lines");
        image = picture(grid);
        const std::vector<int> yellow = columnsWith(image, cell, kYellow);
        QVERIFY(!yellow.empty());
        QVERIFY(yellow.back() <= cell.right());
        // The mark lies below the first line.
        QRect below = cell;
        below.setTop(cell.top() + kHighlightInset + metrics.lineSpacing());
        QVERIFY(rowsWith(image, below, kYellow) > 0);
        QRect firstLine = cell;
        firstLine.setBottom(cell.top() + kHighlightInset + metrics.height() - 1);
        QCOMPARE(rowsWith(image, firstLine, kYellow), 0);
    }

    void wordsReachDetailViews() {
        DataGrid grid;
        declare(grid);
        DataGrid *level = grid.detailLevel();
        level->addColumn(u"lev2_Descr"_s, u"Наименование"_s, GridValueType::String);
        level->column(0).highlighted = true;
        level->column(0).width = 200;
        level->applyColumns();
        QObject::connect(&grid, &DataGrid::detailExpanding, &grid, [](int, DataGrid *detail) {
            if (detail->recordCount() > 0)
                return;
            detail->beginUpdate();
            detail->resetRecords(1);
            detail->data().setText(0, 0, u"offer sata"_s);
            detail->endUpdate();
        });
        fill(grid, {{u"first"_s, 2}, {u"second"_s, 2}});
        grid.resize(700, 400);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));

        grid.setExpanded(0, true);
        grid.setHighlightWords({u"sata"_s});
        QCOMPARE(level->highlightWords(), QStringList{u"sata"_s});
        QCOMPARE(grid.detailView(0)->highlightWords(), QStringList{u"sata"_s});
        grid.setExpanded(1, true);
        QCOMPARE(grid.detailView(1)->highlightWords(), QStringList{u"sata"_s});

        // And they are drawn there.
        DataGrid *view = grid.detailView(1);
        QTest::qWait(20);
        const QImage image =
            view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect cell = view->visualRect(view->gridModel()->index(0, 0));
        QVERIFY(!columnsWith(image, cell, kYellow).empty());

        grid.setHighlightWords({u"other"_s});
        QCOMPARE(grid.detailView(0)->highlightWords(), QStringList{u"other"_s});
        QCOMPARE(grid.detailView(1)->highlightWords(), QStringList{u"other"_s});
    }
};

QTEST_MAIN(GridHighlightTest)
#include "grid_highlight_test.moc"
