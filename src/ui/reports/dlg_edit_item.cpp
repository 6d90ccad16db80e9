/*
 * Lets the user retype the part number and name of one item and passes the edit to the data
 * module. fill() remembers the item's ID and both texts as shown, the user edits the boxes, and
 * store() hands the old and new pairs to CorrectItem(), so fill() has to come first.
 */
#include "dlg_edit_item.h"

#include "catalog/item_reports.h"
#include "clipboard.h"
#include "db/db_error.h"
#include "db/tdm.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vexlo {

TDlgEditItem::TDlgEditItem(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm) {
    setWindowTitle(u"Смена наименования позиции:"_s);
    m_pn = new QLineEdit(this);
    m_name = new QLineEdit(this);
    m_name->installEventFilter(this);

    auto *grid = new QGridLayout;
    auto *pnLabel = new QLabel(u"Парт номер:"_s, this);
    pnLabel->setBuddy(m_pn);
    auto *nameLabel = new QLabel(u"Наименование:"_s, this);
    nameLabel->setBuddy(m_name);
    grid->addWidget(pnLabel, 0, 0);
    grid->addWidget(m_pn, 0, 1);
    grid->addWidget(nameLabel, 1, 0);
    grid->addWidget(m_name, 1, 1);

    auto *buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(u"OK"_s, QDialogButtonBox::AcceptRole);
    buttons->addButton(u"Отмена"_s, QDialogButtonBox::RejectRole);
    m_ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    resize(560, sizeHint().height());
}

void TDlgEditItem::fill(qint64 id, const QString &pn, const QString &descr) {
    m_id = id;
    // Kept apart from the boxes, whose text the user changes: store() needs the old pair next to
    // the new one.
    m_shownPn = pn;
    m_shownDescr = descr;
    m_pn->setText(pn);
    m_name->setText(descr);
    m_name->setFocus();
}

// `pn` and `descr` are written only after a stored correction; on both false paths the caller's
// strings keep their values. They receive the texts CorrectItem() returned, not the content of the
// boxes.
bool TDlgEditItem::store(QString &pn, QString &descr) {
    try {
        const ItemCorrection c =
            m_dm.CorrectItem(m_id, m_shownPn, m_shownDescr, m_pn->text(), m_name->text());
        if (!c.stored)
            return false;
        pn = c.PN;
        descr = c.Descr;
        return true;
    } catch (const DbError &e) {
        QMessageBox::critical(parentWidget(), windowTitle(),
                              u"Не удалось сохранить исправление:\n"_s + e.message());
        return false;
    }
}

bool TDlgEditItem::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_name && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            m_ok->click();
            // Consuming the key matters: passed on, it would reach the dialog, whose default
            // button is this same OK, and press it again.
            return true;
        }
        // With nothing selected the key falls through and the line edit handles it as usual.
        if (key->matches(QKeySequence::Copy) && m_name->hasSelectedText()) {
            platform::SetTextToBuffer(m_name->selectedText());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vexlo
