#pragma once
// What the settings dialogs share: their two buttons with the program's own captions, and
// the message shown when settings cannot be stored or a field holds a bad value.

#include <QString>

class QDialog;
class QDialogButtonBox;
class QWidget;

namespace vexlo {

class DbError;

// An accept button captioned `okText` ("OK" or "ОК") and a reject button "Отмена", wired to
// the dialog's accept() and reject().
QDialogButtonBox *createOkCancelButtons(QDialog *dialog, const QString &okText);

// A warning box over `parent`; returns when the user has closed it.
void showInputError(QWidget *parent, const QString &text);
// The settings store refused a write (a read-only database, say).
void showSettingsSaveError(QWidget *parent, const DbError &error);

} // namespace vexlo
