#include "category_tree.h"

#include "catalog/tree_state.h"
#include "db/sqlite_connection.h"

#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMetaMethod>
#include <QScopeGuard>
#include <QTreeWidgetItemIterator>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

Q_LOGGING_CATEGORY(lcTree, "vexlo.tree", QtWarningMsg)

// The category id lives in the node's user role; a placeholder carries none.
constexpr int kIdRole = Qt::UserRole;

QTreeWidgetItem *makePlaceholder() {
    return new QTreeWidgetItem;
}

QTreeWidgetItem *makeNode(int id, const QString &text) {
    auto *node = new QTreeWidgetItem(QStringList{text});
    node->setData(0, kIdRole, id);
    return node;
}

// Blocks repaints for one batch of changes, as one begin/end update of the tree.
class UpdateBatch {
public:
    explicit UpdateBatch(QWidget *widget) : m_widget(widget), m_was(widget->updatesEnabled()) {
        m_widget->setUpdatesEnabled(false);
    }
    ~UpdateBatch() { m_widget->setUpdatesEnabled(m_was); }
    UpdateBatch(const UpdateBatch &) = delete;
    UpdateBatch &operator=(const UpdateBatch &) = delete;

private:
    QWidget *m_widget;
    bool m_was;
};

} // namespace

CategoryTree::CategoryTree(SqliteConnection &db, QWidget *parent) : QTreeWidget(parent), m_db(db) {
    setColumnCount(1);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *node) {
        if (m_expandingAttached)
            TreeRefreshNodeChild(node);
    });
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!m_selectionAttached)
            return;
        if (const int id = SelectedID(); id > 0)
            emit categorySelected(id);
    });
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *node) {
        if (const int id = nodeId(node); id > 0)
            emit nodeActivated(id);
    });
}

int CategoryTree::nodeId(const QTreeWidgetItem *node) {
    return node ? node->data(0, kIdRole).toInt() : 0;
}

QTreeWidgetItem *CategoryTree::selectedNode() const {
    const QList<QTreeWidgetItem *> selected = selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

int CategoryTree::SelectedID() const {
    return nodeId(selectedNode());
}

QTreeWidgetItem *CategoryTree::findNode(int id) const {
    if (id <= 0)
        return nullptr;
    for (QTreeWidgetItemIterator it(const_cast<CategoryTree *>(this)); *it; ++it) {
        if (nodeId(*it) == id)
            return *it;
    }
    return nullptr;
}

void CategoryTree::setSelectionHandlerAttached(bool attached) {
    m_selectionAttached = attached;
}

void CategoryTree::setReadsAllowed(bool allowed) {
    m_readsAllowed = allowed;
}

void CategoryTree::TreeRefreshNodeChild(QTreeWidgetItem *node) {
    if (!m_readsAllowed)
        return;
    const UpdateBatch batch(this);
    // Deleting the selected node makes the view select its parent; that is no choice of the
    // user's and is not announced. A selected child that comes back is selected again, as
    // its category is what the window shows; a deeper one goes with its collapsed branch.
    const bool wasAttached = m_selectionAttached;
    m_selectionAttached = false;
    const auto restore = qScopeGuard([&] { m_selectionAttached = wasAttached; });
    int parentId = 0;
    bool selectionInside = false;
    int keepSelected = 0;
    if (node) {
        parentId = nodeId(node);
        // A placeholder stands for children not loaded yet; it has none of its own.
        if (parentId <= 0)
            return;
        const QTreeWidgetItem *selected = selectedNode();
        for (const QTreeWidgetItem *up = selected ? selected->parent() : nullptr; up;
             up = up->parent()) {
            if (up == node) {
                selectionInside = true;
                break;
            }
        }
        if (selectionInside && selected->parent() == node)
            keepSelected = nodeId(selected);
        qDeleteAll(node->takeChildren());
    } else {
        clear();
    }
    std::vector<CategoryNode> rows;
    try {
        rows = categoryChildren(m_db, parentId);
    } catch (const DbError &e) {
        // A level that cannot be read stays empty; the next expanding reads it again.
        qCWarning(lcTree) << "categories under" << parentId << "not read:" << e.message();
    }
    QList<QTreeWidgetItem *> children;
    children.reserve(qsizetype(rows.size()));
    QTreeWidgetItem *reselect = nullptr;
    for (const CategoryNode &row : rows) {
        QTreeWidgetItem *child = makeNode(row.ID, row.NME);
        if (row.hasChildren)
            child->addChild(makePlaceholder());
        if (keepSelected > 0 && row.ID == keepSelected && !reselect)
            reselect = child;
        children.append(child);
    }
    if (node)
        node->addChildren(children);
    else
        addTopLevelItems(children);
    if (reselect)
        setCurrentItem(reselect);
    else if (selectionInside)
        clearSelection();
}

bool CategoryTree::TreeSelectID(int id, bool notify) {
    if (!m_readsAllowed || id == 0)
        return false;
    const bool wasAttached = m_selectionAttached;
    m_selectionAttached = false;
    QTreeWidgetItem *found = nullptr;
    {
        const UpdateBatch batch(this);
        std::vector<int> path;
        try {
            path = categoryPath(m_db, id);
        } catch (const DbError &e) {
            qCWarning(lcTree) << "path to" << id << "not read:" << e.message();
        }
        // Top level first; each step looks among the children of the node found before it
        // and expands that node, which loads its children.
        for (const int step : path) {
            if (step <= 0)
                continue;
            QTreeWidgetItem *next = nullptr;
            const int count = found ? found->childCount() : topLevelItemCount();
            for (int i = 0; i < count && !next; ++i) {
                QTreeWidgetItem *candidate = found ? found->child(i) : topLevelItem(i);
                if (nodeId(candidate) == step)
                    next = candidate;
            }
            if (!next)
                break;
            found = next;
            if (!found->isExpanded())
                found->setExpanded(true);
            else if (found->childCount() == 1 && nodeId(found->child(0)) == 0)
                // Open but never loaded (expanded while reads were off, or restored so).
                TreeRefreshNodeChild(found);
        }
        if (notify)
            m_selectionAttached = wasAttached;
        if (found) {
            if (found == selectedNode()) {
                // Already selected: no selection change will speak, yet the caller asked for
                // the category to be opened as a click opens it.
                if (notify && m_selectionAttached)
                    emit categorySelected(nodeId(found));
            } else {
                setCurrentItem(found);
            }
        }
    }
    m_selectionAttached = wasAttached;
    if (found)
        scrollToItem(found);
    return false;
}

QString CategoryTree::GetTreeData() const {
    std::vector<TreeStateEntry> entries;
    for (QTreeWidgetItemIterator it(const_cast<CategoryTree *>(this)); *it; ++it) {
        const QTreeWidgetItem *node = *it;
        entries.push_back(
            {nodeId(node), nodeId(node->parent()), node->isExpanded(), node->text(0)});
    }
    return writeTreeState(entries);
}

namespace {

QTreeWidgetItem *buildNode(const TreeStateNode &saved) {
    QTreeWidgetItem *node =
        saved.entry.id != 0 ? makeNode(saved.entry.id, saved.entry.text) : makePlaceholder();
    if (saved.entry.id == 0)
        node->setText(0, saved.entry.text);
    for (const TreeStateNode &child : saved.children)
        node->addChild(buildNode(child));
    return node;
}

void expandAsSaved(QTreeWidgetItem *node, const TreeStateNode &saved) {
    if (saved.entry.expanded)
        node->setExpanded(true);
    for (int i = 0; i < node->childCount(); ++i)
        expandAsSaved(node->child(i), saved.children[std::size_t(i)]);
}

} // namespace

void CategoryTree::SetTreeData(const QString &DataString) {
    const std::vector<TreeStateNode> saved = rebuildTree(parseTreeState(DataString));
    const UpdateBatch batch(this);
    clear();
    QList<QTreeWidgetItem *> top;
    top.reserve(qsizetype(saved.size()));
    for (const TreeStateNode &node : saved)
        top.append(buildNode(node));
    addTopLevelItems(top);
    // The saved children are what to show: expanding must not reload them.
    const bool wasAttached = m_expandingAttached;
    m_expandingAttached = false;
    for (int i = 0; i < topLevelItemCount(); ++i)
        expandAsSaved(topLevelItem(i), saved[std::size_t(i)]);
    m_expandingAttached = wasAttached;
}

void CategoryTree::RefreshData() {
    if (!m_readsAllowed)
        return;
    const int id = SelectedID();
    TreeRefreshNodeChild(nullptr);
    if (id > 0)
        TreeSelectID(id, false);
}

void CategoryTree::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Enter belongs to whoever listens for an activated node; otherwise it goes on to the
        // window (a dialog's default button).
        static const QMetaMethod activated = QMetaMethod::fromSignal(&CategoryTree::nodeActivated);
        const int id = nodeId(currentItem());
        if (id > 0 && isSignalConnected(activated)) {
            emit nodeActivated(id);
            event->accept();
            return;
        }
        event->ignore();
        return;
    }
    case Qt::Key_Asterisk:
        // The view would expand the whole subtree, loading level after level under a tree
        // that reloads children on every expanding; one level is what "+" opens too.
        if (QTreeWidgetItem *node = currentItem())
            node->setExpanded(true);
        event->accept();
        return;
    default:
        QTreeWidget::keyPressEvent(event);
    }
}

} // namespace vexlo
