#pragma once
// The category tree, lazily loaded: the catalogue window, the catalogue search dialog's
// category drop-down and the error report's category picker all show this one component.
// A node's text is the category name and its data the category id; a category with
// sub-categories gets one placeholder child (empty text, no id) until it is expanded, which
// (re)loads its children from the database. Reads go to the connection it is given (the main
// one, on the user-interface thread): a level of a tree is a few dozen rows.

// The rows behind the tree (categoryChildren, categoryPath, categoryPathText) come along: the
// core header may not share this one's name, which widget code would find first.
#include "catalog/category_rows.h"

#include <QTreeWidget>

namespace vexlo {

class SqliteConnection;

class CategoryTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit CategoryTree(SqliteConnection &db, QWidget *parent = nullptr);

    // (Re)loads the children of `node`, or the whole top level when `node` is null. Never
    // announces: a selected child is selected again when it comes back, a selected node
    // deeper down is dropped with its branch.
    void TreeRefreshNodeChild(QTreeWidgetItem *node);
    // Opens the path to a category (id > 0) or to the category of item -id (id < 0) and
    // selects it, expanding every node on the way (the category too). The walk stops where
    // the loaded tree lacks the next category and selects the deepest node found; when not
    // even the top-level one is found, the selection stays as it was. With `notify`, the
    // selection announces itself (categorySelected) as a click would. Always false.
    bool TreeSelectID(int id, bool notify = true);
    // The selected node's category id; 0 for none or a placeholder.
    int SelectedID() const;
    int TreeSelectedID() const { return SelectedID(); }
    // A node's category id; 0 for a placeholder or null.
    static int nodeId(const QTreeWidgetItem *node);
    // The loaded node of category `id`, or null.
    QTreeWidgetItem *findNode(int id) const;
    // The selected node (a placeholder too), or null.
    QTreeWidgetItem *selectedNode() const;
    // The tree state text of everything loaded, and the tree rebuilt from one without
    // reading the database (nodes expanded as saved, placeholders kept).
    QString GetTreeData() const;
    void SetTreeData(const QString &DataString);
    // Remembers the selected category, reloads the top level and opens the path to it again
    // (without announcing it).
    void RefreshData();

    // While detached, selection changes are not announced (categorySelected stays silent).
    void setSelectionHandlerAttached(bool attached);
    bool selectionHandlerAttached() const { return m_selectionAttached; }
    // While reads are not allowed, nothing touches the database: loading, expanding (the
    // nodes keep what they hold), TreeSelectID and RefreshData do nothing. The picker frame
    // switches reads off between TreeFrameDeinit and TreeFrameInit.
    void setReadsAllowed(bool allowed);
    bool readsAllowed() const { return m_readsAllowed; }

signals:
    // The user (or TreeSelectID with notify) selected a node that is a category. TreeSelectID
    // with notify announces its category even when it was selected already.
    void categorySelected(int id);
    // Double click or Enter on a category node. Enter is taken from the window only while
    // something listens to this signal; otherwise it goes on (to a dialog's default button).
    void nodeActivated(int id);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    SqliteConnection &m_db;
    bool m_selectionAttached = true;
    bool m_expandingAttached = true;
    bool m_readsAllowed = true;
};

} // namespace vexlo
