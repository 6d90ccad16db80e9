#pragma once
// What the settings dialogs share: their two buttons with the program's own captions, and
// the message shown when settings cannot be stored or a field holds a bad value.

#include "db/db_error.h"

#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QLineEdit;
class QWidget;

namespace vexlo {

// An accept button captioned `okText` ("OK" or "ОК") and a reject button "Отмена", wired to
// the dialog's accept() and reject().
QDialogButtonBox *createOkCancelButtons(QDialog *dialog, const QString &okText);

// A warning box over `parent`; returns when the user has closed it, then puts the focus on
// `field` (the entry at fault, when it can take the focus) with its text selected.
void showInputError(QWidget *parent, const QString &text, QLineEdit *field);
// The settings store refused a write (a read-only database, say).
void showSettingsSaveError(QWidget *parent, const DbError &error);

// Shows a filled settings dialog modally and, on OK, stores what it holds through `save`,
// which returns whether the user's choice counts as confirmed. A refused write is reported
// over `parent` and counts as not confirmed.
template <class Save> bool execAndSave(QDialog &dialog, QWidget *parent, Save save) {
    if (dialog.exec() != QDialog::Accepted)
        return false;
    try {
        return save();
    } catch (const DbError &e) {
        showSettingsSaveError(parent, e);
        return false;
    }
}

} // namespace vexlo
