/*
 * Wraps a category tree in a plain widget that passes its focus and calls on to the tree.
 */
#include "frame_tree_items.h"

#include "category_tree.h"

#include <QVBoxLayout>

namespace vexlo {

TFrameTreeItems::TFrameTreeItems(SqliteConnection &db, QWidget *parent)
    : QWidget(parent), m_tree(new CategoryTree(db, this)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
    setFocusProxy(m_tree);
}

// Reads are allowed first, since loading does nothing while they are off. Without FillData the
// tree keeps the nodes it has.
void TFrameTreeItems::TreeFrameInit(bool FillData) {
    m_tree->setReadsAllowed(true);
    if (FillData)
        m_tree->TreeRefreshNodeChild(nullptr);
}

void TFrameTreeItems::TreeFrameDeinit() {
    m_tree->setReadsAllowed(false);
}

void TFrameTreeItems::RefreshData() {
    m_tree->RefreshData();
}

bool TFrameTreeItems::TreeSelectID(int id) {
    return m_tree->TreeSelectID(id);
}

int TFrameTreeItems::SelectedID() const {
    return m_tree->SelectedID();
}

} // namespace vexlo
