#pragma once
// The category picker of the item error report: a category tree in a frame, with the
// operations the report dialog calls.

#include <QWidget>

namespace vexlo {

class CategoryTree;
class SqliteConnection;

class TFrameTreeItems : public QWidget {
    Q_OBJECT
public:
    explicit TFrameTreeItems(SqliteConnection &db, QWidget *parent = nullptr);

    // Prepares the frame; loads the top level when FillData is true.
    void TreeFrameInit(bool FillData);
    // Releases what the frame read with: nothing is read afterwards (expanding, selecting,
    // refreshing) until TreeFrameInit; the nodes stay as they are.
    void TreeFrameDeinit();
    // Remembers the selected id, reloads the top level and selects that id again.
    void RefreshData();
    bool TreeSelectID(int id);
    int SelectedID() const;
    CategoryTree *tree() const { return m_tree; }

private:
    CategoryTree *m_tree;
};

} // namespace vexlo
