/*
 * Builds the button row and the two message boxes that the settings dialogs share.
 */
#include "dialog_common.h"

#include "db/db_error.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace vexlo {

QDialogButtonBox *createOkCancelButtons(QDialog *dialog, const QString &okText) {
    auto *box = new QDialogButtonBox(dialog);
    QPushButton *ok = box->addButton(okText, QDialogButtonBox::AcceptRole);
    box->addButton(u"Отмена"_s, QDialogButtonBox::RejectRole);
    // The default button is the one Enter presses while a line edit has the focus.
    ok->setDefault(true);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

void showInputError(QWidget *parent, const QString &text, QLineEdit *field) {
    QMessageBox::warning(parent, parent ? parent->windowTitle() : QString(), text);
    // A disabled field cannot take the focus, so it is left alone; null means there is no single
    // field to point at.
    if (field && field->isEnabled()) {
        field->setFocus();
        field->selectAll();
    }
}

void showSettingsSaveError(QWidget *parent, const DbError &error) {
    // The title comes from the top-level window, so `parent` may be a child widget that has no
    // title of its own.
    QMessageBox::critical(parent, parent ? parent->window()->windowTitle() : QString(),
                          u"Не удалось сохранить настройки:\n"_s + error.message());
}

} // namespace vexlo
