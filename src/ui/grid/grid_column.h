#pragma once
// One named column of a data grid: what it shows, how the user may arrange it, and the
// callbacks that turn a record's cell into the screen text, the text-mode text, the hint and
// the filter text. Pure data: no widget is involved, so layouts and texts test without one.

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

namespace vexlo {

class GridData;

// The six value types of the stored grid data string, plus one a column may carry for values
// of another kind (written as an empty cell, reported by the data-string writer).
enum class GridValueType { Integer, Word, String, Boolean, Float, DateTime, Other };

// "Integer", "Word", "String", "Boolean", "Float", "DateTime"; an Other column carries its
// own name in GridColumn::otherTypeName.
QString gridValueTypeName(GridValueType type);
// Unknown names give Integer, which is how the data-string loader reads them.
GridValueType gridValueTypeFromName(QStringView name);

enum class GridSortOrder { None = 0, Ascending = 1, Descending = 2 };

// What a callback is told about the cell it is asked for.
struct GridCell {
    const GridData &data;
    int record; // index in data order
    int column; // index in creation order
    // True while the grid's rows are copied or exported: glyph cells give plain texts and
    // numbers lose their thousands separators.
    bool textMode;
};

// How one cell is drawn apart from its row: its own text colour, an underline.
struct GridCellLook {
    std::optional<QColor> foreground;
    bool underline = false;
    // The pointer becomes a hand over the cell (a cell the window opens something from).
    bool handCursor = false;
};

struct GridColumn {
    QString name;    // the identifier layouts refer to, such as lev1_Uniprice
    QString caption; // the header text
    GridValueType type = GridValueType::String;
    QString otherTypeName; // the type name shown for an Other column

    bool visible = true;
    int width = 80;
    bool resizable = true;
    bool customizable = true; // offered in the header menu and written to layouts
    bool filterable = true;
    bool sortByDisplayText = false; // otherwise by the typed value
    int groupIndex = -1;
    int sortIndex = -1;
    GridSortOrder sortOrder = GridSortOrder::None;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    // The grid's highlight words are drawn red on yellow in this column's texts
    // (DataGrid::setHighlightWords).
    bool highlighted = false;

    // The display text, and the filter text, depend on nothing but the cell's own value: the
    // grid then makes them once per distinct value for its filter lists, filters and find.
    // Texts that follow other state than the data (an option of the window) must be dropped
    // with DataGrid::refreshTexts() when it changes.
    bool displayFollowsValue = false;
    bool filterFollowsValue = false;

    // Callbacks; an empty one falls back to the value's plain text (no hint, no glyph).
    std::function<QString(const GridCell &)> displayText;
    std::function<QString(const GridCell &)> hint;
    std::function<QString(const GridCell &)> filterText;
    // Index into the grid's twelve glyphs, or -1 for none. Called for screen drawing only.
    std::function<int(const GridCell &)> glyph;
    // A link the cell opens on a plain click (the pointer becomes a hand over it); empty for
    // none.
    std::function<QString(const GridCell &)> link;
    // The cell's own look over its row's (a value drawn red); unset draws it as the row.
    std::function<GridCellLook(const GridCell &)> look;
    // In-place editing: whether the cell may be edited, and the text its editor starts with
    // (the value's plain text when unset). What the user typed goes to
    // DataGrid::cellEdited; the grid itself changes no data.
    std::function<bool(const GridCell &)> editable;
    std::function<QString(const GridCell &)> editText;
};

// Colours a row hook may give; an empty optional keeps the view's own colour.
struct GridRowStyle {
    std::optional<QColor> background;
    std::optional<QColor> foreground;
};

struct GridRowState {
    const GridData &data;
    int record;
    bool selected;
    bool focused;     // the row is the grid's current row
    bool gridFocused; // the grid has the keyboard focus
};

using GridRowStyleHook = std::function<GridRowStyle(const GridRowState &)>;

} // namespace vexlo
