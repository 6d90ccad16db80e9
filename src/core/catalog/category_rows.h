#pragma once
// The rows behind the lazily loaded category tree: the children of one category, in the order
// siblings are shown, and the chain of categories down to a category or to an item's category.
// Plain reads on the connection they are given; nothing here knows about a tree widget.

#include <QString>

#include <vector>

namespace vexlo {

class SqliteConnection;

struct CategoryNode {
    int ID = 0;
    QString NME;
    // The category has sub-categories: its node gets a placeholder child until it is expanded.
    bool hasChildren = false;
};

// The sub-categories of `parentId` (0: the top level) by ORDERID, then by name. Names with the
// same ORDERID are compared as Russian words (letter case only breaks ties), not by their
// bytes, so that "Ёмкости" comes between "Диски" and "Жесткие диски" and "блоки" before "Диски".
std::vector<CategoryNode> categoryChildren(SqliteConnection &db, int parentId);

// The categories to open, top level first, to reach category `id`, or, for a negative `id`,
// the category of item -id; ends with that category. The climb stops after a category that has
// no row (the path then starts with it, and opening it finds nothing) and before a category
// met twice (a cycle in PID would otherwise never end). Empty when the item has no row or no
// category.
std::vector<int> categoryPath(SqliteConnection &db, int id);

// The path text of a category in the catalogue search dialog's category box: the names from
// the top level down to the category, joined with " - " ("Компьютеры - Ноутбуки"). Empty when
// the category has no row; an ancestor without a row ends the climb, as a repeated one does.
QString categoryPathText(SqliteConnection &db, int id);

// The category an item belongs to; 0 when the item has no row.
int itemCategory(SqliteConnection &db, qint64 itemId);

} // namespace vexlo
