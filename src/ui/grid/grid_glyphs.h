#pragma once
// The twelve small pictures the grids draw in cells and menus: availability, link, the
// position statuses and the error-report command. Drawn once, on first use, at 16x16.

#include <QIcon>
#include <QImage>

namespace vexlo {

enum GridGlyph {
    GlyphStockTransit = 0, // availability digit 1
    GlyphStock = 1,        // digit 2
    GlyphTransit = 2,      // digit 3
    GlyphLink = 3,         // a non-empty link
    GlyphDamaged = 4,      // status 2
    GlyphMissing = 5,      // status 4
    GlyphDemo = 6,         // status 3
    GlyphHiddenList = 7,   // statuses 5 and 6
    GlyphHiddenDamaged = 8,
    GlyphHiddenMissing = 9,
    GlyphHiddenDemo = 10,
    GlyphReport = 11, // the error-report menu commands
    GlyphCount = 12
};

constexpr int GridGlyphSize = 16;

// An empty image for an index outside 0 to 11.
const QImage &gridGlyph(int index);
QIcon gridGlyphIcon(int index);

// The glyph of an availability digit (1, 2, 3), or -1.
int stockGlyph(int digit);
// The glyph of a displayed status code: 2, 3, 4, 5 and 6, 7, 8, 9; -1 for the rest.
int statusGlyph(int status);

} // namespace vexlo
