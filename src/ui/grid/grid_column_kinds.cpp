/*
 * Sets up the shared kinds of grid column by filling a GridColumn the caller owns with layout
 * values and callbacks. A callback gets a GridCell, reads the value from its GridData and hands it
 * to the shared text and glyph functions, so no text is made until the grid asks for one. What a
 * callback needs beyond the cell is captured by value when the column is set up. GridData reads a
 * null number as 0, so callbacks test isNull() where null and 0 must look different.
 * positionRowStyle() does the same for whole rows with one hook that reads several columns of a
 * record.
 */
#include "grid_column_kinds.h"

#include "display/display_texts.h"
#include "grid_data.h"
#include "grid_glyphs.h"

#include <QGuiApplication>
#include <QPalette>

namespace vexlo {

void makeUnipriceColumn(GridColumn &column) {
    column.alignment = Qt::AlignRight | Qt::AlignVCenter;
    column.displayFollowsValue = true;
    column.filterFollowsValue = true;
    column.displayText = [](const GridCell &cell) {
        if (cell.data.isNull(cell.record, cell.column))
            return QString();
        const double value = cell.data.number(cell.record, cell.column);
        return cell.textMode ? formatPriceText(value) : formatPrice(value);
    };
    column.filterText = [](const GridCell &cell) {
        if (cell.data.isNull(cell.record, cell.column))
            return QString();
        return formatPrice(cell.data.number(cell.record, cell.column));
    };
}

void makeListPriceColumn(GridColumn &column, int priceTypeColumn) {
    column.alignment = Qt::AlignRight | Qt::AlignVCenter;
    // displayFollowsValue stays false because two records with the same price but different price
    // types show different texts; a text kept per distinct price would put one record's suffix on
    // the other.
    column.filterFollowsValue = true; // the display text has the price type's suffix
    column.displayText = [priceTypeColumn](const GridCell &cell) {
        if (cell.data.isNull(cell.record, cell.column))
            return QString();
        // A null price type reads as 0, so such a price is formatted as type 0.
        const int type = int(cell.data.integer(cell.record, priceTypeColumn));
        return formatListPrice(cell.data.number(cell.record, cell.column), type, cell.textMode);
    };
    column.filterText = [](const GridCell &cell) {
        if (cell.data.isNull(cell.record, cell.column))
            return QString();
        return formatPrice(cell.data.number(cell.record, cell.column));
    };
}

void makeStockColumn(GridColumn &column) {
    column.width = 22;
    column.resizable = false;
    column.alignment = Qt::AlignCenter;
    column.displayFollowsValue = true;
    column.filterFollowsValue = true;
    // Null counts as digit 0 here, so the texts, the hint and the glyph cannot tell the two apart.
    // The four callbacks below each hold a copy of this lambda.
    auto digit = [](const GridCell &cell) {
        return cell.data.isNull(cell.record, cell.column)
                   ? 0
                   : int(cell.data.integer(cell.record, cell.column));
    };
    column.displayText = [digit](const GridCell &cell) {
        return cell.textMode ? stockDigitText(digit(cell), StockText::Cell) : QString();
    };
    column.filterText = [digit](const GridCell &cell) {
        return stockDigitText(digit(cell), StockText::Filter);
    };
    // The hint keeps the caption as it is now: set the caption before calling this function, as a
    // later change does not reach the hint.
    const QString caption = column.caption;
    column.hint = [digit, caption](const GridCell &cell) {
        return stockDigitHint(digit(cell), caption);
    };
    column.glyph = [digit](const GridCell &cell) { return stockGlyph(digit(cell)); };
}

void makeStatusColumn(GridColumn &column, bool specWording) {
    column.width = 22;
    column.resizable = false;
    column.alignment = Qt::AlignCenter;
    column.displayFollowsValue = true;
    column.filterFollowsValue = true;
    column.displayText = [specWording](const GridCell &cell) {
        if (!cell.textMode || cell.data.isNull(cell.record, cell.column))
            return QString();
        return GetStatusDescription(int(cell.data.integer(cell.record, cell.column)), false,
                                    specWording);
    };
    column.filterText = [specWording](const GridCell &cell) {
        if (cell.data.isNull(cell.record, cell.column))
            return QString();
        return GetStatusDescription(int(cell.data.integer(cell.record, cell.column)), false,
                                    specWording);
    };
    column.hint = [specWording](const GridCell &cell) {
        if (cell.data.isNull(cell.record, cell.column))
            return QString();
        return GetStatusDescription(int(cell.data.integer(cell.record, cell.column)), true,
                                    specWording);
    };
    column.glyph = [](const GridCell &cell) {
        // Without this test a null status would read as 0 and get the glyph of status 0.
        if (cell.data.isNull(cell.record, cell.column))
            return -1;
        return statusGlyph(int(cell.data.integer(cell.record, cell.column)));
    };
}

void makeLinkColumn(GridColumn &column) {
    column.width = 22;
    column.resizable = false;
    column.filterable = false;
    column.alignment = Qt::AlignCenter;
    column.displayText = [](const GridCell &cell) {
        return cell.textMode ? cell.data.text(cell.record, cell.column) : QString();
    };
    column.hint = [](const GridCell &cell) { return cell.data.text(cell.record, cell.column); };
    column.glyph = [](const GridCell &cell) {
        // text() gives an empty text for a null cell, so null and empty links both go without a
        // glyph.
        return cell.data.text(cell.record, cell.column).isEmpty() ? -1 : int(GlyphLink);
    };
    column.link = [](const GridCell &cell) { return cell.data.text(cell.record, cell.column); };
}

void makeFileDateColumn(GridColumn &column, std::function<bool()> extended) {
    column.alignment = Qt::AlignRight | Qt::AlignVCenter;
    // The extended format is a window option: the window refreshes the grid's texts (or
    // reloads) when it changes.
    column.displayFollowsValue = true;
    column.displayText = [extended](const GridCell &cell) {
        if (cell.data.isNull(cell.record, cell.column))
            return QString();
        // The option is asked for at each call, so texts made after a change follow it. An empty
        // `extended` means the short form; calling it untested would throw.
        return formatFileDate(cell.data.number(cell.record, cell.column), extended && extended());
    };
}

GridRowStyleHook positionRowStyle(std::vector<int> stockColumns, int statusColumn) {
    // The row counts as out of stock until a column proves otherwise: digits 0, 0, 3 clear noStock
    // at the third column, while 0, 0, 0 leave it set. Null digits read as 0 and so count as no
    // availability. With no stock columns the grey background is never given.
    return [stockColumns = std::move(stockColumns), statusColumn](const GridRowState &row) {
        GridRowStyle style;
        const QColor grey = QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
        // The grey background stays on a selected row while another control has the focus.
        bool noStock = !stockColumns.empty() && !(row.selected && row.gridFocused);
        for (int c : stockColumns) {
            if (!noStock)
                break;
            if (row.data.integer(row.record, c) != 0)
                noStock = false;
        }
        if (noStock) {
            style.background = QColor(230, 230, 230);
            style.foreground = grey;
        }
        // Tested apart from the stock, so a row that has stock still gets grey text for status 2,
        // but keeps its background. A negative statusColumn turns this test off.
        if (!row.selected && statusColumn >= 0 && row.data.integer(row.record, statusColumn) > 1)
            style.foreground = grey;
        return style;
    };
}

} // namespace vexlo
